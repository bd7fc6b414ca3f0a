/*
 * Checks the manager-related score terms and the helpers beneath them against synthetic objects,
 * comparing printed results, refusal labels and in places the log of reads. One group covers
 * events: a cut-off date bounds a walk over an event list, and event_matches tests a single event
 * against a ManagerLinkRecord. Another looks up a person's staff item, turns its standing into a
 * job level and lets that level change the score. The rest covers competition ids, closeness to
 * the previous club and the city reached through teams. The fixture structs build a world in which
 * the tested path succeeds, and the cases then alter one thing in it. Globals, objects and the
 * read log belong to one memory, so the log must be cleared after the layout and before the call.
 */
#include "interest27/native/manager_details.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <fmt/format.h>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"
#include "translating_profile.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::manager_details_test {
namespace {

using namespace score_fixture;
using gate1_fixture::build_name;
using gate1_fixture::BUILDS;
using staff_select::ManagerLinkRecord;
namespace synthetic = testkit::synthetic;

// Byte globals, given by reference address and translated per build. In the cases below, DATE_MODE
// 1 and 2 switch off both manager_details and competition_id_entry, while 0 and 3 let them run.
constexpr std::uint64_t DATE_MODE = 0x581c351;
// manager_details acts with 1 and 3 here and leaves the score alone with 0 and 4.
constexpr std::uint64_t DETAILS_MODE = 0x581c350;
// Of the values tried, 0, 1 and 2, competition_id_entry goes on with 1 alone.
constexpr std::uint64_t COMPETITION_MODE = 0x581c353;
// Non-zero lets club_city fall back to the city of the club's first team when the club has none of
// its own.
constexpr std::uint64_t CITY_SWITCH = 0x5820e20;
// The jump table through which manager_details goes from a job level to its change of the score.
constexpr std::uint64_t DETAILS_TABLE = 0x504668c;

// The day is printed in hex because its field also carries sub-day bits above the low nine: 0x646
// is day 70 (0x46) with 0x600 kept.
std::string date_text(const Ported<CutoffDate>& date) {
    if (!date) return std::string(date.error().text());
    return fmt::format("{} {:#x}", date->year, date->day);
}

void set_today(ScoreMemory& m, std::uint16_t day, std::uint16_t year) {
    synthetic::write_game_today(m.writer, MODULE, m.rvas, {day, year});
}

// The span is subtracted from the day of the year, and each time the day falls below 1 the length
// of the year before is added. From day 10, 30 days back is -20; adding 365 gives 345 (0x159), or
// 346 (0x15a) when the year before is a leap year.
TEST(EventCutoffDate, GoesBackTheSpanBorrowingWholeYears) {
    struct Case {
        const char* name;
        std::uint16_t today_day;
        std::uint16_t today_year;
        // Held unsigned but read as a signed 16-bit number, so 0xffff is -1 and 0x8000 is -32768.
        std::uint16_t span;
        std::string expected;
    };
    // Two years back takes two borrows: 1 - 730 is -729, plus 365 for 2025 is -364, plus 366 for
    // 2024 is day 2. A negative span does not move forward in time; it gives day 1 of 1900, a date
    // that lets practically any event through.
    const std::vector<Case> cases = {
        {"inside the year", 100, 2026, 30, "2026 0x46"},
        {"a span of 0 keeps today", 100, 2026, 0, "2026 0x64"},
        {"back to day 1", 31, 2026, 30, "2026 0x1"},
        {"after a common year", 10, 2026, 30, "2025 0x159"},
        {"after a leap year", 10, 2025, 30, "2024 0x15a"},
        {"today's sub-day bits are kept", 0x600 | 100, 2026, 30, "2026 0x646"},
        {"two years back", 1, 2026, 730, "2024 0x2"},
        {"a negative span", 100, 2026, 0xffff, "1900 0x1"},
        {"the lowest span", 100, 2026, 0x8000, "1900 0x1"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            ScoreMemory m(build);
            set_today(m, c.today_day, c.today_year);
            EXPECT_EQ(date_text(event_cutoff_date(m.memory, MODULE, c.span)), c.expected)
                << c.name << ", " << build_name(build);
        }
}

// 0xfff0 is -16. Today's date is deliberately not laid out, since the fixed answer must come
// before any read of it.
TEST(EventCutoffDate, ANegativeSpanReadsNothing) {
    ScoreMemory m(Build::Translated);
    m.memory.clear_read_log();
    EXPECT_EQ(date_text(event_cutoff_date(m.memory, MODULE, 0xfff0)), "1900 0x1");
    EXPECT_TRUE(m.memory.read_log().empty());
}

// Events of the list at O + 0x20, oldest first; today is day 100 of 2026 (or as given) and the span 30.
struct EventWalk {
    const char* name;
    std::vector<synthetic::ManagerEventLayout> events;
    std::string expected; // indices collected, newest first, or the refusal
    // May carry sub-day bits, which pass into the cut-off date and then decide between events of
    // the same day.
    std::uint16_t today_day = 100;
};

// A single reference is enough for the walk to collect the event. With `refs` false the event has
// none, and the walk passes over it without stopping.
synthetic::ManagerEventLayout dated(std::uint16_t day, std::uint16_t year = 2026, bool refs = true) {
    synthetic::ManagerEventLayout event{.date = {day, year}};
    if (refs) event.refs.push_back({.target = 0x10});
    return event;
}

// With today at day 100 and a span of 30 the cut-off is day 70, and an event dated exactly then is
// still collected. The walk relies on the list being in date order: in the second case it takes
// indices 3 and 2, stops at day 69, and never reaches index 0 although that one is dated day 100.
TEST(EventListByDate, WalksFromTheNewestAndStopsAtTheFirstOlderEvent) {
    // In the sub-day cases the cut-off is 0x400 | 70, so on day 70 an event with 0x200 is older
    // and one with 0x400 is not. The raw fields must not be compared as numbers: 0xa000 | 70 is
    // the larger number, yet its slot is 0 and the event counts as older.
    const std::vector<EventWalk> cases = {
        {"all newer", {dated(70), dated(71), dated(100)}, "2 1 0"},
        {"stops a day before the cut-off", {dated(100), dated(69), dated(71), dated(100)}, "3 2"},
        {"stops at an earlier year", {dated(200, 2025), dated(300, 2025), dated(80)}, "2"},
        {"a later year is newer", {dated(80), dated(1, 2027)}, "1 0"},
        {"events without references are passed over", {dated(75), dated(80, 2026, false), dated(90)}, "2 0"},
        {"the cut-off day's sub-day slot decides",
         {dated(0x200 | 70), dated(0x400 | 70), dated(0x600 | 70)},
         "2 1",
         0x400 | 100},
        {"day fields from 0xa000 have slot 0", {dated(0xa000 | 70)}, "", 0x400 | 100},
        {"day fields from 0xfe00 have slot 49", {dated(0xfe00 | 70)}, "0", 0x400 | 100},
        {"no events", {}, ""},
    };
    for (Build build : BUILDS)
        for (const EventWalk& c : cases) {
            ScoreMemory m(build);
            set_today(m, c.today_day, 2026);
            std::vector<std::uint64_t> events;
            for (const auto& event : c.events)
                events.push_back(synthetic::lay_out_manager_event(m.writer, event));
            // The caller passes the object that holds the list pointer at +0x20, not the list
            // itself.
            const std::uint64_t object = m.object(0x40);
            synthetic::lay_out_event_list(m.writer, object, events);
            auto collected = event_list_by_date(m.memory, MODULE, object, 30);
            std::string got;
            if (!collected) {
                got = collected.error().text();
            } else {
                for (std::uint64_t event : *collected) {
                    // Addresses differ between memories, so each one is turned back into its index
                    // in the layout. An address that was never laid out would show up as the
                    // number of events, which no case expects.
                    auto at = std::ranges::find(events, event) - events.begin();
                    got += (got.empty() ? "" : " ") + std::to_string(at);
                }
            }
            EXPECT_EQ(got, c.expected) << c.name << ", " << build_name(build);
        }
}

// The number of events collected, or the refusal.
std::string counted(const Ported<std::vector<std::uint64_t>>& events) {
    return events ? std::to_string(events->size()) : std::string(events.error().text());
}

// Stopping is observable here, not just filtering: the day 10 event lies between the good event
// and a pointer that cannot be read. Going on past it would turn the answer into a refusal.
TEST(EventListByDate, NeverLooksAtEventsBeforeTheOlderOne) {
    ScoreMemory m(Build::Reference);
    set_today(m, 100, 2026);
    // The first pointer leads nowhere: reading it would refuse.
    const std::uint64_t events[] = {0xdead0000, synthetic::lay_out_manager_event(m.writer, dated(10)),
                                    synthetic::lay_out_manager_event(m.writer, dated(90))};
    const std::uint64_t object = m.object(0x40);
    synthetic::lay_out_event_list(m.writer, object, events);
    auto collected = event_list_by_date(m.memory, MODULE, object, 30);
    ASSERT_TRUE(collected) << collected.error().text();
    EXPECT_EQ(*collected, (std::vector<std::uint64_t>{events[2]}));
    // Without the older event the walk reaches the bad pointer.
    const std::uint64_t reaching[] = {0xdead0000, events[2]};
    // Laid out again on the same object, now without the day 10 event. The walk takes the day 90
    // event, goes on to the bad pointer and fails on its first field, the year; the event already
    // collected is not returned.
    synthetic::lay_out_event_list(m.writer, object, reaching);
    EXPECT_EQ(counted(event_list_by_date(m.memory, MODULE, object, 30)), "event year");
}

// An object without a list counts as no events, whereas a list whose bounds make no sense is
// refused.
TEST(EventListByDate, AnEmptyObjectAndBadBounds) {
    ScoreMemory m(Build::Reference);
    set_today(m, 100, 2026);
    const std::uint64_t object = m.object(0x40);
    auto count = [&] { return counted(event_list_by_date(m.memory, MODULE, object, 30)); };
    EXPECT_EQ(count(), "0");
    // The layout returns the address of the bounds pair, begin at +0 and end at +8, which the next
    // writes change directly.
    const std::uint64_t list = synthetic::lay_out_event_list(m.writer, object, {});
    m.writer.write_u64(list, 0x1000);
    // The end lies 8 bytes before the begin, which as an unsigned length would be enormous.
    m.writer.write_u64(list + 8, 0x0ff8);
    EXPECT_EQ(count(), "event list bounds");
    // Four bytes are not a whole number of 8-byte pointers.
    m.writer.write_u64(list + 8, 0x1004);
    EXPECT_EQ(count(), "event list bounds");
    // 800008 bytes are 100001 pointers. The length is a proper multiple of 8, so it is refused for
    // its size alone.
    m.writer.write_u64(list + 8, 0x1000 + 800'008);
    EXPECT_EQ(count(), "event list bounds");
}

// A record that wants any reference value, the event type 1009 and the reference byte 1, with no further
// objects (so a match answers true).
ManagerLinkRecord wanting() {
    return ManagerLinkRecord{.wanted_reference = -1, .wanted_event_type = 1009, .wanted_reference_byte = 1};
}

// Type and kind are compared first, and a wanted value of 0 for either accepts any event. Then the
// references are tried in order; with a wanted byte, a reference needs that byte and bit 0 of its
// flags.
TEST(EventMatches, KindTypeAndReferences) {
    struct Case {
        const char* name;
        // Changes the record that wanting() returns; left empty, the record is used as it is.
        std::function<void(ManagerLinkRecord&)> record;
        synthetic::ManagerEventLayout event;
        // Puts a reference in front that has the wanted byte and flag but a null target, so a walk
        // that forgot the target check would take it.
        bool null_target_first = false;
        std::string expected;
    };
    // In the mask cases the first reference has flags 4. That bit 2 carries forward as the value
    // 1, so mask 1 rejects the later, otherwise matching reference, while mask 2 does not touch
    // it. A match with the person's or the manager's object set needs a further resolution step
    // and refuses; without a match that step is not reached and the answer is a plain false.
    const std::vector<Case> cases = {
        {"a flagged reference with the byte",
         {},
         {.type = 1009, .refs = {{.byte_8 = 1, .flags = 1}}},
         false,
         "true"},
        {"another type", {}, {.type = 1010, .refs = {{.byte_8 = 1, .flags = 1}}}, false, "false"},
        {"any type",
         [](auto& r) { r.wanted_event_type = 0; },
         {.type = 7, .refs = {{.byte_8 = 1, .flags = 1}}},
         false,
         "true"},
        {"another kind",
         [](auto& r) { r.wanted_event_kind = 3; },
         {.type = 1009, .kind = 4, .refs = {{.byte_8 = 1, .flags = 1}}},
         false,
         "false"},
        {"the kind",
         [](auto& r) { r.wanted_event_kind = 3; },
         {.type = 1009, .kind = 3, .refs = {{.byte_8 = 1, .flags = 1}}},
         false,
         "true"},
        {"no references", {}, {.type = 1009}, false, "false"},
        {"null references and a null target are passed over",
         {},
         {.type = 1009, .refs = {{.byte_8 = 1, .flags = 1}}, .null_refs = 2},
         true,
         "true"},
        {"an unflagged reference", {}, {.type = 1009, .refs = {{.byte_8 = 1, .flags = 0}}}, false, "false"},
        {"another byte", {}, {.type = 1009, .refs = {{.byte_8 = 2, .flags = 1}}}, false, "false"},
        {"no wanted byte: the first reference with a target",
         [](auto& r) { r.wanted_reference_byte = 0; },
         {.type = 1009, .refs = {{.byte_8 = 9, .flags = 0}}},
         false,
         "true"},
        {"the wanted value",
         [](auto& r) { r.wanted_reference = 5; },
         {.type = 1009, .refs = {{.byte_8 = 1, .flags = 1}}},
         false,
         "true"},
        {"another value",
         [](auto& r) { r.wanted_reference = 6; },
         {.type = 1009, .refs = {{.byte_8 = 1, .flags = 1}}},
         false,
         "false"},
        // Bit 2 of an earlier reference's flags carries into the mask test of the later ones.
        {"an earlier bit 2 under the mask",
         [](auto& r) { r.mask = 1; },
         {.type = 1009, .refs = {{.byte_8 = 0, .flags = 4}, {.byte_8 = 1, .flags = 1}}},
         false,
         "false"},
        {"bit 2 outside the mask",
         [](auto& r) { r.mask = 2; },
         {.type = 1009, .refs = {{.byte_8 = 0, .flags = 4}, {.byte_8 = 1, .flags = 1}}},
         false,
         "true"},
        {"the mask without an earlier bit 2",
         [](auto& r) { r.mask = 1; },
         {.type = 1009, .refs = {{.byte_8 = 1, .flags = 1}}},
         false,
         "true"},
        {"a match with the person's sub-object set",
         [](auto& r) { r.person_sub_object = 0x10; },
         {.type = 1009, .refs = {{.byte_8 = 1, .flags = 1}}},
         false,
         "0xd9bc10 reference resolution (registry) not ported"},
        {"a match with the manager set",
         [](auto& r) { r.manager_base = 0x10; },
         {.type = 1009, .refs = {{.byte_8 = 1, .flags = 1}}},
         false,
         "0xd9bc10 reference resolution (registry) not ported"},
        {"no match with the person's sub-object set",
         [](auto& r) { r.person_sub_object = 0x10; },
         {.type = 1009, .refs = {{.byte_8 = 2, .flags = 1}}},
         false,
         "false"},
    };
    for (const Case& c : cases) {
        ScoreMemory m(Build::Reference);
        ManagerLinkRecord record = wanting();
        // Calling an empty std::function throws, so cases without a change are skipped here.
        if (c.record) c.record(record);
        synthetic::ManagerEventLayout event = c.event;
        // The target's value is 5, which is why a wanted reference of 5 matches and 6 does not.
        const std::uint64_t target = synthetic::lay_out_event_target(m.writer, 5);
        for (auto& ref : event.refs)
            ref.target = target;
        // This has to follow the loop above, which would otherwise give the inserted reference a
        // real target.
        if (c.null_target_first)
            event.refs.insert(event.refs.begin(),
                              synthetic::EventReferenceLayout{.target = 0, .byte_8 = 1, .flags = 1});
        const std::uint64_t laid = synthetic::lay_out_manager_event(m.writer, event);
        EXPECT_EQ(outcome(event_matches(m.memory, laid, record)), c.expected) << c.name;
    }
}

// A first-team manager with a human object and staff items, a club, and a person whose key is 42.
struct ManagerGame : ScoreMemory {
    // Built from the inside out, because the team stores the manager's address and the club stores
    // the team's. The optional layout replaces single virtual slots of the manager, which is how
    // the tests make an unknown class.
    explicit ManagerGame(Build build, synthetic::G1ManagerLayout layout = {}) : ScoreMemory(build) {
        manager = synthetic::lay_out_g1_manager(writer, MODULE, rvas, layout);
        team = synthetic::lay_out_g1_team(writer, {.id = 8, .manager = manager.manager});
        club = synthetic::lay_out_g1_club(writer, {.id = 5, .teams = {team}});
        person = object(0x100);
        // The person's key is not at a fixed place for the tested code: it is found through the
        // table at person + 8. The write below puts 42 at person + 0x54.
        vbtable(person + 8, 4, 0x40);
        i32(person + 0x40 + 0x14, 42);
        // These two modes let manager_details run, so a test that expects an unchanged score has
        // to alter something else or one of them.
        global_u8(DATE_MODE, 0);
        global_u8(DETAILS_MODE, 1);
        synthetic::lay_out_g1_jump_table(
            writer, MODULE, rvas, DETAILS_TABLE,
            std::vector<std::uint64_t>{0x3755203, 0x375520a, 0x3755211, 0x375521c, 0x3755232});
    }
    // The items belong to the manager's human object. Calling this again lays out a new list for
    // the same manager, which the cases use to replace the items.
    void items(std::vector<synthetic::StaffItemLayout> laid) {
        synthetic::lay_out_human_manager_items(writer, manager, std::move(laid));
    }
    // Carries no date, so it suits the functions that need none or read today's date from the
    // game's globals.
    EvalContext context() const { return EvalContext{.person = person, .club = club, .module_base = MODULE}; }

    synthetic::G1Manager manager;
    std::uint64_t team = 0;
    std::uint64_t club = 0;
    std::uint64_t person = 0;
};

// The item's standing gives the level: 3 from 250, 4 from 500, 5 from 850, and 6 for the tried
// values 1250 and 1300. Below 250 the mode decides: 0 answers level 2, while 1 needs a person
// check that is not carried out and refuses.
TEST(ManagerJobClub, LevelsByStanding) {
    struct Case {
        std::int16_t standing;
        std::uint8_t mode;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {249, 1, "0x30578b0 below 250: 0x1677ca0 / person vt+0x240 not ported"},
        {250, 1, "3"},
        {499, 1, "3"},
        {500, 1, "4"},
        {849, 1, "4"},
        {850, 1, "5"},
        {1250, 1, "6"},
        {-5, 1, "0x30578b0 below 250: 0x1677ca0 / person vt+0x240 not ported"},
        {249, 0, "2"},
        {250, 0, "3"},
        {1300, 0, "6"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            ManagerGame m(build);
            // The neighbouring items have standings of other levels, so for a standing such as 250
            // picking the wrong item would show as 5 or 6 instead of 3. The standing is signed; -5
            // counts as below 250.
            m.items({{50, 900}, {42, c.standing}, {7, 1300}, {-3, 100}});
            EXPECT_EQ(outcome(manager_job_club(m.memory, m.context(), m.person, m.manager.human, c.mode)),
                      c.expected)
                << c.standing << " mode " << int{c.mode} << ", " << build_name(build);
        }
}

// A key that is absent gives level 0 and not a refusal, wherever it would fall in the list:
// before, between or after the existing keys. Negative keys are ordered below 0.
TEST(ManagerJobClub, FindsThePersonsKeyInTheSortedItems) {
    struct Case {
        const char* name;
        std::vector<synthetic::StaffItemLayout> items;
        std::string expected;
    };
    // With equal keys the first item wins: its standing of 1250 gives level 6, where the second
    // item's 250 would give 3.
    const std::vector<Case> cases = {
        {"no items", {}, "0"},
        {"only lower keys", {{1, 900}, {41, 900}}, "0"},
        {"only higher keys", {{43, 900}, {100, 900}}, "0"},
        {"between two keys", {{41, 900}, {43, 900}}, "0"},
        {"the first item", {{42, 500}, {43, 900}, {44, 1300}}, "4"},
        {"the last item", {{-7, 1300}, {0, 1300}, {42, 250}}, "3"},
        {"among many", {{1, 1}, {5, 1}, {9, 1}, {13, 1}, {42, 850}, {50, 1}, {60, 1}, {70, 1}}, "5"},
        {"the first of equal keys", {{42, 1250}, {42, 250}, {3, 1}}, "6"},
    };
    for (const Case& c : cases) {
        ManagerGame m(Build::Reference);
        m.items(c.items);
        EXPECT_EQ(outcome(manager_job_club(m.memory, m.context(), m.person, m.manager.human, 1)), c.expected)
            << c.name;
    }
}

// Both refusals come although a matching item exists, so neither a class that is not known nor a
// damaged list may be answered with a level.
TEST(ManagerJobClub, RefusesAnUnknownClassAndBadBounds) {
    ManagerGame unknown(Build::Translated, {.slot_6a0 = UNKNOWN_RVA});
    unknown.items({{42, 900}});
    EXPECT_EQ(outcome(manager_job_club(unknown.memory, unknown.context(), unknown.person,
                                       unknown.manager.human, 1)),
              "x vt+0x6a0");

    ManagerGame bounds(Build::Translated);
    // The returned address is the object that holds the list bounds, begin at +0xfd0 and end at
    // +0xfd8.
    const std::uint64_t data =
        synthetic::lay_out_human_manager_items(bounds.writer, bounds.manager, {{42, 900}});
    // Makes the list 32 bytes long, a length the lookup refuses before it searches for the key.
    bounds.writer.write_u64(data + 0xfd8, *read_u64(bounds.memory, data + 0xfd0, "begin") + 32);
    EXPECT_EQ(
        outcome(manager_job_club(bounds.memory, bounds.context(), bounds.person, bounds.manager.human, 1)),
        "items bounds");
}

// The standing passes through manager_job_club first, so its refusal below 250 comes out here
// unchanged. The additions wrap in 32 bits: 2147483647 + 5000 becomes -2147478649. Level 5 is a
// minimum and not an addition, hence 12000 becomes 30000 while 45000 stays.
TEST(ManagerDetails, MovesTheScoreByTheJobLevelsCase) {
    struct Case {
        const char* name;
        std::int16_t standing;
        std::int32_t s;
        std::string expected;
    };
    // Levels 3 to 6 lead to +5000, +1000, at least 30000 and no change.
    const std::vector<Case> cases = {
        {"level 3", 250, 1000, "6000"},
        {"level 4", 500, 1000, "2000"},
        {"level 5 raises to 30000", 850, 12000, "30000"},
        {"level 5 keeps a higher score", 850, 45000, "45000"},
        {"level 5 keeps 30000", 850, 30000, "30000"},
        {"level 6", 1250, 1000, "1000"},
        {"level 3 wraps", 250, 2147483647, "-2147478649"},
        {"below 250", 100, 1000, "0x30578b0 below 250: 0x1677ca0 / person vt+0x240 not ported"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            ManagerGame m(build);
            m.items({{42, c.standing}});
            EXPECT_EQ(outcome(manager_details(m.memory, m.context(), c.s)), c.expected)
                << c.name << ", " << build_name(build);
        }
}

// Standing 850 is level 5, which raises 12000 to 30000. Each change therefore shows clearly
// whether the score was touched: 12000 means the function stepped out early, 30000 that it ran
// through.
TEST(ManagerDetails, LeavesTheScoreOutsideItsModesAndWithoutAHumanManager) {
    struct Case {
        const char* name;
        std::function<void(ManagerGame&)> change;
        std::string expected;
    };
    // The case without a first team sets the end of the club's team list (+0x20) equal to its
    // begin (+0x18), which empties the list without removing the team object. A jump table target
    // that is not recognised refuses, since leaving the score as it is would look like a valid
    // answer.
    const std::vector<Case> cases = {
        {"as laid out", {}, "30000"},
        {"date mode 1", [](ManagerGame& m) { m.global_u8(DATE_MODE, 1); }, "12000"},
        {"date mode 2", [](ManagerGame& m) { m.global_u8(DATE_MODE, 2); }, "12000"},
        {"date mode 3", [](ManagerGame& m) { m.global_u8(DATE_MODE, 3); }, "30000"},
        {"details mode 0", [](ManagerGame& m) { m.global_u8(DETAILS_MODE, 0); }, "12000"},
        {"details mode 3", [](ManagerGame& m) { m.global_u8(DETAILS_MODE, 3); }, "30000"},
        {"details mode 4", [](ManagerGame& m) { m.global_u8(DETAILS_MODE, 4); }, "12000"},
        {"no first team",
         [](ManagerGame& m) { m.writer.write_u64(m.club + 0x20, *read_u64(m.memory, m.club + 0x18, "b")); },
         "12000"},
        {"no manager", [](ManagerGame& m) { m.writer.write_u64(m.team + 0x80, 0); }, "12000"},
        {"no staff item for the person",
         [](ManagerGame& m) {
             // The new list has key 41 but not the person's 42, so the job level is 0 and the
             // score stays.
             m.items({{41, 900}});
         },
         "12000"},
        {"an unknown case",
         [](ManagerGame& m) {
             synthetic::lay_out_g1_jump_table(m.writer, MODULE, m.rvas, DETAILS_TABLE,
                                              std::vector<std::uint64_t>{0, 0, 0, UNKNOWN_RVA});
         },
         "jump table 0x504668c: unknown target"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            ManagerGame m(build);
            m.items({{42, 850}});
            // Applied after the items are laid out, so a change can override them as well as the
            // globals and pointers.
            if (c.change) c.change(m);
            EXPECT_EQ(outcome(manager_details(m.memory, m.context(), 12000)), c.expected)
                << c.name << ", " << build_name(build);
        }
}

// Each manager gets another routine in one virtual slot. The label names the slot that was not
// recognised, and the score is not returned as if nothing applied.
TEST(ManagerDetails, RefusesUnknownManagerClasses) {
    ManagerGame slot_1a8(Build::Translated, {.slot_1a8 = 0xfd0190});
    slot_1a8.items({{42, 850}});
    EXPECT_EQ(outcome(manager_details(slot_1a8.memory, slot_1a8.context(), 0)), "manager vt+0x1a8");
    ManagerGame slot_698(Build::Translated, {.slot_698 = 0x5ff810});
    slot_698.items({{42, 850}});
    EXPECT_EQ(outcome(manager_details(slot_698.memory, slot_698.context(), 0)), "manager vt+0x698");
}

// A club whose first team has the competitions at +0x50 (B) and +0x58 (W), each with an id and a nation
// entry whose byte +0x566 has the top bit as given.
struct CompetitionGame : ScoreMemory {
    // Starts with both modes open and the team's +0x30 leading back to its club. No competition is
    // laid out yet; each test attaches its own at +0x50 and +0x58.
    explicit CompetitionGame(Build build) : ScoreMemory(build) {
        team = synthetic::lay_out_g1_team(writer, {.id = 8});
        club = synthetic::lay_out_g1_club(writer, {.id = 5, .teams = {team}});
        writer.write_u64(team + 0x30, club);
        global_u8(COMPETITION_MODE, 1);
        global_u8(DATE_MODE, 0);
    }
    // The entry is stored in the third 8-byte place from nation + 0x108, in line with the 2 at
    // +0xf9: 2 x 8 is 16.
    std::uint64_t competition(std::uint32_t id, bool flag) {
        const std::uint64_t laid = object(0x100);
        writer.write_u32(laid + 0xc, id);
        const std::uint64_t nation = object(0x120);
        const std::uint64_t entry = object(0x570);
        writer.write_u8(laid + 0xf9, 2);
        writer.write_u64(laid + 0x60, nation);
        writer.write_u64(nation + 0x108 + 16, entry);
        // The clear case sets all the other bits (0x7f), so a test for a non-zero byte in place of
        // the top bit would fail.
        writer.write_u8(entry + 0x566, flag ? 0x80 : 0x7f);
        return laid;
    }
    // A refusal is reported as a test failure and then becomes 0xff, which no case expects, so the
    // test can go on without reading a value that is not there.
    std::uint8_t entry() {
        auto answer = competition_id_entry(memory, EvalContext{.module_base = MODULE}, club);
        EXPECT_TRUE(answer) << answer.error().text();
        return answer.value_or(0xff);
    }
    std::uint64_t team = 0;
    std::uint64_t club = 0;
};

// These are the two ids for which competition_id_entry can answer 1, provided the flag in the
// competition's nation entry is clear.
constexpr std::uint32_t FIRST_ID = 129985;
constexpr std::uint32_t SECOND_ID = 2000129935;

// With +0x30 set, B is tried first, and answers 1 if it has one of the two ids and a clear flag.
// Otherwise W is tried, or B when there is no W. So B with its flag set still gives 1 when W is
// the second competition with a clear flag.
TEST(CompetitionIdEntry, TheTwoSpecialCompetitionsWithTheirNationFlag) {
    struct Side {
        std::uint32_t id = 0; // 0: no competition
        bool flag = false;
    };
    struct Case {
        const char* name;
        Side b;
        Side w;
        // Clearing +0x30 skips the early try of B. B then counts just as the replacement for a
        // missing W: FIRST_ID in B gives 1 without W, but 0 when W has id 12.
        bool club_at_30 = true;
        std::uint8_t expected;
    };
    const std::vector<Case> cases = {
        {"B the first, flag clear", {FIRST_ID}, {11}, true, 1},
        {"B the first, flag set, W another", {FIRST_ID, true}, {11}, true, 0},
        {"B the first, flag set, W the second", {FIRST_ID, true}, {SECOND_ID}, true, 1},
        {"W the first, flag clear", {11}, {FIRST_ID}, true, 1},
        {"W the second, flag set", {11}, {SECOND_ID, true}, true, 0},
        {"B the second, flag clear", {SECOND_ID}, {11}, true, 1},
        {"neither", {11}, {12}, true, 0},
        {"no W: B is the candidate", {FIRST_ID}, {}, false, 1},
        {"no +0x30: B is not tried first", {FIRST_ID}, {12}, false, 0},
        {"no competitions", {}, {}, true, 0},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            CompetitionGame m(build);
            // An id of 0 leaves the pointer null, which differs from a competition whose id does
            // not match.
            if (c.b.id != 0) m.writer.write_u64(m.team + 0x50, m.competition(c.b.id, c.b.flag));
            if (c.w.id != 0) m.writer.write_u64(m.team + 0x58, m.competition(c.w.id, c.w.flag));
            if (!c.club_at_30) m.writer.write_u64(m.team + 0x30, 0);
            EXPECT_EQ(m.entry(), c.expected) << c.name << ", " << build_name(build);
        }
}

// The order matters as well as the answer: a closed mode has to return 0 before the team's
// pointers are read, so the read log is checked next to the value.
TEST(CompetitionIdEntry, TheModeGlobalsAnswerZeroBeforeTheTeamsPointers) {
    struct Case {
        std::uint8_t competition_mode;
        std::uint8_t date_mode;
        std::uint8_t expected;
    };
    const std::vector<Case> cases = {{1, 0, 1}, {1, 3, 1}, {1, 1, 0}, {1, 2, 0}, {0, 0, 0}, {2, 0, 0}};
    for (const Case& c : cases) {
        CompetitionGame m(Build::Translated);
        // This competition would answer 1, so a 0 can come only from the modes.
        m.writer.write_u64(m.team + 0x50, m.competition(FIRST_ID, false));
        m.global_u8(COMPETITION_MODE, c.competition_mode);
        m.global_u8(DATE_MODE, c.date_mode);
        m.memory.clear_read_log();
        EXPECT_EQ(m.entry(), c.expected) << int{c.competition_mode} << " " << int{c.date_mode};
        bool read_pointers = false;
        for (const auto& read : m.memory.read_log())
            read_pointers = read_pointers || read.address == m.team + 0x30 || read.address == m.team + 0x50;
        // An open mode must have read at least one of the two pointers and a closed one neither,
        // which rules out a 0 reached by looking at the competition.
        EXPECT_EQ(read_pointers, c.expected == 1) << int{c.competition_mode} << " " << int{c.date_mode};
    }
}

// A global whose address has no translation in the build must refuse. Reading the untranslated
// address could return an unrelated byte and with it a plausible answer.
TEST(CompetitionIdEntry, AnUntranslatedDateModeIsNotedAndRefuses) {
    std::thread([] {
        ScoreMemory m(Build::Reference);
        const std::uint64_t team = synthetic::lay_out_g1_team(m.writer, {.id = 8});
        const std::uint64_t club = synthetic::lay_out_g1_club(m.writer, {.id = 5, .teams = {team}});
        m.global_u8(COMPETITION_MODE, 1);
        // Only the competition mode is translated, to itself. It reads 1 and opens the path, so
        // the next global needed, the date mode, is the one that fails; the refusal and the
        // recorded diagnostic both name its address.
        testkit::TranslatingProfile profile({{COMPETITION_MODE, COMPETITION_MODE}});
        ScopedBuildProfile installed(profile.profile());
        EXPECT_EQ(outcome(competition_id_entry(m.memory, EvalContext{.module_base = MODULE}, club)),
                  "G 0x581c351");
        EXPECT_TRUE(rva_diagnostics().set);
        EXPECT_EQ(rva_diagnostics().value, DATE_MODE);
    }).join();
}

// A person (lay_out_g1_person, born on day 100 of 2026 - `age`) whose previous club PREV is tied to the
// club K by a link; both clubs have a city and K a nation.
struct ProximityGame : ScoreMemory {
    // The birth is on day 50, and proximity() asks on day 100 of 2026, so the birthday has passed
    // and the person is exactly `age` years old. The world as built answers true.
    explicit ProximityGame(Build build, std::uint16_t age = 20) : ScoreMemory(build) {
        club = synthetic::lay_out_g1_club(writer, {.id = 5});
        prev = synthetic::lay_out_g1_club(writer, {.id = 6});
        person =
            synthetic::lay_out_g1_person(
                writer, MODULE, rvas,
                {.birth_day = 50, .birth_year = static_cast<std::uint16_t>(2026 - age), .prev_club = prev})
                .person;
        link = synthetic::lay_out_club_link(writer, {.target = club, .owner = prev, .type = 4});
        synthetic::write_g1_club_links(writer, prev, std::vector<std::uint64_t>{link});
        // A coordinate of 0 counts as not set. City P has longitude 0, so the true distance is not
        // computed and a fixed value is used instead: 30 here, or 4000 once city K loses its +0x20
        // pointer. The value has to be below 100.
        city_k = city(1.0F, 2.0F, true);
        city_p = city(1.0F, 0.0F, false);
        writer.write_u64(club + 0xf8, city_k);
        writer.write_u64(prev + 0xf8, city_p);
        nation = object(0x20);
        writer.write_u32(nation + 0xc, 700);
        writer.write_u64(club + 0xd8, nation);
        // With the switch at 0 a club without its own city has none, so the case that clears the
        // city of PREV is not rescued by a team.
        global_u8(CITY_SWITCH, 0);
    }
    // The coordinates are stored as the bits of 32-bit floats. The pointer at +0x20 leads back to
    // the city itself, so it is non-null and readable.
    std::uint64_t city(float latitude, float longitude, bool pointer_20) {
        const std::uint64_t laid = object(0x60);
        writer.write_u32(laid + 0x48, std::bit_cast<std::uint32_t>(latitude));
        writer.write_u32(laid + 0x4c, std::bit_cast<std::uint32_t>(longitude));
        if (pointer_20) writer.write_u64(laid + 0x20, laid);
        return laid;
    }
    Ported<bool> proximity() {
        return previous_club_proximity(memory, EvalContext{.module_base = MODULE, .day = 100, .year = 2026},
                                       person, club);
    }
    std::uint64_t club = 0;
    std::uint64_t prev = 0;
    std::uint64_t person = 0;
    std::uint64_t link = 0;
    std::uint64_t city_k = 0;
    std::uint64_t city_p = 0;
    std::uint64_t nation = 0;
};

// The age limit lies between 21, which goes on, and 22, which ends with false. The equal number of
// reads shows that at 22 nothing beyond the age is looked up.
TEST(PreviousClubProximity, APersonOf22IsNotLookedAtFurther) {
    for (Build build : BUILDS) {
        ProximityGame m(build, 22);
        m.memory.clear_read_log();
        ASSERT_EQ(outcome(person_age(m.memory, m.person, MODULE, 100, 2026)), "22");
        // This has to be a copy, because the log is cleared before the second call.
        const auto age_reads = m.memory.read_log();
        m.memory.clear_read_log();
        EXPECT_EQ(outcome(m.proximity()), "false") << build_name(build);
        EXPECT_EQ(m.memory.read_log().size(), age_reads.size()) << build_name(build);
        ProximityGame younger(build, 21);
        EXPECT_EQ(outcome(younger.proximity()), "true") << build_name(build);
    }
}

// The unchanged world answers true, so a false comes from the one condition that a case breaks:
// the tie, the nation, the cities, the previous club or the contract.
TEST(PreviousClubProximity, TieCitiesAndThreshold) {
    struct Case {
        const char* name;
        std::function<void(ProximityGame&)> change;
        std::string expected;
    };
    // A link ties the clubs when either of its two pointers is the club, unless its kind is 17 or
    // one of the bits at +0x15 (0x20) or +0x1f (0x40) is set. The same city counts as near without
    // a distance. A contract at +0x88 ends with false if it is a plain one and refuses if it is of
    // kind 2.
    const std::vector<Case> cases = {
        {"a near city (30 below 100)", {}, "true"},
        {"a far city (4000)", [](ProximityGame& m) { m.writer.write_u64(m.city_k + 0x20, 0); }, "false"},
        {"the same city", [](ProximityGame& m) { m.writer.write_u64(m.prev + 0xf8, m.city_k); }, "true"},
        {"all four coordinates set",
         [](ProximityGame& m) { m.writer.write_u32(m.city_p + 0x4c, std::bit_cast<std::uint32_t>(3.0F)); },
         "0x162f000 great-circle distance (UCRT sinf/cosf/asinf) not ported"},
        {"a link of kind 17 does not tie", [](ProximityGame& m) { m.writer.write_u8(m.link + 0x30, 17); },
         "false"},
        {"a link skipped by +0x15", [](ProximityGame& m) { m.writer.write_u8(m.link + 0x15, 0x20); },
         "false"},
        {"a link skipped by +0x1f", [](ProximityGame& m) { m.writer.write_u8(m.link + 0x1f, 0x40); },
         "false"},
        {"a link whose +8 is the club",
         [](ProximityGame& m) {
             // The first pointer no longer names the club, so only the one at +8 can make the tie.
             m.writer.write_u64(m.link, 0x77);
             m.writer.write_u64(m.link + 8, m.club);
         },
         "true"},
        {"no link", [](ProximityGame& m) { synthetic::write_g1_club_links(m.writer, m.prev, {}); }, "false"},
        {"no nation", [](ProximityGame& m) { m.writer.write_u64(m.club + 0xd8, 0); }, "false"},
        {"no city of PREV", [](ProximityGame& m) { m.writer.write_u64(m.prev + 0xf8, 0); }, "false"},
        {"the previous club is the club",
         [](ProximityGame& m) {
             // The person's base does not sit at a fixed offset, so it is looked up in the
             // laid-out memory. Its +0xe8 is the previous club, here made the same as the club
             // asked about.
             const std::uint64_t base = *virtual_base(m.memory, m.person, 8, 8, "v");
             m.writer.write_u64(base + 0xe8, m.club);
         },
         "false"},
        {"a full contract",
         [](ProximityGame& m) {
             const std::uint64_t base = *virtual_base(m.memory, m.person, 8, 8, "v");
             m.writer.write_u64(base + 0x88, m.kind_object(0x88, PLAIN_CONTRACT));
         },
         "false"},
        {"another contract",
         [](ProximityGame& m) {
             const std::uint64_t base = *virtual_base(m.memory, m.person, 8, 8, "v");
             m.writer.write_u64(base + 0x88, m.kind_object(0x88, KIND_2_CONTRACT));
         },
         "person +0x88 vt+0x88 (FULL_CONTRACT only)"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            ProximityGame m(build);
            if (c.change) c.change(m);
            EXPECT_EQ(outcome(m.proximity()), c.expected) << c.name << ", " << build_name(build);
        }
}

// The person is close to the previous club, so the term applies: 15 x -20 is -300, and 1000
// becomes 700. A score of -100000 still takes the term, while -100001 is returned without a single
// read.
TEST(PreviousClubTerm, AddsFifteenTimesTheValue) {
    ProximityGame m(Build::Reference);
    // A signed 16-bit value; the cast stores the bits of -20, and reading it as unsigned would add
    // a large positive term.
    m.writer.write_u16(m.person + 0x260, static_cast<std::uint16_t>(-20));
    const EvalContext context{
        .person = m.person, .club = m.club, .module_base = MODULE, .day = 100, .year = 2026};
    EXPECT_EQ(outcome(previous_club_term(m.memory, context, 1000)), "700");
    EXPECT_EQ(outcome(previous_club_term(m.memory, context, -100000)), "-100300");
    m.memory.clear_read_log();
    EXPECT_EQ(outcome(previous_club_term(m.memory, context, -100001)), "-100001");
    EXPECT_TRUE(m.memory.read_log().empty());
}

// A team's city is looked for at its +0x78 holder, then at the first team of the club at +0x30,
// and so on. The chain ends with no city at a team that is its own club's first team. The steps
// build on each other's writes, so their order must be kept.
TEST(TeamChainCity, FollowsTheFirstTeamsOfTheClubs) {
    ScoreMemory m(Build::Reference);
    const std::uint64_t city = m.object(0x60);
    const std::uint64_t holder = m.object(0x70);
    m.writer.write_u64(holder + 0x60, city);
    const std::uint64_t first = synthetic::lay_out_g1_team(m.writer, {.id = 1});
    const std::uint64_t second = synthetic::lay_out_g1_team(m.writer, {.id = 2});
    const std::uint64_t club = synthetic::lay_out_g1_club(m.writer, {.id = 5, .teams = {first, second}});
    m.writer.write_u64(second + 0x30, club);
    m.writer.write_u64(first + 0x30, club);
    // The second team leads to the first, which is its club's first team: no city.
    EXPECT_EQ(outcome(team_chain_city(m.memory, second)), "0x0");
    // Now the first team has a holder, and the second team gets its city one step further along.
    m.writer.write_u64(first + 0x78, holder);
    EXPECT_EQ(outcome(team_chain_city(m.memory, second)), hex(city));
    // A club whose first team is another club's team that leads back: the chain does not end.
    const std::uint64_t other = synthetic::lay_out_g1_club(m.writer, {.id = 6, .teams = {second}});
    // The holder is removed again, because a city found on the way would end the walk before the
    // loop. The first team then leads to the other club, whose first team is the second one, which
    // leads back; this must refuse and not run forever.
    m.writer.write_u64(first + 0x78, 0);
    m.writer.write_u64(first + 0x30, other);
    EXPECT_EQ(outcome(team_chain_city(m.memory, second)), "0x162f000 team chain does not end");

    // club_city: the club's own city, else with the switch set its first team's.
    const std::uint64_t plain = synthetic::lay_out_g1_club(m.writer, {.id = 7, .teams = {}});
    m.global_u8(CITY_SWITCH, 0);
    EXPECT_EQ(outcome(club_city(m.memory, MODULE, plain)), "0x0");
    // With no teams the switch has nothing to fall back to, and the answer is still no city.
    m.global_u8(CITY_SWITCH, 1);
    EXPECT_EQ(outcome(club_city(m.memory, MODULE, plain)), "0x0");
    // Undoes the loop, so that the club's first team again belongs to it and has a city to offer.
    m.writer.write_u64(first + 0x30, club);
    m.writer.write_u64(first + 0x78, holder);
    EXPECT_EQ(outcome(club_city(m.memory, MODULE, club)), hex(city));
    m.global_u8(CITY_SWITCH, 0);
    EXPECT_EQ(outcome(club_city(m.memory, MODULE, club)), "0x0");
    // The club's own city comes first and its address is returned as it stands: 0x99 is not a
    // readable object, and the switch is off.
    m.writer.write_u64(club + 0xf8, 0x99);
    EXPECT_EQ(outcome(club_city(m.memory, MODULE, club)), "0x99");
}

// The score is returned unchanged when it is below -100000, when the event flag's bit 0 is clear
// or when no event matches. The flag case uses 2 and not 0, so testing the whole byte for non-zero
// would fail. An event system of 0 is refused, since without it there is no answer to give.
TEST(ManagerEventTerm, TheManagersRecentEventsAboutThePerson) {
    struct Case {
        const char* name;
        std::uint8_t event_flag;
        std::uint64_t event_system;
        std::int16_t event_type;
        std::int32_t s;
        std::string expected;
    };
    // The record of the staff selection always names the person's and the manager's bases, so a matching
    // event leads into the reference resolution that is not carried out.
    const std::vector<Case> cases = {
        {"a matching event", 1, 0x10, 1009, 500, "0xd9bc10 reference resolution (registry) not ported"},
        {"an event of another type", 1, 0x10, 1010, 500, "500"},
        {"the event flag clear", 2, 0x10, 1009, 500, "500"},
        {"the event system unset", 1, 0, 1009, 500, "G 0x580eaf0 not initialised"},
        {"below -100000", 1, 0x10, 1009, -100001, "-100001"},
        {"-100000 goes on", 1, 0x10, 1010, -100000, "-100000"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            ManagerGame m(build);
            const synthetic::G1Person person = synthetic::lay_out_g1_person(m.writer, MODULE, m.rvas, {});
            set_today(m, 100, 2026);
            m.global_u8(0x581c36a, c.event_flag);
            m.global_u64(0x580eaf0, c.event_system);
            // The reference fits what the record wants: bit 0 of the flags is set and the byte is
            // 1. With today at day 100 the event is ten days old, so the type alone separates the
            // matching case from the other one.
            const std::uint64_t target = synthetic::lay_out_event_target(m.writer, 5);
            const std::uint64_t event = synthetic::lay_out_manager_event(
                m.writer, {.date = {90, 2026},
                           .type = c.event_type,
                           .refs = {{.target = target, .byte_8 = 1, .flags = 1}}});
            const std::uint64_t events[] = {event};
            // The event list hangs on the person's base and not on the manager, because the events
            // are the person's.
            synthetic::lay_out_event_list(m.writer, person.vbase2, events);
            m.writer.write_u16(m.manager.manager + 0xd6, 40);
            const EvalContext context{.person = person.person, .club = m.club, .module_base = MODULE};
            // The case below -100000 uses the same matching event as the first, so getting the
            // score back shows that the floor is checked before the events.
            EXPECT_EQ(outcome(manager_event_term(m.memory, context, c.s)), c.expected)
                << c.name << ", " << build_name(build);
        }
}

// A default record names no person base, and the answer is false before any read. No date or event
// global is laid out here, so the check must not depend on them.
TEST(ManagerEventCheck, AddsNothingWithoutThePersonsBase) {
    ScoreMemory m(Build::Reference);
    m.memory.clear_read_log();
    EXPECT_EQ(outcome(manager_event_check(m.memory, MODULE, ManagerLinkRecord{})), "false");
    EXPECT_TRUE(m.memory.read_log().empty());
}

} // namespace
} // namespace tessary::interest27::native::manager_details_test
