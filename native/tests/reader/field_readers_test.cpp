/*
 * Checks the functions that turn raw game memory into player, contract, club and nation fields.
 * Most tests lay out objects in a SegmentMemory through a GameWriter, run one reader or the whole
 * resolve step on their address, and compare the result with what was laid out. The contract tests
 * build the contract bytes by hand instead, to place values at exact offsets and cut the data
 * short. The last two tests change memory between readings to show that the fields of a club are
 * read once and shared.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "plausible_read.hpp"
#include "reader/club_fields.hpp"
#include "reader/contract_terms.hpp"
#include "reader/player_fields.hpp"
#include "reader/record.hpp"
#include "same_player.hpp"
#include "synthetic/person_layout.hpp"
#include "json/encode.hpp"

namespace field_readers_test {

namespace {

using namespace tessary::reader;
using tessary::testkit::SegmentMemory;
using namespace tessary::testkit::synthetic;

constexpr std::uint64_t HEAP = 0x2'0000'0000;
// The date ranges are relative to this year: contract dates count from 2005 to 2040, sign dates
// from 1995 to 2030 and loan dates from 2020 to 2035. The years in the tests sit on these edges,
// so changing the season means changing them too.
constexpr std::uint16_t SEASON = 2025;

// Answers a shared pointer to a const profile, the form in which players of one club hold it
// together.
std::shared_ptr<const NativeClubProfile> full_profile() {
    NativeClubProfile profile;
    profile.balance = -2'000'000;
    profile.transfer_budget = 15'000'000;
    profile.wage_budget = 900'000;
    profile.max_wage = 120'000;
    profile.wage_bill = 700'000;
    profile.transfer_revenue_pct = 40;
    profile.corporate_facilities = 12;
    profile.year_founded = 1899;
    profile.season_ticket_holders = 31'000;
    profile.training_facilities = 17;
    profile.youth_facilities = 15;
    profile.youth_coaching = 14;
    profile.youth_recruitment = 13;
    profile.club_morale = 9;
    profile.youth_importance = 3;
    profile.ownership_type = 2;
    profile.stadium_name = "Estadio Uno";
    profile.stadium_capacity = 48'000;
    profile.related_club_ids = {9001, 9002};
    // State 1 is what read_club_finance gives for a block it could read; a missing or cut-off
    // block gives 2.
    profile.finance_state = 1;
    return std::make_shared<const NativeClubProfile>(profile);
}

// A player with every field that lives in memory set, as the full read would fill it.
NativePlayer full_player() {
    NativePlayer p;
    p.index = 5;
    p.uid = 77'000'001;
    // The first attribute becomes 3 % 20 + 1 = 4, and the values climb to 20 before starting again
    // at 1, so a reader that is off by one attribute gives different values.
    std::uint8_t level = 3;
    for (const auto& [index, name] : load_attr_order())
        p.attrs[name] = static_cast<std::uint8_t>(level++ % 20 + 1);
    p.positions = {0, 0, 0, 15, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    p.ca = 140;
    p.pa = 165;
    p.name = "Rui";
    p.native_first = "Rui";
    p.native_surname = "Pedro Costa";
    p.native_full = "Rui Miguel Pedro Costa";
    // Goes with the name above: it was taken from the common name, not put together from first
    // name and surname.
    p.name_from_common = true;
    p.value = 8'000'000;
    p.height = 183;
    p.body_type = 2;
    p.rep_world = 4000;
    p.rep_home = 6000;
    p.rep_current = 5000;
    p.birth_year = 2001;
    // Day 45 is 14 February, as January takes 31 days; the month and day below must agree with it.
    p.birth_doy = 45;
    p.birth_month = 2;
    p.birth_day = 14;
    p.ethnicity = 3;
    p.skin_tone = 8;
    p.nation_id = 44;
    p.club_id = 1201;
    p.competition_id = 66;
    p.club_reputation = 7200;
    p.wage = 55'000;
    p.condition = 95;
    p.is_injured = true;
    p.match_sharpness = 8000;
    p.fatigue = 100;
    p.morale = 15;
    // Bits 0, 10 and 40 are set. The one above bit 31 would be lost if the mask were read as 32
    // bits.
    p.traits_mask = 0x0000'0100'0000'0401;
    p.native_caps = 31;
    p.native_intl_goals = 4;
    p.native_u21_apps = 12;
    p.native_u21_goals = 2;
    p.native_contract_expiry = packed_date(2028, 181);
    p.native_contract_start = packed_date(2023, 182);
    // The length counts years of 365 days plus the difference in days: 5 * 365 + (181 - 182) =
    // 1824. Leap days are not added, so it is not the true number of days between the two dates.
    p.native_contract_length = 5 * 365 - 1;
    p.native_squad_number = 8;
    p.native_contract_type_code = 1;
    // Differs from the club the player is at (1201) and equals the parent club below, so mixing up
    // the two clubs shows.
    p.native_contract_owning_club = 1200;
    p.is_retiring = true;
    p.transfer_listed = true;
    p.not_for_sale = true;
    p.native_unavailable_for_loan = true;
    p.native_agreed_playing_time = 4;
    p.agreed_playing_time = 4;
    p.native_sign_date = packed_date(2023, 170);
    p.release_clause_native = 40'000'000;
    // An optional that holds 0, which is not the same as an empty one.
    p.transfer_offer_options = 0;
    p.happiness = -3;
    p.pt_happiness = 7;
    p.squad_status_prev = 5;
    p.future_pt_promise = 3;
    p.future_pt_promise_year = 2026;
    p.sell_on_pct = 15;
    p.appearance_fee = 1000;
    p.goal_bonus = 2000;
    p.clean_sheet_bonus = 3000;
    p.unused_sub_fee = 400;
    p.assist_bonus = 500;
    p.loan_buy_fee = 6'000'000;
    p.injury_type = "Twisted Ankle";
    p.injury_severity = 4;
    // Follows from the season and the birth year alone, here 24; the birthday plays no part.
    p.age = SEASON - 2001;
    p.foot_left = 9;
    p.foot_right = 19;
    // One counter runs through both lists, so each hidden attribute has its own value and two
    // swapped ones are noticed.
    std::uint8_t value = 2;
    for (auto name : PERSONALITY_NAMES)
        p.hidden[std::string(name)] = value++;
    for (const auto& [name, index] : HIDDEN_ATTRIBUTES)
        p.hidden[std::string(name)] = value++;
    p.sex = 1;
    p.birth_city = "Braga";
    p.nation_name = "Portugal";
    p.nation_short_name = "Portugal";
    p.nation_code = "POR";
    p.nation_adjective = "Portuguese";
    p.competition_name = "Liga Um";
    p.competition_nation_id = 44;
    p.competition_nation_name = "Portugal";
    p.competition_reputation = 6100;
    p.parent_club_id = 1200;
    p.club_profile = full_profile();
    p.loan_transfer_date = packed_date(2026, 1);
    // Listed in the order read_trained_statuses gives, with clubs before nations, so the lists can
    // be compared as they are.
    p.trained_statuses = {{"club", 1200, 900, 2}, {"nation", 44, 1500, 1}};
    return p;
}

class FieldReaders : public testing::Test {
protected:
    SegmentMemory memory;
    // Hands out addresses from HEAP on within one megabyte, which all the objects of a single test
    // have to fit into.
    GameWriter writer = segment_writer(memory, HEAP, 1 << 20);
    // Lives as long as one test. Objects met again in the same test may therefore be answered from
    // here and not from memory.
    PlayerFieldCaches caches;

    // Decodes the record at an anchor as the full read does and resolves its pointer-borne fields.
    NativePlayer read_back(std::uint64_t anchor, bool player_and_staff = false) {
        // For a player who is also staff the window lies PLAYER_PART_SHIFT lower, while the
        // returned anchor stays that of the person.
        std::uint64_t shift = player_and_staff ? PLAYER_PART_SHIFT : 0;
        auto window = memory.read(anchor - shift - ANCHOR_IN_WINDOW, RECORD_WINDOW_SIZE);
        EXPECT_TRUE(window);
        auto player = decode_record(*window);
        EXPECT_TRUE(player);
        player->anchor_addr = anchor;
        player->is_player_coach = player_and_staff;
        // The lower window does not hold the identity, so the name pointer and the uid are taken
        // from the anchor. The cast keeps the low four of the eight bytes read, which on a
        // little-endian machine are those at +4.
        if (player_and_staff) {
            player->full_name_ptr = *read_le_u64(anchor + 56);
            player->uid = static_cast<std::uint32_t>(*read_le_u64(anchor + 4));
        }
        // Comes last, because the readers behind it start from the anchor, the name pointer and
        // the player-coach flag set above.
        resolve_player_fields(memory, SEASON, caches, *player);
        return *player;
    }

    // Gives nothing when fewer than eight bytes can be read, so the copy does not run past the end
    // of the data.
    std::optional<std::uint64_t> read_le_u64(std::uint64_t address) {
        auto bytes = memory.read(address, 8);
        if (!bytes || bytes->size() < 8) return std::nullopt;
        std::uint64_t v;
        std::memcpy(&v, bytes->data(), 8);
        return v;
    }
};

TEST_F(FieldReaders, ReadBackEveryFieldOfALaidOutPlayer) {
    NativePlayer want = full_player();
    std::uint64_t anchor = lay_out_person(writer, {.player = want, .class_pointer = 0x1'4000'3008});
    NativePlayer got = read_back(anchor);
    // The address is only known after the layout, so it is added to the expected player
    // afterwards.
    want.anchor_addr = anchor;
    expect_same_player(got, want);
}

TEST_F(FieldReaders, ReadAPlayerWhoIsAlsoStaffFromTheLowerWindowAndHisSecondClubPointer) {
    NativePlayer want = full_player();
    want.is_player_coach = true;
    std::uint64_t anchor = lay_out_person(writer, {.player = want, .player_and_staff = true});
    expect_same_player(read_back(anchor, true), want);

    // A plain player whose club pointer is no pointer has no club, whatever lies at anchor-600.
    NativePlayer plain = read_back(anchor, false);
    // The same object was read with its club a moment ago. Only the flag passed to read_back
    // differs, and it decides which club pointer is followed.
    EXPECT_FALSE(plain.club_id);
    EXPECT_FALSE(plain.club_profile);
}

TEST_F(FieldReaders, AssembleTheDisplayName) {
    struct Case {
        const char* label;
        std::optional<std::string> common, first, surname, full;
        std::optional<std::string> name;
        bool from_common;
    };
    // Each case removes the source preferred before it: the common name, then first name with
    // surname, then the surname alone, and last the full name. In the surname case the full name
    // "X Y" is present but must lose. A full name of more than two words is cut to its first and
    // last word, while one of two words keeps even its double space.
    std::vector<Case> cases = {
        {"common name first", "Kaka", "Ricardo", "Leite", "Ricardo Izecson dos Santos Leite", "Kaka", true},
        {"first and surname", std::nullopt, "Ana", "Lima", std::nullopt, "Ana Lima", false},
        {"surname alone", std::nullopt, std::nullopt, "Lima", "X Y", "Lima", false},
        {"long full name alone", std::nullopt, std::nullopt, std::nullopt, "Juan Pablo Garcia Lopez",
         "Juan Lopez", false},
        {"two-word full name unchanged", std::nullopt, std::nullopt, std::nullopt, "Juan  Lopez",
         "Juan  Lopez", false},
        {"nothing", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        NativePlayer p;
        p.name = c.common;
        p.name_from_common = c.common.has_value();
        p.native_first = c.first;
        p.native_surname = c.surname;
        p.native_full = c.full;
        p.anchor_addr = lay_out_person(writer, {.player = p, .contract = false});
        // read_names gets the player without a decoded window here, so the pointer to the name
        // that it starts from must be set by hand.
        p.full_name_ptr = *read_le_u64(p.anchor_addr + 56);
        NativePlayer got = p;
        read_names(memory, got);
        EXPECT_EQ(got.name, c.name);
        EXPECT_EQ(got.name_from_common, c.from_common);
        EXPECT_EQ(got.native_full, c.full);
    }
}

// Contract bytes with date words placed at chosen offsets.
std::vector<std::uint8_t> contract_with_dates(std::vector<std::pair<std::size_t, std::int64_t>> dates) {
    // 208 bytes are enough for every contract field used in these tests; the largest offset among
    // them is 195.
    std::vector<std::uint8_t> b(208, 0);
    for (auto [at, packed] : dates) {
        // A packed date has the year from bit 17 up and the day of the year in the nine bits above
        // bit 8. The contract stores them as two little-endian 16-bit words instead: day 300 of
        // 2026 becomes the bytes 2C 01 EA 07.
        auto day = static_cast<std::uint16_t>((packed >> 8) & 0x1FF);
        auto year = static_cast<std::uint16_t>(packed >> 17);
        b[at] = static_cast<std::uint8_t>(day);
        b[at + 1] = static_cast<std::uint8_t>(day >> 8);
        std::memcpy(&b[at + 2], &year, 2);
    }
    return b;
}

TEST(ContractDates, TakeTheLatestDateInTheSeasonWindow) {
    struct Case {
        const char* label;
        std::vector<std::pair<std::size_t, std::int64_t>> words;
        std::optional<ContractDates> expected;
    };
    // With SEASON 2025 the years 2005 and 2040 are the outermost that count. In the first case the
    // expiry is the middle word: 2027 beats 2026 although its day, 30, is smaller than 300. A
    // start date outside the window is left out without losing the expiry. The words at 12 and 128
    // hold a good date, so only their place rules them out.
    std::vector<Case> cases = {
        {"latest wins, start before it",
         {{40, packed_date(2024, 10)}, {44, packed_date(2027, 30)}, {60, packed_date(2026, 300)}},
         ContractDates{packed_date(2027, 30), packed_date(2024, 10), 0}},
        {"a date 21 years back is no candidate", {{40, packed_date(2004, 10)}}, std::nullopt},
        {"20 years back and 15 ahead are",
         {{40, packed_date(2005, 10)}, {44, packed_date(2040, 366)}},
         ContractDates{packed_date(2040, 366), packed_date(2005, 10), 0}},
        {"16 years ahead is none", {{40, packed_date(2041, 1)}}, std::nullopt},
        {"day 0 is none", {{40, packed_date(2026, 0)}}, std::nullopt},
        {"start outside the window is absent",
         {{40, packed_date(1990, 10)}, {44, packed_date(2027, 5)}},
         ContractDates{packed_date(2027, 5), std::nullopt, 0}},
        {"the first 16 bytes are never dates", {{12, packed_date(2027, 5)}}, std::nullopt},
        {"only the first 128 bytes count", {{128, packed_date(2027, 5)}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(decode_contract_obj(contract_with_dates(c.words), SEASON), c.expected);
    }
    // A whole date word at 16 in a contract cut short to 19 bytes: too short to hold any date.
    auto cut_short = contract_with_dates({{16, packed_date(2027, 5)}});
    // The date word takes bytes 16 to 19, so at 19 bytes the high byte of its year is gone.
    cut_short.resize(19);
    EXPECT_FALSE(decode_contract_obj(cut_short, SEASON));
}

// Tries both edges on each side: 0 and 100 give no number, 1 and 99 are kept.
TEST(ContractDates, GiveASquadNumberOnlyFromOneToNinetyNine) {
    SegmentMemory memory;
    for (auto [byte, expected] : std::vector<std::pair<std::uint8_t, std::optional<std::uint8_t>>>{
             {0, std::nullopt}, {100, std::nullopt}, {1, 1}, {99, 99}}) {
        SCOPED_TRACE(int(byte));
        // Gives the contract a valid expiry, so the check below can show that a refused squad
        // number does not take the date with it.
        auto b = contract_with_dates({{44, packed_date(2027, 5)}});
        b[65] = byte;
        NativePlayer p;
        decode_contract_terms(memory, b, SEASON, p);
        EXPECT_EQ(p.native_squad_number, expected);
        EXPECT_EQ(p.native_contract_expiry, packed_date(2027, 5));
    }
}

// Builds contracts whose clause list lies elsewhere in memory. The contract holds only two
// pointers, to the start of the list and to the end of it.
class Clauses : public testing::Test {
protected:
    SegmentMemory memory;
    GameWriter writer = segment_writer(memory, HEAP, 1 << 16);

    // Stored as eight bytes: the value at +0, then the two 16-bit words at +4 and +6. The tests
    // set the kind of clause through the last word.
    struct Entry {
        std::uint32_t value;
        std::uint16_t a, b;
    };
    // Contract bytes pointing at a clause list of these entries, padded to the given size.
    std::vector<std::uint8_t> contract(const std::vector<Entry>& entries, std::size_t bytes = 0) {
        // The list covers the whole padded size, so its length can be tested without writing
        // hundreds of entries.
        std::size_t size = std::max(bytes, entries.size() * 8);
        std::uint64_t begin = writer.allocate(size);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            writer.write_u32(begin + i * 8, entries[i].value);
            writer.write_u16(begin + i * 8 + 4, entries[i].a);
            writer.write_u16(begin + i * 8 + 6, entries[i].b);
        }
        std::vector<std::uint8_t> b(208, 0);
        std::uint64_t end = begin + size;
        // The list runs from the address at 104 up to, but not including, the one at 112.
        std::memcpy(&b[104], &begin, 8);
        std::memcpy(&b[112], &end, 8);
        return b;
    }
};

TEST_F(Clauses, ReadReleaseSellOnAndBonusClauses) {
    // Release clauses have kind 0: the value FFFFFFFF stands for none and is passed over, and of
    // the two that follow the first is taken. Sell-on clauses have kind 41 and hold their
    // percentage in the word at +4, so 101 is refused and 20 is taken.
    auto b = contract({{0xFFFF'FFFF, 0xFFFF, 0},
                       {0x8000'0000, 0xFFFF, 0},
                       {5, 0xFFFF, 0},
                       {0, 101, 41},
                       {0, 20, 41},
                       {0x8000'0000, 0xFFFF, 33},
                       {700, 0xFFFF, 32},
                       {800, 0xFFFF, 32},
                       {0, 0xFFFF, 34},
                       {900, 0xFFFF, 35}});
    NativePlayer p;
    decode_contract_terms(memory, b, SEASON, p);
    // 0x80000000 is read as unsigned here, while the same bits in the goal bonus below are read as
    // signed and become negative.
    EXPECT_EQ(p.release_clause_native, 2'147'483'648);
    EXPECT_EQ(p.sell_on_pct, 20);
    EXPECT_EQ(p.goal_bonus, -2'147'483'648);
    // Kind 32 occurs twice and the later entry, 800, wins over 700. This is the opposite of the
    // release clause, where the first valid one is kept.
    EXPECT_EQ(p.appearance_fee, 800);
    // The entry of kind 34 is present but its value is 0, which counts as no bonus.
    EXPECT_FALSE(p.clean_sheet_bonus);
    // The 900 of kind 35 must not end up in this fee.
    EXPECT_FALSE(p.unused_sub_fee);
}

// The limit is 4096 bytes, which is 512 entries of eight bytes. One entry more, 4104 bytes, and
// the whole list is ignored, even the valid clauses at its start.
TEST_F(Clauses, IgnoreListsThatAreTooLongOrBackwards) {
    std::vector<Entry> entries = {{9, 0xFFFF, 0}, {0, 10, 41}, {7, 0xFFFF, 39}};
    auto fits = contract(entries, 4096);
    // The same entries are found at the largest size, so the failures below come from the length
    // or the direction alone.
    EXPECT_EQ(read_release_clause(memory, fits), 9);

    auto too_long = contract(entries, 4104);
    EXPECT_FALSE(read_release_clause(memory, too_long));
    EXPECT_FALSE(read_sell_on_clause(memory, too_long));
    NativePlayer p;
    read_bonus_clauses(memory, too_long, p);
    EXPECT_FALSE(p.assist_bonus);

    auto reversed = fits;
    // Swaps the two pointers, so the end of the list lies before its start. An unsigned length
    // taken from that would be enormous.
    std::swap_ranges(reversed.begin() + 104, reversed.begin() + 112, reversed.begin() + 112);
    EXPECT_FALSE(read_release_clause(memory, reversed));
}

// A contract may end anywhere, and a group of fields is filled only when its bytes are all there.
// The groups that are not reached keep what the player had before.
TEST(ContractTerms, FillOnlyTheGroupsTheBytesReach) {
    struct Case {
        std::size_t size;
        bool wage, flags, happiness, offer, promise, type;
    };
    SegmentMemory memory;
    // Several sizes stop one byte short of a group. At 35 the wage in bytes 32 to 35 lacks its
    // last byte, at 87 the flag byte 87 is missing, at 94 the offer byte 94, at 189 the second
    // byte of the promise year, and at 195 the type byte 195.
    for (auto c :
         {Case{35, false, false, false, false, false, false},
          Case{87, true, false, false, false, false, false}, Case{88, true, true, false, false, false, false},
          Case{94, true, true, true, false, false, false}, Case{189, true, true, true, true, false, false},
          Case{195, true, true, true, true, true, false}, Case{208, true, true, true, true, true, true}}) {
        SCOPED_TRACE(c.size);
        std::vector<std::uint8_t> b(c.size, 0);
        // Drops values beyond the end, so the same list of writes serves all sizes.
        auto put = [&](std::size_t at, std::uint8_t v) {
            if (at < b.size()) b[at] = v;
        };
        put(32, 0x10);
        put(87, 0x01);
        // 0xFE read as a signed byte is -2, the happiness expected below.
        put(90, 0xFE);
        put(94, 3);
        put(184, 2);
        // Low byte first: EA 07 is 0x07EA, the year 2026.
        put(188, 0xEA);
        put(189, 0x07);
        put(195, 4);
        NativePlayer p;
        // A value set beforehand shows that a contract too short for a wage leaves it alone and
        // does not reset it to 0.
        p.wage = 99;
        decode_contract_terms(memory, b, SEASON, p);
        EXPECT_EQ(p.wage, c.wage ? 16u : 99u);
        EXPECT_EQ(p.transfer_listed, c.flags);
        EXPECT_EQ(p.happiness, c.happiness ? std::optional<std::int8_t>(-2) : std::nullopt);
        EXPECT_EQ(p.transfer_offer_options, c.offer ? std::optional<std::uint8_t>(3) : std::nullopt);
        EXPECT_EQ(p.future_pt_promise_year, c.promise ? std::optional<std::uint16_t>(2026) : std::nullopt);
        EXPECT_EQ(p.native_contract_type_code, c.type ? std::optional<std::uint8_t>(4) : std::nullopt);
    }
}

// Both edges still count: with SEASON 2025 the years 1995 and 2030 are kept, while 1994 and 2031
// are dropped.
TEST(ContractTerms, KeepSignDatesWithinThirtyYearsBackAndFiveAhead) {
    SegmentMemory memory;
    for (auto [year, kept] : std::vector<std::pair<std::uint16_t, bool>>{
             {1995, true}, {1994, false}, {2030, true}, {2031, false}}) {
        SCOPED_TRACE(year);
        auto b = contract_with_dates({{76, packed_date(year, 200)}});
        NativePlayer p;
        decode_contract_terms(memory, b, SEASON, p);
        EXPECT_EQ(p.native_sign_date.has_value(), kept);
    }
}

// A set bit gives 0 and a clear one gives 1, whatever the other bits are. A byte that cannot be
// read gives no answer at all, since taking it for 0 would turn every failed read into a 1.
TEST_F(FieldReaders, TellSexFromBitFourOfTheFlagByte) {
    struct Case {
        const char* label;
        std::optional<std::uint8_t> flags; // nothing: the byte cannot be read
        std::optional<std::uint8_t> sex;
    };
    for (const auto& c :
         {Case{"no bit set", 0x00, 1}, Case{"every bit but bit 4", 0xEF, 1}, Case{"bit 4 alone", 0x10, 0},
          Case{"bit 4 among others", 0x31, 0}, Case{"unreadable", std::nullopt, std::nullopt}}) {
        SCOPED_TRACE(c.label);
        NativePlayer got;
        got.anchor_addr = 0x7'0000'0000; // nothing is mapped there
        if (c.flags) {
            // The anchor is placed in the middle of the block, so there is memory on both sides of
            // it.
            got.anchor_addr = writer.allocate(512) + 256;
            writer.write_u8(got.anchor_addr + 17, *c.flags);
        }
        read_person_flags(memory, got);
        EXPECT_EQ(got.sex, c.sex);
    }
}

// The list itself marks the player as injured, even when it is empty. Name and severity are
// checked separately, so a bad one is left out and the player still counts as injured.
TEST_F(FieldReaders, TellInjuriesFromTheInjuryList) {
    struct Case {
        const char* label;
        bool list; // an injury list is laid out
        std::optional<std::string> type;
        std::optional<std::uint8_t> severity;
        std::optional<std::string> expected_type;
        std::optional<std::uint8_t> expected_severity;
    };
    std::vector<Case> cases = {
        {"no list", false, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"an empty list", true, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"a named injury", true, "Broken Leg", 1, "Broken Leg", 1},
        {"unprintable name, severity out of range", true, "Bad\x7F", 6, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        NativePlayer p;
        p.is_injured = c.list;
        p.injury_type = c.type;
        p.injury_severity = c.severity;
        // Only the anchor is set, so whatever is compared below was read from memory.
        NativePlayer got;
        got.anchor_addr = lay_out_person(writer, {.player = p, .contract = false});
        read_injury(memory, got);
        EXPECT_EQ(got.is_injured, c.list);
        EXPECT_EQ(got.injury_type, c.expected_type);
        EXPECT_EQ(got.injury_severity, c.expected_severity);
    }
}

TEST_F(FieldReaders, SortTrainedStatusesAndDropRepeats) {
    // The kit writes only the two known row kinds; the unknown combination is patched in by hand.
    NativePlayer p;
    // The nation comes first in memory and the clubs are out of order, so the sorting has
    // something to do. The two rows for club 9 differ only in their third value, 30 against 31,
    // which does not make them different statuses.
    p.trained_statuses = {{"nation", 44, 100, 1}, {"club", 9, 30, 2}, {"club", 9, 31, 2}, {"club", 3, 5, 0}};
    p.anchor_addr = lay_out_person(writer, {.player = p, .contract = false});
    // The word at +112 of the person leads to a vector object, whose first eight bytes are the
    // address of the first row. That row is the nation's, as it was laid out first.
    auto vector = *read_le_u64(p.anchor_addr + 112);
    auto begin = *read_le_u64(vector);
    writer.write_u8(begin + 10, 8); // the nation row becomes kind 8, type 72: not a status
    writer.write_u8(begin + 11, 72);
    auto rows = read_trained_statuses(memory, p.anchor_addr, caches.entities);
    // Four rows less the unknown kind and less the repeated club 9 leave two.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (TrainedStatus{"club", 3, 5, 0}));
    EXPECT_EQ(rows[1], (TrainedStatus{"club", 9, 30, 2})); // of two rows alike, the first is kept

    writer.write_u8(begin + 11, 70); // kind 8, type 70: a nation row again, sorted after the clubs
    rows = read_trained_statuses(memory, p.anchor_addr, caches.entities);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2], (TrainedStatus{"nation", 44, 100, 1}));
}

// A cache of limited size has to reuse its places. If it did not check which object a place
// belongs to, it would answer the id of another entity here.
TEST_F(FieldReaders, EntityIdsStayTheirOwnAsMoreEntitiesThanTheCacheHoldsComeAndGo) {
    // Each entity object answers its own id, or nothing for an invalid one, on its first and second
    // meeting, with thousands of others met in between.
    std::vector<std::pair<std::uint64_t, std::optional<std::uint32_t>>> entities;
    for (std::uint32_t i = 0; i < 10'000; ++i) {
        std::uint64_t object = writer.allocate(16);
        std::optional<std::uint32_t> id;
        // Every seventh entity gets the id 0, which is not valid. Its empty answer has to survive
        // the second meeting too.
        if (i % 7 != 0) id = 1000 + i;
        // The id lies at +12 of the object. The others are all different, from 1001 to 10999, so a
        // mixed-up answer is noticed.
        writer.write_u32(object + 12, id.value_or(0));
        entities.emplace_back(object, id);
    }
    EntityIdCache cache;
    // The second pass meets each object again after the other 9,999 have been asked for.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& [object, id] : entities)
            ASSERT_EQ(cache.id_of(memory, object), id) << pass << " " << object;
}

// One value out of range empties that field and also the transfer budget, while the other checked
// field is still read and the block still counts as readable.
TEST_F(FieldReaders, ReadClubFinanceOnlyWithinItsRanges) {
    struct Case {
        const char* label;
        std::optional<std::uint32_t> revenue_pct;
        std::optional<std::int64_t> wage_bill;
        bool budget;
    };
    for (auto c : {Case{"both valid", 100, 0, true}, Case{"revenue 101", std::nullopt, 10, false},
                   Case{"wage bill out of range", 5, std::nullopt, false}}) {
        SCOPED_TRACE(c.label);
        NativeClubProfile profile = *full_profile();
        profile.transfer_revenue_pct = c.revenue_pct;
        profile.wage_bill = c.wage_bill;
        std::uint64_t club = lay_out_club(writer, {.club_id = 50, .profile = profile});
        // The finances are reached in two steps: the club holds a pointer to the real club at +48,
        // and that one points to the finance block at +336.
        std::uint64_t real_club = *read_le_u64(club + 48);
        NativeClubProfile got;
        read_club_finance(memory, *read_le_u64(real_club + 336), got);
        EXPECT_EQ(got.finance_state, 1);
        EXPECT_EQ(got.transfer_revenue_pct, c.revenue_pct);
        EXPECT_EQ(got.wage_bill, c.wage_bill);
        EXPECT_EQ(got.transfer_budget.has_value(), c.budget);
    }
    // Address 0 means there is no finance block, which gives state 2 and no values.
    NativeClubProfile missing;
    read_club_finance(memory, 0, missing);
    EXPECT_EQ(missing.finance_state, 2);
    EXPECT_FALSE(missing.balance);

    // A finance block cut short by the end of readable memory counts as unreadable.
    SegmentMemory cut;
    cut.map(0x3'0000'0000, Bytes(2229, 1));
    NativeClubProfile short_block;
    read_club_finance(cut, 0x3'0000'0000, short_block);
    EXPECT_EQ(short_block.finance_state, 2);
}

// Club 50 is listed among its own related clubs and must drop out, while the remaining ids keep
// their order.
TEST_F(FieldReaders, LeaveOutTheClubItselfAndBadIdsFromRelatedClubs) {
    NativeClubProfile profile;
    profile.related_club_ids = {77, 50, 78};
    std::uint64_t club = lay_out_club(writer, {.club_id = 50, .profile = profile});
    std::uint64_t real_club = *read_le_u64(club + 48);
    EXPECT_EQ(read_related_club_ids(memory, real_club, 50), (std::vector<std::uint32_t>{77, 78}));
    auto fields = read_club(memory, club);
    EXPECT_EQ(fields.club_id, 50u);
    EXPECT_FALSE(fields.parent_club_id); // the real club is the club itself
    ASSERT_TRUE(fields.profile);
    // The profile was laid out without any finance values. It is answered all the same, with the
    // finances marked as not readable.
    EXPECT_EQ(fields.profile->finance_state, 2);
}

// The id -1 is answered as 0, but name and code do not depend on it and are read anyway.
TEST_F(FieldReaders, ReadNationNamesEvenWithoutAValidId) {
    std::uint64_t nation = lay_out_nation(writer, {.id = -1, .name = "Atlantis", .code = "ATL"});
    auto fields = read_nation(memory, nation);
    EXPECT_EQ(fields.id, 0u);
    EXPECT_EQ(fields.name, "Atlantis");
    EXPECT_EQ(fields.code, "ATL");
    EXPECT_FALSE(fields.short_name);
}

// Fee and date are judged apart from each other, so a refused one leaves the other in place. The
// fee 0xFFFFFFFF stands for none, although the value just below it is a valid fee. The years 2020
// and 2035 are the outermost that count.
TEST_F(FieldReaders, ReadLoanFeesAndDatesInTheirRanges) {
    struct Case {
        std::int64_t fee;
        std::uint16_t year;
        bool fee_kept, date_kept;
    };
    for (auto c : {Case{1, 2020, true, true}, Case{0xFFFF'FFFF, 2035, false, true},
                   Case{0xFFFF'FFFE, 2036, true, false}, Case{10, 2019, true, false}}) {
        SCOPED_TRACE(c.year);
        NativePlayer p;
        p.loan_buy_fee = c.fee;
        p.loan_transfer_date = packed_date(c.year, 200);
        p.anchor_addr = lay_out_person(writer, {.player = p, .contract = false});
        NativePlayer got;
        got.anchor_addr = p.anchor_addr;
        read_loan(memory, SEASON, got);
        EXPECT_EQ(got.loan_buy_fee.has_value(), c.fee_kept);
        EXPECT_EQ(got.loan_transfer_date.has_value(), c.date_kept);
    }
}

// Two players point at the same club object and are resolved through the same caches, so the
// second gets the club fields of the first reading.
TEST_F(FieldReaders, ReadEachClubObjectOncePerRead) {
    NativePlayer first = full_player();
    std::uint64_t club = lay_out_club(writer, club_layout_of(first));
    std::uint64_t a = lay_out_person(writer, {.player = first, .club_object = club});
    NativePlayer second = full_player();
    second.uid += 1;
    std::uint64_t b = lay_out_person(writer, {.player = second, .club_object = club});
    NativePlayer got_a = read_back(a);
    // The word at +168 is the club's reputation, so a second reading would give the second player
    // 1 and not 7200.
    writer.write_u16(club + 168, 1); // a change after the first reading is not seen in this read
    NativePlayer got_b = read_back(b);
    EXPECT_EQ(got_b.club_reputation, first.club_reputation);
    // Comparing shared pointers compares addresses: equal contents in two separate profiles would
    // not pass.
    EXPECT_EQ(got_a.club_profile, got_b.club_profile); // one shared profile
}

TEST_F(FieldReaders, ReadEachClubObjectOnceForThreadsSharingItsFields) {
    NativePlayer first = full_player();
    std::uint64_t club = lay_out_club(writer, club_layout_of(first));
    std::vector<NativePlayer> players;
    // The list is filled completely before the threads start, because they hold references into it
    // and a growing vector would move its elements.
    for (std::uint32_t i = 0; i < 8; ++i) {
        NativePlayer p = full_player();
        p.uid += i;
        auto anchor = lay_out_person(writer, {.player = p, .club_object = club});
        auto window = memory.read(anchor - ANCHOR_IN_WINDOW, RECORD_WINDOW_SIZE);
        ASSERT_TRUE(window);
        players.push_back(*decode_record(*window));
        players.back().anchor_addr = anchor;
    }
    // Declared before the threads, so it outlives all the caches that point at it.
    SharedClubFields shared;
    NativePlayer seen = players[0];
    {
        // These caches go away at the end of the block, so only the shared store can carry the
        // first reading over to the threads.
        PlayerFieldCaches own;
        own.shared_clubs = &shared;
        resolve_player_fields(memory, SEASON, own, seen);
    }
    writer.write_u16(club + 168, 1); // a change after the first reading is not seen in this read
    {
        // A jthread joins when it is destroyed, so the end of this block waits for all eight
        // before the results are looked at.
        std::vector<std::jthread> threads;
        for (auto& player : players)
            threads.emplace_back([&] {
                // Starts out empty, so the club fields have to come from the shared store or from
                // the changed memory. Each thread writes only to its own player.
                PlayerFieldCaches own; // each thread's own caches, one store of club fields
                own.shared_clubs = &shared;
                resolve_player_fields(memory, SEASON, own, player);
            });
    }
    for (const auto& player : players) {
        SCOPED_TRACE(player.uid);
        // A thread that had read the club again would hold the 1 written above.
        EXPECT_EQ(player.club_reputation, first.club_reputation);
        EXPECT_EQ(player.club_id, seen.club_id);
        ASSERT_TRUE(player.club_profile);
        EXPECT_EQ(player.club_profile, seen.club_profile); // one shared profile
    }
}

} // namespace

} // namespace field_readers_test
