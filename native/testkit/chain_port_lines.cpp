/*
 * Maps routine names to readers for the link-chain, team, sorted-row and type-cast routines. Most
 * entries are instances of shared reader templates, with the ported function, the printer and the
 * argument descriptions fixed at compile time. Routines whose arguments fit no template have a
 * handwritten reader. Either way the reader parses the line first, and the returned run calls the
 * ported code later.
 */
#include "chain_port_lines.hpp"

#include <cstdint>
#include <map>
#include <string>

#include "core/result.hpp"
#include "interest27/native/club_link_chain.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/rtti_cast.hpp"
#include "interest27/native/team_entry.hpp"

namespace tessary::testkit::probe {

namespace {
namespace chain_lines {

namespace ported = interest27::native;

// Call(source, context, object).
template <auto Call, auto Print, What Object>
PortRun on_context_object(PortArguments& args, const PortScope& scope) {
    // Object is a template argument, so each table entry becomes a separate function with its own
    // description of the expected word.
    std::uint64_t object = args.u64(Object.view());
    return [scope, object] { return port_answer(Call(*scope.source, scope.context, object), Print); };
}

std::string pair_text(const ported::ClubLinkPair& pair) {
    return boolean(pair.linked) + ' ' + hex(pair.object);
}

// The object is printed only for Linked; the other two outcomes are a bare word.
std::string match_text(const ported::ContractLinkMatch& match) {
    switch (match.match) {
    case ported::LinkMatch::Held:
        return "held";
    case ported::LinkMatch::Linked:
        return "linked " + hex(match.object);
    case ported::LinkMatch::Neither:
        return "neither";
    }
    // Reached only by a value outside the three named outcomes, which is printed as its number.
    return decimal(static_cast<std::uint8_t>(match.match));
}

PortRun club_link_pair(PortArguments& args, const PortScope& scope) {
    std::uint64_t a = args.u64("a club A");
    std::uint64_t b = args.u64("a club B");
    return [scope, a, b] { return port_answer(ported::club_link_pair(*scope.source, a, b), pair_text); };
}

// The key of a row as the probe's searches read it: the signed 32-bit value at its +0.
ported::Ported<std::int32_t> row_key(const reader::MemorySource& source, std::uint64_t row) {
    // The cast keeps the bits, so 0xFFFFFFFF is key -1 and compares below 0. TRY hands a failed
    // read back to the search as its error.
    return static_cast<std::int32_t>(TRY(ported::read_u32(source, row, "row key")));
}

PortRun sorted_rows_find(PortArguments& args, const PortScope& scope) {
    std::uint64_t first = args.u64("a first row");
    std::uint64_t last = args.u64("a last row");
    std::uint32_t row_size = args.u32("a row size");
    std::int32_t key = args.i32("a key");
    return [scope, first, last, row_size, key] {
        // The search knows only the row size and gets each key through row_key, so the rows must
        // be in ascending signed order of their first four bytes.
        return port_answer(ported::sorted_rows_find(first, last, row_size, key, *scope.source, row_key),
                           hex_or_none);
    };
}

// Built once, on first use. The keys view string literals, which last for the whole program.
const std::map<std::string_view, PortReader, std::less<>>& chain_readers() {
    static const std::map<std::string_view, PortReader, std::less<>> readers = {
        // The club-link chain and the contract kinds.
        {"contract_kind_entry", on_context_object<ported::contract_kind_entry, decimal, "a contract">},
        {"person_vbase_path", on_context_object<ported::person_vbase_path, hex, "a club">},
        {"club_link_chain", on_pair<ported::club_link_chain, "a person base B8", "a club", hex>},
        {"contract_link_match",
         on_pair<ported::contract_link_match, "a contract", "a target club", match_text>},
        {"club_link_pair", club_link_pair},
        {"club_link_to_self", on_plain_object<ported::club_link_to_self, hex_or_none, "a club">},
        // The team entry, the block chain, the sorted rows and the manager check.
        {"team_club", on_plain_object<ported::team_club, hex, "a team">},
        {"block_chain_count", on_plain_object<ported::block_chain_count, decimal, "a first block">},
        {"sorted_rows_find", sorted_rows_find},
        {"team_manager_check", on_based_object<ported::team_manager_check, decimal, "a team">},
        // The run-time type cast.
        {"rtti_dynamic_cast", on_based_object<ported::rtti_dynamic_cast, hex, "an object">},
    };
    return readers;
}

} // namespace chain_lines
} // namespace

// Returns null for an unknown name instead of failing, so the caller decides what that means.
PortReader chain_port_reader(std::string_view routine) {
    const auto& readers = chain_lines::chain_readers();
    auto found = readers.find(routine);
    return found == readers.end() ? nullptr : found->second;
}

} // namespace tessary::testkit::probe
