/*
 * Follows WebSocket frame boundaries in a byte stream that may be cut anywhere, and reports when a
 * close frame's header is complete. feed alternates between gathering header bytes until
 * header_length says the header is whole and skipping payload_left_ bytes. Its state carries over
 * between calls, so a header split across two reads is resumed where it stopped.
 */
#include "frame_scanner.hpp"

#include <algorithm>

namespace test_server::detail {
namespace {

constexpr std::uint8_t OPCODE_CLOSE = 0x8;

/// The size of a header whose first two bytes are known.
std::size_t header_length(std::uint8_t second) {
    // For a second byte of 0xFE the mask bit is set and the code is 126, so the header is 2 + 2 +
    // 4 = 8 bytes.
    const std::size_t length_code = second & 0x7Fu;
    const std::size_t extended = length_code == 126 ? 2 : length_code == 127 ? 8 : 0;
    const std::size_t mask = (second & 0x80u) != 0 ? 4 : 0;
    return 2 + extended + mask;
}

std::uint64_t payload_length(const std::array<std::uint8_t, 14>& header) {
    const std::uint64_t length_code = header[1] & 0x7Fu;
    if (length_code < 126) {
        return length_code;
    }
    const std::size_t bytes = length_code == 126 ? 2 : 8;
    std::uint64_t length = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
        // The extended length is big-endian: bytes 0x01 0x00 after code 126 give 256.
        length = (length << 8) | header[2 + i];
    }
    return length;
}

} // namespace

bool FrameScanner::feed(std::string_view bytes) {
    bool close_began = false;
    while (!bytes.empty()) {
        if (payload_left_ > 0) {
            const auto skipped =
                static_cast<std::size_t>(std::min<std::uint64_t>(payload_left_, bytes.size()));
            payload_left_ -= skipped;
            bytes.remove_prefix(skipped);
            continue;
        }
        header_[header_size_++] = static_cast<std::uint8_t>(bytes.front());
        bytes.remove_prefix(1);
        // Until the second byte is in, the header's length is unknown; after that, gathering stops
        // at 2 to 14 bytes, which header_ holds.
        if (header_size_ < 2 || header_size_ < header_length(header_[1])) {
            continue;
        }
        // The opcode is the low nibble of the first byte, and a close counts as soon as its header
        // completes, even with no payload yet.
        close_began = close_began || (header_[0] & 0x0Fu) == OPCODE_CLOSE;
        payload_left_ = payload_length(header_);
        header_size_ = 0;
    }
    return close_began;
}

} // namespace test_server::detail
