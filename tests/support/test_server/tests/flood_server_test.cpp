#include "beast_probe.hpp"

#include <gtest/gtest.h>
#include <test_server/flood_server.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace test_server {
namespace {

using namespace std::chrono_literals;
using testing::BeastProbe;
using testing::BOUND;

/// A flood server whose texts come from `source`, with one probe connected to it.
class FloodServerTest : public ::testing::Test {
protected:
    void flood(FloodSource source) {
        auto started = FloodServer::start(std::move(source));
        ASSERT_TRUE(started) << started.error();
        server_ = std::move(*started);
        const std::string url = server_->url();
        const auto port = static_cast<std::uint16_t>(std::stoi(url.substr(url.rfind(':') + 1)));
        ASSERT_FALSE(probe_.connect(port));
    }

    std::unique_ptr<FloodServer> server_;
    BeastProbe probe_;
};

TEST_F(FloodServerTest, WritesEveryTextWholeAndInOrderWhateverItsLength) {
    // Each length of a frame's header: in the first byte, in two more, in eight more.
    constexpr std::array<std::size_t, 7> lengths{0, 1, 125, 126, 65'535, 65'536, 200'000};
    const auto text = [lengths](std::uint64_t n) {
        return std::string(lengths[n % lengths.size()], static_cast<char>('a' + n % 26));
    };
    flood([text](std::uint64_t n) -> std::optional<std::string> {
        return n < 700 ? std::optional(text(n)) : std::nullopt;
    });
    for (std::uint64_t n = 0; n < 700; ++n) {
        const auto read = probe_.read();
        ASSERT_FALSE(read.error) << "text " << n << ": " << read.error.message();
        ASSERT_TRUE(read.text);
        ASSERT_EQ(read.payload, text(n)) << "text " << n;
    }
}

TEST_F(FloodServerTest, AnswersAClosePastTheWriteInFlight) {
    const auto text = [](std::uint64_t n) {
        std::string padded = std::to_string(n);
        padded.resize(10'000, '.');
        return padded;
    };
    flood([text](std::uint64_t n) -> std::optional<std::string> { return text(n); });
    // Buffers full, so that a write stands half done when the close comes.
    std::this_thread::sleep_for(200ms);
    for (std::uint64_t n = 0; n < 3; ++n) {
        ASSERT_EQ(probe_.read().payload, text(n));
    }
    // The close reads on through the flood to the answer.
    EXPECT_FALSE(probe_.close()) << "the close had no clean answer";
    EXPECT_TRUE(server_->wait_for_end(BOUND));
    EXPECT_TRUE(server_->close_received());
}

TEST_F(FloodServerTest, EndlessFloodMakesTextsAsTheyAreWrittenAndStopsWithTheConnection) {
    const auto made = std::make_shared<std::atomic<std::uint64_t>>(0);
    const std::string text(64 * 1024, 'x');
    flood([made, text](std::uint64_t) -> std::optional<std::string> {
        ++*made;
        return text;
    });
    // The probe reads nothing yet: the socket buffers between the two hold a few megabytes,
    // a thousand texts are 64 MiB.
    std::this_thread::sleep_for(300ms);
    EXPECT_LT(made->load(), 1'000U) << "texts made ahead of their writes";
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(probe_.read().payload, text);
    }
    probe_.abandon();
    ASSERT_TRUE(server_->wait_for_end(BOUND));
    EXPECT_FALSE(server_->close_received());
    const std::uint64_t at_the_end = made->load();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(made->load(), at_the_end) << "texts made after the connection ended";
}

} // namespace
} // namespace test_server
