#pragma once

#include <tl/expected.hpp>

#include <string>
#include <utility>

namespace engine::backend {

/// Holds SDL's video subsystem (and with it the event queue) initialised for as long as it
/// lives. SDL counts the users of each subsystem, so this never shuts down video that someone
/// else still uses.
class VideoSubsystem {
public:
    /// Initialises video, or says why it could not.
    [[nodiscard]] static tl::expected<VideoSubsystem, std::string> init();
    VideoSubsystem(VideoSubsystem&& other) noexcept
        : active_(std::exchange(other.active_, false)) {}
    VideoSubsystem& operator=(VideoSubsystem&&) = delete;
    VideoSubsystem(const VideoSubsystem&) = delete;
    VideoSubsystem& operator=(const VideoSubsystem&) = delete;
    ~VideoSubsystem();

private:
    VideoSubsystem() = default;
    bool active_ = true;
};

} // namespace engine::backend
