/*
 * Answers Gate 1 by interpreting the game's own routine and accepting the result only when the
 * paths that completed agree on it. A thread-local configuration is the switch:
 * ScopedGate1Interpreter sets it and puts the old one back, and interpreted_gate1 reads it before
 * anything else. The call's arguments come partly from game memory, at addresses translated by the
 * calling thread's active build profile. Once armed, a failure comes back as a refusal, so an
 * empty optional means only that the thread is not armed.
 */
#include "interest27/interp/interpreted_gate1.hpp"

#include <utility>
#include <vector>

#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"

namespace tessary::interest27::interp {

namespace {
namespace interpreted_steps {

using native::Ported;
using native::Refusal;
using native::refuse;

// The game's Gate 1 routine and the singleton it is called on.
constexpr std::uint64_t GATE1_RVA = 0xb20a20;
constexpr std::uint64_t SINGLETON_RVA = 0x580ea58;

constexpr Refusal NOT_MAPPED{"interpreted Gate 1: entry not mapped for this build"};
constexpr Refusal NO_SINGLETON{"interpreted Gate 1: no singleton or first team"};
constexpr Refusal PATHS_DISAGREE{"interpreted Gate 1: the paths disagree"};
constexpr Refusal NO_ANSWER{"interpreted Gate 1: no complete answer"};
// The label of the set-up reads; any failure among them is reported as the missing singleton or team.
constexpr Refusal SETUP_READ{"interpreted Gate 1: set-up read"};

thread_local std::shared_ptr<const recruit27::RunConfig> armed_config;

// The club's first team, 0 when its team vector is empty or begins with a null pointer.
Ported<std::uint64_t> first_team(const reader::MemorySource& source, std::uint64_t club) {
    auto begin = native::read_u64(source, club + 0x18, SETUP_READ);
    if (!begin) return refuse(begin.error());
    auto end = native::read_u64(source, club + 0x20, SETUP_READ);
    if (!end) return refuse(end.error());
    // Equal begin and end pointers leave no element, so whatever lies at begin is not a team and
    // must not be read as one.
    if (*begin == *end) return std::uint64_t{0};
    return native::read_u64(source, *begin, SETUP_READ);
}

} // namespace interpreted_steps
} // namespace

// The exchange keeps the old configuration and arms the new one, so nested scopes must end in
// reverse order: with A armed and then B, the end of B arms A again. A null configuration disarms
// the thread for the scope.
ScopedGate1Interpreter::ScopedGate1Interpreter(std::shared_ptr<const recruit27::RunConfig> config)
    : previous_(std::exchange(interpreted_steps::armed_config, std::move(config))) {}

ScopedGate1Interpreter::~ScopedGate1Interpreter() {
    interpreted_steps::armed_config = std::move(previous_);
}

bool gate1_interpreter_armed() {
    return interpreted_steps::armed_config != nullptr;
}

std::shared_ptr<const recruit27::RunConfig> armed_interpreter_config() {
    return interpreted_steps::armed_config;
}

std::optional<native::Ported<std::uint8_t>> interpreted_gate1(const reader::MemorySource& source,
                                                              const native::Gate1Input& input,
                                                              std::uint64_t sub_object) {
    using namespace interpreted_steps;
    // This copy shares ownership, so the configuration lives until the call returns.
    const std::shared_ptr<const recruit27::RunConfig> config = armed_config;
    if (!config) return std::nullopt;
    if (!config->image || config->image->gate1_rva == 0) return refuse(NOT_MAPPED);
    std::uint64_t entry = native::to_build_rva(GATE1_RVA);
    // The entry is passed on as 32 bits, so a larger value is refused here rather than cut short
    // by the cast.
    if (entry == native::UNTRANSLATED_BUILD_RVA || entry > 0xffffffff) return refuse(NOT_MAPPED);

    auto singleton =
        native::read_u64(source, input.module_base + native::to_build_rva(SINGLETON_RVA), SETUP_READ);
    auto team = first_team(source, input.club);
    // The team is not an argument of the routine; it is read only so that a club without one is
    // refused before the interpreter runs.
    if (!singleton || *singleton == 0 || !team || *team == 0) return refuse(NO_SINGLETON);

    // The game's routine takes the singleton, the person sub-object and the club.
    std::vector<std::uint64_t> arguments{*singleton, sub_object, input.club};
    recruit27::ArgumentBuilder builder =
        [arguments](native_exec::Machine&) -> native_exec::Step<std::vector<std::uint64_t>> {
        return arguments;
    };
    recruit27::Enumeration enumeration =
        recruit27::enumerate_paths(*config, static_cast<std::uint32_t>(entry), {}, {}, builder);

    std::optional<std::uint8_t> answer;
    for (const recruit27::PathOutcome& outcome : enumeration.outcomes) {
        if (!outcome.result) continue;
        // Only the low byte counts: results 0x101 and 0x201 both give 1 and agree, while 0x100
        // gives 0 and would end in a refusal.
        auto byte = static_cast<std::uint8_t>(*outcome.result & 0xff);
        if (answer && *answer != byte) return refuse(PATHS_DISAGREE);
        answer = byte;
    }
    // This tests for a missing answer, not for a zero one: a byte of 0 is returned like any other.
    if (!answer) return refuse(NO_ANSWER);
    return *answer;
}

} // namespace tessary::interest27::interp
