#pragma once

#include <source_location>
#include <string_view>

namespace engine::ecs::detail {

/// Reports a broken precondition on standard error and aborts.
[[noreturn]] void fail_assert(std::string_view condition, std::string_view message,
                              std::string_view subject, std::source_location where);

} // namespace engine::ecs::detail

/// Checks a precondition of the engine's API. Always on: a broken one is a programmer error that
/// would otherwise turn into a null dereference far from its cause.
#define ENGINE_ASSERT(condition, message)                                                          \
    ((condition) ? void(0)                                                                         \
                 : ::engine::ecs::detail::fail_assert(#condition, message, {},                     \
                                                      std::source_location::current()))

/// The same, naming the type or value that the check is about.
#define ENGINE_ASSERT_ABOUT(condition, message, subject)                                           \
    ((condition) ? void(0)                                                                         \
                 : ::engine::ecs::detail::fail_assert(#condition, message, subject,                \
                                                      std::source_location::current()))
