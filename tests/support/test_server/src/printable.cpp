/*
 * Copies bytes 0x20 to 0x7E unchanged and writes each other byte as \x and two lowercase hex
 * digits: a tab becomes \x09.
 */
#include "printable.hpp"

namespace test_server::detail {

std::string printable(std::string_view text) {
    constexpr std::string_view HEX = "0123456789abcdef";
    std::string line;
    line.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            line += c;
        } else {
            line += "\\x";
            line += HEX[byte >> 4];
            line += HEX[byte & 0x0Fu];
        }
    }
    return line;
}

} // namespace test_server::detail
