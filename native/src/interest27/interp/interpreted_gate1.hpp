#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "interest27/native/gate1_entry.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"
#include "recruit27/paths.hpp"

// The game's own Gate 1 routine run through the interpreter, for the pairings the reproduction cannot
// follow. It runs only on a thread where it is armed with a run configuration over the game (made by
// recruit_image_setup, the build's image facts in it); elsewhere it reports that it did not run.
namespace tessary::interest27::interp {

// Arms the interpreted Gate 1 on the calling thread for as long as it lives, and puts the previous state
// back when the scope is left. Create and destroy it on the same thread.
class ScopedGate1Interpreter {
public:
    explicit ScopedGate1Interpreter(std::shared_ptr<const recruit27::RunConfig> config);
    ~ScopedGate1Interpreter();
    ScopedGate1Interpreter(const ScopedGate1Interpreter&) = delete;
    ScopedGate1Interpreter& operator=(const ScopedGate1Interpreter&) = delete;

private:
    std::shared_ptr<const recruit27::RunConfig> previous_;
};

// Whether the calling thread has the interpreted Gate 1 armed.
bool gate1_interpreter_armed();

// The configuration the calling thread is armed with (null when it is not), which the interpreted SCORE
// runs under too.
std::shared_ptr<const recruit27::RunConfig> armed_interpreter_config();

// Nothing when it did not run; otherwise the routine's answer byte or why it has none.
std::optional<native::Ported<std::uint8_t>> interpreted_gate1(const reader::MemorySource& source,
                                                              const native::Gate1Input& input,
                                                              std::uint64_t sub_object);

} // namespace tessary::interest27::interp
