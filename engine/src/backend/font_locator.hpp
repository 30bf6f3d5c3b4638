#pragma once

#include <tl/expected.hpp>

#include <string>
#include <string_view>

namespace engine::backend {

/// The family every text is drawn in, and the Debian package that installs it.
inline constexpr std::string_view DEFAULT_FONT_FAMILY = "DejaVu Sans";
inline constexpr std::string_view DEFAULT_FONT_PACKAGE = "fonts-dejavu-core";

/// The file of the regular face of `family` as fontconfig resolves it; refused when
/// fontconfig would only offer a substitute from another family.
[[nodiscard]] tl::expected<std::string, std::string> find_font_file(std::string_view family);

} // namespace engine::backend
