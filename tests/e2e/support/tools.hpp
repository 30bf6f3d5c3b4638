#pragma once

#include <string>

namespace e2e {

// Absolute paths found by CMake, so that the children need no search path of their own.

/// The program under test.
inline const std::string vantorel_program = VANTOREL_E2E_PROGRAM;
/// The virtual X server.
inline const std::string xvfb_program = VANTOREL_E2E_XVFB;
/// The input driver.
inline const std::string xdotool_program = VANTOREL_E2E_XDOTOOL;
/// The referee game server that online play runs against.
inline const std::string test_server_program = VANTOREL_E2E_TEST_SERVER;
/// The library to preload into the program so that its lookups of names under "stall.invalid"
/// never answer.
inline const std::string stalled_lookup_library = VANTOREL_E2E_STALLED_LOOKUP;

} // namespace e2e
