/*
 * Lays out a person, his contract and two clubs in synthetic game memory and checks what the G3
 * gate decides from them, along with the steps that feed it: the input gatherer, the search for
 * the current club, and the copying of club relations. A WorldSpec picks the variant, G3World
 * writes it into memory when constructed, and its context() hands the addresses to the routines.
 * Tests may then overwrite single fields and gather again. Gate and club answers are compared as
 * text through outcome(), so the wording of a refusal is pinned too. Throughout, a null pointer
 * means absent, while an address that cannot be read means unread.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gate1_fixture.hpp"
#include "interest27/native/g3_inputs.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/rule_g3.hpp"
#include "plausible_read.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::g3_inputs_test {
namespace {

using score_fixture::Build;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::StaffSpec;

// Cases looped over both builds share one expected text, so the addresses named inside refusals
// have to stay the same whichever build the memory was laid out for.
constexpr Build BUILDS[] = {Build::Reference, Build::Translated};

// These three go into a contract's class table: this one at slot 0x88, where the contract's kind
// is decided, the next at slot 0xd0 and the last at slot 0xe8.
constexpr std::uint64_t KIND_1_CONTRACT = 0x1d4e270;
constexpr std::uint64_t STATE_C3 = 0x319ab0;
constexpr std::uint64_t CONTRACT_DATE = 0x23ca7e0;
constexpr testkit::synthetic::G1StoredDate TODAY{100, 2026};

// What a case sets of the person, his contract and the two clubs.
struct WorldSpec {
    // The cases set these fields with designated initializers, which C++ accepts only in
    // declaration order, so moving a field here stops them from compiling.
    bool contract = true;
    std::uint64_t contract_class = score_fixture::PLAIN_CONTRACT;
    std::uint8_t flag_28 = 1;
    // Only bit 3 matters to the date: when set, the contract's date is today's a year on instead
    // of the stored day and year.
    std::uint8_t flags_2b = 0;
    // Day 300 of 2026 is 200 days after TODAY, which the gate cases count as ending soon.
    std::uint16_t date_day = 300;
    std::uint16_t date_year = 2026;
    std::uint8_t byte_c3 = 0;
    bool contract_team = true; // K +0x18: the team of the current club
    // Any value but 0 makes the team count as having no club, even though its +0x30 still points
    // to CUR.
    std::uint8_t team_2f = 0;
    // A case that names .staff replaces this whole value: members it leaves out take StaffSpec's
    // own defaults, not the two falses here. As job is on by default there, a case without a job
    // has to say so again.
    StaffSpec staff{.job = false, .own_team = false};
    // The two flags give three lists: one record by default, a null pointer when null_player_clubs
    // is set, which wins over this flag, and an unreadable pointer when this one is false.
    bool player_clubs = true;
    bool null_player_clubs = false;
};

// A person whose base P8 (byte 8 of his table) holds the contract at +0x88 and the player-club list at
// +0x58; Q = P8 + 8, whose table's byte 4 leads to the staff object V; the current club CUR behind the
// contract's team, and the evaluated club CLUB, both of one nation and each with one relation to the other.
struct G3World : score_fixture::ScoreMemory {
    // Objects are allocated before the tables that hold distances between them. The spec is used
    // only during construction, so passing a temporary is fine.
    explicit G3World(Build build, const WorldSpec& spec = {}) : ScoreMemory(build) {
        using namespace testkit::synthetic;
        // The game's stored today and the day and year of context() come from the same constant,
        // so the routines see one date whichever of the two they use.
        write_game_today(writer, MODULE, rvas, TODAY);
        person = object(0x200);
        p8 = object(0x200);
        sub = object(0x40);
        const std::uint64_t table = writer.allocate(16);
        // Displacements count from the table pointer at person + 8, hence the 8 taken off: person
        // + 8 + (sub - 8 - person) = sub.
        i32(table + 4, static_cast<std::int64_t>(sub - 8 - person));
        // No 8 is taken off here, so the same sum lands on P8 + 8, which is Q. The fields given
        // relative to P8 therefore lie 8 bytes lower when counted from Q.
        i32(table + 8, static_cast<std::int64_t>(p8 - person));
        writer.write_u64(person + 8, table);
        staff = score_fixture::lay_out_staff(*this, spec.staff);
        // The table pointer sits at Q + 8, so the distance is again shortened by 8 to end at the
        // staff object: Q + 8 + (V - 8 - Q) = V.
        vbtable(q() + 8, 4, static_cast<std::int64_t>(staff.object - 8 - q()));

        // One nation object serves both clubs, so equal nations in the inputs do not show which
        // club they were read from; the test that makes CUR unreadable tells them apart.
        nation = object(0x20);
        club = object(0x200);
        cur = object(0x200);
        writer.write_u64(club + 0xd8, nation);
        writer.write_u64(cur + 0xd8, nation);
        relations(club, cur, 95);
        relations(cur, club, 92);
        team = object(0x60);
        writer.write_u8(team + 0x2f, spec.team_2f);
        writer.write_u64(team + 0x30, cur);

        // Without a contract, P8 + 0x88 is left unwritten and has to read as null, which relies on
        // object() handing out zeroed memory.
        if (spec.contract) {
            contract = object(0x100);
            writer.write_u64(contract,
                             vtable({{0x88, spec.contract_class}, {0xd0, STATE_C3}, {0xe8, CONTRACT_DATE}}));
            if (spec.contract_team) writer.write_u64(contract + 0x18, team);
            writer.write_u8(contract + 0x28, spec.flag_28);
            writer.write_u8(contract + 0x2b, spec.flags_2b);
            writer.write_u16(contract + 0x48, spec.date_day);
            writer.write_u16(contract + 0x4a, spec.date_year);
            writer.write_u8(contract + 0xc3, spec.byte_c3);
            writer.write_u64(p8 + 0x88, contract);
        }
        if (spec.null_player_clubs) {
            writer.write_u64(p8 + 0x58, 0);
        } else if (spec.player_clubs) {
            // A record of the person's own list has its kind at +0xb and its value at +0xc, one
            // byte further in than the kind of a club's record.
            const std::uint64_t entry = object(0x10);
            writer.write_u64(entry, cur);
            writer.write_u8(entry + 0xb, 3);
            writer.write_u8(entry + 0xc, 60);
            // P8 + 0x58 points to a separate begin and end pair, unlike a club, which holds both
            // pointers in itself at +0x48 and +0x50. The end is one 16-byte record past the begin.
            const std::uint64_t vector = object(0x10);
            writer.write_u64(vector, entry);
            writer.write_u64(vector + 8, entry + 0x10);
            writer.write_u64(p8 + 0x58, vector);
        } else {
            // A list pointer that leads nowhere: the list is unread.
            writer.write_u64(p8 + 0x58, 0x10);
        }
    }

    // One 16-byte relation of `from` toward `to`: kind 1 (+0xa), type 5 (+0xb), the value at +0xc.
    void relations(std::uint64_t from, std::uint64_t to, std::int8_t value) {
        // Each call gives `from` a new list of exactly one record, so a second call for the same
        // club replaces the first list instead of adding to it.
        const std::uint64_t entry = object(0x10);
        writer.write_u64(entry, to);
        writer.write_u8(entry + 0xa, 1);
        writer.write_u8(entry + 0xb, 5);
        // The value is signed but stored as its raw byte, so -1 would be written as 0xff.
        writer.write_u8(entry + 0xc, static_cast<std::uint8_t>(value));
        writer.write_u64(from + 0x48, entry);
        writer.write_u64(from + 0x50, entry + 0x10);
    }

    std::uint64_t q() const { return p8 + 8; }
    EvalContext context() const {
        return {.person = person, .club = club, .module_base = MODULE, .day = TODAY.day, .year = TODAY.year};
    }
    // Gathers afresh on each call, so writes made after construction show up. The result is
    // dereferenced unchecked, which holds as long as the person is not null, the gatherer's one
    // refusal.
    G3Inputs inputs() const { return *g3_inputs(memory, context()); }

    std::uint64_t person = 0, p8 = 0, sub = 0, nation = 0, club = 0, cur = 0, team = 0, contract = 0;
    score_fixture::StaffObject staff;
};

// ---- The gate ----

TEST(G3Gate, ANullClubIsFalseWithoutAnyRead) {
    for (Build build : BUILDS) {
        G3World w(build);
        EvalContext context = w.context();
        context.club = 0;
        // The log is emptied after the world is built, so whatever it holds afterwards was read by
        // the gate itself.
        w.memory.clear_read_log();
        EXPECT_EQ(outcome(g3_gate(w.memory, context)), "false");
        EXPECT_TRUE(w.memory.read_log().empty());
    }
}

TEST(G3Gate, ANullPersonIsTheOnlyRefusalOfTheGatherer) {
    G3World w(Build::Reference);
    EvalContext context = w.context();
    context.person = 0;
    const Ported<G3Inputs> refused = g3_inputs(w.memory, context);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().text(), "G3: null person");
    EXPECT_EQ(outcome(g3_gate(w.memory, context)), "G3: null person");
    // A person whose table cannot be read leaves every person input unread instead.
    context.person = 0x10;
    const Ported<G3Inputs> inputs = g3_inputs(w.memory, context);
    ASSERT_TRUE(inputs.has_value());
    EXPECT_EQ(inputs->current_club_state, G3ClubState::Unread);
    EXPECT_EQ(inputs->contract.state, G3ContractState::Unread);
    EXPECT_FALSE(inputs->person_sub_object.has_value());
    // Neither absent nor copied is how an unread list looks; a null list would set absent instead.
    EXPECT_FALSE(inputs->person_relations.absent);
    EXPECT_FALSE(inputs->person_relations.copies.has_value());
    EXPECT_EQ(outcome(g3_gate(w.memory, context)),
              "G3 0x1e3a270: an input its reached branch needs is unread");
}

// Day 235 of 2027 is 500 days after day 100 of 2026: 265 days to the end of the year and 235 more.
// The unread list is tried with this later date because the gate then needs the person's
// relations.
TEST(G3Gate, DecidesOverTheGatheredInputs) {
    struct Case {
        const char* name;
        WorldSpec spec;
        std::string expected;
    };
    // The current club relates to CLUB with 92 and CLUB back with 95; the person's own relation to the
    // current club (kind 3, 60) decides while the contract does not end soon.
    const std::vector<Case> cases = {
        {"a contract ending in 200 days", {}, "false"},
        {"a contract ending in 500 days", {.date_day = 235, .date_year = 2027}, "true"},
        {"no player-club list: the club's 95 decides",
         {.date_day = 235, .date_year = 2027, .null_player_clubs = true},
         "true"},
        {"no player-club list, a contract ending soon", {.null_player_clubs = true}, "false"},
        {"an unread player-club list",
         {.date_day = 235, .date_year = 2027, .player_clubs = false},
         "G3 0x1e3a270: an input its reached branch needs is unread"},
        {"no current club", {.contract_team = false}, "false"},
        {"a team without a club", {.team_2f = 1}, "false"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            G3World w(build, c.spec);
            EXPECT_EQ(outcome(g3_gate(w.memory, w.context())), c.expected) << c.name;
        }
}

// ---- The gathered inputs ----

TEST(G3Inputs, ANullPlayerClubListIsAbsentNotUnread) {
    struct Case {
        const char* name;
        WorldSpec spec;
        bool absent;
        bool copies;
    };
    // The flags are never both set: null gives absent, a readable list gives copies, and an
    // unreadable pointer gives neither.
    const std::vector<Case> cases = {
        {"a null list", {.null_player_clubs = true}, true, false},
        {"a list of one", {}, false, true},
        {"a list that cannot be read", {.player_clubs = false}, false, false},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            G3World w(build, c.spec);
            const G3Inputs inputs = w.inputs();
            EXPECT_EQ(inputs.person_relations.absent, c.absent) << c.name;
            EXPECT_EQ(inputs.person_relations.copies.has_value(), c.copies) << c.name;
        }
    G3World w(Build::Reference);
    const std::vector<RelationCopy> copies = *w.inputs().person_relations.copies;
    ASSERT_EQ(copies.size(), 1U);
    // The copied bytes start at the record's +0xb, so the kind 3 and the value 60 come first, and
    // the two zeros are bytes the world never wrote.
    EXPECT_EQ(copies[0], (RelationCopy{.target = w.cur, .bytes = {3, 60, 0, 0}}));
}

// 0xf7 is every bit except bit 3, so the third case shows that no other flag of that byte moves
// the date.
TEST(G3Inputs, AContractDatedFromTodayIsAYearOn) {
    struct Case {
        std::uint8_t flags_2b;
        GameDate expected;
    };
    // The stored date is day 300 of 2026; bit 3 of +0x2b takes today's (day 100 of 2026) a year on.
    const std::vector<Case> cases = {
        {0x00, {.day = 300, .year = 2026}},
        {0x08, {.day = 100, .year = 2027}},
        {0xf7, {.day = 300, .year = 2026}},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            G3World w(build, {.flags_2b = c.flags_2b});
            const G3ContractBlock block = w.inputs().contract;
            EXPECT_EQ(block.state, G3ContractState::Contract) << int{c.flags_2b};
            EXPECT_EQ(block.date, c.expected) << int{c.flags_2b};
            // The date as stored stays beside it.
            EXPECT_EQ(block.flags, 1);
            EXPECT_EQ(block.second_date, (GameDate{.day = 300, .year = 2026}));
            EXPECT_EQ(block.today, (GameDate{.day = TODAY.day, .year = TODAY.year}));
        }
}

TEST(G3Inputs, EachContractFieldUnreadOnItsOwn) {
    // Without the classes of slots 0xd0 and 0xe8 the kind byte and the date are unread, the rest read.
    G3World w(Build::Reference, {.flag_28 = 0, .byte_c3 = 4});
    // The new table replaces the one from construction, leaving only slot 0x88 known. The
    // contract's data stays as it was, so the stored byte 4 at +0xc3 is there but not reached.
    w.writer.write_u64(w.contract, w.vtable({{0x88, score_fixture::KIND_2_CONTRACT}}));
    G3ContractBlock block = w.inputs().contract;
    EXPECT_EQ(block.state, G3ContractState::DateUnread);
    // usable tells whether the kind byte could be read, not what it holds: 0 here without slot
    // 0xd0, and 1 below once the slot is back, although +0x28 is 0 both times.
    EXPECT_EQ(block.usable, 0);
    EXPECT_EQ(block.first, TriState::Yes);
    EXPECT_EQ(block.second, TriState::No);
    EXPECT_EQ(block.flags, 1);

    // An unknown contract class leaves the class unread; the contract's kind byte is read behind its slot.
    w.writer.write_u64(w.contract, w.vtable({{0x88, score_fixture::UNKNOWN_RVA}, {0xd0, STATE_C3}}));
    block = w.inputs().contract;
    EXPECT_EQ(block.first, TriState::Unread);
    EXPECT_EQ(block.usable, 1);
    EXPECT_EQ(block.kind, 4);

    // No contract at all.
    w.writer.write_u64(w.p8 + 0x88, 0);
    EXPECT_EQ(w.inputs().contract.state, G3ContractState::NotApplicable);
}

TEST(G3Inputs, AnUnreadableCurrentClubNationIsUnknownAlone) {
    for (Build build : BUILDS) {
        G3World w(build);
        const G3Inputs plain = w.inputs();
        EXPECT_EQ(plain.current_club_state, G3ClubState::Present);
        EXPECT_EQ(plain.current_club, w.cur);
        EXPECT_EQ(plain.current_club_nation, w.nation);
        EXPECT_EQ(plain.club_nation, w.nation);
        EXPECT_EQ(plain.person_sub_object, w.sub);
        EXPECT_EQ(plain.club, w.club);

        // The team's club moved out of readable memory: its nation and relations are unread.
        const std::uint64_t far = 0x10;
        // An address this low lies outside the synthetic memory, yet it is not null. The club
        // therefore still counts as Present, and only what would be read through it is missing.
        w.writer.write_u64(w.team + 0x30, far);
        const G3Inputs moved = w.inputs();
        EXPECT_EQ(moved.current_club_state, G3ClubState::Present);
        EXPECT_FALSE(moved.current_club_nation.has_value());
        EXPECT_FALSE(moved.current_club_relations.has_value());
        // CLUB is reached from the context and not through the team, so its nation and relations
        // survive.
        EXPECT_EQ(moved.club_nation, w.nation);
        EXPECT_TRUE(moved.club_relations.has_value());
    }
}

// ---- The person's current team club ----

TEST(PersonCurrentTeamClub, ThroughTheContractTheTeamOrTheJob) {
    struct Case {
        const char* name;
        WorldSpec spec;
        std::string expected; // "cur", "0x0" or a refusal
    };
    // No job is transcribed, so reaching one shows up as the job refusal. A kind-2 contract with
    // and without a job thus proves that the search went past the contract to the job.
    const std::vector<Case> cases = {
        {"the plain contract's team", {}, "cur"},
        {"the plain contract's team without a club", {.team_2f = 1}, "0x0"},
        {"the plain contract without a team", {.contract_team = false}, "0x0"},
        // Another kind of contract goes to the person's team, here none, and his job, none.
        {"a kind-2 contract, no team, no job", {.contract_class = score_fixture::KIND_2_CONTRACT}, "0x0"},
        {"a kind-1 contract, no team, no job", {.contract_class = KIND_1_CONTRACT}, "0x0"},
        {"a kind-2 contract, a job",
         {.contract_class = score_fixture::KIND_2_CONTRACT, .staff = {.job = true, .own_team = false}},
         "0x1811c30: job vt+0x50 not transcribed"},
        {"an unknown contract class",
         {.contract_class = score_fixture::UNKNOWN_RVA},
         "contract vt+0x88: untranscribed class"},
        {"no contract, an unknown team class",
         {.contract = false, .staff = {.team_class = score_fixture::UNKNOWN_RVA, .job = false}},
         "0x1955b80: person vt+0x228: untranscribed class"},
        {"no contract, an unknown job class",
         {.contract = false,
          .staff = {.job_class = score_fixture::UNKNOWN_RVA, .job = false, .own_team = false}},
         "0x1955b80: person vt+0x3f0: untranscribed class"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            G3World w(build, c.spec);
            // The address of CUR is known only once the world is built, so the table holds a word
            // that is swapped for it here.
            const std::string expected = c.expected == "cur" ? score_fixture::hex(w.cur) : c.expected;
            EXPECT_EQ(outcome(person_current_team_club(w.memory, MODULE, w.q())), expected) << c.name;
        }
}

TEST(PersonCurrentTeamClub, ThePersonsTeamStandsUnlessAContractOrJobSlotIsHeld) {
    struct Case {
        const char* name;
        // Q + 0x80 is P8 + 0x88, the slot the constructor fills with the person's contract, which
        // is why these worlds are built without one.
        bool held_80;                     // Q +0x80 (a contract of kind 2)
        // An empty vector leaves the pointer at Q + 0x88 null, while four zero words give a real
        // block with nothing in it. Both let the team stand; a 1 in the last word, at +0x18, does
        // not.
        std::vector<std::uint64_t> block; // Q +0x88's four words, none: a null block
        std::string expected;             // "team" for the team's club, else a refusal
    };
    const std::string job = "0x1811c30: job vt+0x50 not transcribed";
    const std::vector<Case> cases = {
        {"nothing held", false, {}, "team"},
        {"an empty block", false, {0, 0, 0, 0}, "team"},
        {"a block with its last word", false, {0, 0, 0, 1}, job},
        {"a held contract", true, {}, job},
        {"a held contract and a block", true, {0, 0, 0, 0}, job},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            // The person has both a team and a job, so the two routes give different answers: the
            // team's club, or the refusal that the job brings.
            G3World w(build, {.contract = false, .staff = {.job = true}});
            // A club of its own, apart from CUR and CLUB, so the expected address can only have
            // come through the person's team.
            const std::uint64_t team_club = w.object(0x200);
            w.writer.write_u64(w.staff.own_team + 0x30, team_club);
            if (c.held_80) {
                w.writer.write_u64(w.q() + 0x80, w.kind_object(0x88, score_fixture::KIND_2_CONTRACT));
            }
            if (!c.block.empty()) {
                const std::uint64_t block = w.object(0x20);
                for (std::size_t i = 0; i < c.block.size(); ++i)
                    w.writer.write_u64(block + 8 * i, c.block[i]);
                w.writer.write_u64(w.q() + 0x88, block);
            }
            const std::string expected = c.expected == "team" ? score_fixture::hex(team_club) : c.expected;
            EXPECT_EQ(outcome(person_current_team_club(w.memory, MODULE, w.q())), expected) << c.name;
        }
}

TEST(PersonJobTeam, NoJobIsNullAJobRefuses) {
    struct Case {
        const char* name;
        StaffSpec spec;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"no job class", {.job_class = score_fixture::NO_JOB}, "0x0"},
        {"a staff class without a job", {.job = false}, "0x0"},
        {"a staff class with a job", {}, "0x1811c30: job vt+0x50 not transcribed"},
        {"a staff class with a job, vtordisp 0", {.vtordisp = 0}, "0x1811c30: job vt+0x50 not transcribed"},
        {"another class",
         {.job_class = score_fixture::UNKNOWN_RVA},
         "0x1955b80: person vt+0x3f0: untranscribed class"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            // The routine takes the staff object directly, so the person, contract and clubs of
            // G3World are not needed.
            score_fixture::ScoreMemory m(build);
            const score_fixture::StaffObject staff = score_fixture::lay_out_staff(m, c.spec);
            EXPECT_EQ(outcome(person_job_team(m.memory, MODULE, staff.object)), c.expected) << c.name;
        }
}

// ---- Club relations ----

TEST(ClubRelationList, CopiesEveryRecordOrRefuses) {
    G3World w(Build::Reference);
    const Ported<std::vector<RelationCopy>> copies = club_relation_list(w.memory, w.club);
    ASSERT_TRUE(copies.has_value());
    // A club's copied bytes start at the record's +0xa: kind 1, type 5, value 95, then a byte
    // never written.
    EXPECT_EQ(*copies, (std::vector<RelationCopy>{{.target = w.cur, .bytes = {1, 5, 95, 0}}}));

    // The span is the distance from begin to end in bytes. With 16-byte records, 0 is an empty
    // list, 8 is half a record and is refused, and 0x20 is two records.
    struct Case {
        const char* name;
        std::uint64_t span;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"empty", 0, "0"},
        {"not a whole record", 8, "club relation list"},
        {"a record past the memory", 0x20, "club relation target"},
    };
    for (const Case& c : cases) {
        // The cases share one world, and begin is read back from the club each time. The last case
        // moves it to the end of the heap, so a case added after it would start from there.
        const std::uint64_t begin = *read_u64(w.memory, w.club + 0x48, "begin");
        w.writer.write_u64(w.club + 0x50, begin + c.span);
        if (c.span == 0x20) {
            // The second record lies at the end of the heap.
            const std::uint64_t last = score_fixture::HEAP + score_fixture::HEAP_SIZE - 0x10;
            // The first record fills the last 16 bytes of the heap and can be read; the second
            // starts just past it, so the refusal comes from its target and not from the span
            // check.
            w.writer.write_u64(w.club + 0x48, last);
            w.writer.write_u64(w.club + 0x50, last + 0x20);
        }
        const Ported<std::vector<RelationCopy>> listed = club_relation_list(w.memory, w.club);
        const std::string got = listed ? std::to_string(listed->size()) : std::string(listed.error().text());
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

} // namespace
} // namespace tessary::interest27::native::g3_inputs_test
