#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace test_server::detail {

/// Follows the frames a client sends without decoding them, only to notice a close frame: a
/// silent server reads the bytes off the socket (so that it sees the connection end) but must
/// never let the WebSocket stream see them, or the stream would answer the close.
class FrameScanner {
public:
    /// Takes the next bytes of the stream; returns true when a close frame began in them.
    bool feed(std::string_view bytes);

private:
    /// The header bytes so far: 2 fixed, up to 8 of length, 4 of mask.
    std::array<std::uint8_t, 14> header_{};
    std::size_t header_size_ = 0;
    /// Payload bytes of the current frame still to pass over.
    std::uint64_t payload_left_ = 0;
};

} // namespace test_server::detail
