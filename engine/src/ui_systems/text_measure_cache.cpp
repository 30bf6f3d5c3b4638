#include "ui_systems/text_measure_cache.hpp"

namespace engine::ui::detail {

Size TextMeasureCache::measure(backend::Backend& backend, std::string_view text, float font_size) {
    if (const auto it = sizes_.find(KeyView{text, font_size}); it != sizes_.end()) {
        return it->second;
    }
    if (sizes_.size() >= capacity) {
        sizes_.clear();
    }
    const Size size = backend.measure_text(text, font_size);
    sizes_.emplace(Key{std::string{text}, font_size}, size);
    return size;
}

} // namespace engine::ui::detail
