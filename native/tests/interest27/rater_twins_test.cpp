// The rater's small readers and the staff specialism against the game functions they stand for: the
// function, run by the interpreter on the same memory, gives what the port gives, in the reference build
// and in a translated one, over tables of inputs; where the port refuses, the game's run gives nothing.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gate1_twin_fixture.hpp"
#include "interest27/native/rater_estimate.hpp"
#include "interest27/native/staff_job_level.hpp"
#include "plausible_read.hpp"
#include "synthetic/gate1_layout.hpp"

namespace tessary::interest27::native::rater_twins_test {
namespace {

using namespace testkit::synthetic;
using gate1_fixture::BUILDS;
using gate1_twin_fixture::low_bits;
using gate1_twin_fixture::MODULE;
using gate1_twin_fixture::of_port;
using gate1_twin_fixture::Outcome;
using gate1_twin_fixture::run_twin;
using gate1_twin_fixture::sign_extended;

// A function no twin stands for.
constexpr std::uint64_t UNKNOWN_RVA = 0x1234560;
// An address no memory lies at.
constexpr std::uint64_t NOWHERE = 0x7000000000;

// With a NaN in play every ordered comparison is false, so a branch written as "not above" and one
// written as "at most" part ways; the constant tables below use this to tell the two apart.
constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();
constexpr float INF_F = std::numeric_limits<float>::infinity();

// Both sides of a comparison read the fixture's one memory, so a difference can't come from
// different inputs. Reference RVAs pass through rvas_ for routines and constants alike, which lets
// the same test bodies run on a translated build.
class RaterTwins : public gate1_twin_fixture::Gate1TwinTest {
protected:
    RaterTwins() : Gate1TwinTest(0x400000) {}

    // Where the build holds the function of reference RVA `rva`.
    std::uint64_t routine(std::uint64_t rva) const { return MODULE + rvas_(rva); }

    // The function in the object's slot, run on this memory with the object in rcx and `second` in rdx.
    Outcome run_slot(std::uint64_t object, std::uint64_t slot, std::uint64_t second = 0) {
        // The routine is found through the object's own table, as a virtual call finds it. Both
        // reads are dereferenced unchecked, so the object must have been laid out with a readable
        // table that covers the slot.
        const std::uint64_t table = *read_u64(memory_, object, "table");
        const std::uint64_t target = *read_u64(memory_, table + slot, "slot");
        return run_twin(memory_, target, {object, second});
    }

    // Goes through the bit pattern, so a NaN or an infinity arrives in memory unchanged. The port
    // and the interpreted routine both read the constant from there, so it has to be written
    // before either of them runs.
    void write_constant(std::uint64_t rva, float value) {
        writer_.write_u32(MODULE + rvas_(rva), std::bit_cast<std::uint32_t>(value));
    }
};

// A staff object: its vbtable at +0, whose byte 8 places the staff base (its job at +0x80) `base_offset`
// bytes from the object, and the coaching bytes at +0x32 ... +0x37 and +0x43.
struct StaffBytes {
    // The number in each name is the byte's offset in decimal: a50 is the byte at +0x32 (50) and
    // a67 the one at +0x43 (67). The tables below fill the struct by position, so a change in the
    // order of the fields would silently move their values to other attributes.
    std::int8_t a50 = 0, a51 = 0, a52 = 0, a53 = 0, a54 = 0, a55 = 0, a67 = 0;
};

// With the default offset the job pointer lies at 0x60 + 0x80 = 0xe0, inside the 0x100 bytes
// allocated. An offset above 0x78 would put part of its eight bytes beyond them. A job of 0 or an
// unreadable address is stored as given; the refusal tests rely on that.
std::uint64_t lay_out_staff(GameWriter& writer, std::uint64_t job, const StaffBytes& bytes,
                            std::int32_t base_offset = 0x60) {
    const std::uint64_t staff = writer.allocate(0x100);
    const std::uint64_t vbtable = writer.allocate(16);
    writer.write_u32(vbtable + 8, static_cast<std::uint32_t>(base_offset));
    writer.write_u64(staff, vbtable);
    // The offset is widened as a signed number first, so a negative one steps back from the object
    // instead of adding almost 4 GiB.
    writer.write_u64(staff + static_cast<std::uint64_t>(static_cast<std::int64_t>(base_offset)) + 0x80, job);
    const std::pair<std::uint64_t, std::int8_t> attributes[] = {
        {0x32, bytes.a50}, {0x33, bytes.a51}, {0x34, bytes.a52}, {0x35, bytes.a53},
        {0x36, bytes.a54}, {0x37, bytes.a55}, {0x43, bytes.a67}};
    for (const auto& [offset, value] : attributes)
        writer.write_u8(staff + offset, static_cast<std::uint8_t>(value));
    return staff;
}

TEST_P(RaterTwins, StaffAttributeConvertsEveryByteAsTheGameDoes) {
    const std::uint64_t staff = writer_.allocate(0x200);
    // The counter is an int because an eight-bit one could never pass 127, and the loop would not
    // end. The cast below then stores -128 ... -1 as the bytes 0x80 ... 0xff.
    for (int value = -128; value <= 127; ++value) {
        // Two offsets that the specialism also reads, and 0x1ff, the last byte of the 0x200
        // allocated, which shows that the offset is used as it is passed.
        for (std::uint64_t offset : {std::uint64_t{0x32}, std::uint64_t{0x43}, std::uint64_t{0x1ff}}) {
            writer_.write_u8(staff + offset, static_cast<std::uint8_t>(value));
            const Outcome game = run_twin(memory_, routine(STAFF_ATTRIBUTE_TWIN_RVA), {staff, offset});
            // The result is one byte, so only the low eight bits of the interpreted run's return
            // register are compared; the bits above them carry no meaning for such a function.
            expect_same(of_port(staff_attribute(memory_, MODULE, staff, offset)), low_bits(game, 8),
                        std::to_string(value) + " at +" + std::to_string(offset));
        }
    }
    // A staff object that cannot be read.
    const Outcome game = run_twin(memory_, routine(STAFF_ATTRIBUTE_TWIN_RVA), {NOWHERE, 0x32});
    const auto port = staff_attribute(memory_, MODULE, NOWHERE, 0x32);
    // The port has to give its own refusal text while the interpreted run on the same address ends
    // without a value. Both are checked, since a port that gave a default here would hide an
    // unreadable object.
    ASSERT_FALSE(port.has_value());
    EXPECT_EQ(port.error().text(), "staff attribute");
    EXPECT_FALSE(game.value);
}

// Fixed answers beside the comparison above, so that a mistake shared by both sides would still
// show. They fit a fifth of the byte, rounded to nearest and held to 1 ... 20: 57 is 11.4 and
// gives 11, 13 is 2.6 and gives 3, 127 is 25.4 and gives 20, and -7 gives 1.
TEST_P(RaterTwins, StaffAttributeGivesTheScaleEnds) {
    const std::uint64_t staff = writer_.allocate(0x40);
    const std::pair<std::int8_t, std::uint8_t> cases[] = {{98, 20}, {100, 20}, {127, 20}, {3, 1},  {0, 1},
                                                          {-7, 1},  {8, 2},    {12, 2},   {13, 3}, {57, 11}};
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value);
        writer_.write_u8(staff + 0x34, static_cast<std::uint8_t>(value));
        EXPECT_EQ(low_bits(run_twin(memory_, routine(STAFF_ATTRIBUTE_TWIN_RVA), {staff, 0x34}), 8).value,
                  expected);
        const auto port = staff_attribute(memory_, MODULE, staff, 0x34);
        ASSERT_TRUE(port.has_value()) << port.error().text();
        EXPECT_EQ(*port, expected);
    }
}

TEST_P(RaterTwins, StatSumAddsInSixteenBits) {
    struct Case {
        // The operands are written as raw words and the sum is expected as a signed one. 0x7fff +
        // 1 is 0x8000, thus -32768; 0xfffe + 0xffff is 0x1fffd, of which 0xfffd stays, thus -3. A
        // sum kept in 32 bits would fail both.
        std::uint16_t at_e0, at_c8;
        std::int16_t expected;
    };
    // The pairs 0x7fff + 1 and 1 + 0x7fff put the large word in each of the two places in turn, so
    // neither operand may be saturated or widened differently from the other.
    const Case cases[] = {
        {0x7fff, 1, -32768}, {1, 0x7fff, -32768},     {0xffff, 1, 0},
        {0x8000, 0x8000, 0}, {100, 200, 300},         {0xfffe, 0xffff, -3},
        {0, 0, 0},           {0x4000, 0x3fff, 32767}, {0x8000, 0, -32768},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.at_e0) + " + " + std::to_string(c.at_c8);
        SCOPED_TRACE(what);
        const std::uint64_t record = writer_.allocate(0x100);
        writer_.write_u16(record + 0xe0, c.at_e0);
        writer_.write_u16(record + 0xc8, c.at_c8);
        const Outcome game = run_twin(memory_, routine(STAT_SUM_TWIN_RVA), {record});
        const auto port = stat_sum(memory_, MODULE, record);
        ASSERT_TRUE(port.has_value()) << port.error().text();
        EXPECT_EQ(*port, c.expected);
        // The routine's answer counts in its low 16 bits only. They are sign-extended before the
        // comparison, so that -3 is the same 64-bit number on both sides.
        expect_same(of_port(port), sign_extended(game, 16), what);
    }
    // A record that cannot be read: the word at +0xe0 is read first.
    const auto port = stat_sum(memory_, MODULE, NOWHERE);
    ASSERT_FALSE(port.has_value());
    EXPECT_EQ(port.error().text(), "stat +0xe0");
    EXPECT_FALSE(run_twin(memory_, routine(STAT_SUM_TWIN_RVA), {NOWHERE}).value);
}

// A job: its table (slot 0x50) and its kind at +0x26.
std::uint64_t lay_out_job(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                          std::uint8_t kind, std::uint64_t slot_50 = 0x3199e0) {
    // The slot's reference RVA is handed over together with the build's map, so the job passes for
    // the known class in either build. Other values of slot_50 make a job of a class the port must
    // refuse.
    const std::uint64_t job =
        lay_out_object(writer, 0xd0, lay_out_vtable(writer, module_base, rvas, {{0x50, slot_50}}));
    writer.write_u8(job + 0x26, kind);
    return job;
}

// k1 goes to 0x4c05840, which divides the sum of the scaled attributes; k2 goes to 0x4d8b628,
// which multiplies their maximum. When the average is above that product, no attribute is
// dominant.
struct ConstantsCase {
    const char* name;
    float k1, k2;
};

const std::vector<ConstantsCase>& specialism_constants() {
    // Beyond ordinary pairs the list drives the comparison to its edges. A divisor of 0 makes the
    // average infinite, since a scaled attribute is at least 1; a NaN on either side leaves the
    // two unordered; negative constants turn both signs; and an infinite k2 gives a limit that no
    // finite average can exceed.
    static const std::vector<ConstantsCase> cases = {
        {"6 and 1.2", 6.0F, 1.2F},  {"6 and 0.8", 6.0F, 0.8F},   {"7 and 1", 7.0F, 1.0F},
        {"0.5 and 1", 0.5F, 1.0F},  {"0 and 1", 0.0F, 1.0F},     {"NaN and 1", NAN_F, 1.0F},
        {"6 and NaN", 6.0F, NAN_F}, {"-6 and -1", -6.0F, -1.0F}, {"1e-30 and inf", 1e-30F, INF_F},
    };
    return cases;
}

const std::vector<std::pair<const char*, StaffBytes>>& specialism_staff() {
    // Each attribute after the first leads in one row, which shows its own code; the first one
    // wins the rows where all are equal. The tie row needs the scale: 58 and 60 differ as bytes
    // but are both 12 once converted, so a comparison of raw bytes would choose the wrong one.
    static const std::vector<std::pair<const char*, StaffBytes>> cases = {
        {"all equal", {60, 60, 60, 60, 60, 60, 60}},
        {"all 1", {1, 1, 1, 1, 1, 1, 1}},
        {"a51 leads", {40, 90, 40, 40, 40, 40, 40}},
        {"a55 leads", {40, 40, 40, 40, 40, 90, 40}},
        {"a54 leads", {40, 40, 40, 40, 90, 40, 40}},
        {"a53 leads", {40, 40, 40, 100, 40, 40, 40}},
        {"a52 leads", {40, 40, 90, 40, 40, 40, 40}},
        {"a67 leads", {40, 40, 40, 40, 40, 40, 95}},
        {"a51 ties a50 on the scale", {58, 60, 20, 20, 20, 20, 20}},
        {"rising", {10, 20, 60, 50, 40, 30, 70}},
        {"falling", {100, 90, 30, 40, 50, 80, 20}},
        {"bytes past 100 and negative", {127, -128, 105, -1, 110, 101, 0}},
        {"all 100", {100, 100, 100, 100, 100, 100, 100}},
    };
    return cases;
}

TEST_P(RaterTwins, StaffSpecialismAgreesOverJobsAttributesAndConstants) {
    // Kinds whose answer comes from the job alone (such as 23, 27 and 35) stand among neighbours
    // that go on to the attributes, so a boundary shifted by one is noticed.
    const std::uint8_t kinds[] = {0,  1,  2,  3,  4,  16, 17, 20, 21,  22,
                                  23, 26, 27, 34, 35, 64, 65, 66, 128, 255};
    for (const ConstantsCase& constants : specialism_constants()) {
        // The constants change only in the outer loop: 9 pairs, 13 sets of attributes and 20 kinds
        // make 2340 comparisons for each build.
        write_constant(0x4c05840, constants.k1);
        write_constant(0x4d8b628, constants.k2);
        for (const auto& [staff_name, bytes] : specialism_staff()) {
            for (std::uint8_t kind : kinds) {
                const std::string what =
                    std::string(constants.name) + ", " + staff_name + ", job kind " + std::to_string(kind);
                // Each combination gets a new job and a new staff object and nothing here gives
                // them back, so longer tables need more of the fixture's memory.
                const std::uint64_t staff =
                    lay_out_staff(writer_, lay_out_job(writer_, MODULE, rvas_, kind), bytes);
                const Outcome game = run_twin(memory_, routine(0x1961800), {staff});
                expect_same(of_port(staff_specialism(memory_, MODULE, staff)), low_bits(game, 8), what);
            }
        }
    }
}

TEST_P(RaterTwins, StaffSpecialismGivesTheJobsAndTheDominantAttributesCodes) {
    write_constant(0x4c05840, 6.0F);
    write_constant(0x4d8b628, 1.2F);
    struct Case {
        std::uint8_t kind;
        StaffBytes bytes;
        std::uint8_t expected;
    };
    const StaffBytes flat = {60, 60, 60, 60, 60, 60, 60};
    // The first five rows end at the job: the attributes are flat and still the codes differ. From
    // kind 17 on the leading attribute decides: a50 gives 4, a51 5, a55 6, a54 7, a53 8, a52 3 and
    // a67 9. Codes 3 and 9 can thus come from either source. In the row for 5 the bytes 40 and 90
    // become 8 and 18.
    const Case cases[] = {
        {23, flat, 9},
        {27, flat, 3},
        {35, flat, 2},
        {4, flat, 1},
        {0, flat, 1},
        // all equal: the first attribute, since the average is not above 1.2 times the maximum
        {17, flat, 4},
        {2, {40, 90, 40, 40, 40, 40, 40}, 5},
        {16, {40, 40, 40, 40, 40, 90, 40}, 6},
        {20, {40, 40, 40, 40, 90, 40, 40}, 7},
        {64, {40, 40, 40, 100, 40, 40, 40}, 8},
        {65, {40, 40, 90, 40, 40, 40, 40}, 3},
        {21, {40, 40, 40, 40, 40, 40, 95}, 9},
        // 58 and 60 are both 12 on the scale: the later one is not strictly greater
        {17, {58, 60, 20, 20, 20, 20, 20}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("job kind " + std::to_string(c.kind) + ", expected " + std::to_string(c.expected));
        const std::uint64_t staff =
            lay_out_staff(writer_, lay_out_job(writer_, MODULE, rvas_, c.kind), c.bytes);
        const auto port = staff_specialism(memory_, MODULE, staff);
        ASSERT_TRUE(port.has_value()) << port.error().text();
        EXPECT_EQ(*port, c.expected);
        EXPECT_EQ(low_bits(run_twin(memory_, routine(0x1961800), {staff}), 8).value, c.expected);
    }
    // With a divisor below one the average passes the maximum, and no attribute dominates.
    write_constant(0x4c05840, 0.9F);
    // The same job kind and attributes gave 4 above; only the constant in memory is new. Each
    // scaled attribute is 12, so two of them over 0.9 already make 26.7, past the limit of 1.2 ×
    // 12 = 14.4. The answer 1 also shows that the port reads the divisor at each call.
    const std::uint64_t staff = lay_out_staff(writer_, lay_out_job(writer_, MODULE, rvas_, 17), flat);
    const auto port = staff_specialism(memory_, MODULE, staff);
    ASSERT_TRUE(port.has_value()) << port.error().text();
    EXPECT_EQ(*port, 1u);
    EXPECT_EQ(low_bits(run_twin(memory_, routine(0x1961800), {staff}), 8).value, 1u);
}

TEST_P(RaterTwins, StaffSpecialismRefusesWhereTheGameGoesOn) {
    write_constant(0x4c05840, 6.0F);
    write_constant(0x4d8b628, 1.2F);
    struct Case {
        const char* name;
        std::uint64_t staff;
        const char* refusal;
    };
    const StaffBytes flat = {60, 60, 60, 60, 60, 60, 60};
    // The rows follow the path of the reads: staff object, job pointer, then the job's slot. Kind
    // 17 with flat attributes gives 4 when the slot is the known one, so the refusals for a
    // foreign or an empty slot can come only from the slot.
    const Case cases[] = {
        {"no job", lay_out_staff(writer_, 0, flat), "0x1961800 without a job object (block 0x1961824)"},
        {"a job of another class",
         lay_out_staff(writer_, lay_out_job(writer_, MODULE, rvas_, 17, UNKNOWN_RVA), flat), "job vt+0x50"},
        {"a job whose slot is empty",
         lay_out_staff(writer_, lay_out_job(writer_, MODULE, rvas_, 17, 0), flat), "job vt+0x50"},
        {"an unreadable job", lay_out_staff(writer_, NOWHERE, flat), "job vt+0x50"},
        {"an unreadable staff object", NOWHERE, "staff vbtable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto port = staff_specialism(memory_, MODULE, c.staff);
        ASSERT_FALSE(port.has_value());
        // The text is compared exactly, because it tells at which step the port stopped; a refusal
        // from a different step would otherwise pass unnoticed.
        EXPECT_EQ(port.error().text(), c.refusal);
        EXPECT_FALSE(run_twin(memory_, routine(0x1961800), {c.staff}).value);
    }
}

// A candidate as the estimate from current ability reads one: the second ability value at +0x266, current
// ability at +0x264, the stored estimate at +0x275 and the person id at the virtual base of byte 4 of the
// table at +8, + 0x14.
struct CandidateValues {
    std::int16_t second = 0;
    std::int16_t ca = 0;
    std::uint8_t stored = 0;
    // Kept as raw 32 bits, but the routine takes it as a signed number: 0xffffffff acts as -1,
    // whose remainder by 2 is -1 and not 1.
    std::uint32_t id = 0;
};

// Separate from the layout so that a test can refill one candidate many times. The id's place is
// written out as 0x300 + 0x14 and holds only while lay_out_candidate puts 0x300 into the base
// table.
void write_candidate_values(GameWriter& writer, std::uint64_t candidate, const CandidateValues& values) {
    writer.write_u32(candidate + 0x300 + 0x14, values.id);
    writer.write_u16(candidate + 0x266, static_cast<std::uint16_t>(values.second));
    writer.write_u16(candidate + 0x264, static_cast<std::uint16_t>(values.ca));
    writer.write_u8(candidate + 0x275, values.stored);
}

std::uint64_t lay_out_candidate(GameWriter& writer, const CandidateValues& values, std::uint64_t vtable = 0) {
    // The id at +0x314 is the highest field used and fits the 0x400 bytes. A table address of 0 is
    // enough for the estimate, which is run directly; the attribute tests pass a real one, since
    // they call through its slot.
    const std::uint64_t candidate = lay_out_object(writer, 0x400, vtable);
    const std::uint64_t vbtable = writer.allocate(16);
    writer.write_u32(vbtable + 4, 0x300);
    writer.write_u64(candidate + 8, vbtable);
    write_candidate_values(writer, candidate, values);
    return candidate;
}

TEST_P(RaterTwins, EstimateFromAbilityAgreesOverATableOfCandidates) {
    const std::int16_t seconds[] = {-5, 0, 90, 200, 32767};
    const std::int16_t abilities[] = {-1, 1, 120, 200, -32768};
    // NaN and ±1e10 have no 32-bit integer equivalent, and C++ leaves such a conversion undefined.
    // The interpreted routine's own answer is therefore the measure here, not a calculated one.
    const float scales[] = {1.0F, 1.15F, 0.6F, NAN_F, 1e10F, -1e10F};
    const std::uint8_t stored[] = {0, 77, 255};
    // Both parities with both signs: 0x7fffffff is odd and positive, 0xffffffff is -1, and
    // 0x80000000 is the lowest number and even.
    const std::uint32_t ids[] = {0, 1, 2, 0x7fffffff, 0xffffffff, 0x80000000};
    const std::uint64_t candidate = lay_out_candidate(writer_, {});
    for (float scale : scales) {
        write_constant(0x4d8e68c, scale);
        for (std::int16_t second : seconds) {
            for (std::int16_t ca : abilities) {
                for (std::uint8_t g : stored) {
                    for (std::uint32_t id : ids) {
                        const std::string what = "k " + std::to_string(scale) + ", P " +
                                                 std::to_string(second) + ", CA " + std::to_string(ca) +
                                                 ", stored " + std::to_string(g) + ", id " +
                                                 std::to_string(id);
                        // All four fields are written anew for each case, so nothing of the case
                        // before remains in the one shared candidate.
                        write_candidate_values(writer_, candidate, {second, ca, g, id});
                        const Outcome game =
                            run_twin(memory_, routine(ESTIMATE_FROM_CA_TWIN_RVA), {candidate});
                        expect_same(of_port(estimate_from_ca(memory_, candidate, MODULE)),
                                    sign_extended(game, 16), what);
                    }
                }
            }
        }
    }
}

TEST_P(RaterTwins, EstimateFromAbilityMovesTheStoredByteByTheIdsParity) {
    write_constant(0x4d8e68c, 1.0F);
    struct Case {
        const char* name;
        CandidateValues values;
        std::int16_t expected;
    };
    // The estimate moves by (3 + remainder of the id by 2) quarters towards the smaller of the two
    // abilities. Id 10 gives 60 + 80 × 3 ÷ 4 = 120, id 11 gives 140, and -1 has the remainder -1,
    // thus two quarters and 100. Downwards, -39 × 3 ÷ 4 is -29.25 and is cut to -29, so 71 is
    // expected; rounding down would give 70. The result is held to 0 ... 200.
    const Case cases[] = {
        {"even id: three quarters of the way", {200, 140, 60, 10}, 60 + (140 - 60) * 3 / 4},
        {"odd id: all the way", {200, 140, 60, 11}, 140},
        {"CA beyond the second value: the second value", {100, 140, 60, 11}, 100},
        {"downwards, truncating toward zero", {200, 61, 100, 10}, 100 - 117 / 4},
        {"a negative odd id: half the way", {200, 140, 60, 0xffffffff}, 100},
        {"below 0", {-40, 140, 0, 11}, 0},
        {"above 200", {250, 250, 255, 11}, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t candidate = lay_out_candidate(writer_, c.values);
        EXPECT_EQ(sign_extended(run_twin(memory_, routine(ESTIMATE_FROM_CA_TWIN_RVA), {candidate}), 16).value,
                  static_cast<std::uint64_t>(std::int64_t{c.expected}));
        const auto port = estimate_from_ca(memory_, candidate, MODULE);
        ASSERT_TRUE(port.has_value()) << port.error().text();
        EXPECT_EQ(*port, c.expected);
    }
}

TEST_P(RaterTwins, EstimateFromAbilityRefusesWhatItCannotRead) {
    write_constant(0x4d8e68c, 1.0F);
    // This candidate's own fields can be read, but the pointer at +8 is cleared, so the id can't
    // be reached. It shows that the port refuses instead of estimating with an id of 0.
    const std::uint64_t no_table = lay_out_candidate(writer_, {200, 140, 60, 11});
    writer_.write_u64(no_table + 8, 0);
    for (std::uint64_t candidate : {NOWHERE, no_table}) {
        EXPECT_FALSE(estimate_from_ca(memory_, candidate, MODULE).has_value());
        EXPECT_FALSE(run_twin(memory_, routine(ESTIMATE_FROM_CA_TWIN_RVA), {candidate}).value);
    }
}

TEST_P(RaterTwins, AttributeByteAgreesOnBothScales) {
    const std::uint64_t table = lay_out_vtable(writer_, MODULE, rvas_, {{0x58, 0x16174c0}});
    // Only the top bit chooses the scale: 0x7f has every other bit set and must still act like
    // 0x00.
    const std::uint8_t flags[] = {0x00, 0x7f, 0x80, 0xff};
    // Index 255 lies at 0x150 + 0xff = 0x24f, below the flags at +0x278, so writing an attribute
    // never changes the scale under test.
    const std::uint8_t indices[] = {0, 1, 63, 255};
    const std::uint64_t candidate = lay_out_candidate(writer_, {}, table);
    for (std::uint8_t flag : flags) {
        writer_.write_u8(candidate + 0x278, flag);
        for (std::uint8_t index : indices) {
            for (int value = 0; value <= 255; ++value) {
                const std::string what = "flags " + std::to_string(flag) + ", attribute " +
                                         std::to_string(index) + " = " + std::to_string(value);
                writer_.write_u8(candidate + 0x150 + index, static_cast<std::uint8_t>(value));
                const Outcome game = run_slot(candidate, 0x58, index);
                expect_same(of_port(contract_attribute_byte(memory_, candidate, MODULE, index)),
                            low_bits(game, 8), what);
            }
        }
    }
}

TEST_P(RaterTwins, AttributeByteGivesTheScaleEndsAndRefusesOtherClasses) {
    const std::uint64_t table = lay_out_vtable(writer_, MODULE, rvas_, {{0x58, 0x16174c0}});
    struct Case {
        std::uint8_t flags, value, expected;
    };
    // With the top bit set the byte is taken as signed: 200 is -56 and falls to the low end, 1,
    // while 127 is held at 20. Without the bit the byte comes back as it is, and 200 stays 200.
    const Case cases[] = {
        {0x80, 100, 20}, {0x80, 3, 1},     {0x80, 0, 1}, {0x80, 50, 10}, {0x80, 200, 1},
        {0x80, 127, 20}, {0x00, 100, 100}, {0x00, 3, 3}, {0x7f, 0, 0},   {0x7f, 200, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.flags) + ", " + std::to_string(c.value));
        const std::uint64_t candidate = lay_out_candidate(writer_, {}, table);
        writer_.write_u8(candidate + 0x278, c.flags);
        writer_.write_u8(candidate + 0x150 + 44, c.value);
        const auto port = contract_attribute_byte(memory_, candidate, MODULE, 44);
        ASSERT_TRUE(port.has_value()) << port.error().text();
        EXPECT_EQ(*port, c.expected);
        EXPECT_EQ(low_bits(run_slot(candidate, 0x58, 44), 8).value, c.expected);
    }
    for (std::uint64_t other : {UNKNOWN_RVA, std::uint64_t{0x160ace0}}) {
        const std::uint64_t candidate =
            lay_out_candidate(writer_, {}, lay_out_vtable(writer_, MODULE, rvas_, {{0x58, other}}));
        // The byte at the slot's usual place could be read in both cases, but a class with another
        // function there may compute its answer differently, so the port refuses by the slot and
        // doesn't guess.
        const auto port = contract_attribute_byte(memory_, candidate, MODULE, 44);
        ASSERT_FALSE(port.has_value());
        EXPECT_EQ(port.error().text(), "C vt+0x58");
        EXPECT_FALSE(run_slot(candidate, 0x58, 44).value) << std::hex << other;
    }
}

// The tests above are parameterised and run only through this line, once for each build.
INSTANTIATE_TEST_SUITE_P(Builds, RaterTwins, testing::ValuesIn(BUILDS), gate1_twin_fixture::twin_build_name);

} // namespace
} // namespace tessary::interest27::native::rater_twins_test
