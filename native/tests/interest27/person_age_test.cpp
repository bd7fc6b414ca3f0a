/*
 * Checks the two age routines against a hand-built person: person_age, which starts at the person
 * and finds the sub-object through a table, and person_age_in_context, which starts at the
 * sub-object. Person computes the addresses and writes the bytes, AGE_CASES pairs slot targets and
 * dates with the expected text, and check_both runs both routines over the same memory. The cases
 * run once with plain reference RVAs and once under a translating profile. The last two tests pin
 * the order of the reads and the label a failed read gives.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"
#include "plausible_read.hpp"
#include "translating_profile.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::person_age_test {
namespace {

using testkit::SegmentMemory;
using testkit::TranslatingProfile;
using ReadRecord = SegmentMemory::ReadRecord;

constexpr std::uint64_t MODULE = 0x180000000;
constexpr std::uint64_t HEAP = 0x20000000;

constexpr std::uint64_t AGE_RVA = 0xfa79b0;
constexpr std::uint64_t DOB_A_RVA = 0x166a930;
constexpr std::uint64_t DOB_B_RVA = 0x3b55a70;

// A person laid out as the game holds one: the vbptr at +8, whose table's byte 4 locates the sub-object;
// the sub-object's vtable with the age slot 0x130 and the birth-date slot 0x1b0; the vtordisp 4 bytes
// below the sub-object, and the birth-date table at -0x280 (first class family) or -0x378 (second).
struct Person {
    std::uint64_t person = HEAP + 0x1000;
    std::uint64_t person_table = HEAP + 0x8000;
    std::uint64_t sub_object = HEAP + 0x1108; // person + 8 + the displacement 0x100
    // The slots straddle a page: slot 0x130 ends the page at HEAP + 0x9000, slot 0x1b0 begins the next.
    std::uint64_t vtable = HEAP + 0x9e60;
    std::uint64_t dob_table = HEAP + 0xc000;
    bool layout_b = false;
    std::int32_t vtordisp = 0;

    // The displacement is sign-extended to 64 bits before the unsigned subtraction, so a negative
    // vtordisp would move the address up by its size. LAYOUT_B's 0x10 moves the base from HEAP +
    // 0x1108 to HEAP + 0x10f8; LAYOUT_A's 0 leaves it at the sub-object.
    std::uint64_t adjusted() const { return sub_object - static_cast<std::uint64_t>(std::int64_t{vtordisp}); }
    std::uint64_t dob_table_field() const { return adjusted() - (layout_b ? 0x378 : 0x280); }
    // In both families the date lies 0x60 past the table field plus the table's displacement:
    // -0x280 + 0x60 = -0x220 and -0x378 + 0x60 = -0x318. The 0x1000 must equal the value that
    // write stores at byte 8 of the table. The date ends up at HEAP + 0x1ee8 for LAYOUT_A and HEAP
    // + 0x1de0 for LAYOUT_B.
    std::uint64_t dob() const { return adjusted() + 0x1000 - (layout_b ? 0x318 : 0x220); }

    SegmentMemory write(std::uint64_t age_target, std::uint64_t dob_target, std::uint16_t birth_day,
                        std::uint16_t birth_year) const {
        SegmentMemory memory;
        memory.write_u64(person + 8, person_table);
        memory.write_u32(person_table + 4, 0x100);
        memory.write_u64(sub_object, vtable);
        memory.write_u64(vtable + 0x130, MODULE + age_target);
        memory.write_u64(vtable + 0x1b0, MODULE + dob_target);
        memory.write_u32(sub_object - 4, static_cast<std::uint32_t>(vtordisp));
        memory.write_u64(dob_table_field(), dob_table);
        memory.write_u32(dob_table + 8, 0x1000);
        // The day fills the low 16 bits and the year the high 16, so the day is read at dob() and
        // the year at dob() + 2, as two reads of 2 bytes.
        memory.write_u32(dob(), std::uint32_t{birth_day} | std::uint32_t{birth_year} << 16);
        return memory;
    }
};

const Person LAYOUT_A{};
const Person LAYOUT_B{.layout_b = true, .vtordisp = 0x10};

// Gives the age in decimal or the error's label, so one expected string serves for answers and
// refusals alike.
template <class T> std::string outcome(const Ported<T>& result) {
    if (!result) return std::string(result.error().text());
    return std::to_string(static_cast<int>(*result));
}

struct AgeCase {
    const char* name;
    Person person;
    std::uint64_t age_target, dob_target;
    std::uint16_t birth_day, birth_year, today_day, today_year;
    std::string expected;
};

// Both routines answer alike: person_age from the person, person_age_in_context from its sub-object.
void check_both(const AgeCase& c, std::uint64_t age_target, std::uint64_t dob_target) {
    // The targets come as arguments and not from the case, so the translated test can pass
    // running-build RVAs while the dates and the expected text stay the same.
    const SegmentMemory memory = c.person.write(age_target, dob_target, c.birth_day, c.birth_year);
    EXPECT_EQ(outcome(person_age(memory, c.person.person, MODULE, c.today_day, c.today_year)), c.expected);
    EvalContext context{.module_base = MODULE, .day = c.today_day, .year = c.today_year};
    EXPECT_EQ(outcome(person_age_in_context(memory, c.person.sub_object, context)), c.expected);
}

// 2026 - 2001 = 25, less one because day 99 is before day 100, gives 24. Day 100 of the leap year
// 2000 is day 99 of a common year, so that person is already 26. 2026 - 2020 = 6 is raised to 14,
// and 2026 - 1901 = 125 is lowered to 100. Bits from 0x200 up are dropped from both days. Day 1 of
// 1900 gives 0 and escapes both bounds.
const AgeCase AGE_CASES[] = {
    {"first family, a day before the birthday", LAYOUT_A, AGE_RVA, DOB_A_RVA, 100, 2001, 99, 2026, "24"},
    {"second family behind its vtordisp, born in a leap year", LAYOUT_B, AGE_RVA, DOB_B_RVA, 100, 2000, 99,
     2026, "26"},
    {"second family, on the birthday", LAYOUT_B, AGE_RVA, DOB_B_RVA, 61, 2001, 61, 2027, "26"},
    {"younger than 14 reads 14", LAYOUT_A, AGE_RVA, DOB_A_RVA, 100, 2020, 100, 2026, "14"},
    {"100 or more reads 100", LAYOUT_A, AGE_RVA, DOB_A_RVA, 1, 1901, 2, 2026, "100"},
    {"flag bits above the day are not the day", LAYOUT_A, AGE_RVA, DOB_A_RVA, 0xfe00 | 100, 2001,
     0x0200 | 100, 2026, "25"},
    {"the unset birth date gives 0", LAYOUT_A, AGE_RVA, DOB_A_RVA, 1, 1900, 99, 2026, "0"},
    {"the unset birth date with flag bits gives 0", LAYOUT_B, AGE_RVA, DOB_B_RVA, 0x0201, 1900, 99, 2026,
     "0"},
    {"today in 1900", LAYOUT_A, AGE_RVA, DOB_A_RVA, 100, 1880, 99, 1900, "year-1900 date"},
    {"a third birth-date class", LAYOUT_A, AGE_RVA, 0x166a940, 100, 2001, 99, 2026,
     "person vt+0x1b0 (dob): untranscribed class"},
    {"the other family's slot on this layout reads that layout's table", LAYOUT_A, AGE_RVA, DOB_B_RVA, 100,
     2001, 99, 2026, "dob vbtable[8]"},
    {"another age function", LAYOUT_A, 0xfa79c0, DOB_A_RVA, 100, 2001, 99, 2026, "person vt+0x130 (age)"},
};

// The row with the second family's target on LAYOUT_A looks for the table pointer at -0x378, where
// write put nothing, so the refusal comes one step later, at the table's byte 8.
TEST(PersonAge, KnowsThePersonsClassOnlyByItsSlotTargets) {
    for (const auto& c : AGE_CASES) {
        SCOPED_TRACE(c.name);
        check_both(c, c.age_target, c.dob_target);
    }
}

TEST(PersonAge, OnATranslatedBuildComparesTheTargetsTakenBack) {
    // Each pair is the reference RVA, then the running build's. The third birth-date class has a
    // row too: it translates back correctly and must still be refused as untranscribed.
    const std::vector<RvaPair> rows = {
        {AGE_RVA, 0xfde8a0}, {DOB_A_RVA, 0x16b37e0}, {DOB_B_RVA, 0x3b9c3a0}, {0x166a940, 0x16b37f0}};
    const TranslatingProfile translated(rows);
    ScopedBuildProfile installed(translated.profile());
    auto build_rva = [&rows](std::uint64_t reference) {
        for (const auto& row : rows)
            if (row.key == reference) return row.value;
        return std::uint64_t{0xfa79c0}; // a running-build function the profile cannot take back
    };
    for (const auto& c : AGE_CASES) {
        SCOPED_TRACE(c.name);
        check_both(c, build_rva(c.age_target), build_rva(c.dob_target));
    }
    // The reference build's RVAs are no running-build functions here.
    SCOPED_TRACE("untranslated slots");
    // With AGE_RVA in the slot the age check refuses first. The second call therefore passes the
    // translated age target 0xfde8a0, so that the birth-date target is reached and refused in its
    // turn.
    AgeCase untranslated = AGE_CASES[0];
    untranslated.expected = "person vt+0x130 (age)";
    check_both(untranslated, AGE_RVA, DOB_A_RVA);
    untranslated.expected = "person vt+0x1b0 (dob): untranscribed class";
    check_both(untranslated, 0xfde8a0, DOB_A_RVA);
}

TEST(PersonAge, ReadsInTheGamesOrder) {
    SegmentMemory memory = LAYOUT_B.write(AGE_RVA, DOB_B_RVA, 100, 2001);
    const Person& p = LAYOUT_B;
    // The vtable pointer is read again before the second slot, as two separate virtual calls would
    // do, and the vtordisp comes before the table field because that field's address depends on
    // it. person_age puts two reads in front, the person's table pointer and its displacement.
    const std::vector<ReadRecord> after_sub_object = {
        {p.sub_object, 8},     {p.vtable + 0x130, 8}, {p.sub_object, 8},
        {p.vtable + 0x1b0, 8}, {p.sub_object - 4, 4}, {p.dob_table_field(), 8},
        {p.dob_table + 8, 4},  {p.dob(), 2},          {p.dob() + 2, 2},
    };
    memory.clear_read_log();
    ASSERT_TRUE(person_age(memory, p.person, MODULE, 99, 2026).has_value());
    std::vector<ReadRecord> expected = {{p.person + 8, 8}, {p.person_table + 4, 4}};
    expected.insert(expected.end(), after_sub_object.begin(), after_sub_object.end());
    EXPECT_EQ(memory.read_log(), expected);

    memory.clear_read_log();
    EvalContext context{.module_base = MODULE, .day = 99, .year = 2026};
    ASSERT_TRUE(person_age_in_context(memory, p.sub_object, context).has_value());
    EXPECT_EQ(memory.read_log(), after_sub_object);
}

TEST(PersonAge, FailedReadsGiveTheirLabels) {
    struct Case {
        const char* name;
        std::uint64_t unreadable_page;
        std::string person_age, in_context;
    };
    const Person& p = LAYOUT_A;
    // The first row gives 24 in context because that routine starts at the sub-object and does not
    // touch the person's table. An unreadable slot 0x130 has the same label as an unknown age
    // function, while an unreadable slot 0x1b0 is told apart from an untranscribed class.
    const Case cases[] = {
        {"the person's table", p.person_table, "person vbtable[4]", "24"},
        {"the sub-object's vtable, slot 0x130", p.vtable & ~0xfffull, "person vt+0x130 (age)",
         "person vt+0x130 (age)"},
        {"slot 0x1b0 alone", (p.vtable + 0x1b0) & ~0xfffull, "person vt+0x1b0", "person vt+0x1b0"},
        {"the birth-date table", p.dob_table, "dob vbtable[8]", "dob vbtable[8]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written afresh for each case, since a page made unreadable would otherwise stay so for
        // the cases after it.
        SegmentMemory memory = p.write(AGE_RVA, DOB_A_RVA, 100, 2001);
        memory.make_unreadable(c.unreadable_page);
        EXPECT_EQ(outcome(person_age(memory, p.person, MODULE, 99, 2026)), c.person_age);
        EvalContext context{.module_base = MODULE, .day = 99, .year = 2026};
        EXPECT_EQ(outcome(person_age_in_context(memory, p.sub_object, context)), c.in_context);
    }
}

} // namespace
} // namespace tessary::interest27::native::person_age_test
