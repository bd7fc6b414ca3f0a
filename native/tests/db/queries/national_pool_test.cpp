/*
 * Checks which players the national pool query returns for a target nation and with which verdict,
 * then how its filter is decoded from JSON. The fixture works in two steps: holder() registers a
 * player and queues the passports, and write() puts the players and then the passports into the
 * database. A query sees the players after write(), so each test registers its holders first.
 * pool() reduces the rows to pairs of uid and verdict in the order returned.
 */
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "club_world.hpp"
#include "db/queries/national_pool.hpp"
#include "json/decode.hpp"
#include "json/parse.hpp"

namespace tessary::db::queries::national_pool_test {
namespace {

using testing::ClubWorld;

// The passport texts in the tests spell these ids as digits, "1:..." for Ghana, so a changed value
// here must be changed there too.
constexpr std::int64_t GHANA = 1, ENGLAND = 2, FRANCE = 3;

class NationalPool : public ::testing::Test {
protected:
    void SetUp() override {
        world.nation(GHANA, "Ghana");
        world.nation(ENGLAND, "England");
        world.nation(FRANCE, "France");
    }

    // A player with his passports, each "nation:status:total:competitive" (competitive "N" for unknown).
    std::int64_t holder(std::int32_t ca, std::vector<std::string> passports, std::int32_t age = 25) {
        // The player's own nation is Ghana whatever the passports say. The uid is known at once,
        // while the passport rows wait for write().
        auto uid = world.player({.nation = GHANA, .ca = ca, .age = age});
        passports_.emplace_back(uid, std::move(passports));
        return uid;
    }
    void write() {
        // Players go in before the passports that refer to them by uid.
        world.write_players();
        for (const auto& [uid, passports] : passports_) {
            for (const auto& passport : passports) {
                std::vector<std::string> parts;
                std::string part;
                // The added colon closes the last field: "1:NoInfo:0:N:" splits into "1",
                // "NoInfo", "0" and "N". Without it the fourth part would never be pushed and
                // parts[3] would be out of range.
                for (char ch : passport + ":") {
                    if (ch == ':') {
                        parts.push_back(part);
                        part.clear();
                    } else {
                        part += ch;
                    }
                }
                // A text needs all four fields, as they are read by index. OR REPLACE lets a
                // passport take the place of a conflicting row, and "N" becomes an SQL NULL, which
                // is different from zero competitive caps.
                testing::exec(
                    world.db(),
                    fmt::format(
                        "INSERT OR REPLACE INTO player_nationality (uid, nation_id, status, total_caps, "
                        "competitive_caps) VALUES ({}, {}, '{}', {}, {})",
                        uid, parts[0], parts[1], parts[2], parts[3] == "N" ? "NULL" : parts[3]));
            }
        }
        // Emptied so that a second write() would not insert the same passports again.
        passports_.clear();
    }

    // The order of the rows is kept, so the expected lists also check the ranking. A failed query
    // is recorded as a failure and gives an empty list.
    std::vector<std::pair<std::int64_t, std::string>> pool(const NationalPoolFilter& filter) {
        auto rows = query_national_pool_with_eligibility(world.db(), filter);
        EXPECT_TRUE(rows) << rows.error();
        std::vector<std::pair<std::int64_t, std::string>> found;
        if (rows)
            for (const auto& entry : *rows)
                found.emplace_back(entry.row.uid, std::string(json::variant_name(entry.target.verdict)));
        return found;
    }

    ClubWorld world;
    // Passports waiting for write(), by the uid of their holder.
    std::vector<std::pair<std::int64_t, std::vector<std::string>>> passports_;
};

using Pool = std::vector<std::pair<std::int64_t, std::string>>;

TEST_F(NationalPool, KeepsTheVerdictsAskedFor) {
    // Abilities fall from 150 to 110 in the order of creation, and the expected lists follow it,
    // strongest first. The passports differ in what decides the verdict: caps for the target, caps
    // for England, a declaration for France, nothing known, and a declared eligibility.
    auto capped = holder(150, {"1:NoInfo:10:10"});
    auto tied = holder(140, {"1:NoInfo:0:N", "2:NoInfo:4:N"});
    auto declared_elsewhere = holder(130, {"1:NoInfo:0:N", "3:DeclaredForNation:0:N"});
    auto unknown = holder(120, {"1:NoInfo:0:N"});
    auto eligible = holder(110, {"1:EligibleForNation:0:N"});
    write();
    struct Case {
        std::string name;
        NationalPoolFilter filter;
        Pool expected;
    };
    // Two rules are easy to miss here. caps_declared_only overrides the verdict names, so asking
    // for "NotEligible" with it returns the two eligible players. Unknown or differently cased
    // names are no error; they match nobody and leave the pool empty.
    const std::vector<Case> cases = {
        {"defaults leave out the not eligible",
         {.target_nation_id = GHANA},
         {{capped, "EligibleNow"},
          {declared_elsewhere, "PotentiallyEligible"},
          {unknown, "Unverified"},
          {eligible, "EligibleNow"}}},
        {"the not eligible alone",
         {.target_nation_id = GHANA, .verdicts = {"NotEligible"}},
         {{tied, "NotEligible"}}},
        {"caps or declaration only, whatever the names",
         {.target_nation_id = GHANA, .verdicts = {"NotEligible"}, .caps_declared_only = true},
         {{capped, "EligibleNow"}, {eligible, "EligibleNow"}}},
        {"names are exact texts", {.target_nation_id = GHANA, .verdicts = {"eligiblenow", "Maybe"}}, {}},
        {"another nation's pool",
         {.target_nation_id = ENGLAND, .verdicts = {"EligibleNow"}},
         {{tied, "EligibleNow"}}},
        {"a nation nobody holds", {.target_nation_id = 77}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pool(c.filter), c.expected);
    }
}

// The age limit is inclusive: with 21 the player aged 21 stays and the one aged 22 drops out. The
// player taken out of the save has the highest ability and is 20, so he would lead both lists if
// in_save were ignored.
TEST_F(NationalPool, KeepsTheAgeLimitAndOnlyPlayersOfTheSave) {
    auto young = holder(100, {"1:EligibleForNation:0:N"}, 21);
    auto older = holder(120, {"1:EligibleForNation:0:N"}, 22);
    auto gone = holder(130, {"1:EligibleForNation:0:N"}, 20);
    write();
    testing::exec(world.db(), fmt::format("UPDATE player SET in_save = 0 WHERE uid = {}", gone));
    EXPECT_EQ(pool({.target_nation_id = GHANA, .max_age = 21}), (Pool{{young, "EligibleNow"}}));
    EXPECT_EQ(pool({.target_nation_id = GHANA}), (Pool{{older, "EligibleNow"}, {young, "EligibleNow"}}));
}

TEST_F(NationalPool, ListsAHolderOfSeveralPassportsOnceWithTheTargetsAnswer) {
    // The target's passport stands between two others, so one entry with Ghana's answer shows that
    // the passports neither multiply the player nor replace the target.
    auto dual = holder(100, {"2:NoInfo:0:N", "1:DeclaredForNation:0:N", "3:NoInfo:0:N"});
    write();
    auto rows = query_national_pool_with_eligibility(world.db(), {.target_nation_id = GHANA});
    ASSERT_TRUE(rows) << rows.error();
    ASSERT_EQ(rows->size(), 1u);
    const auto& entry = (*rows)[0];
    EXPECT_EQ(entry.row.uid, dual);
    EXPECT_EQ(entry.target.nation_id, GHANA);
    EXPECT_EQ(entry.target.nation_name, "Ghana");
    EXPECT_EQ(entry.target.reasons, std::vector{EligibilityReason::DeclaredTarget});
    EXPECT_TRUE(entry.row.in_save);
    EXPECT_EQ(entry.row.nation_display, "Ghana");
    // No club was given to the player, and the row shows this text in its place.
    EXPECT_EQ(entry.row.club_display, "Free Agent");
    EXPECT_EQ(entry.row.eu_status, "EU") << "his French passport, through the completion's last step";
}

TEST_F(NationalPool, JudgesTheBest3000CandidatesFromOneStatement) {
    // Abilities run from 10 to 159 and repeat, so with the extra player of ability 1 there are
    // 3002 candidates for 3000 places. The two dropped are that player and one of the 21 with
    // ability 10.
    for (int i = 0; i < 3001; ++i)
        holder(10 + i % 150, {"1:EligibleForNation:0:N", "2:NoInfo:0:N"});
    auto weakest = holder(1, {"1:EligibleForNation:0:N"});
    write();
    auto rows = query_national_pool_with_eligibility(world.db(), {.target_nation_id = GHANA});
    ASSERT_TRUE(rows) << rows.error();
    ASSERT_EQ(rows->size(), 3000u);
    // ASSERT stops at the first wrong entry, where EXPECT could report thousands.
    for (const auto& entry : *rows) {
        ASSERT_NE(entry.row.uid, weakest);
        ASSERT_EQ(entry.target.verdict, EligibilityVerdict::EligibleNow);
    }
    // Compares the two ends of the list, not each neighbouring pair.
    EXPECT_GE((*rows)[0].row.ca, (*rows)[2999].row.ca);
}

TEST(NationalPoolFilterDecoding, TakesTheObjectAndArrayFormsStrictly) {
    struct Case {
        std::string json;
        std::string error; // empty: accepted
    };
    // Null is accepted for max_age but refused for the other fields, and an unknown key such as
    // "x" is ignored. In the array form the last two elements may be left out, as in [5,21], but
    // max_age may not, so [5] is refused although {"target_nation_id":5} is accepted.
    const std::vector<Case> cases = {
        {R"({"target_nation_id":5})", ""},
        {R"({"target_nation_id":5,"max_age":null,"verdicts":["NotEligible"],"caps_declared_only":true,"x":1})",
         ""},
        {R"([5,21])", ""},
        {R"([5,null,[],false])", ""},
        {R"({})", "missing field `target_nation_id`"},
        {R"({"target_nation_id":5,"target_nation_id":6})", "duplicate field `target_nation_id`"},
        {R"({"target_nation_id":5,"verdicts":null})", "invalid type: null, expected a sequence"},
        {R"({"target_nation_id":5,"caps_declared_only":null})", "invalid type: null, expected a boolean"},
        {R"({"target_nation_id":null})", "invalid type: null, expected i64"},
        {R"([5])", "invalid length 1, expected struct NationalPoolFilter with 4 elements"},
        {R"([5,null,[],false,1])", "invalid length 5, expected fewer elements in array"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // Parsing must succeed for each case, the one with a repeated key included: that duplicate
        // is reported by the decoder, not the parser.
        auto decoded = json::decode<NationalPoolFilter>(json::parse(c.json).value());
        if (c.error.empty())
            EXPECT_TRUE(decoded) << decoded.error();
        else
            EXPECT_EQ(decoded ? std::string("accepted") : decoded.error(), c.error);
    }
}

} // namespace
} // namespace tessary::db::queries::national_pool_test
