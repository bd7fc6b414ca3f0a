#pragma once

#include <cstdint>

#include "recruit27/env.hpp"

// The synthetic thread environment of a run: the TEB page, the TLS pointer array and the module's TLS
// block, with guarded regions that stop a run reading what the model does not provide.
namespace tessary::recruit27 {

StepVoid model_teb_tls(RunEnv& env, Machine& machine, std::uint32_t tls_index, std::uint32_t tls_word);

} // namespace tessary::recruit27
