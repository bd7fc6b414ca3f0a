/*
 * Checks the level that staff_job_level gives a candidate from a staff member's job, and the
 * smaller functions it is built from: attribute conversion, the specialism, the manager's style
 * code and the sums of statistics. LevelSpec describes a scene, lay_out_level writes it into a
 * LevelMemory, and level_of runs the routine and returns its number or refusal as text. Some tests
 * look at the memory's read log as well, to see how far a call went and in what order it read.
 * ManagerSpec and style_of do the same for the style code alone.
 */
#include "interest27/native/staff_job_level.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gate1_fixture.hpp"
#include "interest27/native/game_memory.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::staff_job_level_test {
namespace {

using namespace testkit::synthetic;
using gate1_fixture::Build;
using gate1_fixture::build_name;
using gate1_fixture::BUILDS;
using score_fixture::hex;
using score_fixture::outcome;
using score_fixture::UNKNOWN_RVA;

// The base that module addresses are added to, after `rvas` has translated them for the build
// under test.
constexpr std::uint64_t MODULE = 0x140000000;
// Below 2 GiB, so that a manager's vtordisp can lead to a null complete object.
constexpr std::uint64_t HEAP = 0x10000000;
constexpr std::uint64_t HEAP_SIZE = 0x100000;

// Goes through `rvas` like the other module addresses before it is used, so that the table lands
// where the build expects it.
constexpr std::uint64_t STYLE_TABLE_RVA = 0x506c5bc;
// The game's style table: index -> style code. Index 4 gives a code the level does not sum, index 9 the
// last byte.
constexpr std::array<std::uint8_t, 10> STYLE_TABLE = {0, 1, 2, 3, 4, 1, 2, 3, 0, 6};
// For each style code, an index of STYLE_TABLE that holds it. Codes 0 to 4 sit at their own index
// there, though code 1, for instance, is also found at index 5.
constexpr std::uint8_t STYLE_INDEX_OF_CODE[] = {0, 1, 2, 3, 4};

// The slot targets by which the classes of the staff member, his job and the candidate are
// recognised. A case puts UNKNOWN_RVA in their place to provoke a refusal.
constexpr std::uint64_t STAFF_SLOT_3C0 = 0x182fbb0;
constexpr std::uint64_t JOB_SLOT_50 = 0x3199e0;
constexpr std::uint64_t JOB_SLOT_68 = 0x319a10;
constexpr std::uint64_t CANDIDATE_SLOT_58 = 0x16174c0;

// The coaching attributes of a staff member in the order the specialism compares them, with the codes
// they stand for: a50 (4), a51 (5), a55 (6), a54 (7), a53 (8), a52 (3), a67 (9).
constexpr std::array<std::uint64_t, 7> COACHING_OFFSETS = {0x32, 0x33, 0x37, 0x36, 0x35, 0x34, 0x43};
using Coaching = std::array<std::uint8_t, 7>; // on the 1..20 scale, in that order

// A staff byte on the game's 1..100 scale that converts to `value` on the 1..20 scale.
std::uint8_t hundred_scale(std::uint8_t value) {
    // Values up to 20 give at most 100, which still fits a signed byte. For example 12 is stored
    // as 60 and read back as 12.
    return static_cast<std::uint8_t>(value * 5);
}

// Everything the staff job level reads, with the knobs its cases turn. The defaults give a coaching
// job at a club team whose first team's manager has style code 1 and whose value corrects by 0.
struct LevelSpec {
    // The staff member's job.
    bool job = true;
    // Kind 2 sends the specialism to the coaching attributes instead of deciding it by itself.
    std::uint8_t job_kind = 2;
    // Counts for whether the job applies when the first kind is 0 or 1.
    std::uint8_t job_second = 0;
    std::uint64_t job_slot_50 = JOB_SLOT_50;
    std::uint64_t job_slot_68 = JOB_SLOT_68;
    std::uint64_t staff_slot_3c0 = STAFF_SLOT_3C0;
    // The 12 stands for a51, so the specialism is 5. It must not come out as 2, which ends the
    // level with 0.
    Coaching coaching = {10, 12, 10, 10, 10, 10, 10};
    // The job's team and its club.
    bool team = true;
    // 0 marks a club team; with 1 the level is 0.
    std::uint8_t team_2f = 0;
    bool club = true;
    // The club's first team and its manager.
    bool teams = true;
    // False puts a null entry in the club's team list, whereas `teams` set to false leaves the
    // list empty.
    bool first_team = true;
    std::int16_t value = 5000;
    bool manager = true;
    // Read as a signed byte: 0x80 is negative and stops the level at 0.
    std::uint8_t manager_eb = 0;
    // An index into STYLE_TABLE, not a style code.
    std::uint8_t style_index = 1;
    std::uint64_t manager_slot_6a0 = 0xf706b0;
    // The game's singletons and constants.
    std::uint64_t date_slot_28 = 0xe5a3b0;
    std::uint64_t game_slot_98 = 0x38a04d0;
    // The sum of six coaching attributes is divided by this to get their average.
    float average_divisor = 6.0F; // K 0x4c05840
    // The highest attribute is multiplied by this share, and the specialism is 1 when the average
    // lies above the product.
    float dominance = 1.0F;       // K 0x4d8b628
    // The candidate's attribute bytes by number (others 10) and the class of his slot 0x58.
    std::map<std::uint8_t, std::uint8_t> attributes;
    std::uint64_t candidate_slot_58 = CANDIDATE_SLOT_58;
};

// Game memory of one build with the game's singletons and the style table laid out.
struct LevelMemory : gate1_fixture::Gate1Memory {
    // The low heap address comes from HEAP, so callers choose just the build.
    explicit LevelMemory(Build build) : Gate1Memory(build, HEAP, HEAP_SIZE) {}

    // Makes an object whose first word points to a table of the given slots, which is what the
    // class checks follow.
    std::uint64_t kind_object(std::map<std::uint64_t, std::uint64_t> slots, std::uint64_t size = 0x100) {
        std::uint64_t object = lay_out_object(writer, size);
        writer.write_u64(object, lay_out_vtable(writer, MODULE, rvas, slots));
        return object;
    }

    // Writes the globals that the level and the style code consult. It has to run before a call,
    // and a test that needs another value overwrites the global afterwards.
    void singletons(const LevelSpec& spec) {
        write_global_u64(writer, MODULE, rvas, 0x58262c0, kind_object({{0x28, spec.date_slot_28}}));
        // Slot 0x98 is checked on the way to the level; slot 0x50 comes into play when the
        // manager's statistics are counted.
        write_global_u64(writer, MODULE, rvas, 0x581f308,
                         kind_object({{0x50, 0x389da80}, {0x98, spec.game_slot_98}}));
        variant_types(0xa161e0);
        for (std::size_t i = 0; i < STYLE_TABLE.size(); ++i)
            writer.write_u8(MODULE + rvas(STYLE_TABLE_RVA) + i, STYLE_TABLE[i]);
        write_global_f32(writer, MODULE, rvas, 0x4c05840, spec.average_divisor);
        write_global_f32(writer, MODULE, rvas, 0x4d8b628, spec.dominance);
    }

    // G 0x581bf78: an object whose integer variant at +0x48 has the class `variant_slot_40` at slot 0x40.
    void variant_types(std::uint64_t variant_slot_40) {
        std::uint64_t types = lay_out_object(writer, 0x60);
        writer.write_u64(types + 0x48, lay_out_vtable(writer, MODULE, rvas, {{0x40, variant_slot_40}}));
        write_global_u64(writer, MODULE, rvas, 0x581bf78, types);
    }

    std::uint64_t job(std::uint8_t kind, std::uint8_t second, std::uint64_t team, std::uint64_t slot_50,
                      std::uint64_t slot_68) {
        return lay_out_g1_contract(
            writer, MODULE, rvas,
            {.slot_68_rva = slot_68, .slot_50_rva = slot_50, .team = team, .type = kind, .byte_c2 = second});
    }

    // A candidate whose attributes (kept on the 1..20 scale) are all 10 unless `attributes` says otherwise,
    // read through `slot_58`.
    std::uint64_t candidate(const std::map<std::uint8_t, std::uint8_t>& attributes, std::uint64_t slot_58) {
        // The defaults are written first, so that the numbers given by the caller replace them.
        G1CandidateFields fields;
        for (std::uint8_t n = 0; n <= 70; ++n)
            fields.attributes[n] = 10;
        for (const auto& [number, value] : attributes)
            fields.attributes[number] = value;
        return lay_out_g1_person(
                   writer, MODULE, rvas,
                   {.layout = PersonClass::B, .full_object_slots = {{0x58, slot_58}}, .candidate = fields})
            .person;
    }
};

// Addresses of the laid-out objects, kept so that tests can look for them in the read log. A 0
// means the scene leaves that part out.
struct LevelScene {
    std::uint64_t staff = 0;      // the staff object W
    std::uint64_t staff_base = 0; // the base holding his job at +0x80
    std::uint64_t job = 0;
    std::uint64_t team = 0;
    std::uint64_t club = 0;
    std::uint64_t first_team = 0;
    G1Manager manager;
    std::uint64_t candidate = 0;
};

// Builds from the far end of the chain back to the staff member: manager, first team, club, the
// job's team, job, staff. Each object stores the address of the one before it, so the order can't
// be changed. A part that is switched off leaves a null pointer in the object that would have held
// it.
LevelScene lay_out_level(LevelMemory& m, const LevelSpec& spec) {
    m.singletons(spec);
    LevelScene scene;
    if (spec.manager) {
        scene.manager = lay_out_g1_manager(
            m.writer, MODULE, m.rvas,
            {.slot_6a0 = spec.manager_slot_6a0, .style_index = spec.style_index, .byte_eb = spec.manager_eb});
    }
    if (spec.first_team)
        scene.first_team =
            lay_out_g1_team(m.writer, {.manager = scene.manager.manager, .value_a8 = spec.value});
    if (spec.club) {
        // The list is empty without `teams`; with `teams` but no first team it has one null entry.
        // The two reach the level by different checks.
        std::vector<std::uint64_t> teams;
        if (spec.teams) teams.push_back(scene.first_team);
        scene.club = lay_out_g1_club(m.writer, {.teams = teams});
    }
    // The job's team is an object of its own, not the club's first team, so reads of the two can
    // be told apart in the log.
    if (spec.team) scene.team = lay_out_g1_team(m.writer, {.club = scene.club, .byte_2f = spec.team_2f});
    if (spec.job)
        scene.job = m.job(spec.job_kind, spec.job_second, scene.team, spec.job_slot_50, spec.job_slot_68);
    // The spec's values are on the 1..20 scale, while the staff object stores the 1..100 scale,
    // hence the conversion.
    G1StaffFields staff;
    for (std::size_t i = 0; i < COACHING_OFFSETS.size(); ++i)
        staff.coaching[COACHING_OFFSETS[i]] = hundred_scale(spec.coaching[i]);
    const G1Person person = lay_out_g1_person(
        m.writer, MODULE, m.rvas,
        {.vtordisp = -16, .slots = {{0x3c0, spec.staff_slot_3c0}}, .contract = scene.job, .staff = staff});
    scene.staff = person.slot_660_object;
    scene.staff_base = person.vbase2;
    scene.candidate = m.candidate(spec.attributes, spec.candidate_slot_58);
    return scene;
}

// Builds its memory anew on each call, so cases can't influence one another.
std::string level_of(Build build, const LevelSpec& spec) {
    LevelMemory m(build);
    LevelScene scene = lay_out_level(m, spec);
    return outcome(staff_job_level(m.memory, MODULE, scene.staff, scene.candidate));
}

// The candidate's attributes of style `code` set so that they sum to `sum` (the last takes the rest).
std::map<std::uint8_t, std::uint8_t> attributes_summing(std::uint8_t code, int sum) {
    // The attribute numbers summed for each style code. Code 4 has no entry because the level sums
    // nothing for it, and `at` throws if it is asked for.
    static const std::map<std::uint8_t, std::vector<std::uint8_t>> STYLE_ATTRIBUTES = {
        {0, {22, 67, 37, 38}}, {1, {44, 53, 51, 52, 60}}, {2, {43, 33, 64, 68}}, {3, {51, 54, 18, 58}}};
    const std::vector<std::uint8_t>& numbers = STYLE_ATTRIBUTES.at(code);
    std::map<std::uint8_t, std::uint8_t> attributes;
    // Integer division leaves a remainder for the last attribute to take up. For code 1 and a sum
    // of 51, the first four get 10 and the fifth gets 51 - 40 = 11.
    const int each = sum / static_cast<int>(numbers.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const int value = i + 1 < numbers.size() ? each : sum - each * static_cast<int>(numbers.size() - 1);
        attributes[numbers[i]] = static_cast<std::uint8_t>(value);
    }
    return attributes;
}

// The stored byte is divided by 5, rounded to the nearest number and held within 1 to 20. So 12
// gives 2 and 13 gives 3, 97 gives 19 and 98 gives 20. The byte is signed: -7 gives 1, and 127
// stops at 20 instead of reaching 25.
TEST(StaffAttribute, ConvertsTheHundredScaleToTwenty) {
    struct Case {
        std::int8_t stored;
        std::uint8_t expected;
    };
    const std::vector<Case> cases = {{98, 20},  {100, 20}, {127, 20}, {3, 1},  {0, 1},   {-7, 1},
                                     {-128, 1}, {8, 2},    {12, 2},   {13, 3}, {50, 10}, {97, 19}};
    LevelMemory m(Build::Reference);
    const std::uint64_t staff = lay_out_object(m.writer, 0x50);
    for (const Case& c : cases) {
        m.writer.write_u8(staff + 0x43, static_cast<std::uint8_t>(c.stored));
        EXPECT_EQ(outcome(staff_attribute(m.memory, MODULE, staff, 0x43)), std::to_string(c.expected))
            << int{c.stored};
    }
    // Address 0x40 is outside the memory laid out, so the read fails and the label of the failed
    // read comes back.
    EXPECT_EQ(outcome(staff_attribute(m.memory, MODULE, 0x40, 0x32)), "staff attribute");
}

// The default coaching values answer 5, so a 5 means the attributes were consulted and another
// number means the kind alone decided. Kinds 4, 18, 36 and 66 lie just past kinds with an answer
// of their own and must fall back to 1.
TEST(StaffSpecialism, TheJobKindDecidesOrSendsToTheAttributes) {
    struct Case {
        std::uint8_t kind;
        std::uint8_t expected; // the coaching attributes laid out give 5 when they are consulted
    };
    const std::vector<Case> cases = {{23, 9}, {22, 9}, {27, 3}, {26, 3}, {35, 2}, {34, 2}, {17, 5},
                                     {16, 5}, {2, 5},  {3, 5},  {20, 5}, {21, 5}, {64, 5}, {65, 5},
                                     {4, 1},  {0, 1},  {1, 1},  {18, 1}, {36, 1}, {66, 1}};
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            LevelMemory m(build);
            LevelScene scene = lay_out_level(m, {.job_kind = c.kind});
            EXPECT_EQ(outcome(staff_specialism(m.memory, MODULE, scene.staff)), std::to_string(c.expected))
                << "kind " << int{c.kind} << ", " << build_name(build);
        }
}

// The attributes are compared in the order of COACHING_OFFSETS, and a later one replaces the
// highest so far only if it is greater. With 12 first and 12 last, the first keeps its place and
// the answer is 4.
TEST(StaffSpecialism, TheDominantAttributeGivesTheCode) {
    struct Case {
        const char* name;
        Coaching coaching; // a50, a51, a55, a54, a53, a52, a67
        float divisor;
        float dominance;
        std::uint8_t expected;
    };
    // With seven tens and a divisor of 6 the average is 60 / 6 = 10. It is not above 10 x 1.0, so
    // the first code wins, but it is above 10 x 0.9 = 9, which gives 1. In the NaN case the
    // average of 0 lies above 10 x -0.5 = -5, so that answer is 1 too.
    const std::vector<Case> cases = {
        {"all equal: the first", {10, 10, 10, 10, 10, 10, 10}, 6.0F, 1.0F, 4},
        {"a51 above", {10, 11, 10, 10, 10, 10, 10}, 6.0F, 1.0F, 5},
        {"a55 above", {10, 10, 11, 10, 10, 10, 10}, 6.0F, 1.0F, 6},
        {"a54 above", {10, 10, 10, 11, 10, 10, 10}, 6.0F, 1.0F, 7},
        {"a53 above", {10, 10, 10, 10, 11, 10, 10}, 6.0F, 1.0F, 8},
        {"a52 above", {10, 10, 10, 10, 10, 11, 10}, 6.0F, 1.0F, 3},
        {"a67 above", {10, 10, 10, 10, 10, 10, 11}, 6.0F, 1.0F, 9},
        {"a later equal maximum does not win", {12, 11, 10, 10, 10, 10, 12}, 6.0F, 1.0F, 4},
        {"the highest of several rises", {10, 11, 12, 13, 14, 15, 16}, 6.0F, 1.0F, 9},
        {"the average above the maximum's share", {10, 10, 10, 10, 10, 10, 10}, 6.0F, 0.9F, 1},
        // Six attributes make the average: a53 would lift it to 11 (above 20 x 0.5) and answer 1.
        {"a53 counts for the maximum only", {8, 8, 8, 8, 20, 8, 8}, 6.0F, 0.5F, 8},
        // 60 / 0.3 = 200 wraps to -56 as a signed byte, below any share.
        {"the average taken as a signed byte", {10, 10, 10, 10, 10, 10, 10}, 0.3F, 0.1F, 4},
        // Beyond the 32-bit range the conversion saturates (to -1 as a byte, not above -0.5); NaN gives 0.
        {"an average beyond the range saturates", {10, 10, 10, 10, 10, 10, 10}, 1e-30F, -0.05F, 4},
        {"a NaN average is 0",
         {10, 10, 10, 10, 10, 10, 10},
         std::numeric_limits<float>::quiet_NaN(),
         -0.5F,
         1},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            LevelMemory m(build);
            LevelScene scene = lay_out_level(
                m, {.coaching = c.coaching, .average_divisor = c.divisor, .dominance = c.dominance});
            EXPECT_EQ(outcome(staff_specialism(m.memory, MODULE, scene.staff)), std::to_string(c.expected))
                << c.name << ", " << build_name(build);
        }
}

TEST(StaffSpecialism, RefusesWithoutAJobAndForUnknownClasses) {
    for (Build build : BUILDS) {
        {
            LevelMemory m(build);
            // A staff member without a job is refused here, though staff_job_level answers 0 for
            // him, because it ends before it asks for the specialism.
            LevelScene scene = lay_out_level(m, {.job = false});
            EXPECT_EQ(outcome(staff_specialism(m.memory, MODULE, scene.staff)),
                      "0x1961800 without a job object (block 0x1961824)")
                << build_name(build);
        }
        {
            LevelMemory m(build);
            LevelScene scene = lay_out_level(m, {.job_slot_50 = UNKNOWN_RVA});
            EXPECT_EQ(outcome(staff_specialism(m.memory, MODULE, scene.staff)), "job vt+0x50")
                << build_name(build);
        }
    }
    LevelMemory m(Build::Reference);
    // The staff address itself can't be read, so the call stops at the first pointer it needs.
    EXPECT_EQ(outcome(staff_specialism(m.memory, MODULE, 0x40)), "staff vbtable");
}

TEST(StaffJobLevel, TheFirstTeamsValueCorrectsTheSum) {
    // The correction adj by the first team's value: the level is (sum - adj - 50) / 2, so sums of
    // 51 + adj and 52 + adj give 0 and 1, and any other correction changes one of them.
    struct Case {
        std::int16_t value;
        int adj;
    };
    // The values sit on both sides of the edges. The correction becomes 1 at 5600 and -1 at 4499,
    // reaches 9 at 6400 and -9 at 3600, and stays at 10 and -10 out to the ends of the signed
    // 16-bit range.
    const std::vector<Case> cases = {{6400, 9},   {7000, 10},  {32767, 10}, {5599, 0},    {5500, 0},
                                     {5600, 1},   {5100, 0},   {5099, 0},   {5050, 0},    {5000, 0},
                                     {4999, 0},   {4500, 0},   {4499, -1},  {4400, -1},   {3600, -9},
                                     {3599, -10}, {3000, -10}, {-150, -10}, {-32768, -10}};
    for (Build build : BUILDS)
        for (const Case& c : cases)
            for (int offset : {51, 52}) {
                // For value 7000 the sums are 61 and 62, and (61 - 10 - 50) / 2 = 0 and (62 - 10 -
                // 50) / 2 = 1. A correction of 9 would turn the first into 1, and one of 11 the
                // second into 0.
                const std::string level =
                    level_of(build, {.value = c.value, .attributes = attributes_summing(1, offset + c.adj)});
                EXPECT_EQ(level, offset == 51 ? "0" : "1")
                    << "value " << c.value << ", sum " << offset + c.adj << ", " << build_name(build);
            }
}

// Also pins the limits of the level: five attributes of 20 give (100 - 50) / 2 = 25, which is cut
// to 3, and four of 1 with a correction of 10 give -28, which is cut to -3. Between the limits the
// halving drops the fraction toward zero, so -5 gives -2, where rounding down would give -3.
TEST(StaffJobLevel, SumsTheAttributesOfTheManagersStyle) {
    struct Case {
        const char* name;
        std::uint8_t code;
        std::int16_t value;
        std::map<std::uint8_t, std::uint8_t> attributes;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"code 1, five attributes of 20, adj 0", 1, 5000, attributes_summing(1, 100), "3"},
        {"code 0, four attributes of 1, adj 10", 0, 7000, {{22, 1}, {67, 1}, {37, 1}, {38, 1}}, "-3"},
        {"a difference of -7 truncates to -3", 0, 5000, attributes_summing(0, 43), "-3"},
        {"a difference of -5 truncates toward zero", 0, 5000, attributes_summing(0, 45), "-2"},
        {"a difference of 5 truncates toward zero", 0, 5000, attributes_summing(0, 55), "2"},
        {"a difference of -1 is 0", 2, 5000, attributes_summing(2, 49), "0"},
        {"code 2's attributes", 2, 5000, attributes_summing(2, 52), "1"},
        {"code 3's attributes", 3, 5000, attributes_summing(3, 52), "1"},
        {"code 0's attributes", 0, 5000, attributes_summing(0, 52), "1"},
        {"code 1's five attributes", 1, 5000, attributes_summing(1, 53), "1"},
        // A byte above 127 counts as negative: 240 is -16, so 60 - 16 - 50 = -6.
        {"attribute bytes widen as signed", 0, 5000, {{22, 240}, {67, 20}, {37, 20}, {38, 20}}, "-3"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            // The other attributes are all 1: reading a wrong one moves the sum by several points.
            std::map<std::uint8_t, std::uint8_t> attributes;
            for (std::uint8_t n = 0; n <= 70; ++n)
                attributes[n] = 1;
            // Has to follow the loop that fills in the ones, or the case's own values would be
            // lost.
            for (const auto& [number, value] : c.attributes)
                attributes[number] = value;
            EXPECT_EQ(level_of(build, {.value = c.value,
                                       .style_index = STYLE_INDEX_OF_CODE[c.code],
                                       .attributes = attributes}),
                      c.expected)
                << c.name << ", " << build_name(build);
        }
}

// Switches off one condition of the level at a time, from the job down to the style code, and
// expects 0 instead of a refusal.
TEST(StaffJobLevel, StepsThatDoNotApplyGiveZero) {
    struct Case {
        const char* name;
        LevelSpec spec;
    };
    // Every case's attributes would give 3 were the step to apply.
    const auto high = attributes_summing(1, 100);
    // The raised attributes are needed because the default ones also end at 0: five tens make 50,
    // and (50 - 0 - 50) / 2 = 0. A case that wrongly ran through to the sum would pass unnoticed
    // with them.
    const std::vector<Case> cases = {
        {"no job", {.job = false, .attributes = high}},
        {"job kinds 1 and 1", {.job_kind = 1, .job_second = 1, .attributes = high}},
        {"job kinds 0 and 0", {.job_kind = 0, .job_second = 0, .attributes = high}},
        {"no team", {.team = false, .attributes = high}},
        {"a team that is no club team", {.team_2f = 1, .attributes = high}},
        {"a team without a club", {.club = false, .attributes = high}},
        {"specialism 2", {.job_kind = 34, .attributes = high}},
        {"a club without teams", {.teams = false, .attributes = high}},
        {"a null first team", {.first_team = false, .attributes = high}},
        {"no manager", {.manager = false, .attributes = high}},
        {"a manager whose byte +0xeb is negative", {.manager_eb = 0x80, .attributes = high}},
        {"style index 10: no style", {.style_index = 10, .attributes = high}},
        {"style index 255: no style", {.style_index = 255, .attributes = high}},
        {"style code 4", {.style_index = 4, .attributes = high}},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases)
            EXPECT_EQ(level_of(build, c.spec), "0") << c.name << ", " << build_name(build);

    // The second job kind counts when the first is 0 or 1; index 9 reads the table's last byte (code 6).
    for (Build build : BUILDS) {
        // With the first kind at 0 or 1, a second kind of 2 or 3 is enough for the job to apply,
        // so the full 3 comes out.
        EXPECT_EQ(level_of(build, {.job_kind = 1, .job_second = 2, .attributes = high}), "3")
            << build_name(build);
        EXPECT_EQ(level_of(build, {.job_kind = 0, .job_second = 3, .attributes = high}), "3")
            << build_name(build);
        EXPECT_EQ(level_of(build, {.style_index = 9, .attributes = high}), "0") << build_name(build);
    }
}

// Compares the start address of each logged read. A wider read that merely covers the address does
// not count, so callers must pass the address at which the routine begins its read.
bool was_read(const testkit::SegmentMemory& memory, std::uint64_t address) {
    const auto log = memory.read_log();
    return std::ranges::any_of(log, [&](const auto& read) { return read.address == address; });
}

// The result alone can't show where a call ended, since several early ends answer 0. The read log
// tells them apart.
TEST(StaffJobLevel, SpecialismTwoEndsBeforeTheClubsTeamsAreRead) {
    LevelMemory m(Build::Reference);
    LevelScene scene = lay_out_level(m, {.job_kind = 34});
    // Cleared after the layout, so that the log covers just the call under test.
    m.memory.clear_read_log();
    ASSERT_EQ(outcome(staff_job_level(m.memory, MODULE, scene.staff, scene.candidate)), "0");
    // Shows that the call got as far as the job's kind, without which the missing read below would
    // prove little.
    EXPECT_TRUE(was_read(m.memory, scene.job + 0x26));
    EXPECT_FALSE(was_read(m.memory, scene.club + 0x18));
}

TEST(StaffJobLevel, StyleCodeFourEndsAfterTheFirstTeamsValue) {
    LevelMemory m(Build::Reference);
    LevelScene scene = lay_out_level(m, {.style_index = 4});
    m.memory.clear_read_log();
    ASSERT_EQ(outcome(staff_job_level(m.memory, MODULE, scene.staff, scene.candidate)), "0");
    EXPECT_TRUE(was_read(m.memory, scene.first_team + 0xa8));
    // Attribute 44 is the first one read for style code 1. Had code 4 been summed like that one,
    // this read would be in the log.
    EXPECT_FALSE(was_read(m.memory, scene.candidate + 0x150 + 44));
}

// The order matters to callers because the first check that fails gives the refusal, so swapping
// two steps can change which label comes back.
TEST(StaffJobLevel, ReadsInTheRoutinesOrder) {
    for (Build build : BUILDS) {
        LevelMemory m(build);
        // The default scene passes each step. Its 0 is a computed one, from five attributes of 10
        // less 50, not an early end.
        LevelScene scene = lay_out_level(m, {});
        m.memory.clear_read_log();
        ASSERT_EQ(outcome(staff_job_level(m.memory, MODULE, scene.staff, scene.candidate)), "0");
        const auto log = m.memory.read_log();
        // Gives the position of the first read of an address. One that was never read reports a
        // failure and yields the length of the log, a position after the real reads.
        auto first_read = [&](std::uint64_t address) {
            auto found = std::ranges::find_if(log, [&](const auto& read) { return read.address == address; });
            EXPECT_NE(found, log.end()) << hex(address) << " is not read";
            return found - log.begin();
        };
        // In the expected order. The specialism is worked out before the club's teams are read,
        // the singletons come before the manager's style, and the first team's value is read after
        // the style code. The style table is read at +1 because the default style index is 1.
        const std::vector<std::pair<const char*, std::uint64_t>> milestones = {
            {"staff vbtable[4]", scene.staff},
            {"staff job", scene.staff_base + 0x80},
            {"job +0x26", scene.job + 0x26},
            {"job +0x10", scene.job + 0x10},
            {"team +0x2f", scene.team + 0x2f},
            {"team +0x30", scene.team + 0x30},
            {"the specialism's first attribute", scene.staff + 0x32},
            {"K 0x4c05840", MODULE + m.rvas(0x4c05840)},
            {"club teams", scene.club + 0x18},
            {"team0 +0x80", scene.first_team + 0x80},
            {"manager +0xeb", scene.manager.manager + 0xeb},
            {"G 0x58262c0", MODULE + m.rvas(0x58262c0)},
            {"G 0x581f308", MODULE + m.rvas(0x581f308)},
            {"manager vbtable[4]", scene.manager.manager},
            {"G 0x581bf78", MODULE + m.rvas(0x581bf78)},
            {"HP +0x348", scene.manager.human + 0x348},
            {"manager job", scene.manager.manager + 0x80},
            {"manager +0xe8", scene.manager.manager + 0xe8},
            {"G 0x506c5bc", MODULE + m.rvas(STYLE_TABLE_RVA) + 1},
            {"team0 +0xa8", scene.first_team + 0xa8},
            {"attribute 44", scene.candidate + 0x150 + 44},
            {"attribute 53", scene.candidate + 0x150 + 53},
            {"attribute 51", scene.candidate + 0x150 + 51},
            {"attribute 52", scene.candidate + 0x150 + 52},
            {"attribute 60", scene.candidate + 0x150 + 60},
        };
        // Comparing neighbours is enough to fix the whole order, since each must come strictly
        // before the next.
        for (std::size_t i = 1; i < milestones.size(); ++i)
            EXPECT_LT(first_read(milestones[i - 1].second), first_read(milestones[i].second))
                << milestones[i - 1].first << " before " << milestones[i].first << ", " << build_name(build);
    }
}

// Each refusal names the object and slot whose class was not recognised, so a caller can tell
// which step stopped. Where two classes are unknown, the one checked first gives the label.
TEST(StaffJobLevel, RefusalsCarryTheirLabels) {
    struct Case {
        const char* name;
        LevelSpec spec;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"a staff class of its own", {.staff_slot_3c0 = UNKNOWN_RVA}, "staff vt+0x3c0"},
        {"a first job kind of 0 of another class",
         {.job_kind = 0, .job_slot_68 = UNKNOWN_RVA},
         "job vt+0x68"},
        {"the specialism's job class", {.job_slot_50 = UNKNOWN_RVA}, "job vt+0x50"},
        {"the date singleton's class", {.date_slot_28 = UNKNOWN_RVA}, "G 0x58262c0 vt+0x28"},
        {"the game singleton's class", {.game_slot_98 = UNKNOWN_RVA}, "G 0x581f308 vt+0x98"},
        {"the manager's class", {.manager_slot_6a0 = UNKNOWN_RVA}, "manager vt+0x6a0"},
        {"the candidate's attribute class", {.candidate_slot_58 = UNKNOWN_RVA}, "C vt+0x58"},
        // The singletons are checked before the manager's style is asked for.
        {"the singleton before the manager",
         {.manager_slot_6a0 = UNKNOWN_RVA, .date_slot_28 = UNKNOWN_RVA},
         "G 0x58262c0 vt+0x28"},
        // A job that does not apply ends before its class is asked for by the specialism.
        {"no refusal where the job does not apply", {.job_kind = 1, .job_slot_50 = UNKNOWN_RVA}, "0"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases)
            EXPECT_EQ(level_of(build, c.spec), c.expected) << c.name << ", " << build_name(build);

    LevelMemory m(Build::Reference);
    // The null candidate does no harm here, because the staff address fails before the candidate
    // is needed.
    EXPECT_EQ(outcome(staff_job_level(m.memory, MODULE, 0x40, 0)), "staff vbtable[4]");
}

// The manager and the objects his style code reads, in memory of one build.
struct ManagerSpec {
    // Without a complete object the code comes straight from the manager's own index, before the
    // variant types are looked at.
    bool complete_object = true;
    // False sets the global G 0x581bf78 to null, which is refused once the manager has a complete
    // object.
    bool variant_types = true;
    std::uint64_t variant_slot_40 = 0xa161e0;
    // HP +0x348 and the statistics at HP +0x50: two records' counter pairs, none for a missing record.
    bool field_348 = false;
    bool stats = true;
    // 3 + 2 = 5, the smallest sum that passes the test for more than 4.
    std::optional<std::pair<std::uint16_t, std::uint16_t>> first_record =
        std::pair<std::uint16_t, std::uint16_t>{3, 2};
    std::optional<std::pair<std::uint16_t, std::uint16_t>> second_record;
    std::uint64_t game_slot_50 = 0x389da80;
    // The manager's job, its team and the team's style list.
    bool job = true;
    std::uint8_t job_kind = 2;
    bool job_team = true;
    bool style_list = true;
    // The last entry counts. Index 5 gives code 1, while the first entry's index 7 would give 3
    // and the manager's own index 2 gives 2, so the answer shows which source was used.
    std::vector<std::optional<std::uint8_t>> entries = {std::uint8_t{7},
                                                        std::uint8_t{5}}; // none: a null entry
    std::uint8_t own_index = 2;
};

// Lays out the list entries, their holder, the team, the job and the statistics before the
// manager, who stores the addresses of the last two.
std::string style_of(Build build, const ManagerSpec& spec) {
    LevelMemory m(build);
    m.singletons({});
    // Replaces the object that singletons() has just written, because LevelSpec has no knob for
    // slot 0x50. The call must therefore stay after singletons().
    write_global_u64(m.writer, MODULE, m.rvas, 0x581f308,
                     m.kind_object({{0x50, spec.game_slot_50}, {0x98, 0x38a04d0}}));
    if (!spec.variant_types)
        write_global_u64(m.writer, MODULE, m.rvas, 0x581bf78, 0);
    else
        m.variant_types(spec.variant_slot_40);

    std::uint64_t job = 0;
    if (spec.job) {
        std::uint64_t team = 0;
        if (spec.job_team) {
            // The team has a holder object even when the case has no style list, so that case
            // tests a missing list and not a missing holder.
            std::uint64_t holder = lay_out_object(m.writer, 0xb0);
            if (spec.style_list) {
                std::vector<std::uint64_t> entries;
                // A missing entry becomes a null pointer in the list and keeps its position, so a
                // null entry at the end is still the last one.
                for (const auto& entry : spec.entries)
                    entries.push_back(entry ? lay_out_g1_style_entry(m.writer, *entry) : 0);
                holder = lay_out_g1_style_holder(m.writer, entries);
            }
            team = lay_out_g1_team(m.writer, {.style_holder = holder});
        }
        job = m.job(spec.job_kind, 0, team, JOB_SLOT_50, JOB_SLOT_68);
    }
    std::uint64_t stats = 0;
    if (spec.stats) {
        // A missing record is passed as 0, a null pointer in the statistics object.
        auto record = [&](const auto& counters) {
            return counters ? lay_out_g1_stat_record(m.writer, counters->first, counters->second) : 0;
        };
        stats = lay_out_g1_stats_object(m.writer, record(spec.first_record), record(spec.second_record));
    }
    const G1Manager manager = lay_out_g1_manager(m.writer, MODULE, m.rvas,
                                                 {.complete_object = spec.complete_object,
                                                  .job = job,
                                                  .style_index = spec.own_index,
                                                  .field_348 = spec.field_348 ? 1u : 0u,
                                                  .stats = stats});
    return outcome(manager_style_code(m.memory, MODULE, manager.manager));
}

TEST(ManagerStyleCode, TheTeamsLastStyleEntryOrTheManagersOwnIndex) {
    // STYLE_TABLE: the last entry's index 5 gives 1, the manager's own index 2 gives 2.
    struct Case {
        const char* name;
        ManagerSpec spec;
        std::string expected;
    };
    // A last entry that is null or 0xff falls back to the manager's own index, but an entry of 10
    // does not: it lies past the table's last index, 9, and gives 255 for no style. With the
    // statistics required, the sum is judged in 16 bits: 0x7fff twice makes 65534, which is -2 and
    // so not above 4. A missing statistics object or missing records fail the same test.
    const std::vector<Case> cases = {
        {"the last entry of the team's list", {}, "1"},
        {"no complete object: the manager's own index", {.complete_object = false}, "2"},
        {"no job", {.job = false}, "2"},
        {"a job of kind 1", {.job_kind = 1}, "2"},
        {"a job without a team", {.job_team = false}, "2"},
        {"a team without a style list", {.style_list = false}, "2"},
        {"an empty style list", {.entries = {}}, "2"},
        {"a null last entry", {.entries = {std::uint8_t{5}, std::nullopt}}, "2"},
        {"a last entry of 0xff", {.entries = {std::uint8_t{5}, std::uint8_t{0xff}}}, "2"},
        {"a last entry of 9: the table's last byte", {.entries = {std::uint8_t{9}}}, "6"},
        {"a last entry of 10: no style", {.entries = {std::uint8_t{10}}}, "255"},
        {"an own index of 10: no style", {.job = false, .own_index = 10}, "255"},
        {"an own index of 9", {.job = false, .own_index = 9}, "6"},
        {"an own index of 0", {.job = false, .own_index = 0}, "0"},
        // With HP +0x348 set, the statistics must count more than 4 (as a signed 16-bit value).
        {"statistics of 5", {.field_348 = true}, "1"},
        {"statistics of 4",
         {.field_348 = true, .first_record = {{2, 2}}},
         "0x22dcae0 'tppn' list (block 0x22dcb70)"},
        {"statistics of two records",
         {.field_348 = true, .first_record = {{2, 1}}, .second_record = {{1, 1}}},
         "1"},
        {"statistics of 65534 are -2",
         {.field_348 = true, .first_record = {{0x7fff, 0}}, .second_record = {{0x7fff, 0}}},
         "0x22dcae0 'tppn' list (block 0x22dcb70)"},
        {"no statistics object",
         {.field_348 = true, .stats = false},
         "0x22dcae0 'tppn' list (block 0x22dcb70)"},
        {"statistics without records",
         {.field_348 = true, .first_record = std::nullopt},
         "0x22dcae0 'tppn' list (block 0x22dcb70)"},
        {"the game singleton's slot 0x50",
         {.field_348 = true, .game_slot_50 = UNKNOWN_RVA},
         "G 0x581f308 vt+0x50"},
        {"the variant types unset", {.variant_types = false}, "0x4b60 initialisation"},
        {"the variant types unset and no complete object",
         {.complete_object = false, .variant_types = false},
         "2"},
        {"the integer variant's class",
         {.variant_slot_40 = UNKNOWN_RVA, .field_348 = true},
         "int variant vt+0x40"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases)
            EXPECT_EQ(style_of(build, c.spec), c.expected) << c.name << ", " << build_name(build);
}

// Each record is first added up as a signed 16-bit number and then widened, and the two results
// are added in 64 bits. 0x7fff + 1 wraps to -32768 in each record, and together they give -65536,
// which 16 bits could not hold.
TEST(StatsPairSum, AddsBothRecordsSignExtended) {
    struct Case {
        const char* name;
        std::optional<std::pair<std::uint16_t, std::uint16_t>> first, second;
        std::int64_t expected;
    };
    const std::vector<Case> cases = {
        {"no records", std::nullopt, std::nullopt, 0},
        {"the first record", {{3, 4}}, std::nullopt, 7},
        {"the second record", std::nullopt, {{5, 6}}, 11},
        {"both records", {{3, 4}}, {{5, 6}}, 18},
        {"negative sums stay negative", {{0xffff, 0}}, {{0xffff, 0}}, -2},
        {"each record wraps on its own", {{0x7fff, 1}}, {{0x7fff, 1}}, -65536},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            LevelMemory m(build);
            // The sum checks the class of the integer variant, so this global has to be there even
            // though the other singletons are left out.
            m.variant_types(0xa161e0);
            auto record = [&](const auto& counters) {
                return counters ? lay_out_g1_stat_record(m.writer, counters->first, counters->second) : 0;
            };
            const std::uint64_t stats = lay_out_g1_stats_object(m.writer, record(c.first), record(c.second));
            EXPECT_EQ(stats_pair_sum(m.memory, MODULE, stats), Ported<std::int64_t>(c.expected))
                << c.name << ", " << build_name(build);
        }

    LevelMemory m(Build::Reference);
    const std::uint64_t stats = lay_out_g1_stats_object(m.writer, 0, 0);
    // From here on one memory is used for three refusals, and the global is rewritten between
    // them.
    write_global_u64(m.writer, MODULE, m.rvas, 0x581bf78, 0);
    EXPECT_EQ(outcome(stats_pair_sum(m.memory, MODULE, stats)),
              "0x4b60 variant-type initialisation (G 0x581bf78 null)");
    m.variant_types(UNKNOWN_RVA);
    EXPECT_EQ(outcome(stats_pair_sum(m.memory, MODULE, stats)), "int variant vt+0x40");
    // The known class goes back in first, so that the last call passes the variant check and fails
    // on the unreadable statistics address instead.
    m.variant_types(0xa161e0);
    EXPECT_EQ(outcome(stats_pair_sum(m.memory, MODULE, 0x40)), "stats +8");
}

// The two counters are unsigned in memory and their sum is cut to a signed 16-bit number: 0x7fff +
// 1 becomes -32768, and 0x8000 + 0x8000 becomes 0.
TEST(StatSum, AddsTheCountersInSixteenBits) {
    struct Case {
        std::uint16_t at_e0, at_c8;
        std::int16_t expected;
    };
    const std::vector<Case> cases = {{1, 2, 3},           {0x7fff, 1, -32768},  {0xffff, 1, 0},
                                     {0x8000, 0x8000, 0}, {0xffff, 0xffff, -2}, {0, 0x7fff, 32767}};
    LevelMemory m(Build::Reference);
    for (const Case& c : cases) {
        const std::uint64_t record = lay_out_g1_stat_record(m.writer, c.at_e0, c.at_c8);
        // Cleared for each record, since the log is compared as a whole: two reads of two bytes,
        // first at +0xe0 and then at +0xc8, and no others.
        m.memory.clear_read_log();
        EXPECT_EQ(outcome(stat_sum(m.memory, MODULE, record)), std::to_string(c.expected))
            << c.at_e0 << " + " << c.at_c8;
        EXPECT_EQ(m.memory.read_log(),
                  (std::vector<testkit::SegmentMemory::ReadRecord>{{record + 0xe0, 2}, {record + 0xc8, 2}}));
    }
    EXPECT_EQ(outcome(stat_sum(m.memory, MODULE, 0x40)), "stat +0xe0");
}

TEST(AttributeReader, WidensTheAttributeByteAsSigned) {
    LevelMemory m(Build::Reference);
    // 0x80 and 0xff tell signed widening from unsigned: they must come back as -128 and -1, not as
    // 128 and 255.
    const std::uint64_t candidate = m.candidate({{3, 20}, {4, 0x80}, {5, 0xff}}, CANDIDATE_SLOT_58);
    const AttributeReader attribute = attribute_reader(m.memory, candidate, MODULE);
    EXPECT_EQ(outcome(attribute(3)), "20");
    EXPECT_EQ(outcome(attribute(4)), "-128");
    EXPECT_EQ(outcome(attribute(5)), "-1");
    // On the 1..100 scale the byte is converted first.
    m.writer.write_u8(candidate + 0x278, 0x80);
    // The reader was made before the byte at +0x278 was changed and still follows the change, so
    // the scale is looked up on each call. The stored 20 now counts as 20 / 5 = 4.
    EXPECT_EQ(outcome(attribute(3)), "4");

    // A candidate whose slot 0x58 leads to an unknown class gives a refusal in place of a number,
    // so callers must check the result of each attribute they read.
    const std::uint64_t other = m.candidate({}, UNKNOWN_RVA);
    EXPECT_EQ(outcome(attribute_reader(m.memory, other, MODULE)(3)), "C vt+0x58");
}

} // namespace
} // namespace tessary::interest27::native::staff_job_level_test
