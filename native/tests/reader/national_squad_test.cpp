/*
 * Builds synthetic game images holding players and squad objects, then checks which squads
 * read_national_squads returns and in what order. A test creates players first, lays out a squad
 * from their pointers, and reads; building the image happens inside read, so more squads can be
 * added between two reads. The expected members are found by mapping the same pointers back to
 * uids. The cases cover the level, the nation, shirt numbers, size limits, competing squads, and
 * the choice between the class index and the walk over class names.
 */
#include "reader/national_squad.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "synthetic/image.hpp"
#include "synthetic/national_squad_layout.hpp"
#include "synthetic/person_layout.hpp"

namespace tessary::reader::national_squad_test {
namespace {

using testkit::synthetic::GameWriter;
using testkit::synthetic::ImageBuilder;
using testkit::synthetic::lay_out_national_squad;

// A second class name, which the walk accepts and an exact lookup does not; the tests on class
// selection rely on that difference.
constexpr std::string_view DECOY_CLASS = ".?AVOLD_NATION_MANAGER_DETAILS@@";

// The defaults describe a member that counts towards a squad, so a test names just the fields it
// is about. Five default members form a senior squad of nation 1.
struct Member {
    std::uint32_t nation = 1;
    std::uint16_t age = 25;
    std::optional<std::uint8_t> sex = 1;
};

// A game image with players and squad objects. Players' anchors lie inside small person objects; squad
// vectors point at the person objects unless told to use the anchor.
struct SquadWorld {
    // Must stay declared before squad_class, whose initialiser calls it. The writer's lambdas hold
    // the address of this object, so a copied world would go on writing into the builder of the
    // one it was copied from.
    ImageBuilder builder;
    GameWriter writer{
        [this](std::uint64_t at, std::span<const std::uint8_t> bytes) { builder.write_bytes(at, bytes); },
        [this](std::uint64_t size) { return builder.allocate(size, 16); }};
    // The roster handed to each read. Players are added in order of creation and their uids count
    // up from 1000.
    std::vector<NativePlayer> players;
    std::uint64_t squad_class = builder.add_class(std::string(NATIONAL_SQUAD_CLASS));

    // The person object of a new player.
    std::uint64_t player(const Member& m) {
        NativePlayer p;
        p.uid = static_cast<std::uint32_t>(1000 + players.size());
        p.nation_id = m.nation;
        p.age = m.age;
        p.sex = m.sex;
        // The anchor sits 8 bytes into the 64-byte object, while the function returns the start of
        // the object. A squad pointer may use either form, and uid_of accepts both.
        p.anchor_addr = builder.allocate(64, 16) + 8;
        players.push_back(p);
        return p.anchor_addr - 8;
    }
    std::vector<std::uint64_t> squad_of(const std::vector<Member>& members) {
        std::vector<std::uint64_t> pointers;
        for (const Member& m : members)
            pointers.push_back(player(m));
        return pointers;
    }
    // Without a class given, the object gets the exact squad class; the tests on class selection
    // pass the decoy instead.
    std::uint64_t squad(const std::vector<std::uint64_t>& pointers, std::optional<std::uint64_t> cls = {}) {
        return lay_out_national_squad(writer, cls.value_or(squad_class), pointers);
    }
    std::vector<NationalSquadEntry> read(bool prefer_index = true) {
        // Builds the image anew on each call, so a read sees all squads laid out up to then.
        auto memory = testkit::synthetic::memory_of(builder.build());
        return read_national_squads(*memory, players, prefer_index);
    }
    std::uint32_t uid_of(std::uint64_t pointer) const {
        for (const NativePlayer& p : players)
            if (p.anchor_addr == pointer || p.anchor_addr - 8 == pointer) return p.uid;
        // No player made here has uid 0, so an unknown pointer cannot be taken for a member.
        return 0;
    }
    std::vector<std::uint32_t> uids(const std::vector<std::uint64_t>& pointers) const {
        std::vector<std::uint32_t> out;
        for (std::uint64_t p : pointers)
            out.push_back(uid_of(p));
        return out;
    }
};

// Each test gets a world of its own through the fixture; tests that loop over cases create further
// ones.
class Squads : public testing::Test, public SquadWorld {};

std::vector<std::uint32_t> member_uids(const std::vector<NationalSquadEntry>& entries) {
    std::vector<std::uint32_t> out;
    for (const auto& e : entries)
        out.push_back(e.uid);
    return out;
}

TEST_F(Squads, NameTheLevelAfterTheOldestMember) {
    struct Case {
        std::vector<std::uint16_t> ages;
        std::string_view level;
    };
    // The highest age picks the level: 17 gives U17, 18 and 19 give U19, 20 and 21 give U21, 22
    // and 23 give U23, and 24 gives Senior. In the last row the oldest, 25, is neither first nor
    // last, and two members have age 0.
    const Case cases[] = {
        {{17, 16, 16, 16, 16}, "U17"}, {{18, 16, 16, 16, 16}, "U19"},    {{19, 17, 17, 17, 17}, "U19"},
        {{20, 19, 19, 19, 19}, "U21"}, {{21, 19, 19, 19, 19}, "U21"},    {{22, 20, 20, 20, 20}, "U23"},
        {{23, 21, 21, 21, 21}, "U23"}, {{24, 20, 20, 20, 20}, "Senior"}, {{16, 17, 25, 0, 0}, "Senior"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.ages));
        // A fresh world per case, as squads laid out in a shared one would add up and compete for
        // the same nation and level.
        SquadWorld fresh;
        std::vector<Member> members;
        for (std::uint16_t age : c.ages)
            members.push_back({.nation = 9, .age = age});
        fresh.squad(fresh.squad_of(members));
        auto entries = fresh.read();
        // Members with age 0 are still listed, as long as another member's age settles the level.
        ASSERT_EQ(entries.size(), 5u);
        for (const auto& e : entries) {
            EXPECT_EQ(e.level, c.level);
            EXPECT_EQ(e.nation_id, 9u);
        }
    }
}

TEST_F(Squads, KeepSquadsOfFiveRecognisedMembersAndDropSmallerOnes) {
    auto five = squad_of({{}, {}, {}, {}, {}});
    squad(five);
    // Four players of the read plus pointers to persons the read does not know.
    auto four = squad_of({{.nation = 2}, {.nation = 2}, {.nation = 2}, {.nation = 2}});
    // The vector now holds six pointers, one to a person's start and one to an anchor position
    // among them, but just four recognised players. Counting raw pointers would wrongly keep this
    // squad.
    four.push_back(builder.allocate(64, 16));
    four.push_back(builder.allocate(64, 16) + 8);
    squad(four);
    EXPECT_EQ(member_uids(read()), uids(five));
}

TEST_F(Squads, DropASquadWhoseMembersHaveNoAgeOrNoSex) {
    // The two squads have different nations and fail for different reasons: the first has no
    // usable age, the second no known sex.
    squad(squad_of({{.age = 0}, {.age = 0}, {.age = 0}, {.age = 0}, {.age = 0}}));
    squad(squad_of({{.nation = 3, .sex = {}},
                    {.nation = 3, .sex = {}},
                    {.nation = 3, .sex = {}},
                    {.nation = 3, .sex = {}},
                    {.nation = 3, .sex = {}}}));
    EXPECT_TRUE(read().empty());
}

TEST_F(Squads, NumberShirtsByFirstRecognisedOccurrence) {
    auto members = squad_of({{}, {}, {}, {}, {}});
    std::uint64_t stranger = builder.allocate(64, 16);
    // Anchors work as well as person objects; repeats and strangers take no number.
    std::vector<std::uint64_t> vector{members[0],     stranger,   members[1], members[0] + 8,
                                      members[2] + 8, members[3], members[1], members[4]};
    // The recognised pointers run 0, 1, 0 again by its anchor, 2, 3, 1 again, 4. Dropping the
    // repeats leaves members 0 to 4 with shirts 1 to 5, without a gap for the stranger.
    squad(vector);
    auto entries = read();
    ASSERT_EQ(entries.size(), 5u);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].uid, uid_of(members[i]));
        EXPECT_EQ(entries[i].shirt, i + 1);
    }
}

TEST_F(Squads, ReadVectorsOfSixtyPointersButNotSixtyOne) {
    for (std::size_t length : {60u, 61u}) {
        SCOPED_TRACE(length);
        SquadWorld fresh;
        auto members = fresh.squad_of({{}, {}, {}, {}, {}});
        std::vector<std::uint64_t> vector;
        // Cycles through the same five members, so 60 pointers name each of them twelve times.
        // Both lengths hold the same players, and the length of the vector alone decides.
        for (std::size_t i = 0; i < length; ++i)
            vector.push_back(members[i % members.size()]);
        fresh.squad(vector);
        EXPECT_EQ(fresh.read().size(), length == 60 ? 5u : 0u);
    }
}

TEST_F(Squads, TakeTheMostFrequentNationAndGiveAnEvenSexSplitToTheWomen) {
    // Six members split evenly between the sexes count as a women's squad, and so meet the larger women's
    // squad of the same nation and level, which stays.
    auto mixed = squad_of({{.nation = 4, .sex = 1},
                           {.nation = 4, .sex = 1},
                           {.nation = 4, .sex = 1},
                           {.nation = 4, .sex = 0},
                           {.nation = 4, .sex = 0},
                           {.nation = 5, .sex = 0}});
    squad(mixed);
    // Seven members beat the mixed squad's six. The mixed squad counts for nation 4 because five
    // of its six members have it.
    auto women = squad_of({{.nation = 4, .sex = 0},
                           {.nation = 4, .sex = 0},
                           {.nation = 4, .sex = 0},
                           {.nation = 4, .sex = 0},
                           {.nation = 4, .sex = 0},
                           {.nation = 4, .sex = 0},
                           {.nation = 4, .sex = 0}});
    squad(women);
    // These five have the default sex 1. Were the mixed squad counted as a men's squad, its six
    // members would displace them, so their presence in the result shows which way the even split
    // went.
    auto men = squad_of({{.nation = 4}, {.nation = 4}, {.nation = 4}, {.nation = 4}, {.nation = 4}});
    squad(men);
    auto entries = read();
    // Entries are compared in order: the women's squad first, then the men's, with the mixed squad
    // absent.
    std::vector<std::uint32_t> want = uids(women);
    for (std::uint32_t uid : uids(men))
        want.push_back(uid);
    EXPECT_EQ(member_uids(entries), want);
    for (const auto& e : entries)
        EXPECT_EQ(e.nation_id, 4u);
}

TEST_F(Squads, KeepTheLargerOfTwoSquadsWithOneKeyAndTheFirstFoundOfEqualOnes) {
    auto first = squad_of({{}, {}, {}, {}, {}});
    squad(first);
    // Same nation, level and sex as the first squad and the same size, so the first one found
    // stays.
    auto equal = squad_of({{}, {}, {}, {}, {}});
    squad(equal);
    EXPECT_EQ(member_uids(read()), uids(first));

    // Six members against five: this squad wins although it was laid out last.
    auto larger = squad_of({{}, {}, {}, {}, {}, {}});
    squad(larger);
    EXPECT_EQ(member_uids(read()), uids(larger));
}

TEST_F(Squads, UseOnlyTheExactClassWhenTheClassIndexAnswers) {
    std::uint64_t decoy = builder.add_class(std::string(DECOY_CLASS));
    // The two squads have different nations, so neither can displace the other; whether the second
    // appears depends on its class alone.
    auto exact = squad_of({{.nation = 1}, {.nation = 1}, {.nation = 1}, {.nation = 1}, {.nation = 1}});
    squad(exact);
    auto other = squad_of({{.nation = 2}, {.nation = 2}, {.nation = 2}, {.nation = 2}, {.nation = 2}});
    squad(other, decoy);

    EXPECT_EQ(member_uids(read(true)), uids(exact));
    // Without the index the walk takes every class whose name holds the squad class's name.
    auto walked = member_uids(read(false));
    std::vector<std::uint32_t> both = uids(exact);
    for (std::uint32_t uid : uids(other))
        both.push_back(uid);
    EXPECT_EQ(walked, both);
}

TEST(SquadClassWalk, FallBackToTheWalkWhenTheIndexLacksTheClass) {
    // A module that knows only the decoy class.
    ImageBuilder only_decoy;
    // The lambdas refer to the local builder, so the writer may be used only while that builder
    // exists.
    GameWriter w{[&](std::uint64_t at, std::span<const std::uint8_t> b) { only_decoy.write_bytes(at, b); },
                 [&](std::uint64_t size) { return only_decoy.allocate(size, 16); }};
    std::uint64_t decoy = only_decoy.add_class(std::string(DECOY_CLASS));
    std::vector<NativePlayer> roster;
    std::vector<std::uint64_t> pointers;
    for (std::uint32_t i = 0; i < 5; ++i) {
        NativePlayer p;
        p.uid = 70 + i;
        p.nation_id = 8;
        p.age = 30;
        p.sex = 1;
        p.anchor_addr = only_decoy.allocate(64, 16) + 8;
        // The squad points at the anchors here, not at the starts of the person objects.
        pointers.push_back(p.anchor_addr);
        roster.push_back(p);
    }
    lay_out_national_squad(w, decoy, pointers);
    auto memory = testkit::synthetic::memory_of(only_decoy.build());
    // The lookup answers with the decoy class, and the read below finds all five members even
    // though it asks for the index first.
    EXPECT_EQ(find_squad_classes(*memory), (std::set<std::uint64_t>{decoy}));
    EXPECT_EQ(member_uids(read_national_squads(*memory, roster, true)),
              (std::vector<std::uint32_t>{70, 71, 72, 73, 74}));
    // Without any anchor there is nothing to match.
    for (auto& p : roster)
        p.anchor_addr = 0;
    // The image is unchanged and still holds the squad; with every anchor at 0, no pointer in it
    // matches a player.
    EXPECT_TRUE(read_national_squads(*memory, roster, true).empty());
}

} // namespace
} // namespace tessary::reader::national_squad_test
