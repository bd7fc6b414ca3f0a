#include <gtest/gtest.h>

#include <cstdint>
#include <fmt/format.h>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "interest27/native/game_memory.hpp"
#include "interest27/native/rule_g3.hpp"
#include "plausible_read.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::rule_g3_test {
namespace {

using ReadRecord = testkit::SegmentMemory::ReadRecord;

constexpr std::uint64_t CLUB = 0x1000;
constexpr std::uint64_t CURRENT = 0x2000; // Z
constexpr std::uint64_t PERSON = 0x3000;
constexpr std::uint64_t NATION = 0x4000;

RelationCopy club_copy(std::uint64_t target, std::int8_t value, std::uint8_t kind = 1, std::uint8_t type = 5,
                       std::uint8_t extra = 0) {
    return {.target = target, .bytes = {kind, type, static_cast<std::uint8_t>(value), extra}};
}
RelationCopy person_copy(std::uint64_t target, std::uint8_t kind, std::int8_t value) {
    return {.target = target, .bytes = {kind, static_cast<std::uint8_t>(value), 0, 0}};
}

std::vector<RelationCopy> list(std::initializer_list<RelationCopy> copies) {
    return copies;
}

// Today is day 100 of 2026.
constexpr GameDate TODAY{.day = 100, .year = 2026};

// A contract the rule looks into, ending on `date`.
G3ContractBlock dated_contract(GameDate date) {
    return {.state = G3ContractState::Contract,
            .date = date,
            .flags = 1,
            .second_date = {.day = 200, .year = 2025},
            .usable = 1,
            .kind = 0,
            .first = TriState::No,
            .second = TriState::Yes,
            .today = TODAY};
}

// The club relates to Z with 95 and Z back with 92; the contract does not apply and the person holds no
// club relations: the rule holds.
G3Inputs holding_inputs() {
    return {.person_sub_object = PERSON,
            .current_club_nation = NATION,
            .club_nation = NATION,
            .current_club_state = G3ClubState::Present,
            .current_club = CURRENT,
            .current_club_relations = std::vector<RelationCopy>{club_copy(CLUB, 95)},
            .club_relations = std::vector<RelationCopy>{club_copy(CURRENT, 92)},
            .person_relations = {.absent = true},
            .contract = {.state = G3ContractState::NotApplicable},
            .club = CLUB};
}

struct ScanCase {
    const char* name;
    std::function<void(G3Inputs&)> change;
    G3Decision expected;
};

const std::vector<ScanCase>& scan_cases() {
    using enum G3Decision;
    static const std::vector<ScanCase> cases = {
        {"95 and 92 hold", [](G3Inputs&) {}, True},
        {"95 and 80 do not", [](G3Inputs& in) { in.club_relations = list({club_copy(CURRENT, 80)}); }, False},
        {"95 and 90 hold", [](G3Inputs& in) { in.club_relations = list({club_copy(CURRENT, 90)}); }, True},
        {"95 without Z's relation back does not",
         [](G3Inputs& in) { in.club_relations = std::vector<RelationCopy>{}; }, False},
        {"100 holds before list B is looked at",
         [](G3Inputs& in) {
             in.current_club_relations = list({club_copy(CLUB, 100)});
             in.club_relations = std::nullopt;
             in.person_sub_object = std::nullopt;
         },
         True},
        {"89 does not hold", [](G3Inputs& in) { in.current_club_relations = list({club_copy(CLUB, 89)}); },
         False},
        {"-100 does not hold",
         [](G3Inputs& in) { in.current_club_relations = list({club_copy(CLUB, -100)}); }, False},
        {"Z's 100 back holds before the person is looked at",
         [](G3Inputs& in) {
             in.club_relations = list({club_copy(CURRENT, 100)});
             in.person_sub_object = std::nullopt;
             in.contract.state = G3ContractState::Unread;
         },
         True},

        // Z and the nations.
        {"Z in another nation does not hold, whatever is unread",
         [](G3Inputs& in) {
             in.current_club_nation = NATION + 8;
             in.current_club_relations = std::nullopt;
             in.club_relations = std::nullopt;
             in.person_relations = {};
             in.person_sub_object = std::nullopt;
             in.contract.state = G3ContractState::Unread;
         },
         False},
        {"Z unread", [](G3Inputs& in) { in.current_club_state = G3ClubState::Unread; }, Unread},
        {"no Z", [](G3Inputs& in) { in.current_club_state = G3ClubState::None; }, False},
        {"Z's nation unread", [](G3Inputs& in) { in.current_club_nation = std::nullopt; }, Unread},
        {"the club's nation unread", [](G3Inputs& in) { in.club_nation = std::nullopt; }, Unread},

        // List A: the first considered relation toward the club decides.
        {"list A unread", [](G3Inputs& in) { in.current_club_relations = std::nullopt; }, Unread},
        {"list A empty", [](G3Inputs& in) { in.current_club_relations = std::vector<RelationCopy>{}; },
         False},
        {"type 7 is not considered",
         [](G3Inputs& in) { in.current_club_relations = list({club_copy(CLUB, 95, 1, 7)}); }, False},
        {"kind 3 is not considered",
         [](G3Inputs& in) { in.current_club_relations = list({club_copy(CLUB, 95, 3, 5)}); }, False},
        {"kind 2 and type 6 are",
         [](G3Inputs& in) { in.current_club_relations = list({club_copy(CLUB, 95, 2, 6)}); }, True},
        {"a relation toward another club is not",
         [](G3Inputs& in) { in.current_club_relations = list({club_copy(CURRENT, 95)}); }, False},
        {"the first match decides",
         [](G3Inputs& in) {
             in.current_club_relations = list({club_copy(CLUB, 80), club_copy(CLUB, 95)});
         },
         False},
        {"list B unread", [](G3Inputs& in) { in.club_relations = std::nullopt; }, Unread},

        // The person's relation in list A.
        {"the person unread", [](G3Inputs& in) { in.person_sub_object = std::nullopt; }, Unread},
        {"a type-1 relation with the person of extra 79 holds",
         [](G3Inputs& in) {
             in.club_relations = std::vector<RelationCopy>{};
             in.current_club_relations->push_back(club_copy(PERSON, 1, 0, 1, 79));
             in.contract.state = G3ContractState::Unread;
         },
         True},
        {"extra 78 does not",
         [](G3Inputs& in) {
             in.club_relations = std::vector<RelationCopy>{};
             in.current_club_relations->push_back(club_copy(PERSON, 1, 0, 1, 78));
         },
         False},
        {"nor a value of 0",
         [](G3Inputs& in) {
             in.club_relations = std::vector<RelationCopy>{};
             in.current_club_relations->push_back(club_copy(PERSON, 0, 0, 1, 79));
         },
         False},

        // The contract.
        {"the contract unread", [](G3Inputs& in) { in.contract.state = G3ContractState::Unread; }, Unread},
        {"a contract ending 399 days after today",
         [](G3Inputs& in) { in.contract = dated_contract({.day = 134, .year = 2027}); }, False},
        {"a contract ending 400 days after today",
         [](G3Inputs& in) { in.contract = dated_contract({.day = 135, .year = 2027}); }, True},
        {"a contract that ended",
         [](G3Inputs& in) { in.contract = dated_contract({.day = 99, .year = 2026}); }, False},
        {"a contract ending beyond the cap",
         [](G3Inputs& in) { in.contract = dated_contract({.day = 100, .year = 2200}); }, True},
        {"the high bits of the day word do not count",
         [](G3Inputs& in) { in.contract = dated_contract({.day = 0x200 | 134, .year = 2027}); }, False},
        {"the day-2 date", [](G3Inputs& in) { in.contract = dated_contract({.day = 2, .year = 1900}); },
         False},
        {"the day-2 date with high bits",
         [](G3Inputs& in) { in.contract = dated_contract({.day = 0xfe02, .year = 1900}); }, False},
        {"the day-2 date before the flag word",
         [](G3Inputs& in) {
             in.contract = dated_contract({.day = 2, .year = 1900});
             in.contract.flags = 0;
             in.contract.today = std::nullopt;
         },
         False},
        {"a clear flag bit",
         [](G3Inputs& in) {
             in.contract = dated_contract({.day = 134, .year = 2027});
             in.contract.flags = 2;
         },
         Unread},
        {"an unset second date",
         [](G3Inputs& in) {
             in.contract = dated_contract({.day = 134, .year = 2027});
             in.contract.second_date = {.day = 1, .year = 1900};
         },
         True},
        {"today unread",
         [](G3Inputs& in) {
             in.contract = dated_contract({.day = 134, .year = 2027});
             in.contract.today = std::nullopt;
         },
         Unread},
        {"the first test yes",
         [](G3Inputs& in) {
             in.contract = dated_contract({.day = 134, .year = 2027});
             in.contract.first = TriState::Yes;
             in.contract.usable = 0;
         },
         True},
        {"the first test unread",
         [](G3Inputs& in) {
             in.contract = dated_contract({.day = 134, .year = 2027});
             in.contract.first = TriState::Unread;
         },
         Unread},
        {"the second test no",
         [](G3Inputs& in) {
             in.contract = dated_contract({.day = 134, .year = 2027});
             in.contract.second = TriState::No;
             in.contract.usable = 0;
         },
         True},
        {"the second test unread",
         [](G3Inputs& in) {
             in.contract = dated_contract({.day = 134, .year = 2027});
             in.contract.second = TriState::Unread;
         },
         Unread},
        {"an unusable block",
         [](G3Inputs& in) {
             in.contract = dated_contract({.day = 134, .year = 2027});
             in.contract.usable = 2;
         },
         Unread},
        {"kinds 2, 4 and 16 end the contract test",
         [](G3Inputs& in) {
             in.contract = dated_contract({.day = 134, .year = 2027});
             in.contract.kind = 16;
             in.contract.state = static_cast<G3ContractState>(0);
         },
         True},
        {"a usable block of another state",
         [](G3Inputs& in) {
             in.contract = dated_contract({.day = 134, .year = 2027});
             in.contract.state = static_cast<G3ContractState>(0);
         },
         Unread},

        // List C: the person's first kind-3 relation with Z decides.
        {"list C unread", [](G3Inputs& in) { in.person_relations = {}; }, Unread},
        {"50 toward Z holds",
         [](G3Inputs& in) {
             in.club_relations = std::vector<RelationCopy>{};
             in.person_relations = {.copies = list({person_copy(CURRENT, 3, 50)})};
         },
         True},
        {"49 toward Z does not, whatever Z's relation back",
         [](G3Inputs& in) { in.person_relations = {.copies = list({person_copy(CURRENT, 3, 49)})}; }, False},
        {"50 toward Z does not hold for an ending contract",
         [](G3Inputs& in) {
             in.contract = dated_contract({.day = 134, .year = 2027});
             in.person_relations = {.copies = list({person_copy(CURRENT, 3, 50)})};
         },
         False},
        {"the first kind-3 relation with Z decides",
         [](G3Inputs& in) {
             in.club_relations = list({club_copy(CURRENT, 80)});
             in.person_relations = {.copies =
                                        list({person_copy(CURRENT, 3, 10), person_copy(CURRENT, 3, 60)})};
         },
         False},
        {"other kinds and targets leave it to Z's relation back",
         [](G3Inputs& in) {
             in.club_relations = list({club_copy(CURRENT, 80)});
             in.person_relations = {.copies = list({person_copy(CURRENT, 2, 60), person_copy(CLUB, 3, 60)})};
         },
         False},
        {"an empty list C", [](G3Inputs& in) { in.person_relations = {.copies = list({})}; }, True},
    };
    return cases;
}

TEST(ScanRuleList, DecidesRuleG3OverItsInputs) {
    for (const ScanCase& c : scan_cases()) {
        SCOPED_TRACE(c.name);
        G3Inputs inputs = holding_inputs();
        c.change(inputs);
        EXPECT_EQ(scan_rule_list(inputs), c.expected);
    }
}

// ---- The element readers ----

// Memory holding one 16-byte entry whose first `readable` bytes end a page, the next page unreadable.
struct EntryAtPageEnd {
    static constexpr std::uint64_t PAGE_END = 0x10001000;
    testkit::SegmentMemory memory;
    std::uint64_t entry = 0;

    explicit EntryAtPageEnd(std::uint64_t readable) : entry(PAGE_END - readable) {
        memory.write(PAGE_END - 0x1000, std::vector<std::uint8_t>(0x1000, 0));
        memory.write(PAGE_END, std::vector<std::uint8_t>(0x1000, 0));
        memory.make_unreadable(PAGE_END);
        memory.write_u64(entry, 0x1122334455667788);
        memory.write(entry + 0xa, std::vector<std::uint8_t>{1, 5, 0xa0, 79});
    }
};

std::string collected(const Ported<std::vector<RelationCopy>>& result) {
    if (!result) return std::string(result.error().text());
    std::string text;
    for (const RelationCopy& copy : *result)
        text += fmt::format("{:#x}:{},{},{},{};", copy.target, copy.bytes[0], copy.bytes[1], copy.bytes[2],
                            copy.bytes[3]);
    return text;
}

TEST(ReadClubRelation, CopiesTheEntryOrStopsAtTheFirstFailedRead) {
    struct Case {
        std::uint64_t readable;
        std::string club, player;
    };
    const Case cases[] = {
        {16, "0x1122334455667788:1,5,160,79;", "0x1122334455667788:5,160,0,0;"},
        {0xe, "0x1122334455667788:1,5,160,79;", "0x1122334455667788:5,160,0,0;"},
        {0xd, "club relation +0xd", "0x1122334455667788:5,160,0,0;"},
        {0xc, "club relation +0xc", "player club relation +0xc"},
        {0xb, "club relation +0xb", "player club relation +0xb"},
        {0xa, "club relation +0xa", "player club relation +0xb"},
        {8, "club relation +0xa", "player club relation +0xb"},
        {7, "club relation target", "player club relation club"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.readable);
        const EntryAtPageEnd at(c.readable);
        const RelationIteration one{.source = &at.memory, .begin = at.entry, .count = 1};
        EXPECT_EQ(collected(collect_relations(one, read_club_relation)), c.club);
        EXPECT_EQ(collected(collect_relations(one, read_player_club_relation)), c.player);
    }
}

TEST(ReadClubRelation, ReadsEachEntryFieldByFieldAndEndsAtTheCount) {
    testkit::SegmentMemory memory;
    const std::uint64_t begin = 0x10000000;
    memory.write(begin, std::vector<std::uint8_t>(0x40, 0));
    memory.write_u64(begin + 16, 0x77);
    RelationIteration iteration{.source = &memory, .begin = begin, .count = 2};
    std::optional<Refusal> error;
    ASSERT_TRUE(read_club_relation(iteration, error).has_value());
    const std::optional<RelationCopy> second = read_club_relation(iteration, error);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->target, 0x77U);
    EXPECT_FALSE(read_club_relation(iteration, error).has_value());
    EXPECT_FALSE(error.has_value());
    const std::vector<ReadRecord> entry_reads = {
        {begin, 8},      {begin + 0xa, 1},  {begin + 0xb, 1},  {begin + 0xc, 1},  {begin + 0xd, 1},
        {begin + 16, 8}, {begin + 0x1a, 1}, {begin + 0x1b, 1}, {begin + 0x1c, 1}, {begin + 0x1d, 1}};
    EXPECT_EQ(memory.read_log(), entry_reads);

    memory.clear_read_log();
    RelationIteration player{.source = &memory, .begin = begin, .count = 1};
    ASSERT_TRUE(read_player_club_relation(player, error).has_value());
    EXPECT_EQ(memory.read_log(), (std::vector<ReadRecord>{{begin, 8}, {begin + 0xb, 1}, {begin + 0xc, 1}}));
}

TEST(ReadClubRelation, TheCollectionEndsAtTheFirstRefusal) {
    // The second of three entries cannot be read: the third is never asked for.
    EntryAtPageEnd at(16 + 7);
    const RelationIteration three{.source = &at.memory, .begin = at.entry, .count = 3};
    at.memory.clear_read_log();
    EXPECT_EQ(collected(collect_relations(three, read_club_relation)), "club relation target");
    const std::vector<ReadRecord> log = at.memory.read_log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), (ReadRecord{at.entry + 16, 8}));

    RelationIteration iteration = three;
    std::optional<Refusal> error;
    ASSERT_TRUE(read_club_relation(iteration, error).has_value());
    EXPECT_FALSE(read_club_relation(iteration, error).has_value());
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->text(), "club relation target");
}

// The readers over relations laid out as the game holds them.
TEST(ReadClubRelation, CopiesLaidOutRelations) {
    score_fixture::ScoreMemory game(score_fixture::Build::Reference);
    const std::uint64_t club = testkit::synthetic::lay_out_g1_club(game.writer, {.id = 5});
    const std::uint64_t begin = testkit::synthetic::write_g1_club_relations(
        game.writer, club,
        std::vector<testkit::synthetic::G1ClubRelation>{{.target = CLUB, .kind = 2, .type = 6, .value = -3},
                                                        {.target = CURRENT, .value = 95, .extra = 79}});
    EXPECT_EQ(collected(collect_relations({.source = &game.memory, .begin = begin, .count = 2},
                                          read_club_relation)),
              "0x1000:2,6,253,0;0x2000:1,5,95,79;");
    const std::uint64_t record = testkit::synthetic::lay_out_g1_person_relations(
        game.writer,
        std::vector<testkit::synthetic::G1PersonRelation>{{.target = CURRENT, .kind = 3, .value = 50}});
    const Ported<std::uint64_t> person_begin = read_u64(game.memory, record, "begin");
    ASSERT_TRUE(person_begin.has_value());
    EXPECT_EQ(collected(collect_relations({.source = &game.memory, .begin = *person_begin, .count = 1},
                                          read_player_club_relation)),
              "0x2000:3,50,0,0;");
}

} // namespace
} // namespace tessary::interest27::native::rule_g3_test
