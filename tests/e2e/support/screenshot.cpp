/*
 * Prints colours and rectangles for messages, reads single pixels, finds connected patches of one
 * colour, counts pixels of a colour and saves a picture as a binary PPM file. Pixels are indexed
 * as y * width + x throughout.
 */
#include "support/screenshot.hpp"

#include <algorithm>
#include <cassert>
#include <fstream>
#include <vector>

namespace e2e {

std::ostream& operator<<(std::ostream& out, const Rgb& colour) {
    return out << '(' << int{colour.r} << ", " << int{colour.g} << ", " << int{colour.b} << ')';
}

std::ostream& operator<<(std::ostream& out, const PixelRect& rect) {
    return out << rect.width << 'x' << rect.height << " at (" << rect.x << ", " << rect.y << ')';
}

Rgb Screenshot::at(int x, int y) const {
    // The check exists only in builds with assertions enabled.
    assert(x >= 0 && y >= 0 && x < width && y < height && "pixel outside the picture");
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
}

std::vector<Region> find_regions(const Screenshot& shot, Rgb colour) {
    const auto width = static_cast<std::size_t>(shot.width);
    // Marks pixels already taken by a region, so the outer scan starts a new region only at a
    // pixel no earlier fill reached.
    std::vector<bool> seen(shot.pixels.size(), false);
    std::vector<std::size_t> pending;
    std::vector<Region> regions;
    for (std::size_t start = 0; start < shot.pixels.size(); ++start) {
        if (seen[start] || shot.pixels[start] != colour) {
            continue;
        }
        // Flood fill with an explicit stack: a region can be as large as the window.
        auto left = start % width;
        auto right = left;
        auto top = start / width;
        auto bottom = top;
        std::size_t count = 0;
        // A pixel is marked when pushed, not when popped, so each enters the stack once and count
        // is exact.
        seen[start] = true;
        pending.push_back(start);
        while (!pending.empty()) {
            const auto index = pending.back();
            pending.pop_back();
            ++count;
            // With width 4, index 5 is x = 1, y = 1, and its neighbours are 4, 6, 1 and 9.
            const auto x = index % width;
            const auto y = index / width;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            auto visit = [&](std::size_t next) {
                if (!seen[next] && shot.pixels[next] == colour) {
                    seen[next] = true;
                    pending.push_back(next);
                }
            };
            if (x > 0) {
                visit(index - 1);
            }
            if (x + 1 < width) {
                visit(index + 1);
            }
            if (y > 0) {
                visit(index - width);
            }
            // Same as y + 1 < height: in a 4x3 picture, index 9 gives 9 + 4 = 13, not below 12, so
            // the last row has no neighbour below.
            if (index + width < shot.pixels.size()) {
                visit(index + width);
            }
        }
        // A patch spanning columns 2 to 5 on row 1 alone gives width 4 and height 1.
        regions.push_back({{static_cast<int>(left), static_cast<int>(top),
                            static_cast<int>(right - left + 1), static_cast<int>(bottom - top + 1)},
                           count});
    }
    return regions;
}

std::size_t count_pixels(const Screenshot& shot, Rgb colour) {
    return static_cast<std::size_t>(std::count(shot.pixels.begin(), shot.pixels.end(), colour));
}

bool write_ppm(const Screenshot& shot, const std::filesystem::path& path) {
    std::ofstream out(path, std::ios::binary);
    // Width, height and the largest channel value, followed by three raw bytes per pixel in the
    // same row order.
    out << "P6\n" << shot.width << ' ' << shot.height << "\n255\n";
    for (const auto& pixel : shot.pixels) {
        out.put(static_cast<char>(pixel.r))
            .put(static_cast<char>(pixel.g))
            .put(static_cast<char>(pixel.b));
    }
    // A file that cannot be opened leaves the stream failed, so the writes do nothing and false is
    // returned.
    return static_cast<bool>(out);
}

} // namespace e2e
