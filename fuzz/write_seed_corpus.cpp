// Writes the seed corpus of the server-message fuzz target from the reader's test tables: one
// file per row, named after the row, so the fuzzer starts from every shape the tests know.
// Usage: write_seed_corpus <directory>

#include "reader_cases.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

bool write_file(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    const fs::path directory(argv[1]);
    fs::create_directories(directory);
    std::size_t written = 0;
    for (const auto& row : shared::protocol::test::accept_cases) {
        if (!write_file(directory / ("accept-" + std::string(row.name)), row.text)) {
            return 1;
        }
        ++written;
    }
    for (const auto& row : shared::protocol::test::reject_cases) {
        if (!write_file(directory / ("reject-" + std::string(row.name)), row.text)) {
            return 1;
        }
        ++written;
    }
    std::printf("wrote %zu seeds to %s\n", written, directory.c_str());
    return 0;
}
