/*
 * Tests the bonus a club's objectives add to a score, and the attribute group that decides it, on
 * game memory laid out by hand. ObjectiveMemory builds a game that needs just a list of objectives
 * to earn a bonus; a test changes one part of it and compares the answer as text, either a number
 * or the message of a refusal. A run goes from the club to its first team, holder, details and
 * objective list, then sets each objective's code against the candidate's strongest attribute
 * group. The memory has to be laid out in full before run() or group() is called.
 */
#include "interest27/native/club_objective_test.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gate1_fixture.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::club_objective_test_test {
namespace {

using gate1_fixture::Build;
using gate1_fixture::BUILDS;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::ScoreMemory;
using score_fixture::UNKNOWN_RVA;
namespace synthetic = testkit::synthetic;

// With a start of 1000, an expected 1000 means that nothing was earned, 1150 one bonus and 1300
// two.
constexpr std::int32_t SCORE = 1000;
constexpr std::int16_t VALUE_260 = 300;
// The factors: codes 103, 104 and the others; 300 × 0.5 gives a bonus of 150.
constexpr float FACTOR_103 = 3.0F;
// The three factors differ so that a mix-up shows in the result: 300 × 3 would add 900 and 300 × 4
// would add 1200 where 150 is expected.
constexpr float FACTOR_104 = 4.0F;
constexpr float FACTOR = 0.5F;
constexpr std::int32_t BONUS = 150;
constexpr const char* CODES_100_105 = "0x38837e0 (club objective test, codes 100..105) not ported";

// The attribute offsets of each group, groups 1 to 9.
const std::map<int, std::vector<std::uint16_t>>& group_offsets() {
    // The groups hold two to five offsets, so a plain sum would favour the large ones; the scores
    // tested below amount to sum × 10 / count. Offset 0x173 is in both group 3 and group 5, so
    // raising one of these groups lifts the other too.
    static const std::map<int, std::vector<std::uint16_t>> groups = {
        {1, {0x17a, 0x182, 0x167, 0x17d}},
        {2, {0x15f, 0x161, 0x163, 0x166, 0x176}},
        {3, {0x170, 0x169, 0x171, 0x173}},
        {4, {0x18a, 0x17b, 0x17c}},
        {5, {0x168, 0x164, 0x173, 0x194}},
        {6, {0x179, 0x160, 0x175, 0x193, 0x189}},
        {7, {0x162, 0x186}},
        {8, {0x183, 0x191, 0x184, 0x18d}},
        {9, {0x181, 0x185}},
    };
    return groups;
}

// Every attribute at `base`, those of `group` (0 for none) at `high`.
std::map<std::uint8_t, std::uint8_t> attributes(std::uint8_t base, int group = 0, std::uint8_t high = 0) {
    // Keys are distances from 0x150, the form the candidate layout takes. The largest offset,
    // 0x194, gives 0x44, so the cast to one byte loses nothing.
    std::map<std::uint8_t, std::uint8_t> bytes;
    for (const auto& [g, offsets] : group_offsets())
        for (std::uint16_t offset : offsets)
            bytes[static_cast<std::uint8_t>(offset - 0x150)] = base;
    // The group is written after the base so that its value wins. For group 5 this also puts 0x173
    // at the high value for group 3, which shares it.
    if (group != 0)
        for (std::uint16_t offset : group_offsets().at(group))
            bytes[static_cast<std::uint8_t>(offset - 0x150)] = high;
    return bytes;
}

// The defaults describe an objective that earns the bonus for a group 6 candidate, so a case names
// just the field it changes.
struct Objective {
    std::uint8_t code = 150;
    std::int8_t level = 4; // +0x2d
    std::uint8_t byte_38 = 1;
};

// The club with its vision objectives, the club manager global and the factors; the candidate of a group.
struct ObjectiveMemory : ScoreMemory {
    explicit ObjectiveMemory(Build build) : ScoreMemory(build) {
        // This chain leads to the objectives: teams at club +0x18, holder at team +0xa0, details
        // at holder +0xc8, list at details +0x78. The early-leave test cuts these links one at a
        // time and expects the score back unchanged.
        vector_at(club + 0x18, {team0});
        writer.write_u64(team0 + 0xa0, holder);
        writer.write_u64(holder + 0xc8, details);
        // Kind 1 lets the test go on, as kind 4 does; with kind 2 the score stays as it was.
        writer.write_u8(details + 0x74, 1);
        writer.write_u64(details + 0x78, list);
        // The manager has to be of this class. With another function in slot 0x78 the result is a
        // refusal, not a score.
        global_u64(0x581f5c8, kind_object(0x78, 0x1bcc510));
        synthetic::write_global_f32(writer, MODULE, rvas, 0x4c074f4, FACTOR_103);
        synthetic::write_global_f32(writer, MODULE, rvas, 0x4d906d8, FACTOR_104);
        synthetic::write_global_f32(writer, MODULE, rvas, 0x4c4c130, FACTOR);
        context = EvalContext{.club = club, .module_base = MODULE, .day = 200, .year = 2026};
        // One attribute group has to stand out: with 20 against 1, group 6 scores 200 and the
        // others 10. Tests that need another group call candidate() again.
        candidate(attributes(1, 6, 20));
    }

    // These initializers run after the ScoreMemory base is built and before the constructor body,
    // so object() can already allocate and the body can already link the addresses.
    std::uint64_t club = object(0x100);
    std::uint64_t team0 = object(0x100);
    std::uint64_t holder = object(0x100);
    std::uint64_t details = object(0x100);
    std::uint64_t list = object(0x20);
    EvalContext context;

    void vector_at(std::uint64_t where, const std::vector<std::uint64_t>& items) {
        // The 8 spare bytes give an empty vector a real allocation too. Its begin and end are then
        // equal, which is an empty list and not a null one.
        const std::uint64_t begin = writer.allocate(8 * items.size() + 8);
        for (std::size_t i = 0; i < items.size(); ++i)
            writer.write_u64(begin + 8 * i, items[i]);
        synthetic::write_vector_bounds(writer, where, begin, begin + 8 * items.size());
    }
    // Returns the objectives' addresses in list order, so that a test can lay the list again with
    // a change, such as a null entry in front. A second call points the list at new items and does
    // not add to the old ones.
    std::vector<std::uint64_t> objectives(const std::vector<Objective>& laid) {
        std::vector<std::uint64_t> items;
        for (const Objective& o : laid) {
            const std::uint64_t at = object(0x40);
            writer.write_u8(at + 0x38, o.byte_38);
            writer.write_u8(at + 0x2c, o.code);
            writer.write_u8(at + 0x2d, static_cast<std::uint8_t>(o.level));
            items.push_back(at);
        }
        vector_at(list, items);
        return items;
    }
    // The candidate with these attribute bytes (offset - 0x150 -> byte), the scale byte and his slots
    // 0x350 and 0x3d8.
    void candidate(std::map<std::uint8_t, std::uint8_t> bytes, std::uint8_t scale = 0,
                   std::uint64_t slot_350 = 0x1617690, std::uint64_t slot_3d8 = 0x1617680) {
        // Each call lays out a new person and points the context at it, so the last call before
        // run() or group() decides who is tested.
        synthetic::G1PersonLayout p;
        p.candidate = synthetic::G1CandidateFields{
            .attributes = std::move(bytes), .value_260 = VALUE_260, .scale = scale};
        p.full_object_slots = {{0x350, slot_350}, {0x3d8, slot_3d8}};
        context.person = synthetic::lay_out_g1_person(writer, MODULE, rvas, p).person;
    }
    // Another club of 0 means there is none. The text form lets one comparison cover both a score
    // and a refusal.
    std::string run(std::uint64_t other_club = 0, std::int32_t score = SCORE) {
        return outcome(club_objective_test(memory, other_club, context, score));
    }
    std::string group() { return outcome(person_attribute_group(memory, context.person)); }
};

TEST(PersonAttributeGroup, TheHighestScoreWinsAndTiesKeepTheEarlierGroup) {
    struct Case {
        std::string name;
        std::map<std::uint8_t, std::uint8_t> bytes;
        std::uint8_t scale;
        std::string expected;
    };
    // A group has to score above 0 to be chosen, otherwise the answer is 0. The byte 0xff counts
    // as -1; read as unsigned it would be 255 and group 1 would win. At 10 all nine groups tie,
    // and the first one is kept.
    std::vector<Case> cases = {
        {"every attribute 10: all score 100", attributes(10), 0, "1"},
        {"every attribute 0", attributes(0), 0, "0"},
        {"every attribute -1", attributes(0xff), 0, "0"},
        {"on the 1-100 scale, every attribute 48 counts as 10", attributes(48), 0x80, "1"},
    };
    // Each group's attributes at 15, the others at 5: that group scores 150, none other more than 75.
    for (int g = 1; g <= 9; ++g)
        cases.push_back({"group " + std::to_string(g) + " high", attributes(5, g, 15), 0, std::to_string(g)});
    // Against 100 for the others: group 9 at 5 x 21 = 105, group 4 at 10 x 31 / 3 = 103 (truncated).
    auto nine = attributes(10);
    nine[0x181 - 0x150] = 11;
    cases.push_back({"group 9 at 105", nine, 0, "9"});
    auto four = attributes(10);
    // The sum is 11 + 10 + 10 = 31, and 310 / 3 gives 103. Dividing before multiplying would give
    // 10 × 10 = 100, a tie that group 1 would win.
    four[0x18a - 0x150] = 11;
    cases.push_back({"group 4 at 103", four, 0, "4"});
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ObjectiveMemory m(build);
            m.candidate(c.bytes, c.scale);
            EXPECT_EQ(m.group(), c.expected);
        }
    }
}

TEST(SumPersonAttributes, ConvertsThe1To100Scale) {
    struct Case {
        std::uint8_t stored;
        std::int32_t plain;
        std::int32_t scaled;
    };
    // The scaled column fits (value + 2) / 5, truncated and held to 1..20: 97 gives 99 / 5 = 19,
    // 98 gives 20, 7 gives 1 and 8 gives 2. Zero and negative bytes end at 1, and 127 would give
    // 25 but stops at 20.
    const Case cases[] = {
        {100, 100, 20}, {98, 98, 20}, {97, 97, 19},  {8, 8, 2},       {7, 7, 1},
        {1, 1, 1},      {0, 0, 1},    {0xfd, -3, 1}, {0x80, -128, 1}, {127, 127, 20},
    };
    // One offset makes the sum equal to the single converted value; 0x160 is key 0x10 in the
    // candidate's bytes.
    const std::uint16_t offsets[] = {0x160};
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.stored});
        ObjectiveMemory m(Build::Reference);
        m.candidate({{0x10, c.stored}});
        EXPECT_EQ(outcome(sum_person_attributes(m.memory, m.context.person, false, offsets)),
                  std::to_string(c.plain));
        EXPECT_EQ(outcome(sum_person_attributes(m.memory, m.context.person, true, offsets)),
                  std::to_string(c.scaled));
    }
    ObjectiveMemory m(Build::Reference);
    // Address 0x10 cannot be read as a person. The two messages differ because the group function
    // reads +0x278 before it comes to an attribute.
    EXPECT_EQ(outcome(sum_person_attributes(m.memory, 0x10, false, offsets)), "C attribute");
    EXPECT_EQ(outcome(person_attribute_group(m.memory, 0x10)), "C +0x278");
}

TEST(ClubObjectiveTest, AddsTheBonusForEachObjectiveTheGroupEarns) {
    struct Case {
        const char* name;
        int group;
        std::vector<Objective> objectives;
        std::int32_t expected;
    };
    // An objective counts when its +0x2d is 4, its +0x38 is not 0 and its code suits the
    // candidate's group. The value -1 shows that +0x2d is signed: as an unsigned 255 it would pass
    // a lower limit of 4. The last case shows that this check comes before the code is looked at,
    // since code 103 would otherwise refuse.
    const std::vector<Case> cases = {
        {"code 150 for group 6", 6, {{.code = 150}}, SCORE + BONUS},
        {"two code-150 objectives add twice", 6, {{.code = 150}, {.code = 150}}, SCORE + 2 * BONUS},
        {"code 150 for group 5", 5, {{.code = 150}}, SCORE},
        {"code 155 for group 6", 6, {{.code = 155}}, SCORE + BONUS},
        {"code 151 for group 5", 5, {{.code = 151}}, SCORE + BONUS},
        {"code 152 for group 2", 2, {{.code = 152}}, SCORE + BONUS},
        {"code 153 for group 1", 1, {{.code = 153}}, SCORE + BONUS},
        {"code 154 for group 7", 7, {{.code = 154}}, SCORE + BONUS},
        {"code 154 for group 8", 8, {{.code = 154}}, SCORE},
        {"code 157 for group 8", 8, {{.code = 157}}, SCORE + BONUS},
        {"+0x2d 3 is skipped", 6, {{.code = 150, .level = 3}}, SCORE},
        {"+0x2d -1 is skipped", 6, {{.code = 150, .level = -1}}, SCORE},
        {"+0x38 0 is skipped", 6, {{.code = 150, .byte_38 = 0}}, SCORE},
        {"codes 106, 107, 124 and 127 earn nothing",
         6,
         {{.code = 106}, {.code = 107}, {.code = 124}, {.code = 127}},
         SCORE},
        {"codes 99, 108, 149 and 158 are not looked at",
         6,
         {{.code = 99}, {.code = 108}, {.code = 149}, {.code = 158}},
         SCORE},
        {"code 103 with +0x2d 3 is skipped", 6, {{.code = 103, .level = 3}, {.code = 150}}, SCORE + BONUS},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ObjectiveMemory m(build);
            m.candidate(attributes(1, c.group, 20));
            m.objectives(c.objectives);
            EXPECT_EQ(m.run(), std::to_string(c.expected));
        }
    }
}

TEST(ClubObjectiveTest, Codes100To105Refuse) {
    for (std::uint8_t code : {100, 101, 102, 103, 104, 105}) {
        SCOPED_TRACE(int{code});
        ObjectiveMemory m(Build::Reference);
        // The code 150 in front has already earned its bonus, yet the refusal replaces the whole
        // result and no partial score comes back.
        m.objectives({{.code = 150}, {.code = code, .level = 4}});
        EXPECT_EQ(m.run(), CODES_100_105);
    }
}

TEST(ClubObjectiveTest, Codes151And156CheckTheCandidatesSlotAndBytes) {
    struct Case {
        const char* name;
        std::uint8_t code;
        int group;
        std::map<std::uint8_t, std::uint8_t> extra; // offset - 0x150 -> byte
        std::uint64_t slot_350;
        std::uint64_t slot_3d8;
        const char* expected;
    };
    // For group 4, code 151 also needs one of the bytes +0x152 to +0x154 at 15 or more; for group
    // 9, code 156 needs +0x15c at 15 or more. The slot is checked just where such a byte is
    // needed, so an unknown slot does no harm for group 5 or group 8.
    const std::vector<Case> cases = {
        {"151, group 4, C +0x153 15", 151, 4, {{3, 15}}, 0x1617690, 0x1617680, "1150"},
        {"151, group 4, C +0x154 15", 151, 4, {{4, 15}}, 0x1617690, 0x1617680, "1150"},
        {"151, group 4, C +0x152 15", 151, 4, {{2, 15}}, 0x1617690, 0x1617680, "1150"},
        {"151, group 4, all 14", 151, 4, {{2, 14}, {3, 14}, {4, 14}}, 0x1617690, 0x1617680, "1000"},
        {"151, group 4, another slot 0x350", 151, 4, {{3, 15}}, UNKNOWN_RVA, 0x1617680, "C vt+0x350"},
        {"151, group 5, another slot 0x350", 151, 5, {}, UNKNOWN_RVA, 0x1617680, "1150"},
        {"156, group 9, C +0x15c 15", 156, 9, {{0xc, 15}}, 0x1617690, 0x1617680, "1150"},
        {"156, group 9, C +0x15c 14", 156, 9, {{0xc, 14}}, 0x1617690, 0x1617680, "1000"},
        {"156, group 9, another slot 0x3d8", 156, 9, {{0xc, 15}}, 0x1617690, UNKNOWN_RVA, "C vt+0x3d8"},
        {"156, group 8", 156, 8, {{0xc, 15}}, 0x1617690, UNKNOWN_RVA, "1000"},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ObjectiveMemory m(build);
            auto bytes = attributes(1, c.group, 20);
            // The extra keys 2, 3, 4 and 0xc lie below the lowest group offset, 0x15f, so they
            // cannot change which group wins.
            for (const auto& [at, value] : c.extra)
                bytes[at] = value;
            m.candidate(bytes, 0, c.slot_350, c.slot_3d8);
            m.objectives({{.code = c.code}});
            EXPECT_EQ(m.run(), c.expected);
        }
    }
}

TEST(ClubObjectiveTest, LeavesTheScoreWhereTheGameLeavesEarly) {
    struct Case {
        const char* name;
        std::function<std::uint64_t(ObjectiveMemory&)> change; // gives the other club, 0 for none
        std::int32_t score;
        const char* expected;
    };
    // Builds the step that lays out another club. A value becomes +0xa8 of its first team; without
    // one the club has no teams at all.
    auto other = [](std::uint32_t id, std::optional<std::int16_t> value) {
        return [id, value](ObjectiveMemory& m) {
            const std::uint64_t club = synthetic::lay_out_object(m.writer, 0x100, 0, id);
            if (!value) {
                m.vector_at(club + 0x18, {});
                return club;
            }
            const std::uint64_t team = m.object(0x100);
            m.writer.write_u16(team + 0xa8, static_cast<std::uint16_t>(*value));
            m.vector_at(club + 0x18, {team});
            return club;
        };
    };
    // The limits are tested on both sides: -100001 comes back untouched while -100000 becomes
    // -99850, and 9500 leaves early while 9499 goes on. The team value is signed, so -9500 goes on
    // as well. Ids 602 and 915 leave early whatever the teams hold.
    const std::vector<Case> cases = {
        {"the plain test", nullptr, SCORE, "1150"},
        {"a score of -100001", nullptr, -100'001, "-100001"},
        {"a score of -100000 goes on", nullptr, -100'000, "-99850"},
        {"an other club of id 915", other(915, 9000), SCORE, "1000"},
        {"an other club of id 602", other(602, std::nullopt), SCORE, "1000"},
        {"an other club of id 916", other(916, 9000), SCORE, "1150"},
        {"an other club's first team at 9500", other(1, 9500), SCORE, "1000"},
        {"an other club's first team at 9499", other(1, 9499), SCORE, "1150"},
        {"an other club's first team at -9500", other(1, -9500), SCORE, "1150"},
        {"an other club without teams", other(1, std::nullopt), SCORE, "1150"},
        {"no teams",
         [](ObjectiveMemory& m) {
             m.vector_at(m.club + 0x18, {});
             return std::uint64_t{0};
         },
         SCORE, "1000"},
        {"no holder",
         [](ObjectiveMemory& m) {
             m.writer.write_u64(m.team0 + 0xa0, 0);
             return std::uint64_t{0};
         },
         SCORE, "1000"},
        {"no details",
         [](ObjectiveMemory& m) {
             m.writer.write_u64(m.holder + 0xc8, 0);
             return std::uint64_t{0};
         },
         SCORE, "1000"},
        {"details kind 2",
         [](ObjectiveMemory& m) {
             m.writer.write_u8(m.details + 0x74, 2);
             return std::uint64_t{0};
         },
         SCORE, "1000"},
        {"details kind 4",
         [](ObjectiveMemory& m) {
             m.writer.write_u8(m.details + 0x74, 4);
             return std::uint64_t{0};
         },
         SCORE, "1150"},
        {"no vision list",
         [](ObjectiveMemory& m) {
             m.writer.write_u64(m.details + 0x78, 0);
             return std::uint64_t{0};
         },
         SCORE, "1000"},
        {"an empty vision list",
         [](ObjectiveMemory& m) {
             m.vector_at(m.list, {});
             return std::uint64_t{0};
         },
         SCORE, "1000"},
        {"a null objective is skipped",
         [](ObjectiveMemory& m) {
             std::vector<std::uint64_t> items = m.objectives({{.code = 150}});
             items.insert(items.begin(), 0);
             m.vector_at(m.list, items);
             return std::uint64_t{0};
         },
         SCORE, "1150"},
        {"another club manager class",
         [](ObjectiveMemory& m) {
             m.global_u64(0x581f5c8, m.kind_object(0x78, UNKNOWN_RVA));
             return std::uint64_t{0};
         },
         SCORE, "club manager vt+0x78"},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ObjectiveMemory m(build);
            // The objectives have to be laid before the change, because some changes replace the
            // list and would otherwise be overwritten.
            m.objectives({{.code = 150}});
            const std::uint64_t other_club = c.change ? c.change(m) : 0;
            EXPECT_EQ(m.run(other_club, c.score), c.expected);
        }
    }
}

TEST(ClubObjectiveTest, AnOtherClubOfASkippedIdReadsNoClub) {
    ObjectiveMemory m(Build::Reference);
    const std::uint64_t other = synthetic::lay_out_object(m.writer, 0x100, 0, 915);
    // With an unreadable club, the plain 1000 for id 915 proves that the other club's id is
    // checked first. Id 914 goes on to the club and refuses there.
    m.context.club = 0x10;
    EXPECT_EQ(m.run(other), "1000");
    const std::uint64_t plain = synthetic::lay_out_object(m.writer, 0x100, 0, 914);
    m.vector_at(plain + 0x18, {});
    EXPECT_EQ(m.run(plain), "club teams");
}

TEST(ClubObjectiveTest, TheBonusSaturatesAndTheSumWraps) {
    ObjectiveMemory m(Build::Reference);
    // 300 × infinity is held at the largest 32-bit integer, 2147483647, before it is added. The
    // sum itself is not held, so a start of 1 passes the top and lands on the smallest value.
    synthetic::write_global_f32(m.writer, MODULE, m.rvas, 0x4c4c130, std::numeric_limits<float>::infinity());
    m.objectives({{.code = 150}});
    EXPECT_EQ(m.run(0, 1), "-2147483648") << "1 + 2147483647 wraps";
    synthetic::write_global_f32(m.writer, MODULE, m.rvas, 0x4c4c130, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(m.run(0, 1), "1") << "a NaN product adds 0";
}

} // namespace
} // namespace tessary::interest27::native::club_objective_test_test
