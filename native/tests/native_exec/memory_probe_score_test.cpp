/*
 * Drives the memory probe with small scripts of "port" lines, one per routine call, and compares
 * the printed "value" and "refusal" lines with the expected text. World writes synthetic game
 * objects into a ScriptLayout and keeps their addresses; the tests print those addresses in hex
 * into the script lines, so script and memory agree only within one World. Some cases add memory
 * or context lines between calls, which makes the order of lines inside a script part of the test.
 * The last test checks bad arguments instead and needs no World.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"
#include "synthetic/gate1_layout.hpp"

// The probe's port lines for the score routines, over game objects that the test kit's layout lays out as
// the script's own memory lines.
namespace memory_probe_score_test {

namespace {

namespace synthetic = tessary::testkit::synthetic;
using memory_probe_run::ProbeRun;
using memory_probe_run::run;
using script_layout::BadLine;
using script_layout::Case;
using script_layout::expect_answers;
using script_layout::expect_bad_line;
using script_layout::hex;
using script_layout::MODULE_BASE;
using script_layout::NOWHERE;
using script_layout::ScriptLayout;

// Goes into a vtable slot where a test wants the "untranscribed class" refusal: contract_kind on
// odd_contract and staff_job on odd_x both end there.
constexpr std::uint64_t UNKNOWN_RVA = 0x1234560;
constexpr std::uint64_t PLAIN_CONTRACT = 0x319a50;
// With this routine in the contract's kind slot, contract_kind answers 2.
constexpr std::uint64_t KIND_2_CONTRACT = 0xc29f40;
// In slot 0x228 this makes person_team_or_job_at answer the team stored at 0x158 below the
// sub-object.
constexpr std::uint64_t TEAM_CLASS_A = 0x166ab70;
// In slot 0x3f0 this makes staff_job answer 0x0 and hybrid_job_team answer none. Both are answers,
// not refusals, so a test can tell "no job" from "class not known".
constexpr std::uint64_t NO_JOB = 0x5ff2e0;

// One world for every routine, in the reference build unless told; today in the game is day 200 of 2026.
struct World {
    // Holds the memory that the addresses below refer to. They are plain numbers, not pointers of
    // this process, and mean nothing in the layout of another World.
    ScriptLayout layout;
    // The club without teams, the one whose first team has no club, the one whose first team is a non-club
    // team, the one linked to its parent; the club whose links are not followed, its first team, a contract
    // with it and one of an unknown class.
    std::uint64_t teamless_club = 0, clubless_club = 0, non_club_club = 0, linked_club = 0, parent = 0;
    std::uint64_t club = 0, team = 0, non_club_team = 0, contract = 0, odd_contract = 0;
    // One of two clubs whose followed links lead to each other; contract-slot holders with the contract and
    // with none.
    std::uint64_t cycle = 0, holder = 0, empty_holder = 0;
    // Carries two addresses the tests use separately: person for routines that start from the
    // whole object, and sub_object for person_main_contract and find_person_record.
    synthetic::G1Person person;
    // Three ways for contract_state to end: 3 comes from a byte in the object, 1 from the class
    // alone, and the last has an unknown class and is refused.
    std::uint64_t state_3 = 0, state_1 = 0, odd_state = 0;
    // Stand where a person is expected by main_position_code, which needs only the position bytes;
    // the first answers 4, the second 0.
    std::uint64_t rated = 0, unrated = 0;
    std::uint64_t competition = 0, candidate = 0, flagged_competition = 0;
    std::uint64_t adjusted = 0;
    // The two persons differ in the pointer at +0x118: the first leads to a cache entry, while the
    // second has none and sends the read to the static entry behind its guard.
    std::uint64_t cached = 0, uncached = 0, cached_club = 0;
    // x_team is the team stored below x. It is separate from team, so an answer naming it can only
    // have come through x.
    std::uint64_t x = 0, odd_x = 0, x_base = 0, x_team = 0;
    // Not reachable from the module at first; a script line stores its address at base+0x580ec28
    // when the case wants the table to be found.
    std::uint64_t share_table = 0;

    // A link of type 4 from `from` to `to`, as the only one in `from`'s links.
    void link(std::uint64_t from, std::uint64_t to) {
        // The entry holds the target at +0, the owner at +8 and the type byte at +0x30. The
        // pointer vector is laid out as its own record, whose begin and end are then read back and
        // copied into the club at +0x118. A second call for the same club overwrites those bounds,
        // so the earlier link is lost.
        synthetic::GameWriter& w = layout.writer();
        std::uint64_t entry = synthetic::lay_out_object(w, 0x40);
        w.write_u64(entry, to);
        w.write_u64(entry + 8, from);
        w.write_u8(entry + 0x30, 4);
        const std::uint64_t links[] = {entry};
        std::uint64_t record = synthetic::lay_out_pointer_vector(w, links);
        synthetic::write_vector_bounds(w, from + 0x118, layout.u64(record), layout.u64(record + 8));
    }

    // Every object with a class is laid out from the one rvas given here, so a World belongs to a
    // single build. Objects are made before those that name them; where two name each other, the
    // second half is filled in afterwards through the vector bounds.
    explicit World(const synthetic::BuildRvas& rvas = synthetic::reference_rvas()) {
        synthetic::GameWriter& w = layout.writer();
        // The ctx lines and the cache entry repeat this day and year as literals, so change them
        // together: the hit expected from score_cache_read depends on it.
        synthetic::write_game_today(w, MODULE_BASE, rvas, {200, 2026});

        teamless_club = synthetic::lay_out_g1_club(w, {.id = 1});
        clubless_club =
            synthetic::lay_out_g1_club(w, {.id = 2, .teams = {synthetic::lay_out_g1_team(w, {})}});
        // The byte at +0x2f marks the team as a non-club one. The team is kept in a field because
        // find_person_record, score_cache_lookup and score_main are also called with it directly.
        non_club_team = synthetic::lay_out_g1_team(w, {.byte_2f = 1});
        non_club_club = synthetic::lay_out_g1_club(w, {.id = 3, .teams = {non_club_team}});
        parent = synthetic::lay_out_g1_club(w, {.id = 4});
        // The club is made without teams because the team needs its address first. The bounds at
        // +0x18 are written once the team exists, which closes the circle. Without them
        // score_club_entry would stop at the missing first team and never reach the link refusal.
        linked_club = synthetic::lay_out_g1_club(w, {.id = 5});
        std::uint64_t linked_team = synthetic::lay_out_g1_team(w, {.club = linked_club});
        const std::uint64_t linked_teams[] = {linked_team};
        std::uint64_t linked_record = synthetic::lay_out_pointer_vector(w, linked_teams);
        synthetic::write_vector_bounds(w, linked_club + 0x18, layout.u64(linked_record),
                                       layout.u64(linked_record + 8));
        // Gives linked_club an answer, the parent, and makes score_club_entry refuse this club at
        // its link path even though its first team is sound.
        link(linked_club, parent);

        // A club with +0x163 bit 4 set (its links are not followed) and its first team.
        club = synthetic::lay_out_g1_club(w, {.id = 6, .byte_163 = 0x10});
        // The same circle as for linked_club: the team names the club, then the club's team bounds
        // at +0x18 are set to a vector holding just this team.
        team = synthetic::lay_out_g1_team(w, {.club = club});
        const std::uint64_t teams[] = {team};
        std::uint64_t team_record = synthetic::lay_out_pointer_vector(w, teams);
        synthetic::write_vector_bounds(w, club + 0x18, layout.u64(team_record), layout.u64(team_record + 8));
        // Carries the team in both of its team fields, so club_link_walk finds this contract when
        // it looks for club.
        contract = synthetic::lay_out_g1_contract(
            w, MODULE_BASE, rvas, {.kind_rva = KIND_2_CONTRACT, .team = team, .field_18 = team});
        odd_contract = synthetic::lay_out_g1_contract(w, MODULE_BASE, rvas, {.kind_rva = UNKNOWN_RVA});

        // Each club links only to the other, so a walk that starts here with an empty contract
        // slot never finds a match or an end. It stops at the limit of 64 restarts, with the
        // refusal of the 65th pass.
        cycle = synthetic::lay_out_g1_club(w, {.id = 7});
        std::uint64_t other = synthetic::lay_out_g1_club(w, {.id = 8});
        link(cycle, other);
        link(other, cycle);
        // The walk reads the contract slot 0xa0 below the address it is given. The holder is
        // therefore an address 0xa0 into its block, which puts the slot at the block's first
        // bytes, inside laid-out memory.
        holder = synthetic::lay_out_object(w, 0x100) + 0xa0;
        w.write_u64(holder - 0xa0, contract);
        // Offset in the same way, so its slot can be read but holds no contract: the walk answers
        // none instead of refusing the slot.
        empty_holder = synthetic::lay_out_object(w, 0x100) + 0xa0;

        // Given a team but no kind routine, unlike the contract above. Steps that only follow the
        // team succeed, as person_contract_team does, while those that ask for the kind end in
        // "refusal contract vt+0x88".
        std::uint64_t plain = synthetic::lay_out_g1_contract(w, MODULE_BASE, rvas, {.field_18 = team});
        // The same contract is reached through both fields, so routines that take different ways
        // to the person's contract arrive at the same team.
        person = synthetic::lay_out_g1_person(w, MODULE_BASE, rvas,
                                              {.layout = synthetic::PersonClass::A,
                                               .vtordisp = 0x10,
                                               .birth_day = 100,
                                               .birth_year = 2001,
                                               .contract = plain,
                                               .field_88 = plain});

        // The answer 3 is read from the byte at +0xc3, written on the next line; the class alone
        // does not supply it.
        state_3 = synthetic::lay_out_g1_kind_object(w, MODULE_BASE, rvas, 0xd0, 0x319ab0, 0xd0);
        w.write_u8(state_3 + 0xc3, 3);
        // No state byte is written here: for this class the answer 1 does not depend on one.
        state_1 = synthetic::lay_out_g1_kind_object(w, MODULE_BASE, rvas, 0xd0, 0x319cd0, 0xd0);
        odd_state = synthetic::lay_out_g1_kind_object(w, MODULE_BASE, rvas, 0xd0, UNKNOWN_RVA, 0xd0);

        // Rated 20 at +12 and +13 of the position block.
        rated = synthetic::lay_out_object(w, 0x180);
        // The position block starts at +0x148, so the two rated bytes are at +0x154 and +0x155.
        w.write_u8(rated + 0x148 + 12, 20);
        w.write_u8(rated + 0x148 + 13, 20);
        unrated = synthetic::lay_out_object(w, 0x180);

        // Competition 7, the team's +0x58; candidate 8; a competition whose nation entry has bit 7 set.
        competition = synthetic::lay_out_object(w, 0x200, 0, 7);
        candidate = synthetic::lay_out_object(w, 0x200, 0, 8);
        // Written after the team was laid out, because the competition is made later.
        // team_competition_with_id finds 7 here, and answers none for 8 unless the candidate is
        // offered.
        w.write_u64(team + 0x58, competition);
        // The nation pointers start at +0x108 with 8 bytes each, and the competition's byte at
        // +0xf9 is 1, so the entry goes to 0x108 + 8 * 1 = +0x110. The flag is bit 7 of the
        // entry's byte at +0x566, hence 0x80.
        std::uint64_t nations = synthetic::lay_out_object(w, 0x120);
        std::uint64_t nation_entry = synthetic::lay_out_object(w, 0x570);
        w.write_u8(nation_entry + 0x566, 0x80);
        w.write_u64(nations + 0x108 + 8, nation_entry);
        flagged_competition = synthetic::lay_out_object(w, 0x200, 0, 9);
        // The plain competition keeps a null table at +0x60. That gives 2 when the caller asks for
        // it and a refusal when not, while this one reaches its entry and answers 1.
        w.write_u64(flagged_competition + 0x60, nations);
        w.write_u8(flagged_competition + 0xf9, 1);

        // An address whose vtordisp 4 bytes below is -16.
        adjusted = synthetic::lay_out_object(w, 0x40) + 0x20;
        w.write_u32(adjusted - 4, static_cast<std::uint32_t>(-16));

        // A person whose cache entry names the club's id at +8, no rater and today (the day word above its
        // low 9 bits), level 7; one without an entry.
        cached_club = synthetic::lay_out_object(w, 0x40);
        w.write_u32(cached_club + 8, 77);
        std::uint64_t entry = synthetic::lay_out_object(w, 0x20);
        w.write_u32(entry + 4, 0xffffffff);
        w.write_u32(entry + 8, 77);
        // 200 | 0x200 is 712, and 712 & 0x1ff is 200 again. The extra bit shows that the read
        // compares only the low 9 bits; a comparison of the whole word would miss.
        w.write_u16(entry + 0xc, 200 | 0x200);
        w.write_u16(entry + 0xe, 2026);
        w.write_u8(entry + 0x13, 7);
        cached = synthetic::lay_out_object(w, 0x200);
        // The entry is reached from the person, not from the club, so the club id inside it
        // decides between hit and miss: cached_club with id 77 hits and gives level 7, another
        // club misses.
        w.write_u64(cached + 0x118, entry);
        uncached = synthetic::lay_out_object(w, 0x200);

        // A sub-object X whose slot 0x228 leads to its team field and whose slot 0x3f0 has no job, with a
        // virtual base holding no contracts; one of an unknown class.
        std::uint64_t x_block = synthetic::lay_out_object(w, 0x400);
        // Fields of the person lie below x, the team at x - 0x158 among them. Starting 0x200 into
        // a block of 0x400 keeps both sides inside laid-out memory.
        x = x_block + 0x200;
        w.write_u64(
            x, synthetic::lay_out_vtable(w, MODULE_BASE, rvas, {{0x228, TEAM_CLASS_A}, {0x3f0, NO_JOB}}));
        x_team = synthetic::lay_out_g1_team(w, {.club = club});
        w.write_u64(x - 0x158, x_team);
        x_base = synthetic::lay_out_object(w, 0x100);
        // The share table's holder, with an empty table.
        share_table = synthetic::lay_out_object(w, 0x6b0);
        // A block of 0x40 is enough, without room below it: both slots are refused as unknown
        // before a team field would be read.
        odd_x = synthetic::lay_out_object(
            w, 0x40,
            synthetic::lay_out_vtable(w, MODULE_BASE, rvas, {{0x228, UNKNOWN_RVA}, {0x3f0, UNKNOWN_RVA}}));
    }
};

// Covers the ways into the score: the context search, the kind bytes, the entry that takes its
// arguments from the ctx line, and the cache. Many cases expect a refusal, and its text shows how
// far the routine got before it stopped.
TEST(MemoryProbeScore, PortLinesAnswerTheScoreEntryAndTheCache) {
    World world;
    const std::string p = hex(world.person.person);
    const std::string cached = hex(world.cached), uncached = hex(world.uncached);
    const std::string cached_club = hex(world.cached_club);
    // Writes a fresh ctx line before each call, since score_club_entry takes person, club and date
    // from there and only the mode from its own line. An empty person means the world's person.
    // The clubs are passed so that each gets one check further than the last: no first team,
    // non-club team, team without club, links, and at last the person's contract.
    auto entry_at = [&](std::uint64_t club, const std::string& person = "") {
        return fmt::format("ctx {} {} 0 200 2026 0 4 0\nport score_club_entry 2\n",
                           person.empty() ? p : person, hex(club));
    };
    const Case cases[] = {
        {"search_context: the staff selection's refusal with a first team (the search job's switch is not "
         "laid out), no N without one",
         fmt::format("port search_context {}\nport search_context {}\nport search_context {}\n",
                     hex(world.club), hex(world.teamless_club), NOWHERE),
         "refusal jump table\nrefusal search context: no N\nrefusal club teams\n"},
        {"record_kind_parts: the level, then the bonus; kind 0 leaves both to SCORE",
         "port record_kind_parts 1\nport record_kind_parts 22\nport record_kind_parts 0x1e\n"
         "port record_kind_parts 0\n",
         "value 10 3\nvalue 1 3\nvalue 0 3\nvalue 0 0\n"},
        {"score_club_entry: the ctx line's person and club, its refusals in the order of its steps",
         entry_at(world.teamless_club) + entry_at(world.non_club_club) + entry_at(world.clubless_club) +
             entry_at(world.linked_club) + entry_at(world.club, NOWHERE) + entry_at(world.club),
         "refusal CLUB has no first team: 0x165dbe0 dereferences a null TEAM\n"
         "refusal TEAM+0x2f set: 0x165dbe0 returns 6 without SCORE\n"
         "refusal TEAM has no club: 0x165dbe0 returns 6 without SCORE\n"
         "refusal CLUB+0x118 link path (0x19441f0) not ported\nrefusal person vbtable[4]\n"
         "refusal contract vt+0x88\n"},
        {"score_cache_lookup: 0 without a team, mode 2 only, the production table's slot 0 for the rater",
         fmt::format("port score_cache_lookup {0} 0 0 2\nport score_cache_lookup {0} {1} 0 1\n"
                     "port score_cache_lookup {0} {1} 0 2\nport score_cache_lookup {2} {3} 0 2\n",
                     cached, hex(world.team), uncached, hex(world.non_club_team)),
         "value 0\nrefusal score cache mode other than 2 not ported\nrefusal club vt+0xf0\n"
         "refusal static guard 0x5825550\n"},
        {"score_cache_lookup: SCORE computed once the cache is read, through the production table",
         fmt::format("u32 base+0x5825550 1\nport score_cache_lookup {0} {1} 0 2\nport score_cache_lookup {2} "
                     "{1} 0 2\n",
                     uncached, hex(world.non_club_team), p),
         "refusal person vbtable[4]\nrefusal C vt+0x08 (CA)\n"},
        {"score_cache_read: hit and the level, or miss",
         fmt::format("port score_cache_read {0} {1} 0\nport score_cache_read {0} {2} 0\n"
                     "port score_cache_read {0} 0 0\nport score_cache_read {3} {1} 0\n",
                     cached, cached_club, hex(world.club), NOWHERE),
         "value hit 7\nvalue miss\nvalue miss\nrefusal C +0x118 cache\n"},
        {"score_cache_read: the static entry behind its guard",
         fmt::format(
             "port score_cache_read {0} {1} 0\nu32 base+0x5825550 0xffffffff\n"
             "port score_cache_read {0} {1} 0\nu32 base+0x5825550 1\nport score_cache_read {0} {1} 0\n",
             uncached, cached_club),
         "refusal static guard 0x5825550\n"
         "refusal cache pool static not initialised: protected stub 0xfd9760\nvalue miss\n"},
    };
    // Each case starts from the memory of the layout, not from what an earlier script wrote: one
    // case sets the guard at 0x5825550 to 1, yet a later one still begins with the guard's
    // refusal.
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

// Follows pointers from teams, persons and clubs. The cases keep "none", a proper answer when
// nothing is found, apart from a refusal, given when memory is not laid out or a class is unknown.
TEST(MemoryProbeScore, PortLinesAnswerTheRecordsAndThePersonsClub) {
    World world;
    const std::string p = hex(world.person.person);
    const std::string club = hex(world.club), team = hex(world.team);
    // Some scripts lay out memory between two equal calls: the object table is refused until its
    // pointer is written as 0, after which even id -1 answers none. The minus in "contract slot
    // −0xa0" is not the ASCII hyphen and must be kept as it is for the text to match.
    const Case cases[] = {
        {"first_team_manager_record: none without a manager",
         fmt::format(
             "port first_team_manager_record {0} {1} {2}\nport first_team_manager_record {0} {1} {3}\n"
             "port first_team_manager_record {0} {1} {4}\n",
             p, team, club, hex(world.teamless_club), NOWHERE),
         "value none\nvalue none\nrefusal club teams\n"},
        {"find_person_record: none from an empty list, or for a non-club team",
         fmt::format("port find_person_record {0} {1} {2}\nport find_person_record {0} {1} {3}\n"
                     "port find_person_record {0} {1} {4}\n",
                     hex(world.x_base), hex(world.person.sub_object), team, hex(world.non_club_team),
                     NOWHERE),
         "value none\nvalue none\nrefusal TEAM +0x2f\n"},
        {"record_is_current", fmt::format("port record_is_current {}\n", hex(world.x_base)),
         "refusal object table\n"},
        {"object_table_entry: a signed id; none from a null table",
         "port object_table_entry 0x5820778 1\nu64 base+0x5820778 0\nport object_table_entry 0x5820778 -1\n",
         "refusal object table\nvalue none\n"},
        {"person_contract_team: the club of the contract's team",
         fmt::format("port person_contract_team {}\nport person_contract_team {}\n", p, NOWHERE),
         fmt::format("value {}\nrefusal person vbtable\n", club)},
        {"person_contract_at_club",
         fmt::format("port person_contract_at_club {0} {1}\nport person_contract_at_club {2} {1}\n", p, club,
                     NOWHERE),
         "refusal contract vt+0x88\nrefusal person vbtable[4]\n"},
        {"club_link_walk: the contract, none, or the 65th pass refused",
         fmt::format("port club_link_walk {0} {1}\nport club_link_walk {2} {1}\nport club_link_walk {2} {3}\n"
                     "port club_link_walk {4} {1}\n",
                     hex(world.holder), club, hex(world.empty_holder), hex(world.cycle), NOWHERE),
         fmt::format("value {}\nvalue none\nrefusal 0x1960ab0: more than 64 club-link restarts\n"
                     "refusal contract slot −0xa0\n",
                     hex(world.contract))},
        {"linked_club",
         fmt::format("port linked_club {}\nport linked_club {}\nport linked_club {}\n",
                     hex(world.linked_club), club, NOWHERE),
         fmt::format("value {}\nvalue none\nrefusal club links begin\n", hex(world.parent))},
        {"contract_kind",
         fmt::format("port contract_kind {}\nport contract_kind {}\n", hex(world.contract),
                     hex(world.odd_contract)),
         "value 2\nrefusal contract vt+0x88: untranscribed class\n"},
        {"hybrid_job_team",
         fmt::format("port hybrid_job_team {}\nport hybrid_job_team {}\n", hex(world.x), hex(world.odd_x)),
         "value none\nrefusal person vt+0x3f0: untranscribed class\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

// Takes score_main as far as this world allows, then the small routines with real values, where
// rounding, null tables and bit tests matter.
TEST(MemoryProbeScore, PortLinesAnswerScoreAndItsSmallRoutines) {
    World world;
    const std::string p = hex(world.person.person);
    const std::string team = hex(world.team);
    // The share factor is called three times while its inputs arrive: first a constant is lacking,
    // then the table, then it answers. Its constants and the result 0.6875 (11/16) are exact in
    // binary, so the printed text does not hang on rounding. For truncation, 2147483520 is the
    // largest single float below 2^31, while -2147483648 is both a valid result and the answer for
    // nan or overflow.
    const Case cases[] = {
        {"score_main: the date of the ctx line, a non-club team by its flag, the production table",
         fmt::format(
             "ctx 0 0 0 200 2026 0 0 0\nport score_main {0} {1} 0 1 0\nport score_main {0} {2} {3} 0 0\n"
             "port score_main {4} {2} {3} 0 0\n",
             p, hex(world.non_club_team), team, hex(world.club), NOWHERE),
         "refusal C vt+0x08 (CA)\nrefusal contract vt+0x88\nrefusal position byte\n"},
        {"main_position_code in decimal",
         fmt::format("port main_position_code {}\nport main_position_code {}\nport main_position_code {}\n",
                     hex(world.rated), hex(world.unrated), NOWHERE),
         "value 4\nvalue 0\nrefusal position byte\n"},
        {"team_competition_with_id: the team's competition, none, or the candidate first",
         fmt::format("port team_competition_with_id {0} 7 0 0\nport team_competition_with_id {0} 8 0 0\n"
                     "port team_competition_with_id {0} 8 1 {1}\nport team_competition_with_id {2} 7 0 0\n",
                     team, hex(world.candidate), NOWHERE),
         fmt::format("value {}\nvalue none\nvalue {}\nrefusal TEAM +0x58\n", hex(world.competition),
                     hex(world.candidate))},
        {"competition_nation_flag: 2 for a null table when asked, else the entry's bit 7",
         fmt::format("port competition_nation_flag {0} 1\nport competition_nation_flag {1} 0\n"
                     "port competition_nation_flag {0} 0\n",
                     hex(world.competition), hex(world.flagged_competition)),
         "value 2\nvalue 1\nrefusal competition nation entry\n"},
        {"contract_state",
         fmt::format("port contract_state {}\nport contract_state {}\nport contract_state {}\n",
                     hex(world.state_3), hex(world.state_1), hex(world.odd_state)),
         "value 3\nvalue 1\nrefusal contract vt+0xd0: untranscribed class (B_CLUB_CONTRACT 0x38b2920)\n"},
        {"position_share_factor: a single float once its constants and table are laid out",
         fmt::format("port position_share_factor {0} 4\nf32 base+0x4bff6f4 0.5\nf32 base+0x4d8e5d8 0.75\n"
                     "f32 base+0x4c074f4 0.25\nport position_share_factor {0} 4\nu64 base+0x580ec28 {1}\n"
                     "port position_share_factor {0} 4\n",
                     p, hex(world.share_table)),
         "refusal K 0x4bff6f4\nrefusal G 0x580ec28\nvalue 0.6875\n"},
        {"truncating_to_i32: toward zero; the lowest value for nan and out of range",
         "port truncating_to_i32 2.9\nport truncating_to_i32 -2.9\nport truncating_to_i32 nan\n"
         "port truncating_to_i32 3.0e9\nport truncating_to_i32 -2147483648\nport truncating_to_i32 "
         "2147483520\n",
         "value 2\nvalue -2\nvalue -2147483648\nvalue -2147483648\nvalue -2147483648\nvalue 2147483520\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

// Uses x for the answers and odd_x for the refusals. A null team or job prints as "value 0x0",
// which must stay distinct from a refusal.
TEST(MemoryProbeScore, PortLinesAnswerThePersonsTeamAndJob) {
    World world;
    const std::string x = hex(world.x), odd_x = hex(world.odd_x);
    const Case cases[] = {
        {"vtordisp_adjust: the address less its vtordisp",
         fmt::format("port vtordisp_adjust {}\nport vtordisp_adjust {}\n", hex(world.adjusted), NOWHERE),
         fmt::format("value {}\nrefusal vtordisp\n", hex(world.adjusted + 16))},
        {"person_main_contract: the team of the main contract",
         fmt::format("port person_main_contract {}\nport person_main_contract {}\n",
                     hex(world.person.sub_object), NOWHERE),
         fmt::format("value {}\nrefusal vtable\n", hex(world.team))},
        {"person_team_or_job: a null team is a value",
         fmt::format("port person_team_or_job {}\nport person_team_or_job {}\n", hex(world.person.person),
                     NOWHERE),
         "value 0x0\nrefusal person vbtable\n"},
        {"person_team_or_job_at: the sub-object, then the virtual base",
         fmt::format("port person_team_or_job_at {0} {1}\nport person_team_or_job_at {2} {1}\n", x,
                     hex(world.x_base), odd_x),
         fmt::format("value {}\nrefusal person vt+0x228: untranscribed class\n", hex(world.x_team))},
        {"staff_job", fmt::format("port staff_job {}\nport staff_job {}\n", x, odd_x),
         "value 0x0\nrefusal person vt+0x3f0: untranscribed class\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

// A world of the translated build: the classes are known once its translation is installed.
TEST(MemoryProbeScore, ATranslateLineCarriesToTheScoreLines) {
    // The vtable slots hold the translated build's addresses, which the probe does not recognise
    // until the translate line maps them.
    World world(synthetic::translated_rvas());
    std::string translate = "translate";
    // All pairs go on one line, each as " key:value" in hex with its prefix, so the line is
    // complete only after the loop.
    for (const auto& pair : synthetic::gate1_translation_pairs())
        translate += fmt::format(" {:#x}:{:#x}", pair.key, pair.value);
    const std::string contract = hex(world.contract), x = hex(world.x);
    // One script on purpose: the same calls run before the translation, under it and after
    // "translate off". Refusal, value, refusal shows that the line affects what follows it and
    // that turning it off restores the reference classes.
    expect_answers(world.layout,
                   {"reference, translated, reference again",
                    fmt::format("port contract_kind {0}\nport staff_job {1}\n{2}\nport contract_kind {0}\n"
                                "port staff_job {1}\ntranslate off\nport contract_kind {0}\n",
                                contract, x, translate),
                    "refusal contract vt+0x88: untranscribed class\n"
                    "refusal person vt+0x3f0: untranscribed class\nvalue 2\nvalue 0x0\n"
                    "refusal contract vt+0x88: untranscribed class\n"});
}

// Bad arguments give an error message instead of a refusal line, which is kept for well-formed
// calls that cannot be answered.
TEST(MemoryProbeScore, MalformedArgumentsEndTheRun) {
    // The numbers sit just past their limits: 256 for a byte, 2147483648 for a signed and
    // 4294967296 for an unsigned 32-bit id, 2 for a flag; 1e39 is beyond a single float's largest
    // value, about 3.4e38. Addresses such as 0x1000 are never laid out, so these messages also
    // show that arguments are checked before memory is read.
    const BadLine cases[] = {
        {"port search_context", "search_context needs a club"},
        {"port record_kind_parts 256", "a record kind byte is out of range (256)"},
        {"port score_club_entry", "score_club_entry needs a cache mode"},
        {"port score_club_entry 256", "a cache mode is out of range (256)"},
        {"port score_club_entry 2 2", "unexpected word \"2\" after the arguments of score_club_entry"},
        {"port score_cache_lookup 0x1000 0x2000 0", "score_cache_lookup needs a cache mode"},
        {"port score_cache_read 0x1000 0x2000", "score_cache_read needs a rater"},
        {"port score_cache_read -1 0 0", "a person cannot be negative (-1)"},
        {"port first_team_manager_record 0x1000 0x2000", "first_team_manager_record needs a club"},
        {"port find_person_record 0x1000", "find_person_record needs a person sub-object"},
        {"port object_table_entry 0x5820778 2147483648", "an object id is out of range (2147483648)"},
        {"port object_table_entry 0x5820778 -", "\"-\" is not a number"},
        {"port person_contract_at_club 0x1000", "person_contract_at_club needs a club"},
        {"port club_link_walk", "club_link_walk needs a contract-slot holder"},
        {"port hybrid_job_team", "hybrid_job_team needs a team-holding sub-object"},
        {"port score_main 0x1000 0x2000 0x3000 2 0", "a non-club flag is out of range (2)"},
        {"port score_main 0x1000 0x2000 0x3000 1", "score_main needs a rater"},
        {"port team_competition_with_id 0x1000 4294967296 0 0",
         "a competition id is out of range (4294967296)"},
        {"port competition_nation_flag 0x1000",
         "competition_nation_flag needs a flag for a null nation table"},
        {"port position_share_factor 0x1000 -4", "a position code cannot be negative (-4)"},
        {"port truncating_to_i32", "truncating_to_i32 needs a single float"},
        {"port truncating_to_i32 inf", "\"inf\" is not a decimal number or nan"},
        {"port truncating_to_i32 0x10", "\"0x10\" is not a decimal number or nan"},
        {"port truncating_to_i32 1e39", "1e39 is out of range for a single float"},
        {"port vtordisp_adjust", "vtordisp_adjust needs an address"},
        {"port person_team_or_job_at 0x1000", "person_team_or_job_at needs a virtual base"},
        {"port staff_job 0x1000 0x2000", "unexpected word \"0x2000\" after the arguments of staff_job"},
    };
    // The valid line passed along needs no laid-out memory, so its answer "10 3" can be checked
    // without a World.
    for (const auto& c : cases)
        expect_bad_line(c, "port record_kind_parts 1", "value 10 3\n");
}

} // namespace

} // namespace memory_probe_score_test
