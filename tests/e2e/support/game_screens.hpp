#pragma once

#include "support/screenshot.hpp"

#include <cstdint>
#include <optional>
#include <vector>

// The game's screens, recognised in pictures of its window by the patches of their colours.
namespace e2e::screens {

/// The 8-bit form of an sRGB colour, rounded as the renderer rounds it.
constexpr Rgb rgb(float r, float g, float b) {
    const auto channel = [](float v) { return static_cast<std::uint8_t>(v * 255.0F + 0.5F); };
    return {channel(r), channel(g), channel(b)};
}

inline constexpr Rgb button_blue = rgb(0.2F, 0.4F, 0.8F);
inline constexpr Rgb secondary_grey = rgb(0.3F, 0.3F, 0.35F);
inline constexpr Rgb water = rgb(0.1F, 0.3F, 0.5F);
inline constexpr Rgb ship = rgb(0.5F, 0.5F, 0.55F);
inline constexpr Rgb miss = rgb(0.15F, 0.2F, 0.3F);
inline constexpr Rgb green = rgb(0.2F, 0.7F, 0.3F);
inline constexpr Rgb red = rgb(0.8F, 0.2F, 0.2F);
inline constexpr Rgb hit = rgb(0.9F, 0.4F, 0.2F);
inline constexpr Rgb sunk = rgb(0.5F, 0.15F, 0.15F);

/// The patches of `colour` of exactly `width` x `height` pixels, top to bottom, then left to
/// right: buttons and board cells.
[[nodiscard]] std::vector<PixelRect> patches(const Screenshot& shot, Rgb colour, int width,
                                             int height);

/// The main menu: two blue buttons above a grey one.
[[nodiscard]] bool shows_menu(const Screenshot& shot);
/// The placement screen: the board of 35-pixel cells, "Aleatorio" and "Listo".
[[nodiscard]] bool shows_placement(const Screenshot& shot);
/// The match: two boards of 28-pixel cells.
[[nodiscard]] bool shows_match(const Screenshot& shot);
/// The result screen: one blue button, no other button and no board.
[[nodiscard]] bool shows_result(const Screenshot& shot);
/// The result screen of a won match: "Victoria!" in green, nothing in red.
[[nodiscard]] bool shows_victory(const Screenshot& shot);
/// The result screen of a lost match: "Derrota" in red, nothing in green.
[[nodiscard]] bool shows_defeat(const Screenshot& shot);

/// The online menu: the nickname box (a blue frame of 300 x 40) above "Buscar Partida" in
/// blue and "Volver" in grey.
[[nodiscard]] bool shows_online_menu(const Screenshot& shot);
/// The frame of the online menu's nickname box, when there is exactly one.
[[nodiscard]] std::optional<PixelRect> find_nickname_box(const Screenshot& shot);
/// The queue: "Cancelar", a small red button, alone.
[[nodiscard]] bool shows_queue(const Screenshot& shot);
/// The waiting room: "Estoy Listo!" in blue above "Abandonar" in red.
[[nodiscard]] bool shows_waiting_room(const Screenshot& shot);
/// The online placement: the board, "Aleatorio" and "Enviar Flota", and no way back.
[[nodiscard]] bool shows_online_placement(const Screenshot& shot);

/// The squares of the two boards of a match, each board row by row (square x, y at index
/// y * 10 + x): the player's own on the left, the enemy's on the right. Empty when a board is
/// not whole in the picture.
struct MatchBoards {
    std::vector<PixelRect> own;
    std::vector<PixelRect> enemy;
};
[[nodiscard]] MatchBoards read_match_boards(const Screenshot& shot);

/// The colour of the square `cell`, read at a corner: the marker sits in the middle.
[[nodiscard]] Rgb square_colour(const Screenshot& shot, const PixelRect& cell);

} // namespace e2e::screens
