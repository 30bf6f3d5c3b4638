/*
 * Gives each test a fresh virtual X server of screen_size_ and a viewer connection to it; a failed
 * server start ends SetUp before the viewer is opened.
 */
#include "support/display_test.hpp"

#include <chrono>
#include <utility>

namespace e2e {

void DisplayTest::SetUp() {
    auto server = XvfbServer::start(std::chrono::seconds(20), screen_size_);
    ASSERT_TRUE(server) << server.error();
    server_.emplace(std::move(*server));
    auto viewer = XConnection::open(server_->display());
    ASSERT_TRUE(viewer) << viewer.error();
    viewer_.emplace(std::move(*viewer));
}

} // namespace e2e
