/*
 * Tests candidate_offer_path, which either passes a score on unchanged or refuses with a text
 * naming the branch that is not ported or the read that failed. lay_out_offer_world writes a
 * synthetic game memory from an OfferSpec and returns the addresses and the evaluation context
 * that the path is then run on. Cases start from defaults that pass and change what they are
 * about. Some tests also check the read log for what was read and in which order, so they clear it
 * after the world is laid out. The last tests call events_since and negotiation_guard directly.
 */
#include "interest27/native/candidate_offer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "score_fixture.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::candidate_offer_test {
namespace {

using namespace score_fixture;
using gate1_fixture::build_name;
using gate1_fixture::BUILDS;
using testkit::synthetic::G1EventLayout;
using testkit::synthetic::G1StoredDate;
using testkit::synthetic::PersonClass;

// Addresses within the module, translated by m.rvas before MODULE is added, so one set serves the
// builds in BUILDS.
constexpr std::uint64_t SINCE_DATE_RVA = 0x4bff83c;
constexpr std::uint64_t EVENT_TABLE_RVA = 0x5046934;
constexpr std::uint64_t MANAGER_RVA = 0x580fc30;
constexpr std::uint64_t LIST_CLASS_A = 0x166b2c0;
constexpr std::uint64_t LIST_CLASS_B = 0x3b56420;
constexpr G1StoredDate SINCE{100, 2026};
constexpr std::int32_t SCORE = 1234;

// The club a team entry of the evaluated club belongs to, and the club a negotiation concerns.
enum class ClubOf { None, Followed, Unfollowed };
// A negotiation item of the candidate's own list: of the team's club, of another club, without a link
// (+0x10 = 0), or with a link whose +0x10 is 0 (club 0).
enum class Item { TeamClub, OtherClub, NoLink, NullHolder };

// What the memory of one case looks like. The defaults pass the score: no events, one team, no
// negotiations and a contract manager with an empty list. Cases name the fields they change with
// designated initialisers, which C++ requires in declaration order, so the existing fields must
// keep their order.
struct OfferSpec {
    PersonClass layout = PersonClass::A;
    std::optional<std::uint64_t> slot_320; // the layout's class unless given
    std::int32_t vtordisp = -0x10;
    std::optional<std::vector<G1EventLayout>> events = std::vector<G1EventLayout>{};
    std::vector<std::uint64_t> table_targets; // the game's when empty
    bool club_has_team = true;
    // With 0x10 the path does not go on to the club's parent links; with 0 it refuses at that
    // scan.
    std::uint8_t club_163 = 0x10;
    std::uint8_t team_2f = 0;
    ClubOf team_club = ClubOf::Followed;
    std::optional<std::vector<Item>> negotiations; // no list when none
    bool manager = true;                           // G 0x580fc30 is null without one
    std::size_t manager_negotiations = 0;
    std::uint8_t mode = 4;
    std::uint16_t flags = 0;
};

struct OfferWorld {
    EvalContext context;
    std::uint64_t manager = 0;
    std::uint64_t club = 0;
};

OfferWorld lay_out_offer_world(ScoreMemory& m, const OfferSpec& spec) {
    auto& w = m.writer;
    namespace syn = testkit::synthetic;
    syn::write_global_u16(w, MODULE, m.rvas, SINCE_DATE_RVA, SINCE.day);
    w.write_u16(MODULE + m.rvas(SINCE_DATE_RVA) + 2, SINCE.year);
    std::vector<std::uint64_t> targets(syn::event_jump_table_targets().begin(),
                                       syn::event_jump_table_targets().end());
    if (!spec.table_targets.empty()) targets = spec.table_targets;
    syn::lay_out_g1_jump_table(w, MODULE, m.rvas, EVENT_TABLE_RVA, targets);

    auto club_of = [&](ClubOf which) -> std::uint64_t {
        if (which == ClubOf::None) return 0;
        return syn::lay_out_g1_club(
            w, {.id = 7, .byte_163 = std::uint8_t(which == ClubOf::Followed ? 0x10 : 0)});
    };
    // Laid out once, so the team and a TeamClub negotiation hold the same address. A second call
    // would make another club.
    const std::uint64_t team_club = club_of(spec.team_club);
    const std::uint64_t team = syn::lay_out_g1_team(w, {.id = 3, .club = team_club, .byte_2f = spec.team_2f});
    OfferWorld world;
    // The evaluated club is a different club from the one its team belongs to, and either can stop
    // the path at its parent links: this one through byte_163 here, the team's through team_club.
    world.club = syn::lay_out_g1_club(
        w, {.id = 9,
            .teams = spec.club_has_team ? std::vector<std::uint64_t>{team} : std::vector<std::uint64_t>{},
            .byte_163 = spec.club_163});

    syn::G1PersonLayout layout{.layout = spec.layout, .vtordisp = spec.vtordisp};
    // Slot 0x320 tells the path which of the two known list classes it has, and an unknown value
    // makes it refuse.
    layout.slots[0x320] = spec.slot_320.value_or(spec.layout == PersonClass::A ? LIST_CLASS_A : LIST_CLASS_B);
    if (spec.negotiations) {
        std::vector<std::uint64_t> items;
        for (Item item : *spec.negotiations) {
            switch (item) {
            case Item::TeamClub:
                items.push_back(syn::lay_out_g1_negotiation(w, syn::lay_out_g1_offer_link(w, team_club)));
                break;
            // The other club is the evaluated one: the match is made against the team's club, so
            // naming the evaluated club must not count.
            case Item::OtherClub:
                items.push_back(syn::lay_out_g1_negotiation(w, syn::lay_out_g1_offer_link(w, world.club)));
                break;
            case Item::NoLink:
                items.push_back(syn::lay_out_g1_negotiation(w, 0));
                break;
            // Its club reads as 0, which matches a team whose own club is 0 too: the path compares
            // the two values without treating 0 as absent.
            case Item::NullHolder:
                items.push_back(syn::lay_out_g1_negotiation(w, m.object(0x20)));
                break;
            }
        }
        // Set for an empty list too: the list then exists and the team's club is asked about,
        // which does not happen without a list.
        layout.offers = syn::lay_out_pointer_vector(w, items);
    }
    const syn::G1Person person = syn::lay_out_g1_person(w, MODULE, m.rvas, layout);
    // Written after the person because the vector hangs on an address that exists only then.
    // Events keep the order of the spec, which decides the refusal reported.
    if (spec.events) {
        std::vector<std::uint64_t> events;
        for (const G1EventLayout& event : *spec.events)
            events.push_back(syn::lay_out_g1_event(w, event));
        syn::write_g1_event_vector(w, person, events);
    }
    if (spec.manager) {
        std::vector<std::uint64_t> held;
        for (std::size_t i = 0; i < spec.manager_negotiations; ++i)
            held.push_back(m.object(0x20));
        world.manager = syn::lay_out_g1_contract_manager(w, MODULE, m.rvas, held);
    } else {
        // Written as 0 so that the path sees a null manager, which it reports as null
        // CONTRACT_MANAGER, and not a failed read.
        syn::write_global_u64(w, MODULE, m.rvas, MANAGER_RVA, 0);
    }
    world.context = {.person = person.person,
                     .club = world.club,
                     .module_base = MODULE,
                     .flags = spec.flags,
                     .mode = spec.mode};
    return world;
}

// An event on the fixed date that the path's filter keeps, of the given code.
G1EventLayout event_of(std::uint16_t code) {
    // A date equal to the limit is kept, and kind 1 with no flag set passes the filter, so the
    // code alone decides the outcome.
    return {.date = SINCE, .code = code, .kind = 1};
}

std::string path_outcome(ScoreMemory& m, const OfferWorld& world, std::int32_t score = SCORE) {
    return outcome(candidate_offer_path(m.memory, world.context, score));
}

struct PathCase {
    const char* name;
    OfferSpec spec;
    std::string expected; // the score, or a refusal
};

const std::string PASSES = std::to_string(SCORE);

// Codes 0xdf to 0xe3 go through a jump table of five entries indexed by the code less 0xdf, while
// 0x1d and 0x35 are recognised without it. For 0xe2 the index is 3. The game's table leads that
// entry to the case that changes nothing; the replaced table puts 0x3765200 there, the target also
// in entry 0, and the path then refuses as for 0xdf. So the target decides, not the code, and an
// unlisted target is a refusal of its own.
std::vector<PathCase> path_cases() {
    using E = std::vector<G1EventLayout>;
    // Several cases fix the order of the questions. Events are judged in modes 4 and 8 alike. A
    // club without teams ends the path even when the manager is null, the candidate's own
    // negotiations come before the club's parent links, and those before the contract manager.
    // Dates compare by year, then day: day 300 of 2025 is before day 100 of 2026, and day 1 of
    // 2027 is after it. The day word 0xfe64 counts as 100 once its upper seven bits are masked
    // off.
    return {
        {"nothing recorded", {}, PASSES},
        {"no event vector", {.events = std::nullopt}, PASSES},
        {"event 0x1d", {.events = E{event_of(0x1d)}}, "event 0x1d (reputation term, reason 0x33) not ported"},
        {"event 0x35", {.events = E{event_of(0x35)}}, "event 0x35 (loyalty term, reason 0x34) not ported"},
        {"event 0xdf", {.events = E{event_of(0xdf)}}, "event 0xdf (0x2579850, floor 0) not ported"},
        {"event 0xe0",
         {.events = E{event_of(0xe0)}},
         "event 0xe0 (0x2579850, protected floor 0x1635b90) not ported"},
        {"event 0xe1", {.events = E{event_of(0xe1)}}, "event 0xe1 (0x2579850, cap) not ported"},
        {"event 0xe2 leads to the case that changes nothing", {.events = E{event_of(0xe2)}}, PASSES},
        {"event 0xe3", {.events = E{event_of(0xe3)}}, "event 0xe3 (0x2579850, floor 50000) not ported"},
        {"event 0xe2 led to the 0xdf case",
         {.events = E{event_of(0xe2)},
          .table_targets = {0x3765200, 0x3765298, 0x37652c3, 0x3765200, 0x376526d}},
         "event 0xdf (0x2579850, floor 0) not ported"},
        {"a jump table target no case has",
         {.events = E{event_of(0xe2)},
          .table_targets = {0x3765200, 0x3765298, 0x37652c3, UNKNOWN_RVA, 0x376526d}},
         "event jump table: unexpected target"},
        {"codes next to the table's and the terms'",
         {.events = E{event_of(0xde), event_of(0xe4), event_of(0x1c), event_of(0x1e), event_of(0x34),
                      event_of(0x36)}},
         PASSES},
        {"the first refused event in the vector's order wins",
         {.events = E{event_of(0xe2), event_of(0x35), event_of(0x1d)}},
         "event 0x35 (loyalty term, reason 0x34) not ported"},
        {"an event one day before the fixed date",
         {.events = E{{.date = {99, 2026}, .code = 0x35, .kind = 1}}},
         PASSES},
        {"an event of the year before, on a later day",
         {.events = E{{.date = {300, 2025}, .code = 0x35, .kind = 1}}},
         PASSES},
        {"an event of the year after, on an earlier day",
         {.events = E{{.date = {1, 2027}, .code = 0x35, .kind = 1}}},
         "event 0x35 (loyalty term, reason 0x34) not ported"},
        {"only the day word's low 9 bits count",
         {.events = E{{.date = {std::uint16_t(0xfe00 | 100), 2026}, .code = 0x35, .kind = 1}}},
         "event 0x35 (loyalty term, reason 0x34) not ported"},
        {"an event of kind 6", {.events = E{{.date = SINCE, .code = 0x35, .kind = 6}}}, PASSES},
        {"an event of kind 9", {.events = E{{.date = SINCE, .code = 0x35, .kind = 9}}}, PASSES},
        {"an event of kind 7", {.events = E{{.date = SINCE, .code = 0x35, .kind = 7}}}, PASSES},
        {"an event of kind 11", {.events = E{{.date = SINCE, .code = 0x35, .kind = 11}}}, PASSES},
        {"an event of kind 12",
         {.events = E{{.date = SINCE, .code = 0x35, .kind = 12}}},
         "event 0x35 (loyalty term, reason 0x34) not ported"},
        {"an event of kind 0 without an object",
         {.events = E{{.date = SINCE, .code = 0x35, .kind = 0}}},
         "event 0x35 (loyalty term, reason 0x34) not ported"},
        {"an event of kind 0 with an object",
         {.events = E{{.object = 0x1000, .date = SINCE, .code = 0x35, .kind = 0}}},
         PASSES},
        {"a flagged event", {.events = E{{.date = SINCE, .code = 0x35, .flagged = 1, .kind = 1}}}, PASSES},
        {"mode 3 leaves the contract manager alone", {.manager = false, .mode = 3}, PASSES},
        {"mode 8 leaves the contract manager alone", {.club_163 = 0, .manager = false, .mode = 8}, PASSES},
        {"mode 8 still refuses an event",
         {.events = E{event_of(0x1d)}, .mode = 8},
         "event 0x1d (reputation term, reason 0x33) not ported"},
        {"a contract manager with negotiations",
         {.manager_negotiations = 2},
         "0x18a7744: contract manager negotiation scan not ported"},
        {"no contract manager", {.manager = false}, "null CONTRACT_MANAGER"},
        {"the club's parent links followed",
         {.club_163 = 0},
         "0x18a76c2: club +0x118 parent scan not ported"},
        {"the parent scan refuses before the contract manager is asked",
         {.club_163 = 0, .manager = false},
         "0x18a76c2: club +0x118 parent scan not ported"},
        {"a club without teams passes before anything else is asked",
         {.club_has_team = false, .club_163 = 0, .manager = false},
         PASSES},
        {"FLAGS bit 7", {.flags = 0x80}, "candidate-offer path 0x3765628 (FLAGS bit 7) not ported"},
        {"FLAGS bit 7 in mode 8", {.mode = 8, .flags = 0x80}, PASSES},
        {"FLAGS bits other than 7", {.flags = 0xff7f}, PASSES},
        {"an empty negotiation list", {.negotiations = std::vector<Item>{}}, PASSES},
        {"a negotiation with another club",
         {.negotiations = std::vector<Item>{Item::OtherClub, Item::NoLink}},
         PASSES},
        {"a negotiation with the team's club",
         {.negotiations = std::vector<Item>{Item::OtherClub, Item::TeamClub}},
         "0x195be80: matching negotiation not ported"},
        {"a negotiation without a club and a team without one",
         {.team_club = ClubOf::None, .negotiations = std::vector<Item>{Item::NullHolder}},
         "0x195be80: matching negotiation not ported"},
        {"a negotiation without a club and a team with one",
         {.negotiations = std::vector<Item>{Item::NullHolder}},
         PASSES},
        {"the team's club follows its parent links",
         {.team_club = ClubOf::Unfollowed, .negotiations = std::vector<Item>{}},
         "0x195bcea: team0 club +0x118 parent scan not ported"},
        {"a non-club team does not ask its club",
         {.team_2f = 1, .team_club = ClubOf::Unfollowed, .negotiations = std::vector<Item>{Item::OtherClub}},
         PASSES},
        {"the team's club is asked only with a list", {.team_club = ClubOf::Unfollowed}, PASSES},
        {"the own negotiations refuse before the club's parent scan",
         {.club_163 = 0, .negotiations = std::vector<Item>{Item::TeamClub}},
         "0x195be80: matching negotiation not ported"},
        {"the slot 0x320 of another class",
         {.slot_320 = UNKNOWN_RVA},
         "person-sub vt+0x320: untranscribed class"},
    };
}

TEST(CandidateOfferPath, PassesTheScoreOrRefusesTheBranchTheGameWouldTake) {
    for (Build build : BUILDS)
        for (PersonClass layout : {PersonClass::A, PersonClass::B})
            for (const PathCase& c : path_cases()) {
                // The table's spec is copied because the layout varies per run; slot_320 then
                // follows the layout unless the case sets it.
                OfferSpec spec = c.spec;
                spec.layout = layout;
                ScoreMemory m(build);
                const OfferWorld world = lay_out_offer_world(m, spec);
                EXPECT_EQ(path_outcome(m, world), c.expected)
                    << c.name << ", layout " << (spec.layout == PersonClass::A ? "A" : "B") << ", "
                    << build_name(build);
                EXPECT_EQ(outcome(offer_path_hook(m.memory, world.context, SCORE)), c.expected) << c.name;
            }
}

TEST(CandidateOfferPath, ExaminesScoresFromMinus100000AndReadsNothingBelow) {
    for (Build build : BUILDS) {
        ScoreMemory m(build);
        const OfferWorld world =
            lay_out_offer_world(m, {.events = std::vector<G1EventLayout>{event_of(0x1d)}});
        m.memory.clear_read_log();
        // The limit itself is still examined: -100000 meets the event and is refused, while
        // -100001 comes back at once. The event is there to make the difference visible.
        EXPECT_EQ(path_outcome(m, world, -100'001), "-100001") << build_name(build);
        EXPECT_TRUE(m.memory.read_log().empty()) << build_name(build);
        EXPECT_EQ(path_outcome(m, world, -100'000), "event 0x1d (reputation term, reason 0x33) not ported")
            << build_name(build);
        EXPECT_EQ(path_outcome(m, world, INT32_MIN), std::to_string(INT32_MIN)) << build_name(build);
    }
}

// Whether the read log holds a read at `address`.
bool was_read(const ScoreMemory& m, std::uint64_t address) {
    const auto log = m.memory.read_log();
    // A read counts if it starts exactly at the address; one that merely covers it does not.
    return std::ranges::any_of(log, [&](const auto& read) { return read.address == address; });
}

TEST(CandidateOfferPath, ReadsTheContractManagerOnlyWhereItIsAsked) {
    struct Case {
        const char* name;
        OfferSpec spec;
        bool manager_global_read;
        bool negotiations_read;
    };
    // Modes 3 and 8 skip both reads. In mode 4 the global is read before the club is looked at, so
    // a club without teams or one that follows its parent links still shows that read, but not the
    // manager's list.
    const std::vector<Case> cases = {
        {"mode 4", {}, true, true},
        {"mode 8", {.mode = 8}, false, false},
        {"mode 3", {.mode = 3}, false, false},
        {"a club that follows its parent links", {.club_163 = 0}, true, false},
        {"a club without teams", {.club_has_team = false}, true, false},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            ScoreMemory m(build);
            const OfferWorld world = lay_out_offer_world(m, c.spec);
            m.memory.clear_read_log();
            (void)candidate_offer_path(m.memory, world.context, SCORE);
            EXPECT_EQ(was_read(m, MODULE + m.rvas(MANAGER_RVA)), c.manager_global_read)
                << c.name << ", " << build_name(build);
            EXPECT_EQ(was_read(m, world.manager + 0x90), c.negotiations_read)
                << c.name << ", " << build_name(build);
        }
}

TEST(CandidateOfferPath, ReadsInTheGamesOrder) {
    // The fixed date, the events, the global, then the club's teams before the candidate's list class.
    for (Build build : BUILDS) {
        ScoreMemory m(build);
        // Code 0xe2 is used because it makes the path read the jump table and still passes, so the
        // later reads happen too.
        const OfferWorld world =
            lay_out_offer_world(m, {.events = std::vector<G1EventLayout>{event_of(0xe2)}});
        m.memory.clear_read_log();
        ASSERT_EQ(path_outcome(m, world), PASSES) << build_name(build);
        const auto log = m.memory.read_log();
        // Index of the first read at the address, or the log's size when there is none.
        auto position = [&](std::uint64_t address) {
            return std::ranges::find_if(log, [&](const auto& read) { return read.address == address; }) -
                   log.begin();
        };
        const auto date = position(MODULE + m.rvas(SINCE_DATE_RVA));
        // The entry for code 0xe2: index 3 (0xe2 - 0xdf) times 4 bytes an entry.
        const auto table = position(MODULE + m.rvas(EVENT_TABLE_RVA) + 3 * 4);
        const auto manager = position(MODULE + m.rvas(MANAGER_RVA));
        const auto teams = position(world.club + 0x18);
        const auto flags = position(world.club + 0x163);
        const auto begin = position(world.manager + 0x90);
        const auto end = position(world.manager + 0x98);
        const auto size = static_cast<std::ptrdiff_t>(log.size());
        // Together with the chain below, this proves that the reads took place: a missing one
        // would get the index size, and end, the last in the chain, is below size.
        EXPECT_LT(end, size) << build_name(build);
        EXPECT_LT(date, table) << build_name(build);
        EXPECT_LT(table, manager) << build_name(build);
        EXPECT_LT(manager, teams) << build_name(build);
        EXPECT_LT(teams, flags) << build_name(build);
        EXPECT_LT(flags, begin) << build_name(build);
        EXPECT_LT(begin, end) << build_name(build);
    }
}

TEST(CandidateOfferPath, RefusesWithTheLabelOfAFailedRead) {
    for (Build build : BUILDS) {
        {
            ScoreMemory m(build);
            OfferWorld world = lay_out_offer_world(m, {});
            // The fixed date is read before the person, and the module is intact here, so the
            // first failure is the person's.
            world.context.person = 0x10;
            EXPECT_EQ(path_outcome(m, world), "person vbtable") << build_name(build);
        }
        {
            ScoreMemory m(build);
            OfferWorld world = lay_out_offer_world(m, {.events = std::vector<G1EventLayout>{event_of(0x1d)}});
            // Moves the base away from the laid-out module. The date is the first thing read, so
            // its label comes back and not the refusal of event 0x1d.
            world.context.module_base = MODULE + 0x10000000;
            EXPECT_EQ(path_outcome(m, world), "date day") << build_name(build);
        }
    }
}

struct FilterCase {
    const char* name;
    G1EventLayout event;
    // Whether filter modes 0, 1 and 2 keep it, with skip_flagged false.
    bool kept[3];
};

TEST(EventsSince, KeepsTheEventsEachFilterModeLetsThroughInOrder) {
    // In this table mode 0 keeps an event unless it is early, flagged or of kind 6. Mode 1 keeps
    // kind 0 with an object. Mode 2 drops kinds 6, 7 and 11 and kind 0 with an object, which
    // agrees with what the path's cases show for its own filter.
    const std::vector<FilterCase> cases = {
        {"kind 1", {.date = SINCE, .kind = 1}, {true, false, true}},
        {"kind 6", {.date = SINCE, .kind = 6}, {false, false, false}},
        {"kind 6 with an object", {.object = 0x1000, .date = SINCE, .kind = 6}, {false, false, false}},
        {"kind 7", {.date = SINCE, .kind = 7}, {true, false, false}},
        {"kind 11", {.date = SINCE, .kind = 11}, {true, false, false}},
        {"kind 0", {.date = SINCE, .kind = 0}, {true, false, true}},
        {"kind 0 with an object", {.object = 0x1000, .date = SINCE, .kind = 0}, {true, true, false}},
        {"kind 1 with an object", {.object = 0x1000, .date = SINCE, .kind = 1}, {true, false, true}},
        {"flagged", {.date = SINCE, .flagged = 1, .kind = 0}, {false, false, false}},
        {"one day early", {.date = {99, 2026}, .kind = 1}, {false, false, false}},
        {"a later day", {.date = {101, 2026}, .kind = 1}, {true, false, true}},
    };
    for (Build build : BUILDS)
        for (std::uint8_t mode : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2}}) {
            ScoreMemory m(build);
            std::vector<std::uint64_t> events, expected;
            for (const FilterCase& c : cases) {
                events.push_back(testkit::synthetic::lay_out_g1_event(m.writer, c.event));
                // The mode is the index into kept, and the expectation keeps layout order, so a
                // reordered result fails.
                if (c.kept[mode]) expected.push_back(events.back());
            }
            // The owner holds at +0xb0 a pointer to the vector's bounds, not the bounds
            // themselves.
            const std::uint64_t owner = m.object(0xc0);
            m.writer.write_u64(owner + 0xb0, testkit::synthetic::lay_out_pointer_vector(m.writer, events));
            auto kept = events_since(m.memory, owner, mode, false, SINCE.day, SINCE.year);
            ASSERT_TRUE(kept) << kept.error() << ", mode " << int{mode};
            EXPECT_EQ(*kept, expected) << "mode " << int{mode} << ", " << build_name(build);
            // With skip_flagged the flag byte is not asked: the flagged event counts as its kind says.
            auto all = events_since(m.memory, owner, mode, true, SINCE.day, SINCE.year);
            ASSERT_TRUE(all);
            // The flagged event is of kind 0 without an object, which modes 0 and 2 keep and mode
            // 1 drops anyway. The counts go from 7 to 8 in mode 0, from 4 to 5 in mode 2, and stay
            // at 1 in mode 1.
            EXPECT_EQ(all->size(), expected.size() + (mode == 1 ? 0 : 1)) << "mode " << int{mode};
        }
}

TEST(EventsSince, RefusesAMisshapenVectorAndAnswersNoneWithoutOne) {
    ScoreMemory m(Build::Reference);
    const std::uint64_t owner = m.object(0xc0);
    EXPECT_EQ(events_since(m.memory, owner, 2, false, SINCE.day, SINCE.year), std::vector<std::uint64_t>{});
    const std::uint64_t record = m.object(0x10);
    // The bounds are 4 bytes apart, which is no whole number of 8-byte pointers.
    testkit::synthetic::write_vector_bounds(m.writer, record, 0x300000000, 0x300000004);
    m.writer.write_u64(owner + 0xb0, record);
    auto result = events_since(m.memory, owner, 2, false, SINCE.day, SINCE.year);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), "event vector bounds");
    EXPECT_EQ(events_since(m.memory, 0x10, 2, false, SINCE.day, SINCE.year).error().text(), "event vector");
}

TEST(NegotiationGuard, PassesWithoutASubObjectOrAClub) {
    ScoreMemory m(Build::Reference);
    m.memory.clear_read_log();
    // The last two arguments are the sub-object and the club; with either 0 there is nothing to
    // compare. The empty log shows that the other, 0x1000, is not followed, so it need not be
    // mapped.
    EXPECT_TRUE(negotiation_guard(m.memory, MODULE, 0, 0, 0x1000).has_value());
    EXPECT_TRUE(negotiation_guard(m.memory, MODULE, 0, 0x1000, 0).has_value());
    EXPECT_TRUE(m.memory.read_log().empty());
}

} // namespace
} // namespace tessary::interest27::native::candidate_offer_test
