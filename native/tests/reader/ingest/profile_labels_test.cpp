/*
 * Pins what derive_profile_labels makes of player records: the personality, the preferred moves as
 * JSON, the short name of the best position and the details that are copied as they are. Records
 * are built in memory and go straight in, and one row per record comes back in the same order, so
 * no database is needed. The quick flag leaves out the wage, and a record without an age cannot
 * meet the rules that ask for one.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reader/ingest/profile_labels.hpp"

namespace profile_labels_test {

namespace db = tessary::db;
namespace ingest = tessary::ingest;
namespace reader = tessary::reader;

namespace {

// A record holding the eight personality values, his age and uid.
reader::NativePlayer person(int d, int l, int a, int y, int p, int r, int s, int t, std::uint16_t age,
                            std::uint32_t uid = 1000) {
    reader::NativePlayer record;
    record.uid = uid;
    record.age = age;
    // The eight numbers go, in order, to Determination, Leadership, ambition, loyalty, pressure,
    // professionalism, sportsmanship and temperament: y is loyalty and r is professionalism, while
    // l and p are Leadership and pressure.
    record.attrs = {{"Determination", static_cast<std::uint8_t>(d)},
                    {"Leadership", static_cast<std::uint8_t>(l)}};
    record.hidden = {
        {"ambition", static_cast<std::uint8_t>(a)},      {"loyalty", static_cast<std::uint8_t>(y)},
        {"pressure", static_cast<std::uint8_t>(p)},      {"professionalism", static_cast<std::uint8_t>(r)},
        {"sportsmanship", static_cast<std::uint8_t>(s)}, {"temperament", static_cast<std::uint8_t>(t)}};
    return record;
}

std::string personality_of(const reader::NativePlayer& record, bool quick = false) {
    // A row without a personality comes back as "(none)", so a failing test shows a missing label
    // as such.
    return ingest::derive_profile_labels(std::vector{record}, quick).at(0).personality.value_or("(none)");
}

} // namespace

TEST(ProfileLabels, NamesThePersonalityByTheFirstRuleThatHolds) {
    struct Case {
        const char* label;
        reader::NativePlayer record;
        const char* expected;
    };
    // Most cases come in pairs that differ in one value, to pin the edge of a rule. The first
    // reads as Determination 16, pressure 15, professionalism 16 at age 25, and raising pressure
    // to 18 moves it from Resolute to Iron Willed. Uids from 2'000'000'000 count as generated, and
    // only there do ambition 5 and loyalty 15 give Unambitious instead of Balanced.
    for (const auto& c : {
             Case{"resolute", person(16, 5, 5, 5, 15, 16, 5, 5, 25), "Resolute"},
             Case{"resolute needs pressure below 18", person(16, 5, 5, 5, 18, 16, 5, 5, 25), "Iron Willed"},
             Case{"model professional from 23", person(5, 5, 5, 5, 5, 18, 5, 10, 23), "Model Professional"},
             Case{"professional below 23", person(5, 5, 5, 5, 5, 18, 5, 10, 22), "Professional"},
             Case{"all eight values 10 at 25: balanced by its own rule",
                  person(10, 10, 10, 10, 10, 10, 10, 10, 25), "Balanced"},
             Case{"model citizen", person(15, 15, 10, 15, 15, 15, 15, 15, 25), "Model Citizen"},
             Case{"a generated person who is not ambitious",
                  person(10, 10, 5, 15, 10, 10, 10, 10, 25, 2'000'000'000), "Unambitious"},
             Case{"the last original uid is not generated",
                  person(10, 10, 5, 15, 10, 10, 10, 10, 25, 1'999'999'999), "Balanced"},
             Case{"loyalty below 15 is balanced either way",
                  person(10, 10, 5, 12, 10, 10, 10, 10, 25, 2'000'000'000), "Balanced"},
             Case{"leader needs age 23", person(5, 18, 5, 5, 5, 10, 10, 10, 23), "Leader"},
             Case{"the leader rules never hold without an age", person(5, 18, 5, 5, 5, 10, 10, 10, 0),
                  "Balanced"},
             Case{"charismatic leader", person(5, 18, 5, 5, 5, 10, 18, 18, 30), "Charismatic Leader"},
         }) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(personality_of(c.record), c.expected);
    }

    // The rules can also be called directly, with the eight values and the age in the same order
    // as in person, and agree with the first case above.
    EXPECT_EQ(ingest::PERSONALITY_LABELS(16, 5, 5, 5, 15, 16, 5, 5, 25, false), "Resolute");
    reader::NativePlayer nothing;
    EXPECT_EQ(personality_of(nothing), "Balanced") << "missing values count as 0";
}

TEST(ProfileLabels, WritesPreferredMovesAsCompactJson) {
    struct Case {
        std::uint64_t mask;
        std::optional<std::string> expected;
    };
    // Mask 5 is bits 0 and 2, which gives two names. Bits 48, 49 and 53 have no name, so the list
    // is empty while the mask itself is kept. Bit 63 must be written as an unsigned number, since
    // it does not fit a signed 64-bit one. An empty mask gives no JSON at all rather than an empty
    // list.
    for (const auto& c : {
             Case{0, std::nullopt},
             Case{5,
                  R"({"mask":5,"traits":["Runs With Ball Down Left","Runs With Ball Through The Centre"]})"},
             Case{(1ull << 48) | (1ull << 49) | (1ull << 53), R"({"mask":9851624184872960,"traits":[]})"},
             Case{1ull << 63, R"({"mask":9223372036854775808,"traits":["Plays Ball With Feet"]})"},
         }) {
        SCOPED_TRACE(c.mask);
        reader::NativePlayer record;
        record.traits_mask = c.mask;
        EXPECT_EQ(ingest::derive_profile_labels(std::vector{record}, false).at(0).traits_json, c.expected);
    }
    // Bits 47 and 50 lie on either side of the nameless 48 and 49, so a name table that closed
    // this gap would give the wrong name for 50.
    EXPECT_EQ(
        ingest::preferred_moves_of_mask((1ull << 47) | (1ull << 50)),
        (std::vector<std::string_view>{"Likes To Switch Ball To Wide Areas", "Possesses Long Flat Throw"}));
}

TEST(ProfileLabels, TakesTheMostFamiliarPositionAndTheEarlierSlotOnATie) {
    struct Case {
        const char* label;
        std::vector<std::uint8_t> positions;
        std::optional<std::string> expected;
    };
    // The slot index picks the label: 0 is GK, 3 is DC and 12 is ST. At 20 each, slot 0 wins over
    // slot 3 because it comes first. Slot 1, the sweeper, has no short name, and the slots at 0 do
    // not step in for it, so the result is empty, as it is when no positions were read.
    for (const auto& c : {
             Case{"tie between GK and DC", {20, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "GK"},
             Case{"the striker", {1, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 20, 0, 0}, "ST"},
             Case{"only the sweeper", {0, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, std::nullopt},
             Case{"no positions read", {}, std::nullopt},
         }) {
        SCOPED_TRACE(c.label);
        reader::NativePlayer record;
        record.positions = c.positions;
        EXPECT_EQ(ingest::derive_profile_labels(std::vector{record}, false).at(0).best_position_short,
                  c.expected);
    }
}

TEST(ProfileLabels, CopiesTheRecordsDetailAndLeavesTheWageOutOfAQuickRefresh) {
    reader::NativePlayer record = person(16, 5, 5, 5, 15, 16, 5, 5, 25, 77);
    // The numbers are nearly all different, so two fields that were swapped on the way into the
    // row would show.
    record.condition = 9100;
    record.is_injured = true;
    record.wage = 4500;
    record.match_sharpness = 6000;
    record.fatigue = 40;
    record.native_caps = 12;
    record.native_contract_expiry = 265000;
    record.native_contract_length = 730;
    record.native_contract_start = 264000;
    record.native_squad_number = 9;
    record.injury_type = "Knee";
    record.injury_severity = 3;
    record.native_agreed_playing_time = 2;
    record.native_sign_date = 263000;
    record.native_loyalty_bonus = 100;
    record.native_agent_fees = 20;
    record.native_listed_by_request = true;
    record.native_unavailable_for_loan = true;
    record.native_intl_goals = 4;
    record.native_u21_apps = 11;
    record.native_u21_goals = 2;
    record.morale = 14;

    db::ManagedPlayerRow expected;
    expected.uid = 77;
    expected.condition = 9100;
    expected.is_injured = true;
    expected.wage_managed = 4500;
    // Derived and not copied: Determination 16, pressure 15 and professionalism 16 at age 25 meet
    // the Resolute rule.
    expected.personality = "Resolute";
    expected.match_sharpness = 6000;
    expected.fatigue = 40;
    expected.caps = 12;
    expected.contract_expiry_packed = 265000;
    expected.contract_length_days = 730;
    expected.contract_start_packed = 264000;
    expected.squad_number = 9;
    expected.injury_type = "Knee";
    expected.injury_severity = 3;
    expected.agreed_playing_time = 2;
    expected.sign_date_packed = 263000;
    expected.loyalty_bonus = 100;
    expected.agent_fees = 20;
    expected.listed_by_request = true;
    expected.unavailable_for_loan = true;
    expected.intl_goals = 4;
    expected.u21_apps = 11;
    expected.u21_goals = 2;
    expected.morale = 14;
    // Whole rows are compared, so the fields not set above, such as traits_json and
    // best_position_short, must have kept their defaults.
    EXPECT_EQ(ingest::derive_profile_labels(std::vector{record}, false), std::vector{expected});

    // A quick refresh's records carry no age: no wage, and no rule that needs an age of 23.
    reader::NativePlayer quick = person(5, 5, 5, 5, 5, 18, 5, 10, 0, 78);
    quick.wage = 4500;
    // The flag applies to the whole call: the first record has an age and a wage, yet loses its
    // wage as well.
    auto rows = ingest::derive_profile_labels(std::vector{record, quick}, true);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].uid, 77);
    EXPECT_EQ(rows[0].wage_managed, std::nullopt);
    EXPECT_EQ(rows[1].wage_managed, std::nullopt);
    // These are the values that make a Model Professional at 23. With age 0 that rule cannot hold,
    // and the next one that fits gives Professional.
    EXPECT_EQ(rows[1].personality, "Professional");
}

} // namespace profile_labels_test
