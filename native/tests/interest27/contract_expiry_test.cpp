/*
 * Checks how a contract's date is read out of laid-out game memory, when that date counts as less
 * than 400 days after today, and how many days have passed since a given date. A test writes a
 * contract and today's globals into a ScoreMemory, calls one function and compares the result or
 * the refusal text. Tests of values run under both builds, so addresses have to go through the
 * build's own table. Tests of read order use SpreadToday, which moves the globals to separate
 * pages so that the read log and the refusal labels show which address was used, and when.
 */
#include "interest27/native/contract_expiry.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "interest27/native/build_profile.hpp"
#include "interest27/native/rater_estimate.hpp"
#include "plausible_read.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"
#include "translating_profile.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::contract_expiry_test {
namespace {

using score_fixture::Build;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::ScoreMemory;
using score_fixture::UNKNOWN_RVA;
using testkit::SegmentMemory;
using ReadRecord = SegmentMemory::ReadRecord;

constexpr Build BUILDS[] = {Build::Reference, Build::Translated};

// These are the functions that the contract's table slots point to. The code under test recognises
// a class by the function in the slot, so a slot holding another address must be refused, not
// called.
constexpr std::uint64_t KIND_C3 = 0x319ab0;
constexpr std::uint64_t BYTE_56 = 0x319ae0;
constexpr std::uint64_t DATE = 0x23ca7e0;
// Keys are byte offsets into the contract's virtual table. A case that replaces this map replaces
// it whole, so it has to list each slot the call should get past.
const std::map<std::uint64_t, std::uint64_t> KNOWN_SLOTS = {{0xd0, KIND_C3}, {0xe8, DATE}, {0x100, BYTE_56}};

// The defaults describe a contract of kind 0 dated day 30 of 2028 whose classes are known. Cases
// override single fields, so a changed default shifts the meaning of the cases that leave that
// field out.
struct ContractSpec {
    GameDate date{30, 2028};
    std::uint8_t kind = 0;  // +0xc3
    std::uint8_t flags = 0; // +0x2b
    std::map<std::uint64_t, std::uint64_t> slots = KNOWN_SLOTS;
};

// Writes the contract's table pointer at +0 and its fields at fixed offsets, and returns its
// address. The object is 0xd0 bytes long, enough for the highest field, the byte at +0xc3.
std::uint64_t lay_out_contract(ScoreMemory& m, const ContractSpec& spec) {
    const std::uint64_t contract = m.object(0xd0);
    m.writer.write_u64(contract, m.vtable(spec.slots));
    m.writer.write_u8(contract + 0xc3, spec.kind);
    m.writer.write_u8(contract + 0x2b, spec.flags);
    // The byte's value equals its offset, so the expected text "86" (0x56) can't come from a
    // neighbouring field.
    m.writer.write_u8(contract + 0x56, 0x56);
    m.writer.write_u16(contract + 0x48, spec.date.day);
    m.writer.write_u16(contract + 0x4a, spec.date.year);
    return contract;
}

// Gives the refusal text when there is no date, so one string comparison covers both results. The
// day is printed as the whole word, including bits above the low nine.
std::string date_text(const Ported<GameDate>& date) {
    if (!date) return std::string(date.error().text());
    return std::to_string(date->day) + " " + std::to_string(date->year);
}

TEST(ContractByte56, ReadsTheByteBehindItsClassFunction) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ScoreMemory m(build);
        EXPECT_EQ(outcome(contract_byte_56(m.memory, MODULE, lay_out_contract(m, {}))), "86");
        const std::uint64_t unknown = lay_out_contract(m, {.slots = {{0x100, UNKNOWN_RVA}}});
        m.memory.clear_read_log();
        EXPECT_EQ(outcome(contract_byte_56(m.memory, MODULE, unknown)),
                  "contract vt+0x100: untranscribed class");
        // The two reads are the table pointer and the slot. The unknown function ends the call
        // there, before the byte at +0x56 is touched.
        EXPECT_EQ(m.memory.read_log().size(), 2U);
    }
}

TEST(ContractDateDword, IsTheContractsDateWithTodaysWordLabelledDateDword) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ScoreMemory m(build);
        // Day 366 exists in 2028 but not in 2029, so today moved on by a year is expected as day
        // 365. Bit 0x200 lies above the nine day bits and has to survive: 366 | 0x200 is 878, and
        // the answer prints 877.
        testkit::synthetic::write_game_today(m.writer, MODULE, m.rvas, {366 | 0x200, 2028});
        const std::uint64_t dated = lay_out_contract(m, {.flags = 0x08});
        EXPECT_EQ(date_text(contract_date_dword(m.memory, MODULE, dated)),
                  std::to_string(365 | 0x200) + " 2029");
        // With bit 3 of +0x2b clear, the stored day and year come back and today plays no part.
        EXPECT_EQ(date_text(contract_date_dword(m.memory, MODULE, lay_out_contract(m, {}))), "30 2028");
        EXPECT_EQ(date_text(contract_date_dword(m.memory, MODULE, lay_out_contract(m, {.slots = {}}))),
                  "contract vt+0xe8: untranscribed class");
        // The same contract gave a date a few lines up, so the refusal comes from the lost page
        // alone. This has to stay last, since the calls before it need today's date.
        m.memory.make_unreadable((MODULE + m.rvas(0x57ca3b8)) & ~std::uint64_t{0xfff});
        EXPECT_EQ(date_text(contract_date_dword(m.memory, MODULE, dated)), "date dword");
    }
}

// One call of contract_expiry_near: today, the contract, and the answer or refusal as text.
struct ExpiryCase {
    const char* what;
    GameDate today;
    ContractSpec contract;
    std::string expected;
};

// The distance is the lengths of the years from today's up to the contract's, plus the contract's
// day, minus today's day. Day 134 of 2028 seen from day 100 of 2027 gives 365 + 134 - 100 = 399,
// which is near; day 135 gives 400, which is not.
TEST(ContractExpiryNear, AnswersWhetherTheDateLiesLessThan400DaysAfterToday) {
    const GameDate TODAY{100, 2027};
    // Days are masked to nine bits, so 30 | 0xfe00 counts as 30 and 2 | 0x400 as 2. Kinds 2, 4 and
    // 16 refuse before the date matters, as the case pairing kind 16 with 1900 shows. In the last
    // case the stored date lies 365 + 366 + 365 + 200 = 1296 days off and would answer false, so
    // "true" proves that the moved date was counted.
    const ExpiryCase cases[] = {
        {"295 days", TODAY, {.date = {30, 2028}}, "true"},
        {"399 days", TODAY, {.date = {134, 2028}}, "true"},
        {"400 days", TODAY, {.date = {135, 2028}}, "false"},
        {"401 days", TODAY, {.date = {136, 2028}}, "false"},
        {"days by their low 9 bits", {100 | 0x200, 2027}, {.date = {30 | 0xfe00, 2028}}, "true"},
        {"the same year, a date before today", TODAY, {.date = {50, 2027}}, "true"},
        {"the same year, 300 days on", {50, 2027}, {.date = {350, 2027}}, "true"},
        // 2028 has 366 days: 366 + 30 - 100.
        {"a leap year between", {100, 2028}, {.date = {30, 2029}}, "true"},
        {"a leap year between, 401 days", {100, 2028}, {.date = {135, 2029}}, "false"},
        {"day 2 of 1900 answers true", TODAY, {.date = {2, 1900}}, "true"},
        {"day 2 of 1900 by its low bits", TODAY, {.date = {2 | 0x400, 1900}}, "true"},
        {"any other date of 1900", TODAY, {.date = {1, 1900}}, "0x1ab1850 @0x1ab1920 not executed"},
        {"day 3 of 1900", TODAY, {.date = {3, 1900}}, "0x1ab1850 @0x1ab1920 not executed"},
        {"a contract year before today's",
         TODAY,
         {.date = {300, 2026}},
         "0x1ab1850 @0x1ab19cf (contract year before today's) not executed"},
        {"7 years on, counted year by year", TODAY, {.date = {100, 2034}}, "false"},
        {"8 years on", TODAY, {.date = {100, 2035}}, "0x1ab1850 @0x1ab1a0c (vector year loop) not executed"},
        {"kind 2", TODAY, {.kind = 2}, "0x1ab1850 @0x1ab1d47 (contract type 2/4/16) not executed"},
        {"kind 4", TODAY, {.kind = 4}, "0x1ab1850 @0x1ab1d47 (contract type 2/4/16) not executed"},
        {"kind 16", TODAY, {.kind = 16}, "0x1ab1850 @0x1ab1d47 (contract type 2/4/16) not executed"},
        {"kind 16 before a date of 1900",
         TODAY,
         {.date = {1, 1900}, .kind = 16},
         "0x1ab1850 @0x1ab1d47 (contract type 2/4/16) not executed"},
        {"kind 3", TODAY, {.kind = 3}, "true"},
        {"an unknown kind class",
         TODAY,
         {.slots = {{0xd0, UNKNOWN_RVA}, {0xe8, DATE}}},
         "contract vt+0xd0: untranscribed class"},
        {"an unknown date class",
         TODAY,
         {.slots = {{0xd0, KIND_C3}, {0xe8, UNKNOWN_RVA}}},
         "contract vt+0xe8: untranscribed class"},
        // Bit 3: today's day a year on, 365 days after it; the stored date is not the one counted.
        {"dated a year from today", TODAY, {.date = {300, 2030}, .flags = 0x08}, "true"},
    };
    for (Build build : BUILDS)
        for (const ExpiryCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + gate1_fixture::build_name(build));
            // Each case gets its own memory, so nothing written for one case can answer for
            // another.
            ScoreMemory m(build);
            testkit::synthetic::write_game_today(m.writer, MODULE, m.rvas, {c.today.day, c.today.year});
            const std::uint64_t contract = lay_out_contract(m, c.contract);
            EXPECT_EQ(outcome(contract_expiry_near(m.memory, MODULE, contract)), c.expected);
        }
}

TEST(ContractExpiryNear, CountsEachYearsLengthUpTo7Years) {
    // From day 100 of 2027 to day 1 of 2028 + k: the years 2027 .. 2027 + k, with 2028 and 2032 of 366 days.
    for (std::uint16_t k = 0; k <= 6; ++k) {
        ScoreMemory m(Build::Reference);
        testkit::synthetic::write_game_today(m.writer, MODULE, m.rvas, {100, 2027});
        // Exactly 400 days short of the date: false; one day fewer: true.
        std::int32_t years = 0;
        for (std::uint16_t y = 2027; y <= 2027 + k; ++y)
            years += (y % 4 == 0) ? 366 : 365;
        // For k = 0 the years sum to 365 and the day is 134, which is 399 days after day 100 of
        // 2027; the day after it makes 400.
        const std::int32_t day = 100 + 399 - years;
        if (day < 1) continue;
        const auto year = static_cast<std::uint16_t>(2028 + k);
        const std::uint64_t near = lay_out_contract(m, {.date = {static_cast<std::uint16_t>(day), year}});
        const std::uint64_t far = lay_out_contract(m, {.date = {static_cast<std::uint16_t>(day + 1), year}});
        EXPECT_EQ(outcome(contract_expiry_near(m.memory, MODULE, near)), "true") << k;
        EXPECT_EQ(outcome(contract_expiry_near(m.memory, MODULE, far)), "false") << k;
    }
}

// Today's day and year on pages of their own, and the day at a page's end so that the year beside it lies
// on the next page; the contract classes as they are.
struct SpreadToday {
    // Pairs a global's usual address with the one it gets here. Code that looks up the year by its
    // own address lands on 0x2000000, while code that adds 2 to the day's address lands on
    // 0x1001000, so the log tells the two apart.
    testkit::TranslatingProfile profile{std::vector<RvaPair>{{KIND_C3, KIND_C3},
                                                             {DATE, DATE},
                                                             {0x57ca3b8, 0x1000ffe},
                                                             {0x57ca3ba, 0x2000000},
                                                             {0x57e4130, 0x3000000}}};
    // Members are built in the order they are declared: the profile must exist before it is
    // installed, and it must be installed before the memory below is built. Destruction runs the
    // other way round.
    ScopedBuildProfile installed{profile.profile()};
    ScoreMemory m{Build::Reference};
    static constexpr std::uint64_t DAY = MODULE + 0x1000ffe;
    static constexpr std::uint64_t YEAR_BESIDE = MODULE + 0x1001000;
    static constexpr std::uint64_t YEAR = MODULE + 0x2000000;
    static constexpr std::uint64_t FALLBACK = MODULE + 0x3000000;

    // Today's year is written at both places, so either way of reading gives the same date and the
    // tests can compare addresses alone.
    SpreadToday(GameDate today, std::uint16_t fallback_year) {
        m.writer.write_u16(DAY, today.day);
        m.writer.write_u16(YEAR_BESIDE, today.year);
        m.writer.write_u16(YEAR, today.year);
        m.writer.write_u16(FALLBACK, fallback_year);
    }
};

TEST(ContractExpiryNear, ReadsTheKindTheDateTwiceThenTodaysYearAndDay) {
    // The body runs in a thread that is joined at once. A failing ASSERT leaves just the lambda,
    // and the installed profile goes out of scope before join returns.
    std::thread([] {
        SpreadToday spread({100, 2027}, 2026);
        const std::uint64_t contract = lay_out_contract(spread.m, {});
        // The indexes below count from the first read of the call, so earlier reads must be
        // dropped from the log.
        spread.m.memory.clear_read_log();
        ASSERT_EQ(outcome(contract_expiry_near(spread.m.memory, MODULE, contract)), "true");
        const std::vector<ReadRecord> log = spread.m.memory.read_log();
        // The kind (table, slot, byte), the date (table, slot, flag, day, year), the year +0x4a, the date
        // again, today's year, today's day.
        ASSERT_EQ(log.size(), 16U);
        EXPECT_EQ(log[2], (ReadRecord{contract + 0xc3, 1}));
        EXPECT_EQ(log[5], (ReadRecord{contract + 0x2b, 1}));
        EXPECT_EQ(log[6], (ReadRecord{contract + 0x48, 2}));
        EXPECT_EQ(log[7], (ReadRecord{contract + 0x4a, 2}));
        EXPECT_EQ(log[8], (ReadRecord{contract + 0x4a, 2}));
        EXPECT_EQ(log[11], (ReadRecord{contract + 0x2b, 1}));
        EXPECT_EQ(log[12], (ReadRecord{contract + 0x48, 2}));
        EXPECT_EQ(log[13], (ReadRecord{contract + 0x4a, 2}));
        // Today's year is read before the day and through its own global, not from the word beside
        // the day.
        EXPECT_EQ(log[14], (ReadRecord{SpreadToday::YEAR, 2}));
        EXPECT_EQ(log[15], (ReadRecord{SpreadToday::DAY, 2}));

        // Day 2 of 1900 answers after the first date, without reading the year again or today.
        const std::uint64_t day2 = lay_out_contract(spread.m, {.date = {2, 1900}});
        spread.m.memory.clear_read_log();
        ASSERT_EQ(outcome(contract_expiry_near(spread.m.memory, MODULE, day2)), "true");
        const std::vector<ReadRecord> short_log = spread.m.memory.read_log();
        ASSERT_EQ(short_log.size(), 8U);
        EXPECT_EQ(short_log.back(), (ReadRecord{day2 + 0x4a, 2}));
    }).join();
}

TEST(ContractExpiryNear, RefusesTodaysReadsByTheirGlobals) {
    std::thread([] {
        for (auto [page, label] : {std::pair{SpreadToday::YEAR, "G 0x57ca3ba"},
                                   std::pair{SpreadToday::DAY & ~std::uint64_t{0xfff}, "G 0x57ca3b8"}}) {
            // A new layout for each pass keeps just one page unreadable. The day's label can
            // appear only if the year, which is read first, still succeeds.
            SpreadToday spread({100, 2027}, 2026);
            const std::uint64_t contract = lay_out_contract(spread.m, {});
            spread.m.memory.make_unreadable(page);
            EXPECT_EQ(outcome(contract_expiry_near(spread.m.memory, MODULE, contract)), label);
        }
    }).join();
}

// ---- Today's date and the days since a date ----

TEST(ReadTodayDate, ReadsWhatTheRatersReadTodayReads) {
    // Both readers must return the whole day word, bit 0x200 included, and make the same two
    // reads: the day, then the word right after it on the next page.
    std::thread([] {
        SpreadToday spread({100 | 0x200, 2027}, 2026);
        spread.m.memory.clear_read_log();
        EXPECT_EQ(read_today_date(spread.m.memory, MODULE), (GameDate{100 | 0x200, 2027}));
        const std::vector<ReadRecord> log = spread.m.memory.read_log();
        EXPECT_EQ(log, (std::vector<ReadRecord>{{SpreadToday::DAY, 2}, {SpreadToday::YEAR_BESIDE, 2}}));
        spread.m.memory.clear_read_log();
        EXPECT_EQ(read_today(spread.m.memory, MODULE), (GameDate{100 | 0x200, 2027}));
        EXPECT_EQ(spread.m.memory.read_log(), log);
        spread.m.memory.make_unreadable(SpreadToday::YEAR_BESIDE);
        EXPECT_EQ(read_today_date(spread.m.memory, MODULE).error(), Refusal("date year"));
        // The year's page is still unreadable here, so getting "date day" shows that the day is
        // read first. Blocking the day before the year would hide the "date year" refusal.
        spread.m.memory.make_unreadable(SpreadToday::DAY & ~std::uint64_t{0xfff});
        EXPECT_EQ(read_today_date(spread.m.memory, MODULE).error(), Refusal("date day"));
    }).join();
}

// One count of days: today, the fallback year used when today is unset, the date counted from, and
// the signed result.
struct DaysCase {
    const char* what;
    GameDate today;
    std::uint16_t fallback_year;
    GameDate date;
    std::int32_t days;
};

// The count is 365 for each year apart plus the difference of the days, with no leap day added:
// from day 100 of 2026 to day 50 of 2027 it is 365 + 50 - 100 = 315. A date after today gives a
// negative number.
TEST(DaysSinceGameDate, Counts365DaysAYearToToday) {
    // A today of day 1 of 1900 is replaced by day 182 of the fallback year, or day 183 if that
    // year is leap. Fallback 2030 is cut to 2026, giving 182 - 100 = 82; fallback 2024 gives 365 +
    // 183 - 100 = 448.
    const DaysCase cases[] = {
        {"a year back", {50, 2027}, 2026, {100, 2026}, 315},
        {"the same day", {50, 2027}, 2026, {50, 2027}, 0},
        {"a date after today", {50, 2027}, 2026, {60, 2028}, -375},
        {"days by their low 9 bits", {50 | 0x200, 2027}, 2026, {100 | 0xfe00, 2026}, 315},
        {"the null today counts from day 182 of the fallback year, at most 2026",
         {1, 1900},
         2030,
         {100, 2026},
         82},
        {"the null today by its low bits", {1 | 0x200, 1900}, 2030, {100, 2026}, 82},
        {"a leap fallback year: day 183", {1, 1900}, 2024, {100, 2023}, 448},
        {"2000 is leap", {1, 1900}, 2000, {183, 2000}, 0},
        {"1900 as the fallback is not leap", {1, 1900}, 1900, {182, 1900}, 0},
    };
    for (Build build : BUILDS)
        for (const DaysCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + gate1_fixture::build_name(build));
            ScoreMemory m(build);
            testkit::synthetic::write_game_today(m.writer, MODULE, m.rvas, {c.today.day, c.today.year});
            // Written for each case, though it changes the result only where today is unset.
            testkit::synthetic::write_global_u16(m.writer, MODULE, m.rvas, 0x57e4130, c.fallback_year);
            EXPECT_EQ(days_since_game_date(m.memory, MODULE, c.date.day, c.date.year), c.days);
        }
}

TEST(DaysSinceGameDate, ReadsTodayThenTheFallbackYearAndRefusesByTheirLabels) {
    std::thread([] {
        // An unset today is what makes the call go on to the fallback year, hence the third read
        // below.
        SpreadToday spread({1, 1900}, 2030);
        spread.m.memory.clear_read_log();
        EXPECT_EQ(days_since_game_date(spread.m.memory, MODULE, 100, 2026), 82);
        EXPECT_EQ(spread.m.memory.read_log(),
                  (std::vector<ReadRecord>{
                      {SpreadToday::DAY, 2}, {SpreadToday::YEAR_BESIDE, 2}, {SpreadToday::FALLBACK, 2}}));
        spread.m.memory.make_unreadable(SpreadToday::FALLBACK);
        EXPECT_EQ(days_since_game_date(spread.m.memory, MODULE, 100, 2026).error(), Refusal("G 0x57e4130"));
        // Two pages are unreadable now, and the refusal names the one read earlier.
        spread.m.memory.make_unreadable(SpreadToday::YEAR_BESIDE);
        EXPECT_EQ(days_since_game_date(spread.m.memory, MODULE, 100, 2026).error(), Refusal("date year"));
    }).join();
}

} // namespace
} // namespace tessary::interest27::native::contract_expiry_test
