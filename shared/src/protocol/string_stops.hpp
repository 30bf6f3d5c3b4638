#pragma once

// Finding the next byte of a string that needs a look of its own: the reader stops there to
// decode an escape, refuse a control character or check UTF-8, the writer to escape it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace shared::protocol::detail {

/// Which bytes stop a scan.
enum class StringStops {
    ControlQuoteBackslash,         ///< below 0x20, the quote, the backslash
    ControlQuoteBackslashNonAscii, ///< those, and every byte from 0x80 up
};

/// For each byte, whether it stops a scan of the given kind.
constexpr std::array<bool, 256> make_string_stops(StringStops stops) {
    std::array<bool, 256> table{};
    for (std::size_t b = 0; b < 0x20; ++b) {
        table[b] = true;
    }
    table['"'] = true;
    table['\\'] = true;
    if (stops == StringStops::ControlQuoteBackslashNonAscii) {
        for (std::size_t b = 0x80; b < 0x100; ++b) {
            table[b] = true;
        }
    }
    return table;
}

[[nodiscard]] constexpr std::uint64_t repeated_byte(unsigned char b) {
    return 0x0101010101010101ULL * b;
}

/// Non-zero when a byte of `word` is below `n` (at most 0x80). The lowest flag may be followed by
/// false ones above it, but a word without such a byte never gets one, which is all we ask.
[[nodiscard]] constexpr std::uint64_t bytes_below(std::uint64_t word, unsigned char n) {
    return (word - repeated_byte(n)) & ~word & repeated_byte(0x80);
}

[[nodiscard]] constexpr std::uint64_t bytes_equal(std::uint64_t word, unsigned char c) {
    return bytes_below(word ^ repeated_byte(c), 1);
}

/// Moves `pos` over whole words of eight bytes that hold no stop of kind `Stops`; stops before the
/// first word that holds one, or when less than a word is left.
template <StringStops Stops>
[[nodiscard]] inline std::size_t skip_plain_words(std::string_view text, std::size_t pos) {
    while (text.size() - pos >= sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + pos, sizeof word);
        std::uint64_t stops =
            bytes_below(word, 0x20) | bytes_equal(word, '"') | bytes_equal(word, '\\');
        if constexpr (Stops == StringStops::ControlQuoteBackslashNonAscii) {
            stops |= word & repeated_byte(0x80);
        }
        if (stops != 0) {
            break;
        }
        pos += sizeof word;
    }
    return pos;
}

/// The first byte at or after `pos` that stops a scan of kind `Stops`, or the end of `text`.
/// Protocol strings are mostly plain ASCII, so long runs are tested a word of eight bytes at a
/// time and only the word that holds a stop, or a short tail, is walked byte by byte.
template <StringStops Stops>
[[nodiscard]] inline std::size_t find_string_stop(std::string_view text, std::size_t pos) {
    static constexpr auto table = make_string_stops(Stops);
    pos = skip_plain_words<Stops>(text, pos);
    while (pos < text.size() && !table[static_cast<unsigned char>(text[pos])]) {
        ++pos;
    }
    return pos;
}

} // namespace shared::protocol::detail
