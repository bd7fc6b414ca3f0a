/*
 * Lays out contracts, clause vectors, today's date and id-reference tables in a simulated game
 * memory, then checks what the native readers answer, which text they refuse with and which
 * addresses they touch. A test writes its objects through ScoreMemory's writer, clears the read
 * log where reads matter, calls one accessor and compares its outcome as text. Known results come
 * from tables whose slots hold the known function addresses; refusals come from swapping in
 * UNKNOWN_RVA or from making a page unreadable. The read log serves as evidence of order, so a
 * reader that gives the right value by another sequence of reads can still fail here.
 */
#include "interest27/native/contract_accessors.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interest27/native/contract_checks.hpp"
#include "interest27/native/eval_context.hpp"
#include "plausible_read.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::contract_accessors_test {
namespace {

using score_fixture::Build;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::ScoreMemory;
using score_fixture::UNKNOWN_RVA;
using ReadRecord = testkit::SegmentMemory::ReadRecord;

// Reference addresses are passed through m.rvas before they meet memory, so looping over both
// builds also exercises the address mapping. A reader that compared a raw reference RVA could pass
// with one build and fail with the other.
constexpr Build BUILDS[] = {Build::Reference, Build::Translated};

// Reference RVAs of the functions the readers accept in a contract's table. They are plain numbers
// here; m.vtable receives them in this form through the slot maps.
constexpr std::uint64_t BYTE_54 = 0x319ad0;
constexpr std::uint64_t BYTE_57 = 0x319b20;
constexpr std::uint64_t BYTE_C3 = 0x319ab0;
constexpr std::uint64_t DATE = 0x23ca7e0;
constexpr std::uint64_t TODAY_RVA = 0x57ca3b8;

// Maps a byte offset into the contract's table to the function accepted there. A refusal test
// copies this map and replaces a single entry, so the refusal can be traced to that slot.
const std::map<std::uint64_t, std::uint64_t> KNOWN_SLOTS = {
    {0xd0, BYTE_C3}, {0xe8, DATE}, {0xf8, BYTE_54}, {0x120, BYTE_57}};

// Rounds down by clearing the low bits, which works because the page size is a power of two. With
// a size of 0x1000, 0x12345 would become 0x12000. The mask is widened to 64 bits before it is
// inverted, so the upper half of the address survives.
std::uint64_t page_of(std::uint64_t address) {
    return address & ~std::uint64_t{testkit::SegmentMemory::PAGE_SIZE - 1};
}

// A contract whose table holds `slots` (reference RVAs), with the bytes +0x54 0x54, +0x57 0x57, +0xc3
// 0xc3, its flag byte +0x2b and its date at +0x48.
std::uint64_t lay_out_contract(ScoreMemory& m, const std::map<std::uint64_t, std::uint64_t>& slots,
                               std::uint8_t flags = 0, GameDate date = {100, 2029}) {
    // 0xd0 bytes reach past +0xc3, the highest offset written below.
    const std::uint64_t contract = m.object(0xd0);
    m.writer.write_u64(contract, m.vtable(slots));
    m.writer.write_u8(contract + 0x54, 0x54);
    m.writer.write_u8(contract + 0x57, 0x57);
    m.writer.write_u8(contract + 0xc3, 0xc3);
    m.writer.write_u8(contract + 0x2b, flags);
    // The date is two 16-bit words, day at +0x48 and year at +0x4a. The day goes in unmasked, so a
    // case can set bits above the day number.
    m.writer.write_u16(contract + 0x48, date.day);
    m.writer.write_u16(contract + 0x4a, date.year);
    return contract;
}

void write_today(ScoreMemory& m, GameDate today) {
    testkit::synthetic::write_game_today(m.writer, MODULE, m.rvas, {today.day, today.year});
}

// Folds success and refusal into one string so that a table row can expect either. The day word is
// printed whole: 100 | 0xfe00 appears as 65124, which makes lost upper bits visible.
std::string date_text(const Ported<GameDate>& date) {
    if (!date) return std::string(date.error().text());
    return std::to_string(date->day) + " " + std::to_string(date->year);
}

// ---- The evaluation context ----

TEST(EvalContext, NamesItsFourthAndNinthFieldsBothWays) {
    // The accessors must return references to the named fields: a write through search_context()
    // has to show up in rater, and one through fifth_argument() in club_level. A returned copy
    // would fail the second half of the test.
    EvalContext context{.rater = 0x1234, .club_level = 7};
    EXPECT_EQ(context.search_context(), 0x1234U);
    EXPECT_EQ(context.fifth_argument(), 7);
    context.search_context() = 0x5678;
    context.fifth_argument() = 9;
    EXPECT_EQ(context.rater, 0x5678U);
    EXPECT_EQ(context.club_level, 9);
    EXPECT_EQ(StateCell{}, (StateCell{.known = 0, .value = 0}));
}

// ---- The contract bytes behind their class checks ----

using ByteRead = Ported<std::uint8_t> (*)(const reader::MemorySource&, std::uint64_t, std::uint64_t);

// One row per accessor with the arguments in the order memory, module, contract. The slot is the
// table entry whose function the accessor demands before it reads its byte.
struct ByteAccessor {
    const char* name;
    ByteRead read;
    std::uint64_t slot;
    // Serves twice: as the byte's offset in the contract and as the value lay_out_contract stores
    // there. Reading a neighbouring offset would therefore give a different number.
    std::uint8_t byte;
    const char* refusal;
};

// The refusal texts are compared exactly, suffix included, and name the slot rather than the
// byte's offset. For byte 0x54 that is slot 0xf8.
const ByteAccessor BYTE_ACCESSORS[] = {
    {"contract_byte_54", contract_byte_54, 0xf8, 0x54, "contract vt+0xf8: untranscribed class"},
    {"evaluator_contract_byte_57", evaluator_contract_byte_57, 0x120, 0x57,
     "contract vt+0x120: untranscribed class"},
    {"evaluator_contract_byte_c3", evaluator_contract_byte_c3, 0xd0, 0xc3,
     "contract vt+0xd0: untranscribed class"},
};

TEST(ContractBytes, ReadTheByteOfTheKnownClassAndRefuseAnyOther) {
    for (Build build : BUILDS)
        for (const ByteAccessor& a : BYTE_ACCESSORS) {
            SCOPED_TRACE(std::string(a.name) + ", " + gate1_fixture::build_name(build));
            ScoreMemory m(build);
            const std::uint64_t known = lay_out_contract(m, KNOWN_SLOTS);
            // The other slots stay known, so an accessor that checked the wrong slot would answer
            // with the byte instead of refusing.
            std::map<std::uint64_t, std::uint64_t> other = KNOWN_SLOTS;
            other[a.slot] = UNKNOWN_RVA;
            const std::uint64_t unknown = lay_out_contract(m, other);
            // The outcome is decimal text: the byte 0x54 is expected as "84".
            EXPECT_EQ(outcome(a.read(m.memory, MODULE, known)), std::to_string(a.byte));
            EXPECT_EQ(outcome(a.read(m.memory, MODULE, unknown)), a.refusal);
            // The refused class's byte is never read.
            m.memory.clear_read_log();
            // The call is repeated on a cleared log so that the reads of the successful call above
            // cannot mix with those of the refused one.
            ASSERT_FALSE(a.read(m.memory, MODULE, unknown));
            for (const ReadRecord& read : m.memory.read_log())
                EXPECT_NE(read.address, unknown + a.byte);
            // A contract without its table refuses with the same text.
            EXPECT_EQ(outcome(a.read(m.memory, MODULE, m.object(0xd0))), a.refusal);
        }
}

// Two forms exist for the same bytes, and they differ in argument order as well as in refusal
// text: one takes the contract before the module, the other after it. Both arguments are 64-bit
// integers, so the compiler would not notice a swap.
TEST(ContractBytes, TheModifiersFormsNameTheirRefusalByTheBareSlot) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ScoreMemory m(build);
        const std::uint64_t known = lay_out_contract(m, KNOWN_SLOTS);
        // Both slots are unknown at once; the text of a refusal tells which slot its reader looked
        // at.
        const std::uint64_t unknown = lay_out_contract(m, {{0xd0, UNKNOWN_RVA}, {0x120, UNKNOWN_RVA}});
        // 87 is 0x57 in decimal, and 195 further down is 0xc3. Both forms must agree on the value
        // and part ways only in the refusal.
        EXPECT_EQ(outcome(contract_byte_57(m.memory, known, MODULE)), "87");
        EXPECT_EQ(outcome(evaluator_contract_byte_57(m.memory, MODULE, known)), "87");
        EXPECT_EQ(outcome(contract_byte_57(m.memory, unknown, MODULE)), "contract vt+0x120");
        EXPECT_EQ(outcome(evaluator_contract_byte_57(m.memory, MODULE, unknown)),
                  "contract vt+0x120: untranscribed class");
        EXPECT_EQ(outcome(contract_byte_c3(m.memory, known, MODULE)), "195");
        EXPECT_EQ(outcome(evaluator_contract_byte_c3(m.memory, MODULE, known)), "195");
        EXPECT_EQ(outcome(contract_byte_c3(m.memory, unknown, MODULE)), "contract vt+0xd0");
        EXPECT_EQ(outcome(evaluator_contract_byte_c3(m.memory, MODULE, unknown)),
                  "contract vt+0xd0: untranscribed class");
    }
}

// ---- Clause presence ----

struct Clause {
    // Signed, because the replacement rule turns on whether it is negative. In memory a clause
    // takes 8 bytes, with this value at +4 and the type at +6.
    std::int16_t value;
    std::uint8_t type;
};

// The begin address is kept so that a test can turn a logged read address back into a clause
// index.
struct ClausedContract {
    std::uint64_t contract = 0;
    std::uint64_t begin = 0; // the first clause
};

// A contract whose clause vector (+0x68) holds `clauses` in place.
ClausedContract lay_out_clauses(ScoreMemory& m, const std::vector<Clause>& clauses) {
    const std::uint64_t contract = m.object(0xd0);
    // The 8 spare bytes give an empty list a real allocation too. Its begin and end are then equal
    // and non-zero, which tests an empty vector rather than a null one.
    const std::uint64_t begin = m.writer.allocate(8 * clauses.size() + 8);
    for (std::size_t i = 0; i < clauses.size(); ++i) {
        // The cast keeps the bit pattern, so -1 is stored as 0xffff and must be read back as
        // signed.
        m.writer.write_u16(begin + 8 * i + 4, static_cast<std::uint16_t>(clauses[i].value));
        m.writer.write_u8(begin + 8 * i + 6, clauses[i].type);
    }
    testkit::synthetic::write_vector_bounds(m.writer, contract + 0x68, begin, begin + 8 * clauses.size());
    return {contract, begin};
}

// Covers both answers and the malformed vector. A type that is not held gives "false", while
// bounds that cannot describe whole clauses give a refusal, so callers can tell the two apart.
TEST(ContractClausePresent, AnswersWhetherAClauseOfTheTypeIsHeld) {
    ScoreMemory m(Build::Reference);
    const std::uint64_t empty = lay_out_clauses(m, {}).contract;
    const std::uint64_t held = lay_out_clauses(m, {{5, 63}, {-1, 3}, {0, 54}}).contract;
    // An empty vector must answer false for types inside the replacement set (3), outside it (54,
    // 63) and for 0, which a reader running past the end could find in blank memory.
    for (std::uint8_t type : {3, 54, 63, 0})
        EXPECT_EQ(outcome(contract_clause_present(m.memory, empty, type)), "false") << int(type);
    EXPECT_EQ(outcome(contract_clause_present(m.memory, held, 3)), "true");
    EXPECT_EQ(outcome(contract_clause_present(m.memory, held, 54)), "true");
    EXPECT_EQ(outcome(contract_clause_present(m.memory, held, 4)), "false");
    // A span of 12 bytes is no whole number of clauses.
    const std::uint64_t odd = m.object(0xd0);
    // The 16 bytes allocated here cover the 12-byte span, so the refusal comes from the length, 12
    // % 8 = 4, and not from unreadable memory.
    const std::uint64_t begin = m.writer.allocate(16);
    testkit::synthetic::write_vector_bounds(m.writer, odd + 0x68, begin, begin + 12);
    EXPECT_EQ(outcome(contract_clause_present(m.memory, odd, 3)), "contract clauses");
}

// Which clause's +4 each later match reads tells the current match: a replacement type's match moves on to
// the later clause only while the current one's +4 is not negative; any other type keeps its first match.
TEST(ContractClausePresent, ALaterClauseOfAReplacementTypeReplacesAMatchWhoseValueIsNotNegative) {
    struct Case {
        const char* what;
        std::vector<Clause> clauses;
        std::uint8_t type;
        std::vector<std::size_t> value_reads; // the clauses whose +4 is read, in order
    };
    // In the first row clause 0 matches without a value read. At clause 1 its value 0 is read and
    // the match moves on; at clause 2 the value -5 of clause 1 is read and the match stays, giving
    // reads {0, 1}. In the second row clause 0 holds -1 and is consulted twice, giving {0, 0}.
    // Clauses of another type cause no value read.
    const Case cases[] = {
        {"replaced after a value of 0", {{0, 3}, {-5, 3}, {7, 3}}, 3, {0, 1}},
        {"kept after a negative value", {{-1, 3}, {9, 3}, {7, 3}}, 3, {0, 0}},
        {"the last type of the set", {{4, 41}, {-2, 41}, {1, 41}}, 41, {0, 1}},
        {"other clauses between", {{4, 26}, {4, 7}, {-2, 26}, {1, 26}}, 26, {0, 2}},
        {"a type outside the set keeps its first match", {{4, 63}, {4, 63}, {4, 63}}, 63, {}},
        {"2 and 6 are outside the set", {{4, 6}, {4, 6}}, 6, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScoreMemory m(Build::Reference);
        const auto [contract, begin] = lay_out_clauses(m, c.clauses);
        // Cleared after the layout, so the log holds the reads of the call under test.
        m.memory.clear_read_log();
        EXPECT_EQ(outcome(contract_clause_present(m.memory, contract, c.type)), "true");
        std::vector<std::size_t> value_reads;
        // An offset of 4 within an 8-byte clause is a value read; type reads land on 6 and drop
        // out. The comparison with begin comes first because the unsigned subtraction would wrap
        // for lower addresses such as the contract's own. A read at begin + 20 gives clause 2.
        for (const ReadRecord& read : m.memory.read_log())
            if (read.address >= begin && (read.address - begin) % 8 == 4)
                value_reads.push_back((read.address - begin) / 8);
        EXPECT_EQ(value_reads, c.value_reads);
    }
    // The replacement set as the game holds it.
    EXPECT_EQ(std::vector<std::uint8_t>(CLAUSE_REPLACEMENT_TYPES.begin(), CLAUSE_REPLACEMENT_TYPES.end()),
              (std::vector<std::uint8_t>{3,  4,  5,  8,  9,  10, 11, 13, 14, 15,
                                         19, 20, 21, 22, 24, 25, 26, 29, 40, 41}));
}

// A failing clause read must surface as a refusal and not as "false". The label shows that the
// type is read before the value, since both lie on the unreadable page.
TEST(ContractClausePresent, RefusesTheClauseReadThatFailed) {
    ScoreMemory m(Build::Reference);
    const std::uint64_t contract = lay_out_clauses(m, {{0, 3}, {0, 3}}).contract;
    // The clauses lie on a page of their own.
    const std::uint64_t far = score_fixture::HEAP + 0x100000;
    m.writer.write_u16(far + 4, 0);
    m.writer.write_u8(far + 6, 3);
    m.writer.write_u8(far + 14, 3);
    // Replaces the bounds written by lay_out_clauses. They are stored in the contract, which stays
    // readable, and 16 bytes make two whole clauses, so the reader gets as far as the first
    // clause.
    testkit::synthetic::write_vector_bounds(m.writer, contract + 0x68, far, far + 16);
    m.memory.make_unreadable(far);
    EXPECT_EQ(outcome(contract_clause_present(m.memory, contract, 3)), "clause type");
}

// ---- The contract's date ----

struct DateCase {
    const char* what;
    // Bit 3 (0x08) chooses between the stored date and one derived from today.
    std::uint8_t flags;
    GameDate stored, today;
    std::string expected;
};

// The day number sits in the low nine bits of the day word, and the bits above must come through
// unchanged. For today's 366 | 0x200 (878) in 2028 the answer is 365 | 0x200 (877) in 2029, since
// 2029 has no day 366. The rows for 1999 and 2099 pin the century rule: 2000 is a leap year, 2100
// is not.
TEST(ContractDate, AnswersTheStoredDateOrTodaysDayAYearOn) {
    // Flags of 0xf7 set everything but bit 3, and 0x0c sets bit 2 beside it, so a reader that
    // tested the whole byte or another bit would fail.
    const DateCase cases[] = {
        {"bit 3 clear: the stored date, its day word whole",
         0xf7,
         {100 | 0xfe00, 2029},
         {50, 2027},
         std::to_string(100 | 0xfe00) + " 2029"},
        {"bit 3 set: today's day in the next year", 0x08, {100, 2029}, {50, 2027}, "50 2028"},
        {"bit 3 set keeps the day word's upper bits",
         0x0c,
         {100, 2029},
         {50 | 0x600, 2027},
         std::to_string(50 | 0x600) + " 2028"},
        {"day 366 of leap 2028 becomes day 365 of 2029", 0x08, {100, 2029}, {366, 2028}, "365 2029"},
        {"the last day of 2028 moved keeps its upper bits",
         0x08,
         {100, 2029},
         {366 | 0x200, 2028},
         std::to_string(365 | 0x200) + " 2029"},
        // Day 365 of 2027 is day 365 of leap 2028: the day is moved only when it lies past the next year.
        {"the last day before a leap year stays day 365", 0x08, {100, 2029}, {365, 2027}, "365 2028"},
        {"day 365 of leap 2028 stays", 0x08, {100, 2029}, {365, 2028}, "365 2029"},
        {"day 366 before leap 2000 stays", 0x08, {100, 2029}, {366, 1999}, "366 2000"},
        {"day 366 before 2100 becomes 365", 0x08, {100, 2029}, {366, 2099}, "365 2100"},
    };
    for (Build build : BUILDS)
        for (const DateCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + gate1_fixture::build_name(build));
            ScoreMemory m(build);
            // Today is written for the stored-date row as well, with a different value, so taking
            // the wrong source shows in the result.
            write_today(m, c.today);
            const std::uint64_t contract = lay_out_contract(m, KNOWN_SLOTS, c.flags, c.stored);
            EXPECT_EQ(date_text(contract_date(m.memory, MODULE, contract)), c.expected);
            // The label matters when today's word cannot be read; on success both forms must give
            // the same date.
            EXPECT_EQ(date_text(contract_date_labelled(m.memory, MODULE, contract, "other")), c.expected);
        }
}

// Fixes the sequence of reads on both paths. The class check comes before the flag, and the flag
// before either date, so nothing is taken from a contract of an unknown class.
TEST(ContractDate, ReadsTheClassTheFlagThenTheStoredDateOrTodayAsOneWord) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ScoreMemory m(build);
        write_today(m, {50, 2027});
        const std::uint64_t stored = lay_out_contract(m, KNOWN_SLOTS, 0);
        const std::uint64_t dated = lay_out_contract(m, KNOWN_SLOTS, 0x08);
        m.memory.clear_read_log();
        ASSERT_TRUE(contract_date(m.memory, MODULE, stored));
        std::vector<ReadRecord> log = m.memory.read_log();
        // The sizes are asserted before indexing, as a shorter log would make the lines below read
        // past its end. Position 1 is left out of the comparisons.
        ASSERT_EQ(log.size(), 5U);
        EXPECT_EQ(log[0], (ReadRecord{stored, 8}));
        EXPECT_EQ(log[2], (ReadRecord{stored + 0x2b, 1}));
        EXPECT_EQ(log[3], (ReadRecord{stored + 0x48, 2}));
        EXPECT_EQ(log[4], (ReadRecord{stored + 0x4a, 2}));
        m.memory.clear_read_log();
        ASSERT_TRUE(contract_date(m.memory, MODULE, dated));
        log = m.memory.read_log();
        ASSERT_EQ(log.size(), 4U);
        // Today's day and year come from a single four-byte read, where the stored date takes two
        // reads of two bytes. That accounts for four reads here against five above.
        EXPECT_EQ(log[3], (ReadRecord{MODULE + m.rvas(TODAY_RVA), 4}));
    }
}

TEST(ContractDate, RefusesWithTheLabelOfTheStepThatFailed) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ScoreMemory m(build);
        // Bit 3 is set, yet today has not been written in this memory; the expected text shows
        // that the class is refused before the date is looked for.
        const std::uint64_t unknown = lay_out_contract(m, {{0xe8, UNKNOWN_RVA}}, 0x08);
        EXPECT_EQ(date_text(contract_date(m.memory, MODULE, unknown)),
                  "contract vt+0xe8: untranscribed class");
        // Today's word is unreadable: each form names it by its own label.
        const std::uint64_t dated = lay_out_contract(m, KNOWN_SLOTS, 0x08);
        const std::uint64_t stored = lay_out_contract(m, KNOWN_SLOTS, 0, {200, 2030});
        // The contracts lie elsewhere and stay readable. The stored one must still give its date
        // afterwards, which shows that its path does not depend on today's word.
        m.memory.make_unreadable(page_of(MODULE + m.rvas(TODAY_RVA)));
        EXPECT_EQ(date_text(contract_date(m.memory, MODULE, dated)), "G 0x57ca3b8");
        EXPECT_EQ(date_text(contract_date_labelled(m.memory, MODULE, dated, "date dword")), "date dword");
        EXPECT_EQ(date_text(contract_date(m.memory, MODULE, stored)), "200 2030");
    }
    ScoreMemory m(Build::Reference);
    // Contracts whose flag byte, or only their stored date, lies on a page that cannot be read.
    const std::uint64_t page = score_fixture::HEAP + 0x100000;
    // Placed so that the table pointer at page - 0x20 is readable while +0x2b falls at page + 0xb,
    // on the unreadable page.
    const std::uint64_t contract = page - 0x20;
    m.writer.write_u64(contract, m.vtable(KNOWN_SLOTS));
    // Here +0x2b falls at page - 0x15 and can be read, while +0x48 falls at page + 8 and cannot.
    // The flag byte is not written, and the expected text rests on its bit 3 being clear.
    const std::uint64_t late = page - 0x40;
    m.writer.write_u64(late, m.vtable(KNOWN_SLOTS));
    m.memory.make_unreadable(page);
    EXPECT_EQ(date_text(contract_date(m.memory, MODULE, contract)), "contract +0x2b");
    EXPECT_EQ(date_text(contract_date(m.memory, MODULE, late)), "date day");
}

// An unset date is recognised from its low nine day bits: 1 | 0xfe00 still counts as day 1, while
// 0x200 has low bits of 0 and does not.
TEST(ContractDateUnset, AnswersTrueOnlyForDay1Of1900ByItsLowBits) {
    struct Case {
        GameDate date;
        const char* expected;
        // How many words the call may read: a year other than 1900 settles the answer without the
        // day.
        std::size_t reads;
    };
    const Case cases[] = {
        {{1, 1900}, "true", 2},      {{1 | 0xfe00, 1900}, "true", 2}, {{2, 1900}, "false", 2},
        {{0x200, 1900}, "false", 2}, {{1, 1901}, "false", 1},         {{1, 2026}, "false", 1},
    };
    for (const Case& c : cases) {
        ScoreMemory m(Build::Reference);
        const std::uint64_t contract = lay_out_contract(m, KNOWN_SLOTS, 0, c.date);
        m.memory.clear_read_log();
        EXPECT_EQ(outcome(contract_date_unset(m.memory, contract)), c.expected)
            << c.date.day << " " << c.date.year;
        const std::vector<ReadRecord> log = m.memory.read_log();
        ASSERT_EQ(log.size(), c.reads);
        // The year first, the day only for 1900.
        EXPECT_EQ(log[0], (ReadRecord{contract + 0x4a, 2}));
        if (c.reads == 2) {
            EXPECT_EQ(log[1], (ReadRecord{contract + 0x48, 2}));
        }
    }
    ScoreMemory m(Build::Reference);
    // Nothing is laid out at 0x10, so the first read, the year's, fails and must name itself.
    EXPECT_EQ(outcome(contract_date_unset(m.memory, 0x10)), "contract +0x4a");
}

// ---- The release check of a person's id references ----

using Entry = std::optional<std::pair<std::int32_t, std::uint8_t>>;

// S at +0x100 of a block: its id vector pointer at S − 0xb0, its contract slots at S − 0x98; the shared
// entry table at G 0x580ff30.
struct Release {
    ScoreMemory m;
    std::uint64_t s = 0;
    std::uint64_t table = 0;

    explicit Release(Build build) : m(build) {
        // S points into the middle of the block because its fields lie below it: S − 0xb0 is the
        // block's +0x50 and S − 0x98 its +0x68. Both stay unwritten, and so null, until ids() or
        // slot() is called.
        s = m.object(0x200) + 0x100;
        table = m.object(0x20);
        // The global's address goes through the build's mapping, so the check has to translate
        // 0x580ff30 as well to find this table.
        testkit::synthetic::write_global_u64(m.writer, MODULE, m.rvas, 0x580ff30, table);
    }
    // The table's entries (its begin at +8, its end at +0x10): each with its refcount and type, or none (a
    // null entry).
    void entries(const std::vector<Entry>& entries) {
        const std::uint64_t begin = m.writer.allocate(8 * entries.size() + 8);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // The pointer is left as allocated, which stands for a null entry while the ids after
            // it keep their positions.
            if (!entries[i]) continue;
            const std::uint64_t object = m.object(0x90);
            // The refcount is a signed 32-bit number at +8 and the type a byte at +0x8d, just
            // inside the 0x90 bytes allocated.
            m.i32(object + 8, entries[i]->first);
            m.writer.write_u8(object + 0x8d, entries[i]->second);
            m.writer.write_u64(begin + 8 * i, object);
        }
        testkit::synthetic::write_vector_bounds(m.writer, table + 8, begin, begin + 8 * entries.size());
    }
    void ids(const std::vector<std::int32_t>& ids) {
        m.writer.write_u64(s - 0xb0, testkit::synthetic::lay_out_index_vector(m.writer, ids));
    }
    // Builds two hops: S − 0x98 points to an array, whose first element points to an object with
    // the given function at +0x90 of its table.
    void slot(std::uint64_t rva) {
        const std::uint64_t slot = m.kind_object(0x90, rva);
        const std::uint64_t slots = m.object(0x20);
        m.writer.write_u64(slots, slot);
        m.writer.write_u64(s - 0x98, slots);
    }
};

// A successful check carries no value to print, so "pass" stands for it beside the refusal texts.
std::string release_outcome(const Ported<void>& result) {
    return result ? "pass" : std::string(result.error().text());
}

// The check walks the ids first and looks at the contract slot last. It passes when neither would
// need a branch that is not ported, and otherwise refuses with the text of the first such branch.
TEST(IdRefsReleaseCheck, PassesWhatWouldReleaseNothingAndRefusesTheBranchesNotPorted) {
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        std::optional<std::vector<std::int32_t>> ids; // none: a null vector pointer
        std::optional<std::uint64_t> slot;            // none: a null slots pointer
        std::string expected;
    };
    // By id: 0 has refcount 2, 1 is null, 2 has refcount 0, 3 is of type 0x13, and 4 has refcount
    // 5 with the neighbouring type 0x12, which must not be taken for 0x13.
    const std::vector<Entry> TABLE = {Entry{{2, 1}}, std::nullopt, Entry{{0, 1}}, Entry{{1, 0x13}},
                                      Entry{{5, 0x12}}};
    // Order decides the text: ids {0, 3, 2} stop at entry 3 for its type, while {0, 2, 3} stop at
    // entry 2 for its refcount. Id 5 equals the table's length and is the first out of range. The
    // smallest 32-bit integer is spelled as a subtraction because 2147483648 does not fit an int
    // literal.
    const Case cases[] = {
        {"nothing to release", TABLE, std::nullopt, std::nullopt, "pass"},
        {"a null id vector still checks the slot", TABLE, std::nullopt, UNKNOWN_RVA,
         "0x1964390: contract vt+0x90 untranscribed class"},
        {"an empty id vector", TABLE, std::vector<std::int32_t>{}, 0x319a60, "pass"},
        {"live entries", TABLE, std::vector<std::int32_t>{0, 4, 0}, 0x319a60, "pass"},
        {"negative and out-of-range ids and a null entry are skipped", TABLE,
         std::vector<std::int32_t>{-1, 5, 1000, 1, -2147483647 - 1}, std::nullopt, "pass"},
        {"a type-0x13 entry", TABLE, std::vector<std::int32_t>{0, 3, 2}, std::nullopt,
         "0x1964390: type-0x13 entry (0x1964458) not ported"},
        {"a refcount of 0", TABLE, std::vector<std::int32_t>{0, 2, 3}, std::nullopt,
         "0x1964390: refcount reaches 0, destructor (0x1964797)"},
        {"the entries refuse before the slot", TABLE, std::vector<std::int32_t>{2}, UNKNOWN_RVA,
         "0x1964390: refcount reaches 0, destructor (0x1964797)"},
        {"a slot of another class", TABLE, std::vector<std::int32_t>{0}, UNKNOWN_RVA,
         "0x1964390: contract vt+0x90 untranscribed class"},
        {"the released slot's class", TABLE, std::vector<std::int32_t>{0}, 0x319a60, "pass"},
        {"a null slot", TABLE, std::vector<std::int32_t>{0}, 0, "pass"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + gate1_fixture::build_name(build));
            Release r(build);
            r.entries(c.entries);
            if (c.ids) r.ids(*c.ids);
            // Three layouts differ here: no value leaves the pointer to the array null, 0 gives an
            // array whose first element is null, and other values give an object with that
            // function.
            if (c.slot) {
                if (*c.slot == 0) {
                    const std::uint64_t slots = r.m.object(0x20);
                    r.m.writer.write_u64(r.s - 0x98, slots);
                } else {
                    r.slot(*c.slot);
                }
            }
            EXPECT_EQ(release_outcome(id_refs_release_check(r.m.memory, MODULE, r.s)), c.expected);
        }
}

// Counts reads to pin when the shared table is consulted: its address is fetched once per call,
// its bounds again for an id that is not negative. With ids {0, -1, 0} that makes one global read
// and two of the begin pointer.
TEST(IdRefsReleaseCheck, ReadsTheTableBoundsForEachIdAndNoTableForNoIds) {
    Release r(Build::Translated);
    r.entries({Entry{{2, 1}}});
    r.ids({0, -1, 0});
    r.m.memory.clear_read_log();
    ASSERT_TRUE(id_refs_release_check(r.m.memory, MODULE, r.s));
    std::size_t bounds = 0, globals = 0;
    for (const ReadRecord& read : r.m.memory.read_log()) {
        bounds += read.address == r.table + 8 ? 1 : 0;
        globals += read.address == MODULE + r.m.rvas(0x580ff30) ? 1 : 0;
    }
    // The negative id is skipped before the bounds are read.
    EXPECT_EQ(bounds, 2U);
    EXPECT_EQ(globals, 1U);

    // No entries are laid out, and the global must stay untouched when the id vector is empty.
    Release empty(Build::Translated);
    empty.ids({});
    empty.m.memory.clear_read_log();
    ASSERT_TRUE(id_refs_release_check(empty.m.memory, MODULE, empty.s));
    for (const ReadRecord& read : empty.m.memory.read_log())
        EXPECT_NE(read.address, MODULE + empty.m.rvas(0x580ff30));
}

TEST(IdRefsReleaseCheck, RefusesWithTheLabelOfTheReadThatFailed) {
    ScoreMemory m(Build::Reference);
    // Captures the memory by reference, so a check sees the globals and unreadable pages set up
    // between calls.
    const auto check = [&m](std::uint64_t s) {
        return release_outcome(id_refs_release_check(m.memory, MODULE, s));
    };
    EXPECT_EQ(check(0x10), "S−0xb0");
    // An id vector whose span is no whole number of ids.
    const std::uint64_t odd = m.object(0x200) + 0x100;
    const std::uint64_t vector = m.object(0x20);
    // Three bytes cannot hold whole four-byte ids.
    testkit::synthetic::write_vector_bounds(m.writer, vector, 0x1000, 0x1003);
    m.writer.write_u64(odd - 0xb0, vector);
    EXPECT_EQ(check(odd), "S−0xb0 ids");
    // One id: first without the table's global, then with a table nothing lies at.
    const std::uint64_t listed = m.object(0x200) + 0x100;
    const std::int32_t one[] = {0};
    m.writer.write_u64(listed - 0xb0, testkit::synthetic::lay_out_index_vector(m.writer, one));
    // The order of these two checks matters: the global is still missing for the first, and the
    // write after it gives the same S a pointer to 0x10, which moves the failure one step further.
    EXPECT_EQ(check(listed), "G 0x580ff30");
    testkit::synthetic::write_global_u64(m.writer, MODULE, m.rvas, 0x580ff30, 0x10);
    EXPECT_EQ(check(listed), "table begin");
    // A null id vector pointer at a page's end, the slots' pointer on the unreadable page after it.
    const std::uint64_t page = score_fixture::HEAP + 0x100000;
    m.memory.make_unreadable(page);
    // Puts S − 0xb0 at page - 8, the last readable word, and S − 0x98 at page + 0x10. The null
    // vector ends the id step without a refusal, so the slots' pointer is the first read to fail.
    EXPECT_EQ(check(page - 8 + 0xb0), "S−0x98");
    // The slots' first slot cannot be read.
    const std::uint64_t slotless = m.object(0x200) + 0x100;
    // S − 0xb0 stays null, so the id step passes; the array pointer itself is readable but leads
    // to the unreadable page.
    m.writer.write_u64(slotless - 0x98, page);
    EXPECT_EQ(check(slotless), "S−0x98 slot");
    // The slot's table cannot be read.
    const std::uint64_t tableless = m.object(0x200) + 0x100;
    const std::uint64_t slots = m.object(0x20);
    // The slot object exists but its table pointer is unwritten, so the failure comes at the +0x90
    // entry and carries the bare slot name without the class suffix.
    m.writer.write_u64(slots, m.object(0x20));
    m.writer.write_u64(tableless - 0x98, slots);
    EXPECT_EQ(check(tableless), "contract vt+0x90");
}

} // namespace
} // namespace tessary::interest27::native::contract_accessors_test
