/*
 * Exercises the reading of game dates out of a simulated segment memory, and the ages and day
 * counts worked out from them. A date is two 16-bit words, the day and then the year; reads hand
 * the day word back raw, while comparisons use its low 9 bits. The success tests lay out memory,
 * clear the read log, call the function and often compare the log too, so the order and width of
 * reads are part of what is checked. The refusal tests make a page unreadable and expect the label
 * of the read that hit it, which is why fields are spread over separate pages.
 */
#include "interest27/native/game_date.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "interest27/native/build_profile.hpp"
#include "plausible_read.hpp"
#include "score_fixture.hpp"
#include "translating_profile.hpp"

namespace tessary::interest27::native {
namespace {

using gate1_fixture::Build;
using testkit::SegmentMemory;
using ReadRecord = SegmentMemory::ReadRecord;

constexpr std::uint64_t PAGE = SegmentMemory::PAGE_SIZE;

// Stores the low byte first, so 2026 (0x07ea) goes in as ea 07.
void write_u16(SegmentMemory& memory, std::uint64_t address, std::uint16_t value) {
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    memory.write(address, bytes);
}

// The year always sits two bytes after the day. An address two bytes before a page's end therefore
// puts the two words on different pages, which the refusal tests use to fail one without the
// other.
void write_date(SegmentMemory& memory, std::uint64_t address, GameDate date) {
    write_u16(memory, address, date.day);
    write_u16(memory, address + 2, date.year);
}

// Clearing the low bits this way needs PAGE to be a power of two.
std::uint64_t page_of(std::uint64_t address) {
    return address & ~(PAGE - 1);
}

// --- whole years ---

struct YearsCase {
    const char* what;
    std::uint16_t birth_day, birth_year, day, year;
    // Empty when the later year is 1900, the one case in the table that has no answer.
    std::optional<std::uint16_t> years;
};

TEST(WholeYearsBetween, CountsWithTheGamesLeapRuleAndBounds) {
    // The birth day is the one adjusted. If only the birth year is leap, days from 60 up move back
    // one: day 60 of 2000 becomes 59, so day 59 of 2027 already counts 27 years. If only the later
    // year is leap, days from 61 up move on one: day 61 of 2001 becomes 62, so day 61 of 2028
    // counts just 26. The moved day is cut to 9 bits again, so 511 becomes 0 rather than 512 and
    // the birthday counts as passed. Results are then held between 14 and 100.
    const YearsCase cases[] = {
        {"day before the birthday, no leap year", 100, 2001, 99, 2026, 24},
        {"leap birth year moves a later day back", 100, 2000, 99, 2026, 26},
        {"leap birth year moves day 60 back", 60, 2000, 59, 2027, 27},
        {"leap birth year leaves day 59", 59, 2000, 58, 2027, 26},
        {"leap later year moves day 61 on", 61, 2001, 61, 2028, 26},
        {"leap later year leaves day 60", 60, 2001, 60, 2028, 27},
        {"birthday itself", 100, 2001, 100, 2026, 25},
        {"day after the birthday", 99, 2001, 100, 2026, 25},
        {"two days before the birthday", 102, 2000, 100, 2026, 25},
        {"two days after the birthday", 98, 2000, 100, 2026, 26},
        {"2100 is no leap year", 60, 2080, 59, 2100, 20},
        {"2000 is a leap year", 61, 1981, 61, 2000, 18},
        {"1900 is no leap year", 61, 1900, 61, 1996, 95},
        {"moved day 512 wraps to 0", 511, 2001, 511, 2028, 27},
        {"days compare by their low 9 bits", 100 | 0x200, 2001, 99 | 0xfe00, 2026, 24},
        {"14 years stay 14", 1, 2012, 1, 2026, 14},
        {"15 years stay 15", 1, 2011, 1, 2026, 15},
        {"younger than 14 gives 14", 1, 2020, 1, 2026, 14},
        {"born after the date gives 14", 1, 2030, 1, 2026, 14},
        {"99 years stay 99", 1, 1927, 1, 2026, 99},
        {"100 years give 100", 1, 1926, 1, 2026, 100},
        {"more than 100 years give 100", 1, 1800, 1, 2026, 100},
        {"a later year of 1900 gives nothing", 1, 1850, 100, 1900, std::nullopt},
    };
    for (const YearsCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(whole_years_between(c.birth_day, c.birth_year, c.day, c.year), c.years);
    }
}

// --- stored dates and today ---

TEST(ReadGameDate, ReadsTheRawDayWordThenTheYear) {
    SegmentMemory memory;
    // The low 9 bits of 0xfe64 are 100, but the whole word must come back: masking is left to the
    // code that compares days.
    write_date(memory, 0x10000, {.day = 0xfe64, .year = 2026});
    memory.clear_read_log();
    EXPECT_EQ(read_game_date(memory, 0x10000), (GameDate{.day = 0xfe64, .year = 2026}));
    // Two separate 2-byte reads, not one of 4 bytes, so a failure can be pinned on the day or on
    // the year.
    EXPECT_EQ(memory.read_log(), (std::vector<ReadRecord>{{0x10000, 2}, {0x10002, 2}}));
}

TEST(ReadGameDate, RefusesWithTheLabelOfTheReadThatFailed) {
    SegmentMemory memory;
    // One byte of the day, then nothing: a short read.
    memory.write_bytes(0x10fff, "\x01");
    EXPECT_EQ(read_game_date(memory, 0x10fff).error(), Refusal("date day"));
    // The day whole, the year on an unreadable page.
    write_u16(memory, 0x20ffe, 100);
    write_u16(memory, 0x21000, 2026);
    memory.make_unreadable(0x21000);
    EXPECT_EQ(read_game_date(memory, 0x20ffe).error(), Refusal("date year"));
}

constexpr std::uint64_t MODULE_BASE = 0x140000000;
constexpr std::uint64_t DATE_OBJECT = 0x30000000;

struct TodayCase {
    const char* what;
    std::uint8_t mode;
    GameDate expected;
};

TEST(ReadGameToday, TakesTheDateObjectInModes1And2AndTheGlobalsOtherwise) {
    SegmentMemory memory;
    write_date(memory, MODULE_BASE + 0x57ca3b8, {.day = 200, .year = 2027});
    // The global holds a pointer, not a date: the object's day is at +0x164 and its year at
    // +0x166. The two sources carry different dates so that a result shows which one was used.
    memory.write_u64(MODULE_BASE + 0x58262c0, DATE_OBJECT);
    write_date(memory, DATE_OBJECT + 0x164, {.day = 0x20a, .year = 2031});
    const TodayCase cases[] = {
        {"mode 0", 0, {200, 2027}}, {"mode 1", 1, {0x20a, 2031}},   {"mode 2", 2, {0x20a, 2031}},
        {"mode 3", 3, {200, 2027}}, {"mode 255", 255, {200, 2027}},
    };
    for (const TodayCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The explicit length keeps mode 0 as a one-byte string; a C string holding only a zero
        // byte would convert to an empty one.
        memory.write_bytes(MODULE_BASE + 0x581c351, std::string(1, static_cast<char>(c.mode)));
        EXPECT_EQ(read_game_today(memory, MODULE_BASE), c.expected);
    }
    // The mode is still 255 from the last case, so this log shows the globals path: mode, day,
    // year, and no read of the object pointer.
    memory.clear_read_log();
    ASSERT_TRUE(read_game_today(memory, MODULE_BASE));
    EXPECT_EQ(memory.read_log(),
              (std::vector<ReadRecord>{
                  {MODULE_BASE + 0x581c351, 1}, {MODULE_BASE + 0x57ca3b8, 2}, {MODULE_BASE + 0x57ca3ba, 2}}));
    // Mode 1 adds the 8-byte pointer read between the mode and the date, and leaves the global
    // date untouched.
    memory.write_bytes(MODULE_BASE + 0x581c351, "\x01");
    memory.clear_read_log();
    ASSERT_TRUE(read_game_today(memory, MODULE_BASE));
    EXPECT_EQ(memory.read_log(), (std::vector<ReadRecord>{{MODULE_BASE + 0x581c351, 1},
                                                          {MODULE_BASE + 0x58262c0, 8},
                                                          {DATE_OBJECT + 0x164, 2},
                                                          {DATE_OBJECT + 0x166, 2}}));
}

struct TodayRefusalCase {
    const char* what;
    std::uint8_t mode;
    std::uint64_t object;
    // With 0 every page stays readable, so the refusal has to come from the value read, as with
    // the null date object.
    std::uint64_t unreadable_page; // 0: none
    Refusal refusal;
};

TEST(ReadGameToday, RefusesWithTheLabelOfTheReadThatFailed) {
    // Each field on a page of its own, so that one of them at a time can fail.
    constexpr std::uint64_t OBJECT = 0x30000ffe - 0x164; // day at a page's end, year on the next page
    // A null pointer refuses with the same label as an unreadable one. The global day and year lie
    // two bytes apart on one page and the day is read first, so failing that page gives "date
    // day".
    const TodayRefusalCase cases[] = {
        {"mode unreadable", 1, OBJECT, page_of(MODULE_BASE + 0x581c351), "date mode"},
        {"date object unreadable", 1, OBJECT, page_of(MODULE_BASE + 0x58262c0), "date object"},
        {"null date object", 2, 0, 0, "date object"},
        {"object's day unreadable", 1, OBJECT, 0x30000000, "date day"},
        {"object's year unreadable", 1, OBJECT, 0x30001000, "date year"},
        {"global day unreadable", 0, OBJECT, page_of(MODULE_BASE + 0x57ca3b8), "date day"},
    };
    for (const TodayRefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        SegmentMemory memory;
        memory.write_bytes(MODULE_BASE + 0x581c351, std::string(1, static_cast<char>(c.mode)));
        memory.write_u64(MODULE_BASE + 0x58262c0, c.object);
        write_date(memory, MODULE_BASE + 0x57ca3b8, {.day = 200, .year = 2027});
        // Written at OBJECT even when the case stores a null pointer, so that case has a valid
        // date in memory which must not be reached.
        write_u16(memory, OBJECT + 0x164, 100);
        write_u16(memory, OBJECT + 0x166, 2030);
        if (c.unreadable_page != 0) memory.make_unreadable(c.unreadable_page);
        auto today = read_game_today(memory, MODULE_BASE);
        ASSERT_FALSE(today);
        EXPECT_EQ(today.error(), c.refusal);
    }
}

TEST(ReadGameToday, ReadsTranslatedGlobalsAndTheYearBesideTheTranslatedDay) {
    std::thread([] {
        // 0x57ca3ba is mapped far from its day on purpose: the year is read beside the day all the same.
        testkit::TranslatingProfile later(
            {{0x581c351, 0x5879199}, {0x57ca3b8, 0x58268e0}, {0x57ca3ba, 0x100}});
        // Declared after the profile it is given, so it is destroyed first and never outlives it.
        ScopedBuildProfile installed(later.profile());
        SegmentMemory memory;
        memory.write_bytes(MODULE_BASE + 0x5879199, std::string(1, '\0'));
        write_date(memory, MODULE_BASE + 0x58268e0, {.day = 45, .year = 2028});
        // The date is at the translated day address, and its year is taken from 0x58268e2, two
        // bytes on. Translating the year by itself would lead to 0x100, where nothing was written.
        EXPECT_EQ(read_game_today(memory, MODULE_BASE), (GameDate{.day = 45, .year = 2028}));
        // Must be checked before the mode 1 read below, which is the one that sets the
        // diagnostics.
        EXPECT_FALSE(rva_diagnostics().set);
        // Mode 1 reaches the date object's global, which this profile lacks: the read at the miss address
        // fails with its own label and the miss is noted.
        memory.write_bytes(MODULE_BASE + 0x5879199, "\x01");
        EXPECT_EQ(read_game_today(memory, MODULE_BASE).error(), Refusal("date object"));
        EXPECT_TRUE(rva_diagnostics().set);
        // The noted value is the address as asked for, before translation, so it names the entry
        // the profile lacks.
        EXPECT_EQ(rva_diagnostics().value, 0x58262c0u);
    }).join();
}

// --- birth dates and ages ---

// A person sub-object with its vtordisp, the birth-date layout's virtual-base table and the birth date,
// each on a page of its own.
struct PersonDob {
    std::uint64_t person = 0x100000;
    // Signed, and stored in the four bytes just before the person. The default puts the object at
    // 0x100000 - 0x3000 = 0xfd000; -0x3000 would put it at 0x103000.
    std::int32_t vtordisp = 0x3000;
    bool layout_b = false;
    std::uint64_t table = 0x200000;
    std::uint64_t dob = 0x300ffe; // the year lies on the next page

    // The 64-bit signed value wraps when it is subtracted from the unsigned address, so a negative
    // vtordisp correctly moves the object above the person.
    std::uint64_t object() const { return person - static_cast<std::int64_t>(vtordisp); }
    // With the defaults the table pointer is at 0xfcd80 in layout A and at 0xfcc88 in layout B.
    std::uint64_t table_slot() const { return object() - (layout_b ? 0x378 : 0x280); }
    // Solves for the table entry that makes the lookup end at dob. The entry is relative to
    // object() - 0x220 in layout A and object() - 0x318 in layout B, which is 0x60 past the table
    // slot in both. With dob at 0x50010 and the default object, layout A gives -0xacdd0. The
    // offsets here and in table_slot() must change together.
    std::int64_t displacement() const {
        return static_cast<std::int64_t>(dob - object()) + (layout_b ? 0x318 : 0x220);
    }

    void lay(SegmentMemory& memory, GameDate birth) const {
        memory.write_u32(person - 4, static_cast<std::uint32_t>(vtordisp));
        memory.write_u64(table_slot(), table);
        // The entry is 32 bits wide, so a negative displacement only works if the reader
        // sign-extends it before adding it to a 64-bit address.
        memory.write_u32(table + 8, static_cast<std::uint32_t>(static_cast<std::int32_t>(displacement())));
        write_date(memory, dob, birth);
    }
};

struct DobCase {
    const char* what;
    PersonDob person;
};

TEST(ReadPersonDob, FindsTheBirthDateThroughEitherLayoutWithSignedDisplacements) {
    // A negative vtordisp puts the object above the person, and a dob of 0x50010 lies below the
    // object. Reading either field as unsigned would miss by 4 GiB.
    const DobCase cases[] = {
        {"layout A", {}},
        {"layout B", {.layout_b = true}},
        {"negative vtordisp", {.vtordisp = -0x3000}},
        {"negative displacement", {.dob = 0x50010}},
        {"layout B, both negative", {.vtordisp = -0x5000, .layout_b = true, .dob = 0x50010}},
    };
    for (const DobCase& c : cases) {
        SCOPED_TRACE(c.what);
        SegmentMemory memory;
        c.person.lay(memory, {.day = 10, .year = 2000});
        memory.clear_read_log();
        EXPECT_EQ(read_person_dob(memory, c.person.person, c.person.layout_b), c.person.dob);
        // Only the address is worked out: vtordisp, table pointer and displacement are read, and
        // the birth date itself is not.
        EXPECT_EQ(memory.read_log(),
                  (std::vector<ReadRecord>{
                      {c.person.person - 4, 4}, {c.person.table_slot(), 8}, {c.person.table + 8, 4}}));
        // The other layout looks elsewhere for the table.
        EXPECT_NE(read_person_dob(memory, c.person.person, !c.person.layout_b), c.person.dob);
    }
}

struct AgeRefusalCase {
    const char* what;
    std::uint64_t unreadable_page;
    Refusal refusal;
};

TEST(PersonAgeYears, RefusesWithTheLabelOfTheReadThatFailedInReadOrder) {
    const PersonDob person;
    // Listed in the order the reads happen. Each page holds just one of the fields, so everything
    // before the failing read succeeds and its label cannot come from an earlier step.
    const AgeRefusalCase cases[] = {
        {"vtordisp", page_of(person.person - 4), "vtordisp"},
        {"table pointer", page_of(person.table_slot()), "dob vbtable"},
        {"displacement", person.table, "dob vbtable[8]"},
        {"birth day", page_of(person.dob), "date day"},
        {"birth year", page_of(person.dob + 2), "date year"},
    };
    for (const AgeRefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        SegmentMemory memory;
        person.lay(memory, {.day = 10, .year = 2000});
        memory.make_unreadable(c.unreadable_page);
        auto age = person_age_years(memory, person.person, false, 100, 2026);
        ASSERT_FALSE(age);
        EXPECT_EQ(age.error(), c.refusal);
    }
}

struct AgeCase {
    const char* what;
    GameDate birth;
    GameDate today;
    // Holds either an age or a refusal, so one comparison covers both outcomes.
    Ported<std::uint8_t> age;
};

TEST(PersonAgeYears, AgesWithinBoundsAndTreatsTheUnsetDates) {
    // Day 1 of 1900 marks an unset birth date and gives 0 before any years are counted, so it
    // escapes both the floor of 14 and the refusal for a today in 1900. Only that exact day counts
    // as unset: day 2 of 1900 is 126 years back and is held at 100.
    const AgeCase cases[] = {
        {"ordinary age", {100, 2001}, {99, 2026}, 24},
        {"young person", {100, 2020}, {99, 2026}, 14},
        {"old person", {100, 1900}, {99, 2026}, 100},
        {"unset birth date gives 0, not 14", {1, 1900}, {99, 2026}, 0},
        {"unset birth date compares its day's low 9 bits", {1 | 0x200, 1900}, {99, 2026}, 0},
        {"unset birth date wins over today in 1900", {1, 1900}, {99, 1900}, 0},
        {"today in 1900 refuses", {100, 1880}, {99, 1900}, refuse("year-1900 date")},
        {"day 2 of 1900 is a birth date", {2, 1900}, {99, 2026}, 100},
    };
    // Layout only changes where the birth date is found, so every age must come out the same in
    // both.
    for (bool layout_b : {false, true}) {
        for (const AgeCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (layout_b ? ", layout B" : ", layout A"));
            SegmentMemory memory;
            PersonDob person{.layout_b = layout_b};
            person.lay(memory, c.birth);
            EXPECT_EQ(person_age_years(memory, person.person, layout_b, c.today.day, c.today.year), c.age);
        }
    }
}

TEST(PersonAgeYears, ReadsTheBirthDateAfterItsAddress) {
    SegmentMemory memory;
    const PersonDob person;
    person.lay(memory, {.day = 100, .year = 2001});
    memory.clear_read_log();
    ASSERT_TRUE(person_age_years(memory, person.person, false, 99, 2026));
    // The first three reads find the address and the last two fetch the date. Today's day and year
    // are passed in, so no global is read.
    EXPECT_EQ(memory.read_log(), (std::vector<ReadRecord>{{person.person - 4, 4},
                                                          {person.table_slot(), 8},
                                                          {person.table + 8, 4},
                                                          {person.dob, 2},
                                                          {person.dob + 2, 2}}));
}

// --- days to today ---

struct DaysCase {
    const char* what;
    GameDate today;
    std::uint16_t fallback_year;
    GameDate stored;
    // Signed, because a stored date later than today gives a negative count.
    std::int32_t days;
};

TEST(DaysToToday, CountsYearsOf365DaysFromTheStoredDate) {
    // The count is 365 times the difference in years plus the difference in days: from day 40 of
    // 2028 to day 100 of 2029 is 365 + 60 = 425, although 2028 is a leap year. An unset today (day
    // 1 of 1900) becomes day 182, or 183 in a leap year, of the fallback year capped at 2026. So a
    // fallback of 2030 against day 100 of 2026 gives 182 - 100 = 82, and 2025 against day 100 of
    // 2024 gives 365 + 82 = 447.
    const DaysCase cases[] = {
        {"same year", {100, 2027}, 2026, {40, 2027}, 60},
        {"a year back, leap days not counted", {100, 2029}, 2026, {40, 2028}, 425},
        {"a stored date after today", {100, 2027}, 2026, {130, 2028}, -395},
        {"days compare by their low 9 bits", {100 | 0xfe00, 2027}, 2026, {40 | 0x200, 2027}, 60},
        {"the unset today stands for day 182 of the fallback year, at most 2026",
         {1, 1900},
         2030,
         {100, 2026},
         82},
        {"the unset today compares its day's low 9 bits", {1 | 0x400, 1900}, 2030, {100, 2026}, 82},
        {"a leap fallback year gives day 183", {1, 1900}, 2024, {100, 2024}, 83},
        {"a fallback year before 2026 is kept", {1, 1900}, 2025, {100, 2024}, 447},
        {"day 2 of 1900 is a today", {2, 1900}, 2030, {1, 1900}, 1},
        {"day 1 of 1901 is a today", {1, 1901}, 2030, {1, 1900}, 365},
    };
    for (Build build : gate1_fixture::BUILDS)
        for (const DaysCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + gate1_fixture::build_name(build));
            score_fixture::ScoreMemory m(build);
            testkit::synthetic::write_game_today(m.writer, score_fixture::MODULE, m.rvas,
                                                 {c.today.day, c.today.year});
            // Written for every case, also where today is set, so a wrong use of the fallback year
            // would change the result.
            testkit::synthetic::write_global_u16(m.writer, score_fixture::MODULE, m.rvas, 0x57e4130,
                                                 c.fallback_year);
            const std::uint64_t stored = m.object(16);
            write_date(m.memory, stored, c.stored);
            EXPECT_EQ(days_to_today(m.memory, score_fixture::MODULE, stored), c.days);
        }
}

// Today's year, its day, the fallback year and the stored date each on a page of their own.
struct SpreadToday {
    // The year has a mapping of its own, far from the day, and days_to_today must follow it. This
    // differs from read_game_today, which reads the year beside the translated day.
    testkit::TranslatingProfile profile{
        std::vector<RvaPair>{{0x57ca3b8, 0x1000000}, {0x57ca3ba, 0x2000000}, {0x57e4130, 0x3000000}}};
    // Initialised from profile, so it has to stay declared after it; members are built in
    // declaration order and destroyed in reverse.
    ScopedBuildProfile installed{profile.profile()};
    SegmentMemory memory;
    static constexpr std::uint64_t STORED = 0x30000ffe; // day at a page's end, year on the next page

    SpreadToday(GameDate today, std::uint16_t fallback_year) {
        write_u16(memory, MODULE_BASE + 0x2000000, today.year);
        write_u16(memory, MODULE_BASE + 0x1000000, today.day);
        write_u16(memory, MODULE_BASE + 0x3000000, fallback_year);
        write_date(memory, STORED, {.day = 10, .year = 2020});
    }
};

TEST(DaysToToday, ReadsTodaysYearThenItsDayThenTheFallbackThenTheStoredDate) {
    std::thread([] {
        SpreadToday set({.day = 1, .year = 1900}, 2030);
        set.memory.clear_read_log();
        // The fallback 2030 is capped to 2026, so today is day 182 of 2026 and the stored date day
        // 10 of 2020: 182 + 2190 - 10 = 2362.
        EXPECT_EQ(days_to_today(set.memory, MODULE_BASE, SpreadToday::STORED), 182 + 6 * 365 - 10);
        EXPECT_EQ(set.memory.read_log(), (std::vector<ReadRecord>{{MODULE_BASE + 0x2000000, 2},
                                                                  {MODULE_BASE + 0x1000000, 2},
                                                                  {MODULE_BASE + 0x3000000, 2},
                                                                  {SpreadToday::STORED, 2},
                                                                  {SpreadToday::STORED + 2, 2}}));
        // A set today leaves the fallback year unread.
        SpreadToday dated({.day = 20, .year = 2020}, 2030);
        dated.memory.clear_read_log();
        EXPECT_EQ(days_to_today(dated.memory, MODULE_BASE, SpreadToday::STORED), 10);
        // Today's year and day, then the stored day and year; the fallback would have been a fifth
        // read.
        EXPECT_EQ(dated.memory.read_log().size(), 4U);
    }).join();
}

TEST(DaysToToday, RefusesWithTheLabelOfTheReadThatFailed) {
    struct Case {
        const char* what;
        std::uint64_t unreadable_page;
        Refusal refusal;
    };
    const Case cases[] = {
        {"today's year", MODULE_BASE + 0x2000000, "today year"},
        {"today's day", MODULE_BASE + 0x1000000, "today day"},
        {"the fallback year", MODULE_BASE + 0x3000000, "G 0x57e4130 year"},
        {"the stored day", page_of(SpreadToday::STORED), "date day"},
        {"the stored year", page_of(SpreadToday::STORED + 2), "date year"},
    };
    // Capturing cases by reference is sound because the thread is joined before the array goes out
    // of scope.
    std::thread([&cases] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // Today is left unset on purpose: with a set date the fallback year would not be read
            // and its case could not refuse.
            SpreadToday set({.day = 1, .year = 1900}, 2030);
            set.memory.make_unreadable(c.unreadable_page);
            EXPECT_EQ(days_to_today(set.memory, MODULE_BASE, SpreadToday::STORED).error(), c.refusal);
        }
    }).join();
}

} // namespace
} // namespace tessary::interest27::native
