/*
 * Lets port lines run with an interpreter armed around them and offers the interpreted SCORE value
 * as a port of its own. interpreter_line only sets the caller's flag; armed_run does the arming,
 * by wrapping a finished PortRun in another that holds the interpreter while the inner one runs.
 * The interpreted_score port does not arm anything itself, so its run has to be wrapped this way
 * to give a value.
 */
#include "interp_port_lines.hpp"

#include <memory>
#include <utility>

#include "interest27/interp/interpreted_gate1.hpp"
#include "interest27/interp/interpreted_score.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/oracle_entry.hpp"
#include "recruit27/setup.hpp"
#include "synthetic/image_facts.hpp"

namespace tessary::testkit::probe {

namespace {
namespace interp_lines {

namespace ported = interest27::native;

// Follows two pointers: the first word of the object is its table's address, and the routine's
// address is read from that table at SCORE_SLOT. A table at 0x2000 with slot 0xd0 means a read at
// 0x20d0. A refused first read is passed on and the second is not tried.
ported::Ported<std::uint64_t> score_routine(const reader::MemorySource& source, std::uint64_t object) {
    auto table = ported::read_u64(source, object, "G 0x581f370 vt");
    if (!table) return ported::refuse(table.error());
    return ported::read_u64(source, *table + ported::SCORE_SLOT, "SCORE vt+0xd0");
}

PortRun interpreted_score_reader(PortArguments&, const PortScope& scope) {
    return [scope] {
        const reader::MemorySource& source = *scope.source;
        const ported::EvalContext& ctx = scope.context;
        // The global holds a pointer, so this read gives the object's address. Its RVA goes
        // through to_build_rva before the module base is added.
        auto object = ported::read_u64(
            source, ctx.module_base + ported::to_build_rva(ported::SCORE_OBJECT_GLOBAL_RVA), "G 0x581f370");
        if (!object) return port_answer(object, hex);
        auto routine = score_routine(source, *object);
        if (!routine) return port_answer(routine, hex);
        auto score = interest27::interp::interpreted_score(*object, *routine, ctx);
        // Two layers are unwrapped here: the outer one is empty when nothing was run, while the
        // inner one carries either the score or a refusal for port_answer to print.
        if (!score) return std::string("value not run");
        return port_answer(*score, [](std::int32_t v) { return signed_decimal(v); });
    };
}

} // namespace interp_lines
} // namespace

// The first word is the line's own name, so the setting is the second. An empty answer means
// success; on an error `armed` keeps its former value. "interpreter on now" is refused for the
// extra word "now".
std::optional<std::string> interpreter_line(const Words& words, bool& armed) {
    if (words.size() < 2 || (words[1] != "on" && words[1] != "off")) return "interpreter needs on or off";
    if (words.size() > 2) return fmt::format("unexpected word \"{}\" after {}", words[2], words[1]);
    armed = words[1] == "on";
    return std::nullopt;
}

// The shared pointer made here has an empty owner, so dropping its last copy does not delete
// `source`. The configuration is built during this call, before the answered run is called, and a
// failed set-up gives an error instead of a run.
Parsed<PortRun> armed_run(const reader::MemorySource& source, std::uint64_t base, std::uint64_t size,
                          PortRun run) {
    // The script's memory outlives the line's run.
    std::shared_ptr<const reader::MemorySource> memory(std::shared_ptr<void>{}, &source);
    auto made = recruit27::recruit_image_setup(
        memory, {"game_plugin.dll", base, static_cast<std::uint32_t>(size)},
        std::make_shared<const recruit27::ImageFacts>(synthetic::module_image_facts()));
    if (!made) return std::unexpected("interpreter set-up: " + made.error());
    auto config = std::make_shared<const recruit27::RunConfig>(std::move(*made));
    // The closure shares ownership of the configuration, which therefore lasts as long as the run
    // can be called.
    return PortRun([config, run = std::move(run)] {
        // This must stay a named local: its scope covers the whole of run(), whereas an unnamed
        // temporary would be destroyed before run() began.
        interest27::interp::ScopedGate1Interpreter armed(config);
        return run();
    });
}

PortReader interp_port_reader(std::string_view routine) {
    if (routine == "interpreted_score") return interp_lines::interpreted_score_reader;
    return nullptr;
}

} // namespace tessary::testkit::probe
