#pragma once

// The WebSocket game server for tests in one include.
#include <test_server/flood_server.hpp>
#include <test_server/referee_server.hpp>
#include <test_server/scripted_server.hpp>
#include <test_server/test_ca.hpp>
#include <test_server/test_client.hpp>
#include <test_server/tls_identity.hpp>
