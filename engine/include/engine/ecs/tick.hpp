#pragma once

#include <cstdint>

namespace engine::ecs {

/// A point in the world's history. The world advances it for every system run and every write
/// made from outside a system; 64 bits never wrap in practice.
using Tick = std::uint64_t;

} // namespace engine::ecs
