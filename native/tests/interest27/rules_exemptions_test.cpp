/*
 * Checks the exemption rule and its helper lookups against small object graphs written into a
 * synthetic memory. A test lays out people, clubs, contracts and sorted entries at raw offsets,
 * runs the ported function on that memory, and compares either its value or the exact text of its
 * refusal. The parameterised tests run once for each build in BUILDS, with the addresses of
 * globals translated for that build. Where the order of checks matters, the memory's read log is
 * cleared after the layout and then inspected, so a right answer reached through needless reads
 * still fails.
 */
#include "interest27/native/rules_exemptions.hpp"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "score_fixture.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::rules_exemptions_test {
namespace {

using gate1_fixture::BUILDS;
using score_fixture::Build;
using score_fixture::MODULE;
using score_fixture::ScoreMemory;

// These are offsets within MODULE, not absolute addresses. ENTRY_LIST and SPECIAL_GATE locate
// globals and go through m.rvas, which turns them into the offset for the build under test.
// PLAIN_CONTRACT, C3_CLASS and DATE_CLASS are placed in vtable slots instead, and the ported code
// tells contract classes apart by what it finds there.
constexpr std::uint64_t ENTRY_LIST = 0x580ea58;
constexpr std::uint64_t TODAY = 0x57ca3b8;
constexpr std::uint64_t SPECIAL_GATE = 0x5820e34;
constexpr std::uint64_t PLAIN_CONTRACT = 0x319a50;
constexpr std::uint64_t C3_CLASS = 0x319ab0;
constexpr std::uint64_t DATE_CLASS = 0x23ca7e0;
constexpr std::uint64_t PERSON_CLASS_A = 0x166b870;

// Folds a result into one string, so a refusal fails a comparison by showing its text and is never
// dereferenced as a value.
std::string answer(const Ported<bool>& result) {
    if (!result) return std::string(result.error().text());
    return *result ? "true" : "false";
}

// A plain TEST, since the function takes only numbers and needs neither memory nor a build.
TEST(DateWithinAYear, CountsOneYearOnByTheLengthOfTheEntryYear) {
    struct Case {
        std::uint16_t day, year, today_day, today_year;
        bool within;
    };
    // The limit falls 365 days after the entry in both pairs of rows. From day 10 of 2025 that is
    // day 10 of 2026; from day 10 of 2024, with its 366 days, it is day 9 of 2025. The limit day
    // itself still counts as within. In the last row 0x20a keeps only 0x00a, day 10, in its low 9
    // bits, so it must answer like the second row.
    const Case cases[] = {
        {1, 1900, 300, 2030, true},   // the null date
        {10, 2025, 10, 2026, true},   // 365-day year: day 10 next year is still within
        {10, 2025, 11, 2026, false},  // ... day 11 is not
        {10, 2024, 9, 2025, true},    // 366-day year: day 9 next year is within
        {10, 2024, 10, 2025, false},  // ... day 10 is not
        {10, 2025, 300, 2025, true},  // an earlier year than the limit
        {10, 2025, 1, 2027, false},   // a later one
        {0x20a, 2025, 10, 2026, true} // flags above the low 9 bits do not count
    };
    for (const Case& c : cases)
        EXPECT_EQ(date_within_a_year(c.day, c.year, c.today_day, c.today_year), c.within)
            << c.day << '/' << c.year << " on " << c.today_day << '/' << c.today_year;
}

class RulesExemptionsTest : public ::testing::TestWithParam<Build> {};
INSTANTIATE_TEST_SUITE_P(Builds, RulesExemptionsTest, ::testing::ValuesIn(BUILDS),
                         [](const auto& info) { return gate1_fixture::build_name(info.param); });

// Lays out a new object at each call, so two nations given the same id still have different
// addresses. A test that needs the very same nation must reuse the returned address.
std::uint64_t nation(ScoreMemory& m, std::uint32_t id) {
    return testkit::synthetic::lay_out_object(m.writer, 0x20, 0, id);
}

TEST_P(RulesExemptionsTest, ClubNationLookupRefusesTheSpecialClubs) {
    struct Case {
        std::uint32_t id;
        std::uint16_t gate;
        bool e8;
        std::string expected;
    };
    const std::string special = "0x10e1b90: special-club nation lookup (G 0x58333e0 / 0xd383f0) not ported";
    // Clubs 407 and 45031579 are refused with the gate at 0, while 1000037 depends on it: 3567
    // refuses and 3568 lets the lookup go on. The special rows have a nation at +0xe8, so the
    // refusal must come before that field is used. The last two rows show the fallback: +0xe8 wins
    // when set, otherwise +0xd8 is taken.
    const Case cases[] = {
        {407, 0, true, special},     {45031579, 0, true, special}, {1000037, 3567, true, special},
        {1000037, 3568, true, "e8"}, {1000038, 0, true, "e8"},     {1000038, 0, false, "d8"},
    };
    for (const Case& c : cases) {
        ScoreMemory m(GetParam());
        const std::uint64_t club = testkit::synthetic::lay_out_object(m.writer, 0x200, 0, c.id);
        // Different ids and addresses let the result show which field it came from, as +0xd8 is
        // filled in every case.
        const std::uint64_t e8 = nation(m, 1), d8 = nation(m, 2);
        if (c.e8) m.writer.write_u64(club + 0xe8, e8);
        m.writer.write_u64(club + 0xd8, d8);
        testkit::synthetic::write_global_u16(m.writer, MODULE, m.rvas, SPECIAL_GATE, c.gate);
        const Ported<std::uint64_t> found = club_nation_lookup(m.memory, MODULE, club);
        const std::string got = !found         ? std::string(found.error().text())
                                : *found == e8 ? "e8"
                                : *found == d8 ? "d8"
                                               : "other";
        EXPECT_EQ(got, c.expected) << c.id;
    }
}

// What a case may vary in the layout. Cases name only the fields they change, and designated
// initialisers must follow declaration order, so moving a field here can stop the tables below
// from compiling.
struct Spec {
    bool club_nation = true;
    bool same_nation = false;
    std::uint8_t relation_kind = 0; // 0: no relation
    // Bit 2 (0x4) has to be set for an entry to exempt the person; 0x3 leaves it clear.
    std::uint8_t sub_flags = 0x4;
    // The value 4 makes the rule pass over the contract date; with the default 0 the date is
    // looked at.
    std::uint8_t c3 = 0;
    testkit::synthetic::G1StoredDate contract_date{100, 2027};
    std::uint8_t contract_2c = 0;
    std::uint32_t club_nation_id = 100;
    std::uint32_t entry_nation_id = 100; // 0: the club's nation itself
    // Together with today below, this sits exactly on the limit: day 10 of 2025 plus 365 days is
    // day 10 of 2026. Moving today on by one day is enough to make the entry too old.
    testkit::synthetic::G1StoredDate entry_date{10, 2025};
    testkit::synthetic::G1StoredDate today{10, 2026};
};

struct Laid {
    std::uint64_t person = 0;
    std::uint64_t club = 0;
};

// A person of class A with his contract at the club, the club with its first team and nation, and one entry
// of the person's key in the sorted list.
Laid lay_out(ScoreMemory& m, const Spec& spec) {
    // Kept in a variable because the same address is reused for the person's nation or the entry's
    // nation when a case asks for the club's own.
    const std::uint64_t club_nation = nation(m, spec.club_nation_id);
    const std::uint64_t club = testkit::synthetic::lay_out_object(m.writer, 0x200, 0, 500);
    if (spec.club_nation) m.writer.write_u64(club + 0xe8, club_nation);
    // With +0xba set and the contract's team belonging to this club, contract_slot_for_club
    // accepts the first contract slot, as its own test below shows. Otherwise the rule could end
    // in a refusal.
    m.writer.write_u8(club + 0xba, 1);
    const std::uint64_t team = m.object(0x40);
    m.writer.write_u64(team + 0x30, club);
    const std::uint64_t teams = m.object(8);
    m.writer.write_u64(teams, team);
    // Begin and end pointers of a vector holding one team pointer, hence an end 8 bytes on.
    m.writer.write_u64(club + 0x18, teams);
    m.writer.write_u64(club + 0x20, teams + 8);

    const std::uint64_t block = m.object(0x800);
    // The person starts in the middle of the block because some of his fields lie before him: the
    // table pointer written at sub - 0x280 is at person - 0x178, and the contract pointer is at
    // person - 0xf8.
    const std::uint64_t person = block + 0x400;
    const std::uint64_t table = m.object(0x10);
    m.writer.write_u64(person + 0x8, table);
    // These displacements have to agree with sub and base below. For sub, 0x100 counted from the
    // table pointer at person + 0x8 gives person + 0x108.
    m.i32(table + 0x4, 0x100);
    m.i32(table + 0x8, 0x200);
    const std::uint64_t base = person + 0x200;
    const std::uint64_t sub = person + 0x108;
    m.writer.write_u64(base + 0x48, spec.same_nation ? club_nation : nation(m, 7));
    if (spec.relation_kind != 0) {
        const std::uint64_t target = m.object(0x200);
        // A separate object with the club nation's id, so a match through the relation cannot rest
        // on equal addresses.
        m.writer.write_u64(target + 0x170, nation(m, spec.club_nation_id));
        const std::uint64_t relations = m.object(0x40);
        const std::uint64_t pair = m.object(0x10);
        m.writer.write_u64(relations, target);
        m.writer.write_u8(relations + 0xa, 2);
        m.writer.write_u8(relations + 0xb, spec.relation_kind);
        m.writer.write_u64(pair, relations);
        // One relation takes 16 bytes, so this end makes a range of exactly one, the same measure
        // the relations_range test uses.
        m.writer.write_u64(pair + 8, relations + 16);
        m.writer.write_u64(base + 0x58, pair);
    }
    m.writer.write_u64(sub, m.vtable({{0x3b8, PERSON_CLASS_A}}));
    // The person's key. It must equal the key written at entry + 8 below, or the search of the
    // list finds nothing.
    m.writer.write_u32(sub + 0x8, 42);
    m.writer.write_u8(sub + 0x18, spec.sub_flags);
    const std::uint64_t vbtable = m.object(0x10); // entry 8 is 0: the holder is S - 0x160
    m.writer.write_u64(sub - 0x280, vbtable);
    const std::uint64_t contract = m.object(0x100);
    m.writer.write_u64(contract, m.vtable({{0x88, PLAIN_CONTRACT}, {0xd0, C3_CLASS}, {0xe8, DATE_CLASS}}));
    m.writer.write_u64(contract + 0x10, team);
    m.writer.write_u8(contract + 0xc3, spec.c3);
    m.writer.write_u8(contract + 0x2c, spec.contract_2c);
    m.writer.write_u16(contract + 0x48, spec.contract_date.day);
    m.writer.write_u16(contract + 0x4a, spec.contract_date.year);
    // The holder is sub - 0x160 and its first contract slot lies 0xa0 before it, the same place
    // the contract slot test fills.
    m.writer.write_u64(sub - 0x160 - 0xa0, contract);

    const std::uint64_t entry = m.object(0x20);
    m.writer.write_u64(entry, spec.entry_nation_id == 0 ? club_nation : nation(m, spec.entry_nation_id));
    m.writer.write_u32(entry + 8, 42);
    m.writer.write_u16(entry + 0x12, spec.entry_date.day);
    m.writer.write_u16(entry + 0x14, spec.entry_date.year);
    const std::uint64_t g = m.object(0x800);
    const std::uint64_t slots = m.object(8);
    m.writer.write_u64(slots, entry);
    m.writer.write_u64(g + 0x718, slots);
    // A list of one entry, which is trivially in key order. Adding entries here means keeping them
    // sorted by the key at +8.
    m.writer.write_u64(g + 0x720, slots + 8);
    m.global_u64(ENTRY_LIST, g);
    testkit::synthetic::write_game_today(m.writer, MODULE, m.rvas, spec.today);
    return {person, club};
}

TEST_P(RulesExemptionsTest, RulesExemptTakesTheNationTheRelationOrARecentEntry) {
    struct Case {
        const char* name;
        Spec spec;
        std::string expected;
    };
    // The false rows mostly differ from a true one in a single respect, so the changed field alone
    // explains the answer. Rows with entry_nation_id 0 have a matching entry that would exempt the
    // person, while 555 rules the entry out and leaves the relation to decide. For the group, 765
    // and 801 count as one nation but 765 and 800 do not.
    const Case cases[] = {
        {"entry within a year", {.entry_nation_id = 0}, "true"},
        {"entry a day too old", {.entry_nation_id = 0, .today = {11, 2026}}, "false"},
        {"same nation", {.same_nation = true}, "true"},
        {"relation kind 9", {.relation_kind = 9, .entry_nation_id = 555}, "true"},
        {"relation of another kind", {.relation_kind = 8, .entry_nation_id = 555}, "false"},
        {"sub flag without bit 2", {.sub_flags = 0x3, .entry_nation_id = 0}, "false"},
        {"contract +0x2c bit 1", {.contract_2c = 0x2, .entry_nation_id = 0}, "false"},
        {"contract dated day 2 of 1900", {.contract_date = {2, 1900}, .entry_nation_id = 0}, "false"},
        {"c3 of 4 skips the contract date",
         {.c3 = 4, .contract_date = {2, 1900}, .entry_nation_id = 0},
         "true"},
        {"group nations count as one", {.club_nation_id = 765, .entry_nation_id = 801}, "true"},
        {"one nation of the group only", {.club_nation_id = 765, .entry_nation_id = 800}, "false"},
        {"different nations", {.entry_nation_id = 555}, "false"},
    };
    for (const Case& c : cases) {
        // Fresh memory for each case, because lay_out skips some fields, such as the relations
        // pointer, and an earlier case must not leave a value there.
        ScoreMemory m(GetParam());
        const Laid laid = lay_out(m, c.spec);
        EXPECT_EQ(answer(rules_exempt(m.memory, MODULE, laid.person, laid.club)), c.expected) << c.name;
    }
}

TEST_P(RulesExemptionsTest, RulesExemptStopsBeforeReadingWhatItNeedsNot) {
    {
        ScoreMemory m(GetParam());
        // Neither +0xe8 nor +0xd8 of the club is written, so the lookup has no nation to offer and
        // the answer is false before the person matters.
        const Laid laid = lay_out(m, {.club_nation = false});
        m.memory.clear_read_log();
        EXPECT_EQ(rules_exempt(m.memory, MODULE, laid.person, laid.club), false);
        // The bounds span the whole 0x800 block around the person, including the fields at
        // negative offsets.
        for (const auto& read : m.memory.read_log())
            EXPECT_FALSE(read.address >= laid.person - 0x400 && read.address < laid.person + 0x400)
                << std::hex << read.address;
    }
    {
        ScoreMemory m(GetParam());
        const Laid laid = lay_out(m, {.same_nation = true});
        m.memory.clear_read_log();
        EXPECT_EQ(rules_exempt(m.memory, MODULE, laid.person, laid.club), true);
        // An equal nation settles the answer, so even the global that points to the entry list
        // must stay unread.
        for (const auto& read : m.memory.read_log())
            EXPECT_NE(read.address, MODULE + m.rvas(ENTRY_LIST));
    }
}

TEST_P(RulesExemptionsTest, ContractDateE8IsAYearOnFromTodayWhenItsFlagSaysSo) {
    struct Case {
        std::uint8_t flags;
        testkit::synthetic::G1StoredDate today;
        GameDate expected;
    };
    // Bit 3 (0x8) of the byte at +0x2b chooses between the stored date and today a year on. Day 50
    // keeps its number, while 366 becomes 365 in 2027 and 367 becomes 366 in 2028, the last days
    // of those years. The 0x200 above the low 9 bits passes through unchanged.
    const Case cases[] = {
        {0x0, {50, 2026}, {.day = 77, .year = 2031}},                   // the stored date
        {0x8, {50, 2026}, {.day = 50, .year = 2027}},                   // today, a year on
        {0x8, {366, 2026}, {.day = 365, .year = 2027}},                 // day 366 after a 365-day year
        {0x8, {0x200 | 367, 2027}, {.day = 0x200 | 366, .year = 2028}}, // flags kept
    };
    for (const Case& c : cases) {
        ScoreMemory m(GetParam());
        const std::uint64_t contract = m.kind_object(0xe8, DATE_CLASS);
        m.writer.write_u8(contract + 0x2b, c.flags);
        m.writer.write_u16(contract + 0x48, 77);
        m.writer.write_u16(contract + 0x4a, 2031);
        testkit::synthetic::write_game_today(m.writer, MODULE, m.rvas, c.today);
        EXPECT_EQ(contract_date_e8(m.memory, MODULE, contract), c.expected)
            << int(c.flags) << ' ' << c.today.day;
    }
    // Classes are accepted per slot: C3_CLASS is known at 0xd0 yet refused at 0xe8, and DATE_CLASS
    // the other way round. An unknown class must give a refusal, not a guessed value.
    ScoreMemory m(GetParam());
    EXPECT_EQ(contract_date_e8(m.memory, MODULE, m.kind_object(0xe8, C3_CLASS)),
              refuse("contract vt+0xe8: untranscribed class"));
    EXPECT_EQ(contract_c3_checked(m.memory, MODULE, m.kind_object(0xd0, DATE_CLASS)),
              refuse("contract vt+0xd0: untranscribed class"));
    EXPECT_EQ(contract_kind_vt88(m.memory, MODULE, m.kind_object(0x88, 0x1d4e270)),
              refuse("contract vt+0x88: untranscribed class"));
    EXPECT_EQ(contract_kind_vt88(m.memory, MODULE, m.kind_object(0x88, 0x38b3f50)), 3);
}

TEST_P(RulesExemptionsTest, ContractSlotForClubRefusesWhatItDoesNotPort) {
    struct Case {
        const char* name;
        bool contract;
        bool at_club;
        std::uint8_t club_ba;
        std::uint64_t kind;
        std::uint8_t other_ba;
        std::string expected;
    };
    const std::string later = "0x1960ab0 @0x1960b99 (later contract slots) not ported";
    // Only the contract at the asked club gives a slot; the other rows pin down which refusal is
    // reached. The two rows of kind 3 differ just in the other club's +0xba: 1 leads on to the
    // later slots, 0 to the branch at 0x1960e5b. The last row shows that an unknown kind is
    // refused even when the contract is at the club.
    const Case cases[] = {
        {"the club's contract", true, true, 1, PLAIN_CONTRACT, 0, "club"},
        {"kind 3 of another club with +0xba set", true, false, 0, 0x38b3f50, 1, later},
        {"no contract", false, true, 1, PLAIN_CONTRACT, 0, later},
        {"another club's", true, false, 1, PLAIN_CONTRACT, 0, later},
        {"kind 3 at a club of +0xba 0", true, false, 0, 0x38b3f50, 0, "0x1960ab0 @0x1960e5b not ported"},
        {"unknown kind", true, true, 0, 0x1d4e270, 0, "contract vt+0x88: untranscribed class"},
    };
    for (const Case& c : cases) {
        ScoreMemory m(GetParam());
        const std::uint64_t club = m.object(0x200);
        const std::uint64_t other = m.object(0x200);
        m.writer.write_u8(club + 0xba, c.club_ba);
        m.writer.write_u8(other + 0xba, c.other_ba);
        const std::uint64_t team = m.object(0x40);
        m.writer.write_u64(team + 0x30, c.at_club ? club : other);
        const std::uint64_t contract = m.kind_object(0x88, c.kind);
        m.writer.write_u64(contract + 0x10, team);
        // Placed 0x100 into its object so that the slot at holder - 0xa0 still falls inside it.
        const std::uint64_t holder = m.object(0x200) + 0x100;
        if (c.contract) m.writer.write_u64(holder - 0xa0, contract);
        const Ported<std::uint64_t> got = contract_slot_for_club(m.memory, MODULE, holder, club);
        EXPECT_EQ(got ? (*got == contract ? "club" : "other") : std::string(got.error().text()), c.expected)
            << c.name;
    }
}

TEST_P(RulesExemptionsTest, RelationsRangeBoundsTheVector) {
    struct Case {
        std::uint64_t span;
        std::string expected;
    };
    // The count is the span in 16-byte relations, rounded up: 8 bytes give 1 and 48 give 3. An
    // empty span is a valid result without a range, not a refusal. 1,600,000 / 16 = 100,000 is the
    // largest count accepted, and one relation more is refused. The last span wraps round to put
    // the end 16 bytes below the begin.
    const Case cases[] = {{0, "none"},
                          {8, "1"},
                          {48, "3"},
                          {1'600'000, "100000"},
                          {1'600'016, "person relations"},
                          {~std::uint64_t{15}, "person relations"}}; // end below begin
    for (const Case& c : cases) {
        ScoreMemory m(GetParam());
        const std::uint64_t pair = m.object(0x10);
        m.writer.write_u64(pair, 0x10000);
        m.writer.write_u64(pair + 8, 0x10000 + c.span);
        const Ported<std::optional<RelationsRange>> got = relations_range(m.memory, pair);
        EXPECT_EQ(!got    ? std::string(got.error().text())
                  : !*got ? "none"
                          : std::to_string((*got)->count),
                  c.expected)
            << c.span;
    }
}

TEST_P(RulesExemptionsTest, EntryIndexReadsOnlyTheKeysRangeInFull) {
    ScoreMemory m(GetParam());
    const std::uint64_t team_nation = nation(m, 793);
    const std::uint64_t other = nation(m, 1);
    const std::uint64_t grouped = nation(m, 785);
    // 64 entries of keys 0..63 by twos, key 42 three times from index 40 on; the third of them matches by
    // the nation group.
    std::vector<std::uint64_t> entries;
    // Keys run 0 to 39, then 42 three times, then 53 to 73. They stay in ascending order, as the
    // binary search needs, and leave 41 out for the miss tested at the end.
    for (int i = 0; i < 64; ++i) {
        const std::int32_t key = i < 40 ? i : i < 43 ? 42 : i + 10;
        const std::uint64_t entry = m.object(0x20);
        // Nation 785 groups with the team's 793 and nation 1 does not, so slots 40 and 41 have the
        // right key but must be passed over.
        m.writer.write_u64(entry, i == 42 ? grouped : other);
        m.writer.write_u32(entry + 8, static_cast<std::uint32_t>(key));
        entries.push_back(entry);
    }
    const std::uint64_t slots = m.object(8 * entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        m.writer.write_u64(slots + 8 * i, entries[i]);
    const std::uint64_t g = m.object(0x800);
    m.writer.write_u64(g + 0x718, slots);
    m.writer.write_u64(g + 0x720, slots + 8 * entries.size());
    const std::uint64_t sub = m.object(0x20);
    m.writer.write_u8(sub + 0x18, 0x4);
    m.writer.write_u32(sub + 0x8, 42);
    const std::uint64_t club = m.object(0x200);
    m.writer.write_u64(club + 0x170, team_nation);
    const std::uint64_t team = m.object(0x40);
    m.writer.write_u64(team + 0x30, club);
    m.writer.write_u8(team + 0x2f, 1);

    m.memory.clear_read_log();
    // The 42 returned is a slot index that happens to equal the key; the call without a team,
    // which returns 40, tells the two apart.
    EXPECT_EQ(person_entry_index(m.memory, MODULE, g, sub, team), 42);
    std::set<std::uint64_t> nation_reads;
    int key_reads = 0;
    for (const auto& read : m.memory.read_log())
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (read.address == entries[i]) nation_reads.insert(i);
            if (read.address == entries[i] + 8) ++key_reads;
        }
    // Nations may be read only inside the range of equal keys, and all three are needed since the
    // match is the last.
    EXPECT_EQ(nation_reads, (std::set<std::uint64_t>{40, 41, 42}));
    // A binary search over 64 slots takes at most 7 probes, so finding both ends of the range
    // costs at most 14 key reads. A linear scan would exceed this.
    EXPECT_LE(key_reads, 14); // two binary searches over 64 slots

    // Without a team the first slot of the range; a key no slot holds gives -1.
    EXPECT_EQ(person_entry_index(m.memory, MODULE, g, sub, 0), 40);
    // Key 41 falls between slot 39 (key 39) and slot 40 (key 42), so the search ends inside the
    // list on a slot with another key, and that must not count as found.
    m.writer.write_u32(sub + 0x8, 41);
    EXPECT_EQ(person_entry_index(m.memory, MODULE, g, sub, 0), -1);
}

} // namespace
} // namespace tessary::interest27::native::rules_exemptions_test
