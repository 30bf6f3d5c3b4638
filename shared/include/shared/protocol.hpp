#pragma once

// The wire protocol in one include: the messages, their JSON text in both directions, UUIDs and
// the debug text that log lines show.

#include <shared/protocol/client_message.hpp>
#include <shared/protocol/debug_text.hpp>
#include <shared/protocol/parse.hpp>
#include <shared/protocol/serialize.hpp>
#include <shared/protocol/server_message.hpp>
#include <shared/protocol/uuid.hpp>
