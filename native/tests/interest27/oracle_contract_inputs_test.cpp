/*
 * Checks oracle_contract_inputs, contract_team_club, c_f8_pair_check and contract_club_gate
 * against a synthetic game memory, repeating the checks for each build in BUILDS. A Spec holds
 * plain values, and the ContractGame constructor turns them into linked objects and globals, from
 * which the routine under test reads everything but its context and the window check. outcome
 * turns an answer into text, so a case expects "true", "false" or the exact text of a refusal.
 * Spec's defaults carry the routine to its last steps, so a case changes just the values it is
 * about. Tests that look at which addresses were read clear the read log after the layout and
 * before the run.
 */
#include "interest27/native/oracle_contract_inputs.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "interest27/native/game_memory.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::oracle_contract_inputs_test {
namespace {

using gate1_fixture::BUILDS;
using score_fixture::Build;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::ScoreMemory;

// Written to memory as the game's date and also passed in the EvalContext, so the two agree. The
// birth date and the contract dates in the cases below are counted from this day.
constexpr std::uint16_t TODAY_DAY = 200;
constexpr std::uint16_t TODAY_YEAR = 2026;
constexpr std::uint64_t PERSON_ITEMS_CLASS = 0x162b200;
constexpr std::uint64_t GLOBAL_ITEMS_CLASS = 0x377a860;
constexpr std::uint64_t CONTRACT_DATE_CLASS = 0x23ca7e0;
constexpr std::uint64_t RELEASED_SLOT_CLASS = 0x319a60;

// These refusal texts are compared whole, so a changed address or word in the routine's message
// fails the cases that expect it.
const std::string THREAD_LOCAL = "0x1149ea0 → 0x1774100 → 0x1769fb0: thread-local read @0x176a174 not ported";
const std::string TAIL_JUMP = "0x1641330 @0x16414a6 (tail jump 0x1ac7a30) not executed";
const std::string WINDOW_OPEN = "0x1641330 @0x1641493 (0x27b47a0) not executed";
const std::string CLUB_REACHED = "0x1956a60 @0x1956d8e not executed";

// One ring item, dated on the null date unless told.
struct Item {
    // Day 1 of 1900 is the null date. The matching rules need it, so an Item that sets just a
    // type, code or grade is a candidate, while changing the year is enough to rule it out.
    std::uint16_t day = 1;
    std::uint16_t year = 1900;
    std::uint8_t type = 0;
    std::uint16_t code = 0;
    // Signed, but written as a raw byte: -5 is stored as 0xfb, which an unsigned read would take
    // for 251.
    std::int8_t grade = 0;
};

// The person, his contract with a club and the game's state, with what every case changes. By default the
// routine runs to its tail and the tail answers false.
struct Spec {
    // 1, 1 and 0 are the values that let the routine past its three game-state checks.
    std::uint8_t g387 = 1;
    std::uint8_t g357 = 1;
    std::uint8_t g350 = 0;
    std::uint16_t age = 25;
    std::uint32_t id = 7;      // B4 +0x14
    std::uint8_t flags = 0;    // B4 +0x20
    std::uint64_t link_4b = 0; // P +0x58's +0x4b, when set a link is laid out
    bool pair_differs = false;
    bool live_current = false; // the live competition's +0x798 +0x30 names the person
    bool p90_slot = false;     // P +0x90 leads to a set slot
    // Unset, no state object is linked at the club's +0x150. That differs from a linked object
    // whose byte is 0.
    std::optional<std::uint8_t> club_150_33;
    bool human_club = false;    // the contract's club's first team has a human manager
    // Takes effect when indices is set and the first entry of clubs is true; a null first entry
    // stays null.
    bool human_indexed = false; // so has the club of the first club-table entry
    bool contract = true;
    bool untied_team = false;
    // The person's club-table indices (none: a null P +0x98) and the table's clubs (false: a null entry).
    std::optional<std::vector<std::int32_t>> indices;
    // Laid out just when indices is set, because the table and the index list are built together.
    std::vector<bool> clubs;
    std::uint8_t table_ready = 1; // G 0x5820e20
    // The ring: its count, its start and slot -> item.
    std::uint8_t ring_count = 0;
    std::uint8_t ring_start = 0;
    // Slots missing here get no item pointer. A count larger than the number of items is therefore
    // how a case makes a null item.
    std::map<std::uint8_t, Item> ring;
    std::uint8_t flags_28 = 0;
    std::uint8_t flags_57 = 0;
    std::uint8_t kind_54 = 0;
    std::uint8_t kind_58 = 0;
    // Unset, the constructor writes no date of its own into the contract.
    std::optional<std::pair<std::uint16_t, std::uint16_t>> expiry; // the contract's date (day, year)
    bool window = false;
};

// Owns the memory together with the addresses the tests need later. window() hands out a callable
// that holds this object's address, so the game has to stay in place and outlive any call made
// through it.
struct ContractGame {
    ScoreMemory m;
    EvalContext context;
    std::uint64_t person = 0;
    std::uint64_t club = 0;
    std::uint64_t ring = 0;
    std::uint64_t p = 0;
    std::vector<std::uint64_t> window_calls; // the club of each call

    // Objects are laid out from the inside out: club, then team, ring, contract and person, since
    // each one stores the address of an earlier one. The person's optional links follow once p and
    // the sub-object's address are known.
    ContractGame(const Spec& spec, Build build) : m(build) {
        namespace syn = testkit::synthetic;
        syn::write_game_today(m.writer, MODULE, m.rvas, {TODAY_DAY, TODAY_YEAR});
        m.global_u8(0x581c387, spec.g387);
        m.global_u8(0x581c357, spec.g357);
        m.global_u8(0x581c350, spec.g350);
        m.global_u8(0x5820e20, spec.table_ready);
        // Null is the starting state for these pointers. The live competition and the club table
        // overwrite theirs further down when the Spec asks for them.
        m.global_u64(0x58234e0, 0);
        m.global_u64(0x580ff30, 0);
        m.global_u64(0x5820720, 0);
        for (std::uint64_t i = 0; i < 22; ++i) // the kind byte table
            m.writer.write_u8(MODULE + m.rvas(0x5046294) + i, 0);
        m.global_u64(0x581f370, m.kind_object(0x260, GLOBAL_ITEMS_CLASS));
        m.global_u8(0x581c353, 0);
        m.global_u8(0x581c351, 0);
        // The contract's team is a separate object made below. With human_club the human manager
        // sits on the club's own first team, so he is found through the club and not through the
        // contract's team.
        club = spec.human_club ? human_managed_club() : m.object(0x180);
        if (spec.club_150_33) {
            const std::uint64_t state = m.object(0x40);
            m.writer.write_u8(state + 0x33, *spec.club_150_33);
            m.writer.write_u64(club + 0x150, state);
        }
        // A zero at +0x2f ties the team to the club at +0x30. The club pointer is written in both
        // cases, so untied_team tests the byte and not a null pointer.
        const std::uint64_t team = m.object(0xb0);
        m.writer.write_u8(team + 0x2f, spec.untied_team ? 1 : 0);
        m.writer.write_u64(team + 0x30, club);
        // Items without a count still get a ring, which the empty-ring case needs. With neither,
        // ring stays 0 and the contract gets a null ring pointer.
        if (spec.ring_count != 0 || !spec.ring.empty()) {
            ring = m.object(0x60);
            m.writer.write_u8(ring, spec.ring_count);
            m.writer.write_u8(ring + 0x58, spec.ring_start);
            for (const auto& [slot, item] : spec.ring) {
                const std::uint64_t laid = m.object(0x20);
                m.writer.write_u16(laid + 4, item.day);
                m.writer.write_u16(laid + 6, item.year);
                m.writer.write_u16(laid + 0x16, item.code);
                m.writer.write_u8(laid + 0x18, static_cast<std::uint8_t>(item.grade));
                m.writer.write_u8(laid + 0x19, item.type);
                // Pointers start at +8 and take 8 bytes each, so slot 9 lies at +0x50 and ends
                // where the start byte at +0x58 begins. A slot of 10 would overwrite that start
                // byte.
                m.writer.write_u64(ring + 8 + 8 * std::uint64_t{slot}, laid);
            }
        }
        std::uint64_t contract = 0;
        if (spec.contract) {
            contract = syn::lay_out_g1_move_contract(m.writer, MODULE, m.rvas,
                                                     {.contract = {.team = team, .state_rva = 0x319ab0},
                                                      .kind_54 = spec.kind_54,
                                                      .flags_57 = spec.flags_57,
                                                      .ring = ring});
            // The contract's date is read through slot 0xe8 as well.
            m.writer.write_u64(contract, m.vtable({{0x68, 0x319a10},
                                                   {0x88, score_fixture::PLAIN_CONTRACT},
                                                   {0xd0, 0x319ab0},
                                                   {0xe8, CONTRACT_DATE_CLASS},
                                                   {0xf8, 0x319ad0},
                                                   {0x120, 0x319b20}}));
            m.writer.write_u8(contract + 0x28, spec.flags_28);
            m.writer.write_u8(contract + 0x58, spec.kind_58);
            if (spec.expiry) {
                // The day and the year are two adjacent 16-bit values, in the same order as in a
                // ring item.
                m.writer.write_u16(contract + 0x48, spec.expiry->first);
                m.writer.write_u16(contract + 0x4a, spec.expiry->second);
            }
        }
        // Being born on day 190 puts the birthday ten days before today, so the age is exactly the
        // difference in years: age 25 gives day 190 of 2001. A birth day after 200 would make
        // everyone a year younger than the Spec says.
        const syn::G1Person laid =
            syn::lay_out_g1_person(m.writer, MODULE, m.rvas,
                                   {.id = spec.id,
                                    .birth_day = TODAY_DAY - 10,
                                    .birth_year = static_cast<std::uint16_t>(TODAY_YEAR - spec.age),
                                    .contract = contract,
                                    .full_object_slots = {{0x248, PERSON_ITEMS_CLASS}}});
        person = laid.person;
        // The base that Spec's P offsets count from. The links at +0x58, +0x90 and +0x98 are all
        // written relative to it, and one test reads +0x98 back through it.
        p = laid.vbase2 - 8;
        // Spec counts this byte from B4, which starts 8 bytes before the sub-object, so B4 +0x20
        // becomes sub_object + 0x18.
        m.writer.write_u8(laid.sub_object + 0x18, spec.flags);
        if (spec.link_4b != 0) {
            const std::uint64_t link = m.object(0x50);
            m.writer.write_u8(link + 0x4b, static_cast<std::uint8_t>(spec.link_4b));
            m.writer.write_u64(p + 0x58, link);
        }
        if (spec.live_current) {
            // A live competition: its +0x120 has the live id of G 0x5820e58.
            const std::uint64_t live = m.object(0x800);
            const std::uint64_t competition = m.object(0x20);
            m.writer.write_u32(competition + 0xc, 5);
            testkit::synthetic::write_global_u32(m.writer, MODULE, m.rvas, 0x5820e58, 5);
            m.writer.write_u64(live + 0x120, competition);
            const std::uint64_t current = m.object(0x40);
            // The current entry names him by his sub-object's address, not by person. Writing
            // person here would lay out somebody else.
            m.writer.write_u64(current + 0x30, laid.sub_object);
            m.writer.write_u64(live + 0x798, current);
            m.global_u64(0x58234e0, live);
        }
        if (spec.p90_slot) {
            // Its object of the one class whose id references release nothing.
            const std::uint64_t slot = m.object(0x10);
            m.writer.write_u64(slot, m.kind_object(0x90, RELEASED_SLOT_CLASS));
            m.writer.write_u64(p + 0x90, slot);
        }
        if (spec.pair_differs) {
            const std::uint64_t pair = m.object(0x10);
            m.writer.write_u64(pair, 1);
            m.writer.write_u64(person + 0xf8, pair);
        }
        if (spec.indices) {
            // entries.empty() holds just while the first element is being chosen, which confines
            // the human-managed club to index 0. A false in clubs still pushes a 0, so later clubs
            // keep their index.
            std::vector<std::uint64_t> entries;
            for (bool present : spec.clubs)
                entries.push_back(!present                                ? 0
                                  : spec.human_indexed && entries.empty() ? human_managed_club()
                                                                          : m.object(0x180));
            const std::uint64_t table = syn::lay_out_pointer_vector(m.writer, entries);
            const std::uint64_t holder = m.object(0x90);
            m.writer.write_u64(holder + 0x80, table);
            m.global_u64(0x5820720, holder);
            // An empty list still gets a vector object, so P +0x98 is null just when indices is
            // unset.
            m.writer.write_u64(p + 0x98, syn::lay_out_index_vector(m.writer, *spec.indices));
        }
        context = EvalContext{.person = person, .module_base = MODULE, .day = TODAY_DAY, .year = TODAY_YEAR};
    }

    // A club whose first team has a human manager, and no manager history.
    std::uint64_t human_managed_club() {
        namespace syn = testkit::synthetic;
        // Team and club point at each other. The team comes first because the club's layout needs
        // its address, and its +0x30 is filled in once the club exists.
        const std::uint64_t team = syn::lay_out_g1_team(m.writer, {.id = 8});
        const std::uint64_t laid = syn::lay_out_g1_club(m.writer, {.id = 5, .teams = {team}});
        m.writer.write_u64(team + 0x30, laid);
        syn::lay_out_human_manager_team(m.writer, MODULE, m.rvas, {.team = team, .byte_423 = 1});
        return laid;
    }

    ContractWindowCheck window(bool answer) {
        return [this, answer](const reader::MemorySource&, const EvalContext&, std::uint64_t at,
                              std::uint64_t, std::uint64_t) -> Ported<bool> {
            window_calls.push_back(at);
            return answer;
        };
    }

    Ported<bool> run(bool window_answer = false) {
        return oracle_contract_inputs(m.memory, context, person, window(window_answer));
    }
};

// A null change leaves the base Spec as it is. expected is compared with the text from outcome, so
// it can be an answer or a refusal.
struct Case {
    const char* name;
    std::function<void(Spec&)> change;
    std::string expected;
};

// A person whose contract's ring holds a matching item: he answers true unless something before the ring
// answers first.
Spec matching_ring() {
    // With this base, getting past the early checks shows as "true". From the default Spec both an
    // early stop and a shut window give "false", and a case could not tell them apart.
    Spec spec;
    spec.ring_count = 1;
    spec.ring = {{0, {.type = 9}}};
    return spec;
}

void run_cases(std::span<const Case> cases, const Spec& base = {}) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        for (const Case& c : cases) {
            // Each case starts from a fresh copy of base and its own game, so neither changes nor
            // laid-out objects carry over to the next case.
            Spec spec = base;
            if (c.change) c.change(spec);
            ContractGame game(spec, build);
            EXPECT_EQ(outcome(game.run(spec.window)), c.expected) << c.name;
        }
    }
}

TEST(OracleContractInputs, TheGameStateAndThePersonDecideBeforeTheContract) {
    // The cases marked "goes on" sit beside ones that stop, pinning each limit: 18 passes where 17
    // does not, 4 passes where 1 to 3 do not, and bit 1 passes where bit 0 or bit 2 does not.
    const Case cases[] = {
        {"a matching ring item answers true", nullptr, "true"},
        {"G 0x581c387 other than 1", [](Spec& s) { s.g387 = 0; }, "false"},
        {"G 0x581c357 other than 1", [](Spec& s) { s.g357 = 2; }, "false"},
        {"G 0x581c350 holding 1", [](Spec& s) { s.g350 = 1; }, "false"},
        {"G 0x581c350 holding 2", [](Spec& s) { s.g350 = 2; }, "false"},
        {"G 0x581c350 holding 3", [](Spec& s) { s.g350 = 3; }, "false"},
        {"G 0x581c350 holding 4 goes on", [](Spec& s) { s.g350 = 4; }, "true"},
        {"an id of 0xffffffff", [](Spec& s) { s.id = 0xffffffff; }, "false"},
        {"aged 17", [](Spec& s) { s.age = 17; }, "false"},
        {"aged 18 goes on", [](Spec& s) { s.age = 18; }, "true"},
        {"+0x20 bit 0", [](Spec& s) { s.flags = 1; }, "false"},
        {"+0x20 bit 1 goes on", [](Spec& s) { s.flags = 2; }, "true"},
        {"a P +0x58 link with +0x4b set", [](Spec& s) { s.link_4b = 1; },
         "0x3747310 @0x3747450 (P +0x58 link loop) not executed"},
        {"the live competition's current person is him", [](Spec& s) { s.live_current = true; }, "false"},
        {"a C +0xf8 pair that differs", [](Spec& s) { s.pair_differs = true; }, "false"},
        {"a P +0x90 slot that is set", [](Spec& s) { s.p90_slot = true; },
         "0x3747310 @0x3747528 (P +0x90 contract) not executed"},
        {"no contract", [](Spec& s) { s.contract = false; }, "false"},
        {"a team not tied to a club", [](Spec& s) { s.untied_team = true; }, "false"},
        {"bit 2 of the club's +0x150 +0x33", [](Spec& s) { s.club_150_33 = 4; },
         "0x3747310 @0x374761b not executed"},
        {"bit 1 of the club's +0x150 +0x33 goes on", [](Spec& s) { s.club_150_33 = 2; }, "true"},
        {"a human manager of the contract's club", [](Spec& s) { s.human_club = true; },
         "0x3747310 @0x37476d5 (human manager) not executed"},
        {"a club-table club whose human manager holds him back",
         [](Spec& s) {
             // The contract's own club has no human manager here, so the answer comes from the
             // table. It is a plain false, whereas a human manager at the contract's club makes
             // the routine refuse.
             s.indices = std::vector<std::int32_t>{0};
             s.clubs = {true};
             s.human_indexed = true;
         },
         "false"},
    };
    run_cases(cases, matching_ring());
}

TEST(OracleContractInputs, GameStateTwoAnswersBeforeThePersonIsRead) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        Spec spec;
        spec.g350 = 2;
        ContractGame game(spec, build);
        // Drops whatever was logged before the run, so the count below covers the run alone.
        game.m.memory.clear_read_log();
        EXPECT_EQ(outcome(game.run()), "false");
        // Three reads are as many as the game-state bytes that decide this answer. One more, for
        // example of the person, fails the test.
        EXPECT_EQ(game.m.memory.read_log().size(), 3U);
    }
}

// The ring's slots from its last item back to its first, wrapping after slot 9.
TEST(OracleContractInputs, TheRingIsWalkedFromItsLastItemBack) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        Spec spec;
        // Five items from slot 7 fill slots 7, 8, 9, 0 and 1. The last is (7 + 5 - 1) mod 10 = 1,
        // and walking back from there gives 1, 0, 9, 8, 7.
        spec.ring_count = 5;
        spec.ring_start = 7;
        // All ten slots are filled, so memory alone would not stop a walk that strays outside the
        // five. The year 2020 keeps any item from matching, which would end the walk early.
        for (std::uint8_t slot = 0; slot < 10; ++slot)
            spec.ring[slot] = Item{.year = 2020};
        ContractGame game(spec, build);
        game.m.memory.clear_read_log();
        EXPECT_EQ(outcome(game.run()), "false");
        std::vector<std::uint64_t> slots;
        // Keeps 8-byte reads inside the pointer area and turns each address back into a slot
        // number. The count at +0 and the start at +0x58 fall outside the range.
        for (const auto& read : game.m.memory.read_log())
            if (read.address >= game.ring + 8 && read.address < game.ring + 0x58 && read.length == 8)
                slots.push_back((read.address - game.ring - 8) / 8);
        EXPECT_EQ(slots, (std::vector<std::uint64_t>{1, 0, 9, 8, 7}));
    }
}

TEST(OracleContractInputs, OnlyUndatedRingItemsMatch) {
    // Captures the item by value, because the returned change runs after this call has ended.
    const auto one = [](Item item) {
        return [item](Spec& s) {
            s.ring_count = 1;
            s.ring = {{0, item}};
        };
    };
    // Type, code and grade each suffice on their own, provided the date is the null date. Day
    // 0x201 is 0x200 + 1 and still counts as day 1, so the higher bit has to be masked off before
    // comparing. Grade -5 fails, which a comparison of the unsigned byte 251 with 5 could get
    // wrong.
    const Case cases[] = {
        {"type 9 on day 1 of 1900", one({.type = 9}), "true"},
        {"type 9 on day 2 of 1900", one({.day = 2, .type = 9}), "false"},
        {"type 9 in 1901", one({.year = 1901, .type = 9}), "false"},
        {"day 1 with bits above the day's", one({.day = 0x201, .type = 9}), "true"},
        {"code 648", one({.code = 648}), "true"},
        {"code 648 on another date", one({.year = 2020, .code = 648}), "false"},
        {"code 647", one({.code = 647}), "false"},
        {"grade 5", one({.grade = 5}), "true"},
        {"grade 4", one({.grade = 4}), "false"},
        {"grade -5", one({.grade = -5}), "false"},
        {"type 8", one({.type = 8}), "false"},
        {"a null item is passed over",
         [](Spec& s) {
             // With start 0 and count 2 the walk begins at slot 1, which has no item, and must
             // carry on to the match in slot 0.
             s.ring_count = 2;
             s.ring = {{0, {.type = 9}}};
         },
         "true"},
        {"an empty ring",
         [](Spec& s) {
             // The matching item is there, but a count of 0 puts it outside the ring.
             s.ring_count = 0;
             s.ring = {{0, {.type = 9}}};
         },
         "false"},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    for (std::uint8_t type : {3, 9, 10, 11, 13, 22, 24, 25, 31, 36, 41, 43})
        all.push_back({"a matching type", one({.type = type}), "true"});
    // Near neighbours of the matching types: 2 is just below 3, 12 lies between 11 and 13, 23
    // between 22 and 24, and 42 and 44 lie on either side of 43. A rule written as one wide range
    // would fail here.
    for (std::uint8_t type : {2, 12, 23, 42, 44})
        all.push_back({"a type that does not match", one({.type = type}), "false"});
    run_cases(all);
}

TEST(OracleContractInputs, TheTailNeverAnswersTrue) {
    // No ring is laid out, so the later steps decide. The one true answer needs both bit 0 of the
    // contract's +0x28 and a date near enough; an open window gives a refusal, not true.
    const Case cases[] = {
        {"a window that is shut answers false", nullptr, "false"},
        {"an open window refuses", [](Spec& s) { s.window = true; }, WINDOW_OPEN},
        {"a contract kind of 12",
         [](Spec& s) {
             s.kind_58 = 12;
             // The window is open so that "false" has meaning: without the kind of 12 this case
             // would give the WINDOW_OPEN refusal. The age cases use the same device to place the
             // limit between 23 and 24.
             s.window = true;
         },
         "false"},
        {"aged 23",
         [](Spec& s) {
             s.age = 23;
             s.window = true;
         },
         "false"},
        {"aged 24",
         [](Spec& s) {
             s.age = 24;
             s.window = true;
         },
         WINDOW_OPEN},
        {"bit 0 of the contract's +0x57", [](Spec& s) { s.flags_57 = 1; }, THREAD_LOCAL},
        {"bit 3 of the contract's +0x57", [](Spec& s) { s.flags_57 = 8; }, THREAD_LOCAL},
        {"bit 1 of the contract's +0x57", [](Spec& s) { s.flags_57 = 2; }, "false"},
        {"+0x28 bit 0 with a contract ending within 400 days",
         [](Spec& s) {
             s.flags_28 = 1;
             // From day 200 of 2026 to the year's end is 165 days, and 100 more makes 265, inside
             // the 400.
             s.expiry = {{100, 2027}};
         },
         "true"},
        {"+0x28 bit 0 with a contract ending in 500 days",
         [](Spec& s) {
             s.flags_28 = 1;
             // 165 days left in 2026 plus 335 in 2027 make exactly 500, beyond the 400.
             s.expiry = {{200 + 135, 2027}};
         },
         "false"},
        {"+0x28 bit 1 with a contract ending within 400 days",
         [](Spec& s) {
             s.flags_28 = 2;
             // The same date, 265 days off, that gives true with bit 0, so the different answer
             // comes from the bit alone.
             s.expiry = {{100, 2027}};
         },
         "false"},
    };
    run_cases(cases);
}

TEST(OracleContractInputs, TheKindByteTableIsReadForKindsOneTo22) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        // The values on both sides of each limit: 1 and 22 use the first and last byte of the
        // table, while 0 and 23 must not read it.
        for (std::uint8_t kind : {0, 1, 22, 23}) {
            Spec spec;
            spec.kind_54 = kind;
            ContractGame game(spec, build);
            // The byte for a kind is at kind - 1, so kind 22 uses offset 21. Setting it to 1 makes
            // the lookup show in the answer as the tail-jump refusal, not just in the read log.
            if (kind >= 1 && kind <= 22)
                game.m.writer.write_u8(MODULE + game.m.rvas(0x5046294) + kind - 1, 1);
            game.m.memory.clear_read_log();
            const Ported<bool> answer = game.run();
            const std::uint64_t table = MODULE + game.m.rvas(0x5046294);
            bool read = false;
            // Looks for a read that starts anywhere in the 22 bytes, so for kinds 0 and 23 a
            // lookup at a wrong offset inside the table is caught too.
            for (const auto& r : game.m.memory.read_log())
                read = read || (r.address >= table && r.address < table + 22);
            EXPECT_EQ(read, kind >= 1 && kind <= 22) << int{kind};
            EXPECT_EQ(outcome(answer), kind >= 1 && kind <= 22 ? TAIL_JUMP : "false") << int{kind};
        }
    }
}

TEST(OracleContractInputs, TheClubTableIndicesAreBoundedAndWalked) {
    // The last of 100,000 indexes names a club: reaching it shows the whole list walked.
    std::vector<std::int32_t> many(100'000, -1);
    many.back() = 0;
    // One more than the accepted length. Its entries are all -1, which would be passed over if
    // walked, so the refusal has to come from the length.
    const std::vector<std::int32_t> too_many(100'001, -1);
    const Case cases[] = {
        {"an empty list", [](Spec& s) { s.indices = std::vector<std::int32_t>{}; }, "false"},
        {"100,000 indexes are walked",
         [&](Spec& s) {
             s.indices = many;
             s.clubs = {true};
         },
         CLUB_REACHED},
        {"100,001 indexes refuse", [&](Spec& s) { s.indices = too_many; }, "P +0x98 bounds"},
        {"an index equal to the table's length is passed over",
         [](Spec& s) {
             // Two clubs have indices 0 and 1, so 2 is the first one past the end. It is skipped
             // without a refusal.
             s.indices = std::vector<std::int32_t>{2};
             s.clubs = {true, true};
         },
         "false"},
        {"an index within the table reaches its club",
         [](Spec& s) {
             s.indices = std::vector<std::int32_t>{1};
             s.clubs = {true, true};
         },
         CLUB_REACHED},
        {"a null club is passed over",
         [](Spec& s) {
             s.indices = std::vector<std::int32_t>{0};
             s.clubs = {false, true};
         },
         "false"},
        {"a negative index is passed over before the ready byte",
         [](Spec& s) {
             s.indices = std::vector<std::int32_t>{-1};
             // The table is not ready, yet the answer is a plain false: a negative index must be
             // dropped before the ready byte is looked at. The next case, with index 0, gives the
             // refusal.
             s.table_ready = 0;
         },
         "false"},
        {"a table that is not ready",
         [](Spec& s) {
             s.indices = std::vector<std::int32_t>{0};
             s.clubs = {true};
             s.table_ready = 0;
         },
         "0x3747310 @0x37478c9 not executed"},
    };
    run_cases(cases);
}

TEST(OracleContractInputs, OddIndexSpansRefuse) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        // 6 bytes is not a whole number of 4-byte indexes. 400,001 is one byte over the 400,000
        // that 100,000 indexes take.
        for (std::uint64_t span : {std::uint64_t{6}, std::uint64_t{400'001}}) {
            Spec spec;
            spec.indices = std::vector<std::int32_t>{};
            ContractGame game(spec, build);
            // Follows P +0x98 to the vector object and reads its begin pointer, so that just the
            // bounds change. No elements are laid out for the new span.
            const std::uint64_t list = read_u64(game.m.memory, game.p + 0x98, "laid out").value();
            const std::uint64_t begin = read_u64(game.m.memory, list, "laid out").value();
            testkit::synthetic::write_vector_bounds(game.m.writer, list, begin, begin + span);
            EXPECT_EQ(outcome(game.run()), "P +0x98 bounds") << span;
        }
        Spec spec;
        spec.indices = std::vector<std::int32_t>{};
        ContractGame game(spec, build);
        const std::uint64_t list = read_u64(game.m.memory, game.p + 0x98, "laid out").value();
        const std::uint64_t begin = read_u64(game.m.memory, list, "laid out").value();
        // The end lies 8 bytes before the begin. Taken as unsigned, that difference is huge and
        // still divisible by 4, so a check for whole indexes alone would let it through.
        testkit::synthetic::write_vector_bounds(game.m.writer, list, begin + 8, begin);
        EXPECT_EQ(outcome(game.run()), "P +0x98 bounds");
    }
}

TEST(ContractTeamClub, GivesTheClubOfATiedTeam) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ScoreMemory m(build);
        const std::uint64_t club = m.object(0x40);
        const std::uint64_t tied = m.object(0x40);
        m.writer.write_u64(tied + 0x30, club);
        const std::uint64_t untied = m.object(0x40);
        // The untied team has a club pointer as well, so its empty answer must come from the byte
        // at +0x2f.
        m.writer.write_u64(untied + 0x30, club);
        m.writer.write_u8(untied + 0x2f, 1);
        const std::uint64_t clubless = m.object(0x40);
        struct TeamCase {
            std::uint64_t team;
            std::optional<std::uint64_t> expected;
        };
        for (const TeamCase& c : {TeamCase{tied, club}, TeamCase{untied, std::nullopt},
                                  TeamCase{clubless, std::nullopt}, TeamCase{0, std::nullopt}}) {
            const std::uint64_t contract = m.object(0x20);
            m.writer.write_u64(contract + 0x10, c.team);
            const auto answer = contract_team_club(m.memory, contract);
            // Having no club is a successful answer that holds an empty optional, not a refusal.
            // The assertion also guards the dereference below.
            ASSERT_TRUE(answer.has_value());
            EXPECT_EQ(*answer, c.expected);
        }
    }
}

TEST(CF8PairCheck, PassesAnAbsentOrEmptyPair) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ScoreMemory m(build);
        struct PairCase {
            std::optional<std::pair<std::uint64_t, std::uint64_t>> pair;
            std::string expected;
        };
        // An absent pair and one with equal halves both pass; 0x10 against 0x18 refuses. Called
        // directly, the check gives this refusal text, while the full routine answers false for a
        // person whose pair differs.
        for (const PairCase& c : {PairCase{std::nullopt, "pass"}, PairCase{{{0x10, 0x10}}, "pass"},
                                  PairCase{{{0x10, 0x18}}, "0x160aa90 @0x160aabd not executed"}}) {
            // 0x100 bytes just hold the pair pointer, which takes the last eight from +0xf8.
            const std::uint64_t person = m.object(0x100);
            if (c.pair) {
                const std::uint64_t pair = m.object(0x10);
                m.writer.write_u64(pair, c.pair->first);
                m.writer.write_u64(pair + 8, c.pair->second);
                m.writer.write_u64(person + 0xf8, pair);
            }
            const Ported<void> checked = c_f8_pair_check(m.memory, person);
            EXPECT_EQ(checked ? std::string("pass") : std::string(checked.error().text()), c.expected);
        }
    }
}

TEST(ContractClubGate, RefusesTheTableByteOneAndPassesTheClubToTheWindow) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        Spec spec;
        ContractGame game(spec, build);
        // The fourth argument is the table byte. At 1 the gate refuses without asking the window;
        // at 0 it asks once and returns the window's false.
        EXPECT_EQ(
            outcome(contract_club_gate(game.m.memory, game.context, game.person, 1, game.window(false))),
            TAIL_JUMP);
        EXPECT_TRUE(game.window_calls.empty());
        EXPECT_EQ(
            outcome(contract_club_gate(game.m.memory, game.context, game.person, 0, game.window(false))),
            "false");
        // Checks the address as well as the number of calls: the gate has to get from the person's
        // contract through its team to this club.
        EXPECT_EQ(game.window_calls, std::vector<std::uint64_t>{game.club});
    }
}

TEST(ContractClubGate, AHumanManagerOfTheContractsClubAnswersFalse) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        Spec spec;
        spec.human_club = true;
        ContractGame game(spec, build);
        // A table byte of 1 refuses for a club without a human manager, so "false" here shows that
        // the manager is checked first, and the window is not consulted. The full routine refuses
        // for such a club instead.
        EXPECT_EQ(outcome(contract_club_gate(game.m.memory, game.context, game.person, 1, game.window(true))),
                  "false");
        EXPECT_TRUE(game.window_calls.empty());
    }
}

TEST(OracleContractInputs, TheArrowTextIs78Bytes) {
    // The text has 74 characters, but each of its two arrows takes three bytes in UTF-8, adding
    // four. A different source encoding or a replaced arrow would change the size.
    EXPECT_EQ(THREAD_LOCAL.size(), 78U);
}

} // namespace
} // namespace tessary::interest27::native::oracle_contract_inputs_test
