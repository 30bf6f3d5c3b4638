#pragma once

#include <engine/backend/backend.hpp>
#include <engine/ui/geometry.hpp>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine::ui::detail {

/// Sizes of measured text lines per (string, font size), so that a layout measures each distinct
/// line once.
class TextMeasureCache {
public:
    /// The size of `text` at `font_size`, measured by `backend` the first time.
    Size measure(backend::Backend& backend, std::string_view text, float font_size);
    [[nodiscard]] std::size_t size() const noexcept { return sizes_.size(); }

    /// Past this many entries, or this many bytes of text, the cache starts again, so that text
    /// typed by the player or sent by a server cannot grow it without bound. The bytes allow
    /// two lines of the largest message a server can send; a longer line is not kept.
    static constexpr std::size_t capacity = 4096;
    static constexpr std::size_t capacity_bytes = std::size_t{32} << 20U;

private:
    struct Key {
        std::string text;
        float font_size;
    };
    struct KeyView {
        std::string_view text;
        float font_size;
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(const KeyView& k) const noexcept {
            return std::hash<std::string_view>{}(k.text) ^ (std::hash<float>{}(k.font_size) << 1U);
        }
        std::size_t operator()(const Key& k) const noexcept {
            return (*this)(KeyView{k.text, k.font_size});
        }
    };
    struct Equal {
        using is_transparent = void;
        static KeyView view(const Key& k) { return {k.text, k.font_size}; }
        static KeyView view(const KeyView& k) { return k; }
        template <class A, class B>
        bool operator()(const A& a, const B& b) const noexcept {
            const KeyView x = view(a);
            const KeyView y = view(b);
            return x.text == y.text && x.font_size == y.font_size;
        }
    };

    std::unordered_map<Key, Size, Hash, Equal> sizes_;
    std::size_t bytes_ = 0;
};

} // namespace engine::ui::detail
