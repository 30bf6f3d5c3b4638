// Vantorel: the naval-battle game client.

#include "app_setup.hpp"

#include <engine/app/app.hpp>
#include <engine/backend/sdl_backend.hpp>
#include <engine/log/logger.hpp>

#include <cstdio>
#include <cstdlib>

int main() {
    // The logger goes in first, with settings read from the environment, so that a window failure
    // below can be logged; if the logger cannot be installed, its error goes straight to stderr.
    if (auto installed = engine::log::install_logger(engine::log::read_environment_settings());
        !installed) {
        std::fprintf(stderr, "%s\n", installed.error().c_str());
        return EXIT_FAILURE;
    }

    // Opens a resizable 1280×720 window through the SDL backend, which the app then takes over by
    // move.
    auto window = engine::backend::SdlBackend::create(
        {.title = "Vantorel", .width = 1280, .height = 720, .resizable = true});
    if (!window) {
        engine::log::logger("client")->error("No se pudo abrir la ventana: {}", window.error());
        return EXIT_FAILURE;
    }

    engine::app::App app(std::move(*window));
    client::build_client_app(app);
    // Both ways out (the window closed, "Salir") end the program normally.
    app.run();
    return EXIT_SUCCESS;
}
