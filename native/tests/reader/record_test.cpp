/*
 * Checks how the bytes around a record's anchor become a NativePlayer, and how that player is
 * written as JSON. Most tests encode one known player into a window, overwrite the bytes of a
 * single field, decode the window again and look at that field. Offsets are written as 320 plus a
 * distance from the anchor, because the anchor lies 320 bytes into the window. The last tests
 * cover the attribute order and the JSON keys.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "reader/record.hpp"
#include "synthetic/person_layout.hpp"
#include "json/encode.hpp"

namespace record_test {

namespace {

using tessary::reader::decode_record;
using tessary::reader::NativePlayer;
using tessary::testkit::synthetic::encode_record_window;

// A player with every window field set to a distinct value.
NativePlayer window_player() {
    // The values must survive a decode unchanged, because the round trip compares whole players:
    // each one lies in the range its decoding rule keeps.
    NativePlayer p;
    p.index = 77;
    p.uid = 123456789;
    std::uint8_t level = 1;
    // Runs through 2 to 20, then 1, and starts again: level 1 gives 2, 19 gives 20 and 20 gives 1.
    // Neighbours therefore differ and no value needs clamping.
    for (const auto& [index, name] : tessary::reader::load_attr_order())
        p.attrs[name] = static_cast<std::uint8_t>(level++ % 20 + 1);
    p.positions = {20, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    p.ca = 151;
    p.pa = -9;
    p.value = 12'500'000;
    p.height = 187;
    p.body_type = 4;
    p.rep_world = 6001;
    p.rep_home = 7002;
    p.rep_current = 6503;
    p.birth_year = 2000;
    // Day 366 exists because 2000 is a leap year. Month and day are worked out from the day of the
    // year when decoding, so the three fields have to agree.
    p.birth_doy = 366;
    p.birth_month = 12;
    p.birth_day = 31;
    p.ethnicity = 250; // raw, never clamped
    p.skin_tone = 199;
    p.wage = 45'000;
    // Condition and injury share one word, and an injured player decodes without a condition, so a
    // condition can be round-tripped just with is_injured false.
    p.condition = 87;
    p.is_injured = false;
    p.match_sharpness = -120;
    p.fatigue = 3300;
    p.morale = 14;
    p.foot_left = 7;
    p.foot_right = 20;
    // One counter runs through both loops, giving the thirteen hidden values 1 to 13, so two
    // swapped fields would show.
    std::uint8_t value = 1;
    for (auto name : tessary::reader::PERSONALITY_NAMES)
        p.hidden[std::string(name)] = value++;
    for (const auto& [name, index] : tessary::reader::HIDDEN_ATTRIBUTES)
        p.hidden[std::string(name)] = value++;
    p.full_name_ptr = 0x2'0000'1230;
    return p;
}

using Window = std::array<std::uint8_t, tessary::reader::RECORD_WINDOW_SIZE>;

// Writes low byte first at a distance from the anchor, which may be negative. put16(w, -52, 10000)
// stores 0x2710 as 0x10 at byte 268 and 0x27 at byte 269.
void put16(Window& w, int offset, std::uint16_t value) {
    w[static_cast<std::size_t>(320 + offset)] = static_cast<std::uint8_t>(value);
    w[static_cast<std::size_t>(320 + offset + 1)] = static_cast<std::uint8_t>(value >> 8);
}

TEST(DecodeRecord, ReadsBackEveryWindowFieldTheKitLaysOut) {
    NativePlayer expected = window_player();
    auto decoded = decode_record(encode_record_window(expected));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(tessary::json::encode(*decoded), tessary::json::encode(expected));
    // Compared apart from the JSON, which leaves this field out. The anchor address stays 0
    // because a bare window does not say where it came from.
    EXPECT_EQ(decoded->full_name_ptr, expected.full_name_ptr);
    EXPECT_EQ(decoded->anchor_addr, 0u);
}

TEST(DecodeRecord, ConvertsAttributeBytesToTheTwentyScale) {
    struct Case {
        std::uint8_t raw, expected;
    };
    // The byte is divided by five, rounded to nearest and held between 1 and 20: 7 is 1.4 and
    // gives 1, 8 is 1.6 and gives 2, 97 is 19.4 and gives 19, 255 would be 51 and gives 20. The
    // pairs stand on both sides of a rounding step.
    for (auto c : {Case{0, 1}, Case{7, 1}, Case{8, 2}, Case{12, 2}, Case{13, 3}, Case{97, 19}, Case{98, 20},
                   Case{255, 20}}) {
        SCOPED_TRACE(int(c.raw));
        Window w = encode_record_window(window_player());
        // The attribute block starts 305 bytes below the anchor. Its slots end up in three places,
        // attrs, a foot field and hidden, and the same scale must apply in each.
        w[320 - 305 + 0] = c.raw;  // Crossing
        w[320 - 305 + 24] = c.raw; // left foot
        w[320 - 305 + 49] = c.raw; // Versatility
        auto p = decode_record(w);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->attrs.at("Crossing"), c.expected);
        EXPECT_EQ(p->foot_left, c.expected);
        EXPECT_EQ(p->hidden.at("Versatility"), c.expected);
    }
}

TEST(DecodeRecord, ClampsPersonalityBytesWithoutDividingThem) {
    struct Case {
        std::uint8_t raw, expected;
    };
    // These bytes are on the 1 to 20 scale already: 13 stays 13, where the attribute rule would
    // make it 3.
    for (auto c : {Case{0, 1}, Case{1, 1}, Case{20, 20}, Case{200, 20}, Case{13, 13}}) {
        SCOPED_TRACE(int(c.raw));
        Window w = encode_record_window(window_player());
        w[320 + 104 + 7] = c.raw;
        auto p = decode_record(w);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->hidden.at("controversy"), c.expected);
    }
}

TEST(DecodeRecord, SplitsTheConditionWordIntoConditionAndInjury) {
    struct Case {
        std::uint16_t word;
        std::optional<std::int32_t> condition;
        bool injured;
    };
    // The top bit marks an injury and removes the condition, even with 9000 in the lower bits.
    // Otherwise the word is hundredths of a percent, rounded: 49 gives 0, 50 gives 1 and 10000
    // gives 100.
    for (auto c : {Case{10000, 100, false}, Case{49, 0, false}, Case{50, 1, false},
                   Case{0x8000, std::nullopt, true}, Case{0x8000 | 9000, std::nullopt, true}}) {
        SCOPED_TRACE(c.word);
        Window w = encode_record_window(window_player());
        put16(w, -52, c.word);
        auto p = decode_record(w);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->condition, c.condition);
        EXPECT_EQ(p->is_injured, c.injured);
    }
}

TEST(DecodeRecord, KeepsBodyTypeAndMoraleOnlyInTheirRanges) {
    struct Case {
        std::uint8_t body;
        std::optional<std::uint8_t> body_type;
        std::uint8_t morale_byte;
        std::optional<std::uint8_t> morale;
    };
    // Body bytes 1 to 5 become 0 to 4, and morale bytes 1 to 20 stay as they are; one step outside
    // either range gives no value, not a clamped one.
    for (auto c : {Case{0, std::nullopt, 0, std::nullopt}, Case{6, std::nullopt, 21, std::nullopt},
                   Case{1, 0, 20, 20}, Case{5, 4, 1, 1}}) {
        SCOPED_TRACE(int(c.body));
        Window w = encode_record_window(window_player());
        w[320 - 96] = c.body;
        w[320 - 36] = c.morale_byte;
        auto p = decode_record(w);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->body_type, c.body_type);
        EXPECT_EQ(p->morale, c.morale);
    }
}

TEST(DecodeRecord, TurnsNegativeValueAndWageIntoZero) {
    NativePlayer p = window_player();
    // The fields are unsigned, but the decoder reads their top bit as a sign. Both -5 and
    // 0x8000'0000, the lowest 32-bit number, must come out as 0 and not as billions.
    p.value = static_cast<std::uint32_t>(-5);
    p.wage = 0x8000'0000u;
    auto decoded = decode_record(encode_record_window(p));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->value, 0u);
    EXPECT_EQ(decoded->wage, 0u);
}

TEST(DecodeRecord, PlacesTheDayOfTheYearInItsMonth) {
    struct Case {
        std::uint16_t doy, year;
        std::uint8_t month, day;
    };
    // Day 60 is 29 February in 2024 (31 + 29) but 1 March in 2023 (31 + 28, then one more). 1900
    // is no leap year and 2000 is, which tests the century rule. Day 0, or day 366 of a common
    // year, gives month and day 0.
    for (auto c :
         {Case{60, 2024, 2, 29}, Case{60, 2023, 3, 1}, Case{366, 2023, 0, 0}, Case{0, 2023, 0, 0},
          Case{366, 2000, 12, 31}, Case{60, 1900, 3, 1}, Case{1, 1999, 1, 1}, Case{365, 2023, 12, 31}}) {
        SCOPED_TRACE(testing::Message() << c.doy << "/" << c.year);
        Window w = encode_record_window(window_player());
        put16(w, 128, c.doy);
        put16(w, 130, c.year);
        auto p = decode_record(w);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->birth_month, c.month);
        EXPECT_EQ(p->birth_day, c.day);
        // The stored day is kept even when it has no place in the calendar.
        EXPECT_EQ(p->birth_doy, c.doy);
    }
}

TEST(DecodeRecord, NeedsThreeHundredTwentyBytesBeforeAndOneHundredThirtySevenFromTheAnchor) {
    Window full = encode_record_window(window_player());
    std::vector<std::uint8_t> bytes(full.begin(), full.end());
    // 320 + 137 = 457, so 456 bytes are one too few.
    EXPECT_FALSE(decode_record(std::span(bytes).first(456)));
    EXPECT_TRUE(decode_record(std::span(bytes).first(457)));
    // An anchor at 316 has four bytes too few before it, although enough follow.
    EXPECT_FALSE(decode_record(bytes, 316));
}

TEST(DecodeRecord, AlwaysGivesFortySevenAttributesAndThirteenHiddenValues) {
    // A window of zeros still decodes into a full record; leaving out records without positions is
    // done by the array reader, not here.
    Window zeros{};
    auto p = decode_record(zeros);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->attrs.size(), 47u);
    EXPECT_EQ(p->hidden.size(), 13u);
    EXPECT_EQ(p->positions.size(), 15u);
}

TEST(AttrOrder, ListsTheVisibleAttributesByBlockIndex) {
    const auto& order = tessary::reader::load_attr_order();
    ASSERT_EQ(order.size(), 47u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_EQ(order.front(), (std::pair<std::size_t, std::string>{0, "Crossing"}));
    EXPECT_EQ(order.back(), (std::pair<std::size_t, std::string>{53, "Concentration"}));
    // Indexes 0 to 53 make 54 slots, and these seven taken from them leave the 47 visible
    // attributes. Slot 24, for one, feeds foot_left and slot 49 the hidden Versatility.
    for (std::size_t taken : {24u, 25u, 41u, 44u, 47u, 48u, 49u})
        EXPECT_TRUE(std::none_of(order.begin(), order.end(), [&](const auto& e) { return e.first == taken; }))
            << taken;
}

TEST(NativePlayerJson, WritesTheRecordKeysInOrderWithoutMemoryOnlyFields) {
    auto decoded = decode_record(encode_record_window(window_player()));
    ASSERT_TRUE(decoded);
    // Both are given a value first, so their absence from the JSON shows that they are left out by
    // rule and not for being empty.
    decoded->club_profile = std::make_shared<tessary::reader::NativeClubProfile>();
    decoded->anchor_addr = 0x1234;
    auto json = tessary::json::encode(*decoded);
    ASSERT_EQ(json.size(), 79u);
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items())
        keys.push_back(key);
    EXPECT_EQ(keys.front(), "index");
    EXPECT_EQ(keys[10], "name_from_common");
    EXPECT_EQ(keys[27], "wage");
    EXPECT_EQ(keys[75], "age");
    EXPECT_EQ(keys.back(), "hidden");
    for (auto memory_only : {"anchor_addr", "full_name_ptr", "club_profile", "sex", "trained_statuses"})
        EXPECT_FALSE(json.contains(memory_only)) << memory_only;

    // An unset optional is written as null instead of being dropped, so the set of keys does not
    // depend on the player.
    for (auto key :
         {"name", "native_first", "native_surname", "native_full", "club_id", "native_loyalty_bonus"})
        EXPECT_TRUE(json[key].is_null()) << key;
    EXPECT_EQ(json["name_from_common"], false);
    EXPECT_EQ(json["pa"], -9);
    EXPECT_EQ(json["positions"].size(), 15u);

    std::vector<std::string> hidden_keys;
    for (const auto& [key, value] : json["hidden"].items())
        hidden_keys.push_back(key);
    // Capitals sort before small letters in byte order, so the five capitalised names come ahead
    // of the personality names.
    EXPECT_EQ(hidden_keys.front(), "Consistency");
    EXPECT_EQ(hidden_keys[4], "Versatility");
    EXPECT_EQ(hidden_keys[5], "adaptability");
    EXPECT_EQ(hidden_keys.back(), "temperament");
}

} // namespace

} // namespace record_test
