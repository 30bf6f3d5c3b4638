#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <vector>

namespace e2e {

/// One 8-bit sRGB pixel.
struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

/// "(26, 38, 51)", for failure messages.
std::ostream& operator<<(std::ostream& out, const Rgb& colour);

/// A picture of a window, row by row from the top left.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;

    /// The pixel at column `x`, row `y`.
    [[nodiscard]] Rgb at(int x, int y) const;
};

/// A rectangle of pixels: left and top edges and size.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

std::ostream& operator<<(std::ostream& out, const PixelRect& rect);

/// A connected patch of one colour: its bounding box and how many pixels it has.
struct Region {
    PixelRect bounds;
    std::size_t pixel_count = 0;
};

/// The patches of exactly `colour`, 4-connected (pixels touching only at a corner are apart),
/// in the order of their first pixel, row by row.
[[nodiscard]] std::vector<Region> find_regions(const Screenshot& shot, Rgb colour);

/// How many pixels have exactly `colour`.
[[nodiscard]] std::size_t count_pixels(const Screenshot& shot, Rgb colour);

/// Saves the picture as a binary PPM, for a person to look at after a failure.
bool write_ppm(const Screenshot& shot, const std::filesystem::path& path);

} // namespace e2e
