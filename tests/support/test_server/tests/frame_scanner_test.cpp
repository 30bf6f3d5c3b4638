/*
 * Checks that FrameScanner spots a client's close frame in a byte stream however the stream is
 * split into reads, and that it never mistakes payload bytes for one. Frames are built by hand so
 * that each payload length form of the WebSocket header appears. Each stream is fed whole, then a
 * byte at a time, then seven bytes at a time.
 */
#include "frame_scanner.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_server::detail {
namespace {

/// A masked client frame (the mask is all zero, so the payload reads as it is).
std::string client_frame(std::uint8_t opcode, const std::string& payload) {
    std::string frame;
    // FIN bit plus opcode; for the close opcode 0x8 this byte is 0x88, the very byte the decoy
    // payload below is made of.
    frame += static_cast<char>(0x80 | opcode);
    if (payload.size() < 126) {
        frame += static_cast<char>(0x80 | payload.size());
    } else if (payload.size() <= 0xFFFF) {
        // Lengths 126 to 65535 take the marker 126 and then two big-endian bytes; a 300-byte
        // payload gives 0x01, 0x2C.
        frame += static_cast<char>(0x80 | 126);
        frame += static_cast<char>(payload.size() >> 8);
        frame += static_cast<char>(payload.size() & 0xFF);
    } else {
        frame += static_cast<char>(0x80 | 127);
        for (int shift = 56; shift >= 0; shift -= 8) {
            frame += static_cast<char>((payload.size() >> shift) & 0xFF);
        }
    }
    frame += std::string(4, '\0');
    return frame + payload;
}

const std::string CLOSE = client_frame(0x8, "\x03\xe8");

struct ScanCase {
    const char* name;
    std::string stream;
    bool close_expected;
};

TEST(FrameScannerTest, FindsTheCloseFrameBehindOtherFramesWhateverTheReads) {
    // A payload full of close-frame look-alikes must be passed over, whichever length form it
    // takes.
    const std::string decoy(70'000, '\x88');
    const std::vector<ScanCase> cases{
        {"close alone", CLOSE, true},
        {"text then close", client_frame(0x1, "hola") + CLOSE, true},
        {"16-bit length then close", client_frame(0x2, decoy.substr(0, 300)) + CLOSE, true},
        {"64-bit length then close", client_frame(0x2, decoy) + CLOSE, true},
        {"look-alikes inside a payload", client_frame(0x2, decoy), false},
        {"text frames only", client_frame(0x1, "a") + client_frame(0x1, "b"), false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        for (const std::size_t chunk : {row.stream.size(), std::size_t{1}, std::size_t{7}}) {
            SCOPED_TRACE("chunk " + std::to_string(chunk));
            FrameScanner scanner;
            bool seen = false;
            for (std::size_t at = 0; at < row.stream.size(); at += chunk) {
                // feed comes first so that it runs on every chunk even after a close was seen; the
                // flag only ever turns true.
                seen = scanner.feed(std::string_view(row.stream).substr(at, chunk)) || seen;
            }
            EXPECT_EQ(seen, row.close_expected);
        }
    }
}

} // namespace
} // namespace test_server::detail
