#pragma once

#include <engine/ui/color.hpp>

#include <tl/expected.hpp>

#include <cassert>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace engine::backend {

/// A picture read back from a renderer: 8-bit RGBA pixels, row by row from the top left.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<ui::Rgba8> pixels;

    /// The pixel at column `x` and row `y`; both must lie inside the picture.
    [[nodiscard]] ui::Rgba8 at(int x, int y) const {
        assert(x >= 0 && x < width && y >= 0 && y < height && "pixel outside the image");
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }

    /// Writes the picture as a binary PPM (P6, alpha dropped), replacing any file there.
    [[nodiscard]] tl::expected<void, std::string>
    write_ppm(const std::filesystem::path& path) const;
};

} // namespace engine::backend
