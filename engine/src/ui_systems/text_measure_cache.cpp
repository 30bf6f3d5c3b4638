/*
 * Memoises backend text measurements per (text, font size) pair, and empties the whole cache when
 * the entry cap or the byte cap would be passed.
 */
#include "ui_systems/text_measure_cache.hpp"

namespace engine::ui::detail {

Size TextMeasureCache::measure(backend::Backend& backend, std::string_view text, float font_size) {
    if (const auto it = sizes_.find(KeyView{text, font_size}); it != sizes_.end()) {
        return it->second;
    }
    const Size size = backend.measure_text(text, font_size);
    // A line longer than the byte cap is measured but never stored, since it alone would pass the
    // cap.
    if (text.size() > capacity_bytes) {
        return size;
    }
    if (sizes_.size() >= capacity || bytes_ + text.size() > capacity_bytes) {
        sizes_.clear();
        bytes_ = 0;
    }
    sizes_.emplace(Key{std::string{text}, font_size}, size);
    bytes_ += text.size();
    return size;
}

} // namespace engine::ui::detail
