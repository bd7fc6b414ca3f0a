/*
 * Checks the probe's answers for routines that follow pointers through clubs, links, contracts,
 * persons, teams, blocks, rows and type records. World builds one connected set of objects, from
 * the leaves up, and remembers their addresses; the tests turn these into port lines and compare
 * the printed values or refusals. Several objects are shared between routines, so the link object
 * of one case is the club whose contract another case has to find. Many cases come in pairs that
 * differ in one detail, which ties the refusal or the null answer to that detail.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"
#include "synthetic/gate1_layout.hpp"

// The probe's port lines for the club-link chain and the contract kinds, the team entry, the block chain,
// the sorted rows, the manager check and the run-time type cast, over game objects that the test kit's
// layout lays out as the script's own memory lines.
namespace memory_probe_chain_test {

namespace {

namespace synthetic = tessary::testkit::synthetic;
using script_layout::BadLine;
using script_layout::Case;
using script_layout::expect_answers;
using script_layout::expect_bad_line;
using script_layout::hex;
using script_layout::MODULE_BASE;
using script_layout::NOWHERE;
using script_layout::ScriptLayout;

// Serves as the code address of a class the routines do not know, for contracts and managers
// alike; the expected answer is a refusal, not a guess.
constexpr std::uint64_t UNKNOWN_RVA = 0x1234560;
constexpr std::uint64_t PLAIN_CONTRACT = 0x319a50;
constexpr std::uint64_t KIND_3_CONTRACT = 0x38b3f50;
constexpr std::uint64_t KIND_5_CONTRACT = 0x319f30;
// The cast looks for the target type among the base classes of an object's type records. The
// objects below list the source type as well, and only `not_target` leaves out the target.
constexpr std::uint64_t CAST_TARGET_TYPE = 0x57df270;
constexpr std::uint64_t CAST_SOURCE_TYPE = 0x579b970;

// One world for every routine, in the reference build.
struct World {
    ScriptLayout layout;
    // A target club whose own link's object is the club `object`, an affiliate sharing that link object, a
    // club whose chain stops (+0xba), three clubs linked in a cycle.
    std::uint64_t target = 0, affiliate = 0, object = 0, stopping = 0;
    std::vector<std::uint64_t> cycle;
    std::uint64_t own_link = 0;
    // Contracts: kind 3 at the affiliate, kind 0 at the object club, kind 5 at the stopping club, one of no
    // known class.
    std::uint64_t linked_contract = 0, object_contract = 0, kind5_contract = 0, unknown_contract = 0;
    // A person holding the linked contract first and the object club's in his third further slot.
    synthetic::G1Person person;
    // Teams: one whose owner's nation holds `entry` at the owner's index 1, one without an owner; a team with
    // a manager of a cast class, one whose manager is of an unknown class, one without a manager, a typed
    // one.
    std::uint64_t entry = 0, nation_team = 0, ownerless_team = 0;
    std::uint64_t managed_team = 0, unknown_manager_team = 0, managerless_team = 0, typed_team = 0;
    // Block chains of 2, 0 and 5 elements and of one empty block; rows keyed 1, 3, 3, 7 of 8 bytes.
    std::uint64_t blocks = 0, empty_block = 0;
    synthetic::G1SortedRows rows;
    // Objects: one whose table lies 0x10 into it with the target class there, one of 64 classes with the
    // target 0x20 past its start, one of 65 classes, one whose class has no target base.
    std::uint64_t own_cast = 0, deep_cast = 0, too_deep = 0, not_target = 0;

    // Clubs come first, then links and contracts, then the person, because each step stores
    // addresses returned by an earlier one.
    World() {
        const synthetic::BuildRvas rvas = synthetic::reference_rvas();
        synthetic::GameWriter& w = layout.writer();
        // Writes an empty link list as well, so that a club without links can be read and answers
        // "none". Without a readable list the answer would be the refusal "club links", as for an
        // address that leads nowhere.
        auto club = [&w](std::uint8_t byte_ba = 0) {
            const std::uint64_t laid = synthetic::lay_out_g1_club(w, {.byte_ba = byte_ba});
            synthetic::write_g1_club_links(w, laid, {});
            return laid;
        };
        // Gives `owner` a list of exactly one link, in place of the empty one from club(), and
        // returns the link's own address. club_link_to_self answers with that address, while
        // club_link_pair answers with the club the link points to.
        auto link = [&w](std::uint64_t owner, std::uint64_t to) {
            const std::array<std::uint64_t, 1> links{
                synthetic::lay_out_club_link(w, {.target = to, .owner = owner, .type = 4})};
            synthetic::write_g1_club_links(w, owner, links);
            return links[0];
        };
        // A contract reaches its club through a team, so a new team is laid out for each one. The
        // kind comes from the code address in the contract's class, not from a stored number.
        auto contract = [&w, &rvas](std::uint64_t kind, std::uint64_t at) {
            return synthetic::lay_out_g1_contract(
                w, MODULE_BASE, rvas,
                {.kind_rva = kind, .team = synthetic::lay_out_g1_team(w, {.club = at})});
        };
        target = club();
        affiliate = club();
        object = club();
        stopping = club(1);
        // Target and affiliate both link to `object`. That shared link makes club_link_pair true
        // for them and lets a contract at the affiliate count as linked to the target.
        own_link = link(target, object);
        link(affiliate, object);
        // The closed chain has no end, so a search that starts in it can stop only at the hop
        // limit.
        cycle = synthetic::lay_out_g1_club_chain(w, {.clubs = 3, .closed = true});
        linked_contract = contract(KIND_3_CONTRACT, affiliate);
        object_contract = contract(PLAIN_CONTRACT, object);
        kind5_contract = contract(KIND_5_CONTRACT, stopping);
        unknown_contract = contract(UNKNOWN_RVA, target);
        // The search for `target` has to pass two stages: the first contract, at the affiliate, is
        // only linked and leads on to `object`, and the contract held there lies in the third
        // further slot. The null slots before it must be skipped and not taken for the end.
        person = synthetic::lay_out_g1_person(
            w, MODULE_BASE, rvas,
            {.contract = linked_contract,
             .field_88 = synthetic::lay_out_g1_contract_slots(w, {0, 0, object_contract, 0})});

        entry = synthetic::lay_out_g1_nation_entry(w, 7);
        // Index 0 is left null and the owner's byte_b9 is 1, so a routine that ignored the index
        // would find no entry and answer 0x0 instead of `entry`.
        const std::uint64_t nation = synthetic::lay_out_g1_nation(w, {.entries = {0, entry}});
        const std::uint64_t owner = synthetic::lay_out_g1_club(w, {.byte_b9 = 1, .nation_d8 = nation});
        nation_team = synthetic::lay_out_g1_team(w, {.club = owner});
        ownerless_team = synthetic::lay_out_g1_team(w, {});
        const synthetic::G1Manager manager = synthetic::lay_out_g1_manager(w, MODULE_BASE, rvas, {});
        const synthetic::G1Manager unknown =
            synthetic::lay_out_g1_manager(w, MODULE_BASE, rvas, {.slot_6a0 = UNKNOWN_RVA});
        managed_team = synthetic::lay_out_g1_team(w, {.manager = manager.manager});
        unknown_manager_team = synthetic::lay_out_g1_team(w, {.manager = unknown.manager});
        managerless_team = synthetic::lay_out_g1_team(w, {});
        // Uses the same manager as managed_team, so the refusal expected for this team comes from
        // byte_28 alone.
        typed_team = synthetic::lay_out_g1_team(w, {.byte_28 = 2, .manager = manager.manager});

        // The empty block in the middle checks that the count moves on past it: 2 + 0 + 5 gives 7,
        // and stopping at the first empty block would give 2.
        const std::array<std::uint64_t, 3> counts = {2, 0, 5};
        blocks = synthetic::lay_out_g1_block_chain(w, counts);
        const std::array<std::uint64_t, 1> empty = {0};
        empty_block = synthetic::lay_out_g1_block_chain(w, empty);
        // The keys must be in ascending order for the search. The double 3 tests that the first
        // match is returned, which is the row at first + 8, and the gap between 3 and 7 gives key
        // 4 nowhere to match.
        const std::array<std::int32_t, 4> keys = {1, 3, 3, 7};
        rows = synthetic::lay_out_g1_sorted_rows(w, keys, 8);

        // Builds in the order in which the records refer to each other: type records first, then a
        // table that points to their locator, then an object whose first word is that table. The
        // cast walks the same path backwards from the object.
        auto object_of = [&w, &rvas](const synthetic::RttiClassLayout& layout) {
            const synthetic::RttiRecords records =
                synthetic::lay_out_rtti_records(w, MODULE_BASE, rvas, layout);
            const std::uint64_t laid = synthetic::lay_out_object(w, 0x40);
            w.write_u64(laid, synthetic::lay_out_rtti_vtable(w, MODULE_BASE, rvas, records.locator));
            return laid;
        };
        // The table lies 0x10 into the complete object, so the start is the object's address minus
        // 0x10. The target is 0x10 past that start, and the cast therefore gives back the address
        // it was given.
        own_cast = object_of({.offset = 0x10,
                              .bases = {{.type_rva = 0x5100000},
                                        {.type_rva = CAST_TARGET_TYPE, .member_displacement = 0x10},
                                        {.type_rva = CAST_SOURCE_TYPE}}});
        // Exactly 64 classes is the largest hierarchy the cast accepts. The source type stands
        // last, so the whole list has to be read before it is found; the target is first, and the
        // answer is the object's address plus 0x20.
        std::vector<synthetic::RttiBaseClassLayout> bases(64, {.type_rva = 0x5100000});
        bases.front() = {.type_rva = CAST_TARGET_TYPE, .member_displacement = 0x20};
        bases.back() = {.type_rva = CAST_SOURCE_TYPE};
        deep_cast = object_of({.bases = bases});
        // One class more makes 65. Target and source are both still listed, so the size alone
        // causes the refusal. deep_cast must be laid out before this line, as both use the same
        // vector.
        bases.push_back({.type_rva = 0x5100000});
        too_deep = object_of({.bases = bases});
        not_target = object_of({.bases = {{.type_rva = 0x5100000}, {.type_rva = CAST_SOURCE_TYPE}}});
    }
};

TEST(MemoryProbeChain, PortLinesAnswerTheClubLinkChain) {
    World world;
    const std::string target = hex(world.target), affiliate = hex(world.affiliate),
                      object = hex(world.object);
    // club_link_chain takes the person's sub-object, whereas person_vbase_path gets the full
    // person from the ctx line and finds its own way from there.
    const std::string b8 = hex(world.person.sub_object);
    // A null answer and a refusal mean different things here. A club whose chain stops, or a null
    // club, ends the search normally with 0x0, while the cycle and an unreadable person refuse. In
    // contract_link_match, "held" means that the contract is at the target club itself, and
    // "linked" that the two clubs share a link object, which is printed after it.
    const Case cases[] = {
        {"contract_kind_entry: the kind on the ctx line's module",
         fmt::format("ctx 0 0 0 0 0 0 0 0\nport contract_kind_entry {}\nport contract_kind_entry {}\n"
                     "port contract_kind_entry {}\n",
                     hex(world.kind5_contract), hex(world.linked_contract), hex(world.unknown_contract)),
         "value 5\nvalue 3\nrefusal contract vt+0x88: untranscribed class\n"},
        {"club_link_to_self: the club's own link or none",
         fmt::format("port club_link_to_self {}\nport club_link_to_self {}\nport club_link_to_self {}\n",
                     target, hex(world.stopping), NOWHERE),
         fmt::format("value {}\nvalue none\nrefusal club links\n", hex(world.own_link))},
        {"club_link_pair: the flag, then A's link object",
         fmt::format(
             "port club_link_pair {0} {1}\nport club_link_pair {0} {2}\nport club_link_pair {2} {0}\n",
             target, affiliate, hex(world.stopping)),
         fmt::format("value true {0}\nvalue false 0x0\nvalue false 0x0\n", object)},
        {"contract_link_match: held, linked with the link object, or neither",
         fmt::format("port contract_link_match {0} {1}\nport contract_link_match {2} {3}\n"
                     "port contract_link_match {4} {1}\nport contract_link_match {0} {5}\n",
                     hex(world.object_contract), object, hex(world.linked_contract), target,
                     hex(world.kind5_contract), NOWHERE),
         fmt::format("value held\nvalue linked {}\nvalue neither\nrefusal target +0xba\n", object)},
        {"club_link_chain: the contract found through the link object, null, or the hop limit",
         fmt::format(
             "port club_link_chain {0} {1}\nport club_link_chain {0} {2}\nport club_link_chain {0} 0\n"
             "port club_link_chain {0} {3}\nport club_link_chain {4} {1}\n",
             b8, target, hex(world.stopping), hex(world.cycle[0]), NOWHERE),
         fmt::format("value {}\nvalue 0x0\nvalue 0x0\nrefusal 0x1960ab0: club link chain did not end\n"
                     "refusal person vt+0x3b8\n",
                     hex(world.object_contract))},
        {"person_vbase_path: the chain from the ctx line's person",
         fmt::format("ctx {0:#x} 0 0 0 0 0 0 0\nport person_vbase_path {1}\nctx 0x10 0 0 0 0 0 0 0\n"
                     "port person_vbase_path {1}\n",
                     world.person.person, target),
         fmt::format("value {}\nrefusal person vbtable[4]\n", hex(world.object_contract))},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeChain, PortLinesAnswerTheTeamEntryBlocksRowsAndManagerCheck) {
    World world;
    const std::string first = hex(world.rows.first), last = hex(world.rows.last);
    // sorted_rows_find answers "none" when the key is absent or both bounds are equal, but refuses
    // a row size of 0, which would leave no way to step through the table. With bounds 0x10 and
    // 0x30 the range is well formed, so the refusal comes only when the first key is read.
    const Case cases[] = {
        {"team_club: the owner's nation entry, 0x0 without an owner",
         fmt::format("port team_club {}\nport team_club {}\nport team_club {}\n", hex(world.nation_team),
                     hex(world.ownerless_team), NOWHERE),
         fmt::format("value {}\nvalue 0x0\nrefusal team club\n", hex(world.entry))},
        {"block_chain_count: the elements over the chain",
         fmt::format("port block_chain_count {}\nport block_chain_count {}\nport block_chain_count {}\n",
                     hex(world.blocks), hex(world.empty_block), NOWHERE),
         "value 7\nvalue 0\nrefusal block +0x10\n"},
        {"sorted_rows_find: the first row of the key by the i32 at row +0",
         fmt::format("port sorted_rows_find {0} {1} 8 3\nport sorted_rows_find {0} {1} 8 4\n"
                     "port sorted_rows_find {0} {0} 8 3\nport sorted_rows_find {0} {1} 0 3\n"
                     "port sorted_rows_find 0x10 0x30 8 3\n",
                     first, last),
         fmt::format("value {}\nvalue none\nvalue none\nrefusal sorted table bounds\nrefusal row key\n",
                     hex(world.rows.first + 8))},
        {"team_manager_check: 1 for a cast object, 2 without a manager",
         fmt::format("port team_manager_check {}\nport team_manager_check {}\nport team_manager_check {}\n"
                     "port team_manager_check {}\n",
                     hex(world.managed_team), hex(world.managerless_team), hex(world.unknown_manager_team),
                     hex(world.typed_team)),
         "value 1\nvalue 2\nrefusal manager vt+0x6a0: class not transcribed\nrefusal 0x120c4d0 not ported\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeChain, PortLinesAnswerTheTypeCast) {
    World world;
    // The third and fourth objects separate two failures: a hierarchy that is too large refuses,
    // while one that is readable but lacks the target type answers 0x0, as a failed dynamic_cast
    // on a pointer gives null.
    const Case cases[] = {
        {"rtti_dynamic_cast: the derived object, 0x0, or the refusal",
         fmt::format("port rtti_dynamic_cast {}\nport rtti_dynamic_cast {}\nport rtti_dynamic_cast {}\n"
                     "port rtti_dynamic_cast {}\nport rtti_dynamic_cast {}\n",
                     hex(world.own_cast), hex(world.deep_cast), hex(world.too_deep), hex(world.not_target),
                     NOWHERE),
         fmt::format("value {}\nvalue {}\nrefusal dyncast: implausible hierarchy\nvalue 0x0\n"
                     "refusal dyncast vtable\n",
                     hex(world.own_cast), hex(world.deep_cast + 0x20))},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeChain, MalformedArgumentsEndTheRun) {
    // The number limits are again one step past the end: 0x100000000 for an unsigned 32-bit row
    // size and 2147483648 for a signed 32-bit key. Addresses are unsigned, so -1 is rejected and
    // not wrapped round to a huge address. person_vbase_path lacks only a club, because its person
    // comes from the ctx line.
    const BadLine cases[] = {
        {"port contract_kind_entry", "contract_kind_entry needs a contract"},
        {"port person_vbase_path", "person_vbase_path needs a club"},
        {"port club_link_chain 0x1000", "club_link_chain needs a club"},
        {"port contract_link_match 0x1000", "contract_link_match needs a target club"},
        {"port club_link_pair 0x1000", "club_link_pair needs a club B"},
        {"port club_link_to_self", "club_link_to_self needs a club"},
        {"port team_club 0x1000 1", "unexpected word \"1\" after the arguments of team_club"},
        {"port block_chain_count", "block_chain_count needs a first block"},
        {"port sorted_rows_find 0x1000 0x2000 4", "sorted_rows_find needs a key"},
        {"port sorted_rows_find 0x1000 0x2000 0x100000000 1", "a row size is out of range (0x100000000)"},
        {"port sorted_rows_find 0x1000 0x2000 4 2147483648", "a key is out of range (2147483648)"},
        {"port team_manager_check", "team_manager_check needs a team"},
        {"port rtti_dynamic_cast -1", "an object cannot be negative (-1)"},
    };
    for (const auto& c : cases)
        expect_bad_line(c, "port team_club 0", "refusal team club\n");
}

} // namespace

} // namespace memory_probe_chain_test
