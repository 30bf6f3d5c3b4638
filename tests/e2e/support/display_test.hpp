#pragma once

#include "support/x_connection.hpp"
#include "support/xvfb_server.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace e2e {

/// A test with an X server of its own and a connection that looks at its windows.
class DisplayTest : public testing::Test {
protected:
    void SetUp() override;

    /// The screen `SetUp` gives the server; a test that needs more room sets it before.
    WindowSize screen_size_ = XvfbServer::default_screen;
    std::optional<XvfbServer> server_;
    std::optional<XConnection> viewer_;
};

} // namespace e2e
