/*
 * Writes an Image as a binary PPM (P6): a text header with width, height and maximum value 255,
 * then three bytes per pixel in row order, with alpha dropped. Each failure comes back as a
 * message carrying the path and errno's text.
 */
#include <engine/backend/image.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace engine::backend {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string describe_failure(const std::filesystem::path& path, int error) {
    return "No se pudo escribir " + path.string() + ": " + std::strerror(error);
}

} // namespace

tl::expected<void, std::string> Image::write_ppm(const std::filesystem::path& path) const {
    assert(pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) &&
           "pixel count does not match the size");
    // FileCloser closes the file on every early return.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        return tl::make_unexpected(describe_failure(path, errno));
    }
    const std::string header =
        "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    std::vector<unsigned char> body;
    // The whole file is built in memory and written at once; a 2×2 image gives an 11-byte header
    // "P6\n2 2\n255\n" plus 12 pixel bytes.
    body.reserve(header.size() + pixels.size() * 3);
    body.insert(body.end(), header.begin(), header.end());
    for (const ui::Rgba8 pixel : pixels) {
        body.insert(body.end(), {pixel.r, pixel.g, pixel.b});
    }
    if (std::fwrite(body.data(), 1, body.size(), file.get()) != body.size()) {
        return tl::make_unexpected(describe_failure(path, errno));
    }
    // Closing flushes: a full disk shows up here, not as a silently short file.
    if (std::fclose(file.release()) != 0) {
        return tl::make_unexpected(describe_failure(path, errno));
    }
    return {};
}

} // namespace engine::backend
