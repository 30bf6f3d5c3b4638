/*
 * Starts SDL's video subsystem for a VideoSubsystem and stops it when the object is destroyed.
 */
#include "backend/sdl_video.hpp"

#include <SDL.h>

namespace engine::backend {

tl::expected<VideoSubsystem, std::string> VideoSubsystem::init() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return tl::make_unexpected(std::string("No se pudo iniciar el vídeo de SDL: ") +
                                   SDL_GetError());
    }
    return VideoSubsystem();
}

VideoSubsystem::~VideoSubsystem() {
    // A moved-from object has active_ false, so only one of a pair quits video.
    if (active_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

} // namespace engine::backend
