#pragma once

#include <vector>

#include "app/command.hpp"

namespace tessary::assistant {

// The registry rows of the assistant's back end: the relay and its cancel, the key store, the custom
// endpoint and the OpenRouter sign-in with its cancel.
std::vector<app::Command> assistant_commands();

} // namespace tessary::assistant
