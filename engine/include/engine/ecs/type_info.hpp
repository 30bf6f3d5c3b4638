#pragma once

#include <string_view>
#include <type_traits>

namespace engine::ecs {

/// A key that identifies a type at run time: the address of a per-type constant.
using TypeKey = const void*;

namespace detail {
template <class T>
struct TypeTag {
    static constexpr char key = 0;
};
} // namespace detail

/// The run-time key of `T`, the same for `T`, `const T` and `T&`.
template <class T>
[[nodiscard]] constexpr TypeKey type_key() {
    return &detail::TypeTag<std::remove_cvref_t<T>>::key;
}

/// The type's name as the compiler spells it, for assertion messages.
template <class T>
[[nodiscard]] constexpr std::string_view type_name() {
    // g++: "... type_name() [with T = ns::Name; std::string_view = ...]"; clang: "[T = ns::Name]".
    constexpr std::string_view signature = __PRETTY_FUNCTION__;
    constexpr std::string_view marker = "T = ";
    constexpr auto start = signature.find(marker) + marker.size();
    constexpr auto end = signature.find_first_of(";]", start);
    return signature.substr(start, end - start);
}

} // namespace engine::ecs
