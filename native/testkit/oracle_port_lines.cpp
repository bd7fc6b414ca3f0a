/*
 * Runs ports whose answer may depend on points the oracle cannot decide, either along one given
 * prefix of option indexes or along the paths its driver enumerates. A choices word is parsed into
 * a prefix, run_port installs it around one run and keeps the option count of a point left open,
 * and a later oracle_pending line on the same thread reports that count. drive_port instead
 * repeats the run under the driver and prints every path it returns.
 */
#include "oracle_port_lines.hpp"

#include <limits>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "interest27/native/contract_ring.hpp"
#include "interest27/oracle/oracle.hpp"

namespace tessary::testkit::probe {

namespace {
namespace oracle_lines {

namespace oracle = interest27::oracle;

// The option count of the point the last port line left pending on this thread, if it left one.
std::optional<std::uint32_t>& pending_point() {
    // One value per thread, so the line that asks for the pending point must run on the thread
    // that ran the port.
    thread_local std::optional<std::uint32_t> pending;
    return pending;
}

// Must equal, character for character, what a port answers when it refuses at an unknown point:
// drive_port recognises that refusal only by comparing text.
const std::string MARKER_ANSWER = fmt::format("refusal {}", oracle::ORACLE_UNKNOWN_POINT.text());

std::string joined(const std::vector<std::uint32_t>& prefix) {
    if (prefix.empty()) return "-";
    return fmt::format("{}", fmt::join(prefix, ","));
}

PortRun oracle_pending(PortArguments&, const PortScope&) {
    return [] {
        const std::optional<std::uint32_t>& pending = pending_point();
        return "value " + (pending ? decimal(*pending) : nothing());
    };
}

// The ring's slot addresses, blank-separated, or none.
std::string slot_list(const std::optional<interest27::native::RingSlots>& slots) {
    if (!slots) return nothing();
    std::string out;
    for (std::uint64_t slot : *slots)
        out += (out.empty() ? "" : " ") + hex(slot);
    return out;
}

PortRun contract_ring_slots(PortArguments& args, const PortScope& scope) {
    return on_plain_object<interest27::native::contract_ring_slots, slot_list, "a contract">(args, scope);
}

} // namespace oracle_lines
} // namespace

Parsed<Choices> parse_choices(std::string_view word) {
    // `off` gives no prefix at all, while `-` gives a prefix that is present but empty, which
    // still makes run_port install an enumeration.
    if (word == "off") return Choices{};
    std::vector<std::uint32_t> prefix;
    if (word == "-") return Choices{prefix};
    std::size_t at = 0;
    for (;;) {
        const std::size_t comma = word.find(',', at);
        const std::string_view item =
            word.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
        auto index = parse_unsigned(item, "an option index");
        if (!index) return std::unexpected(index.error());
        // Checked before the cast, which would turn 4294967296 into option 0.
        if (*index > std::numeric_limits<std::uint32_t>::max())
            return std::unexpected(fmt::format("an option index is out of range ({})", item));
        prefix.push_back(static_cast<std::uint32_t>(*index));
        if (comma == std::string_view::npos) return Choices{std::move(prefix)};
        at = comma + 1;
    }
}

std::string run_port(std::string_view routine, const PortRun& run, const Choices& choices) {
    // Returns before the store below, so asking for the pending point neither clears it nor starts
    // an enumeration.
    if (routine == "oracle_pending") return run();
    std::optional<std::uint32_t> pending;
    std::string answer;
    if (choices) {
        interest27::oracle::ScopedOracleRun enumeration(*choices);
        answer = run();
        // Read while the enumeration is still in scope, since it is gone after this block. A run
        // with nothing pending, or outside any enumeration, clears the previous count.
        if (enumeration.pending()) pending = enumeration.pending_options();
    } else {
        answer = run();
    }
    oracle_lines::pending_point() = pending;
    return answer;
}

std::string drive_port(const PortRun& run) {
    using namespace oracle_lines;
    // The closure is called again for each path, which works because its arguments were parsed
    // beforehand and are not consumed by a run.
    const auto paths = interest27::oracle::oracle_enumerate([&]() -> interest27::native::Ported<std::string> {
        std::string answer = run();
        // The marker goes back to the driver as the refusal it is, so that it enumerates the point.
        if (answer == MARKER_ANSWER)
            return interest27::native::refuse(interest27::oracle::ORACLE_UNKNOWN_POINT);
        return answer;
    });
    std::string line = fmt::format("paths {}", paths.size());
    for (const auto& path : paths) {
        // Two paths might print as `paths 2 | 0 value 5 | 1 value 7`; a path without an outcome
        // shows the refusal text.
        const std::string answer = path.outcome ? *path.outcome : MARKER_ANSWER;
        line += fmt::format(" | {} {}", joined(path.prefix), answer);
    }
    // The runs above do not touch this value, so a count left by an earlier port line has to be
    // dropped here.
    pending_point().reset();
    return line;
}

PortReader oracle_port_reader(std::string_view routine) {
    namespace ported = interest27::native;
    if (routine == "oracle_pending") return oracle_lines::oracle_pending;
    if (routine == "contract_ring_slots") return oracle_lines::contract_ring_slots;
    if (routine == "ring_item_undated") return on_plain_object<ported::ring_item_undated, boolean, "an item">;
    if (routine == "contract_ring_clause_check")
        return on_pair<ported::contract_ring_clause_check, "a person", "a contract">;
    if (routine == "contract_ring_best_item")
        return on_based_object<ported::contract_ring_best_item, boolean, "a contract">;
    return nullptr;
}

} // namespace tessary::testkit::probe
