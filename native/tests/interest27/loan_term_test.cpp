/*
 * Lays out a person, a club and a contract in fake game memory, runs loan_contract_block on them
 * and compares the printed score or refusal text. A LoanSpec describes one world, lay_out writes
 * it and returns the context for the call, and outcome turns the answer into text, so scores and
 * refusals share one table. The term comes from a loan in the first contract slot, or from the
 * record behind the person's +0xf8 when that slot is empty or holds a plain or kind-2 contract.
 * Two further tests pin down which reads happen and which label a failed read gives.
 */
#include "interest27/native/loan_term.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::loan_term_test {
namespace {

using gate1_fixture::BUILDS;
using score_fixture::Build;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::ScoreMemory;
using score_fixture::UNKNOWN_RVA;
namespace synthetic = testkit::synthetic;

// The fixture places these routine addresses in the contract's virtual slot +0x88, by which the
// contract kinds differ here. Both kinds lead on to the record, while UNKNOWN_RVA in the same slot
// must refuse.
constexpr std::uint64_t PLAIN = 0x319a50;
constexpr std::uint64_t KIND_2 = 0xc29f40;

// Which object lies in the first contract slot. None writes no slot array at all, so the person's
// pointer to it is left as lay_out_g1_person made it.
enum class First { None, Plain, Kind2, Loan, Unknown };

// The defaults make either source yield the same term: 10 / 4 x -3 is -7.5, cut to -7, and a
// negative term is taken ten times, so -70. The loan of day 80 is twenty days old on day 100, well
// past the seven days within which it does not count. A case therefore names just what differs.
struct LoanSpec {
    First first = First::None;
    bool record = false;
    bool record_at_club = true;
    std::int8_t record_byte = 10;
    synthetic::LoanContractLayout loan{.day = 80, .year = 2026, .byte_5a = 10};
    bool loan_at_club = true;
    // A non-zero value makes the loan's team count as having no club, even when its club pointer
    // matches.
    std::uint8_t loan_team_2f = 0;
    bool loan_team = true;
    std::int16_t weight = -3; // C +0x260
    // The divisor of the loan or record byte. Zero and NaN are legal inputs here and end in the
    // float conversion's lowest value.
    float k = 4.0F;
    synthetic::G1StoredDate today{100, 2026};
    // False passes a null club in the context, which switches off the club comparison for records
    // and loans alike.
    bool club = true;
};

struct Laid {
    EvalContext context;
};

Laid lay_out(ScoreMemory& m, const LoanSpec& spec) {
    const synthetic::G1Person person = synthetic::lay_out_g1_person(m.writer, MODULE, m.rvas, {});
    const std::uint64_t club = m.object(0x100);
    // A second object that is never the context's club, so a pointer to it is valid but must not
    // match.
    const std::uint64_t elsewhere = m.object(0x100);
    synthetic::write_game_today(m.writer, MODULE, m.rvas, spec.today);
    synthetic::write_global_f32(m.writer, MODULE, m.rvas, 0x4d90710, spec.k);
    // The cast keeps the bits of a negative weight: -3 is stored as 0xfffd and has to be read back
    // as signed.
    m.writer.write_u16(person.person + 0x260, static_cast<std::uint16_t>(spec.weight));

    std::uint64_t first = 0;
    switch (spec.first) {
    case First::None:
        break;
    case First::Plain:
        first = m.kind_object(0x88, PLAIN);
        break;
    case First::Kind2:
        first = m.kind_object(0x88, KIND_2);
        break;
    case First::Unknown:
        first = m.kind_object(0x88, UNKNOWN_RVA);
        break;
    case First::Loan: {
        // The spec is const and shared by the builds, so the team address, which differs per
        // memory, goes into a copy.
        synthetic::LoanContractLayout loan = spec.loan;
        if (spec.loan_team)
            loan.team = synthetic::lay_out_grade_team(
                m.writer, {.club = spec.loan_at_club ? club : elsewhere, .byte_2f = spec.loan_team_2f});
        first = synthetic::lay_out_loan_contract(m.writer, MODULE, m.rvas, loan);
        break;
    }
    }
    if (spec.first != First::None) {
        const std::uint64_t slots = m.object(0x20);
        m.writer.write_u64(slots, first);
        // The person base's +0x90.
        m.writer.write_u64(person.vbase2 + 0x88, slots);
    }
    // The record is two steps away: person +0xf8 to the holder, holder +0x40 to the record.
    // Without a record the +0xf8 pointer is not written here, and the term is 0.
    if (spec.record) {
        const std::uint64_t holder = m.object(0x60);
        const std::uint64_t record = m.object(0x60);
        m.writer.write_u64(holder + 0x40, record);
        m.writer.write_u64(record + 0x28, spec.record_at_club ? club : elsewhere);
        m.writer.write_u8(record + 0x4e, static_cast<std::uint8_t>(spec.record_byte));
        m.writer.write_u64(person.person + 0xf8, holder);
    }
    return {{.person = person.person, .club = spec.club ? club : 0, .module_base = MODULE}};
}

// `score` goes in; `expected` is the decimal result or the refusal label, as outcome prints them.
struct Case {
    const char* what;
    LoanSpec spec;
    std::int32_t score;
    std::string expected;
};

TEST(LoanContractBlock, AddsTheLoanOrRecordTerm) {
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    // Cases with a loan and a record together show that a loan which does not count ends the
    // search: the answer stays 0 instead of falling back to the record's -70. The quotient is
    // formed first, then multiplied, cut toward zero and, if negative, multiplied by ten in
    // wrapping 32-bit arithmetic. For the last case 127 / 0.01 x -32768 is about -416153600; ten
    // times that is -4161536000, which wraps to 133431296.
    const Case cases[] = {
        {"the record term: 10 / 4 x -3 is -7.5, -7 x 10", {.record = true}, 500, "430"},
        {"a positive term is taken once", {.record = true, .weight = 3}, 500, "507"},
        {"a record byte of 0", {.record = true, .record_byte = 0}, 500, "500"},
        {"a negative record byte", {.record = true, .record_byte = -8, .weight = 5}, 0, "-100"},
        {"a record of another club", {.record = true, .record_at_club = false}, 500, "500"},
        {"without a club any record counts",
         {.record = true, .record_at_club = false, .club = false},
         500,
         "430"},
        {"no first contract and no +0xf8 object", {}, 500, "500"},
        {"a plain first contract goes to the record", {.first = First::Plain, .record = true}, 500, "430"},
        {"a kind-2 first contract goes to the record", {.first = First::Kind2, .record = true}, 0, "-70"},
        {"an unknown first contract",
         {.first = First::Unknown, .record = true},
         0,
         "contract vt+0x88: class not transcribed"},
        {"a loan dated eight days before today",
         {.first = First::Loan, .loan = {.day = 92, .year = 2026, .byte_5a = 10}},
         0,
         "-70"},
        {"a loan dated seven days before today",
         {.first = First::Loan, .loan = {.day = 93, .year = 2026, .byte_5a = 10}},
         0,
         "0"},
        {"a loan of last year",
         {.first = First::Loan, .loan = {.day = 360, .year = 2025, .byte_5a = 10}},
         0,
         "-70"},
        {"eight days before day 3 is day 360 of 2025",
         {.first = First::Loan, .loan = {.day = 360, .year = 2025, .byte_5a = 10}, .today = {3, 2026}},
         0,
         "-70"},
        {"and day 361 of 2025 is seven days before",
         {.first = First::Loan, .loan = {.day = 361, .year = 2025, .byte_5a = 10}, .today = {3, 2026}},
         0,
         "0"},
        {"eight days before day 3 of 2025 is day 361 of the leap year 2024",
         {.first = First::Loan, .loan = {.day = 361, .year = 2024, .byte_5a = 10}, .today = {3, 2025}},
         0,
         "-70"},
        {"and day 362 of 2024 is seven days before",
         {.first = First::Loan, .loan = {.day = 362, .year = 2024, .byte_5a = 10}, .today = {3, 2025}},
         0,
         "0"},
        {"days by their low 9 bits",
         {.first = First::Loan,
          .loan = {.day = 92 | 0xfe00, .year = 2026, .byte_5a = 10},
          .today = {100 | 0x200, 2026}},
         0,
         "-70"},
        {"a loan at another club", {.first = First::Loan, .record = true, .loan_at_club = false}, 0, "0"},
        {"a loan team without its club", {.first = First::Loan, .record = true, .loan_team_2f = 1}, 0, "0"},
        {"a loan without a team", {.first = First::Loan, .record = true, .loan_team = false}, 0, "0"},
        {"without a club any loan counts",
         {.first = First::Loan, .loan_at_club = false, .club = false},
         0,
         "-70"},
        {"a loan byte of 0", {.first = First::Loan, .record = true, .loan = {.byte_5a = 0}}, 0, "0"},
        {"an unknown loan class",
         {.first = First::Loan, .loan = {.slot_e0_rva = UNKNOWN_RVA}},
         0,
         "loan vt+0xe0"},
        {"a score of -99999 takes the term", {.record = true}, -99'999, "-100069"},
        {"a score below -99999 is returned", {.first = First::Unknown}, -100'000, "-100000"},
        {"the sum wraps",
         {.record = true, .weight = 3},
         std::numeric_limits<std::int32_t>::max(),
         "-2147483642"},
        // The processor's conversion gives -2147483648, ten times which wraps to 0.
        {"an infinite quotient", {.record = true, .k = 0.0F}, 500, "500"},
        {"a NaN product", {.record = true, .weight = 0, .k = 0.0F}, 500, "500"},
        {"a NaN constant", {.record = true, .k = NaN}, 500, "500"},
        {"a product beyond the range",
         {.record = true, .record_byte = 127, .weight = 32767, .k = 1e-6F},
         500,
         "500"},
        {"a positive product beyond the range also converts to the lowest value",
         {.record = true, .record_byte = 127, .weight = -32768, .k = -1e-6F},
         500,
         "500"},
        {"a negative term that still fits ten times",
         {.record = true, .record_byte = 100, .weight = -1000, .k = 1.0F},
         0,
         "-1000000"},
        {"ten times a large negative term wraps",
         {.record = true, .record_byte = 127, .weight = -32768, .k = 0.01F},
         0,
         "133431296"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + gate1_fixture::build_name(build));
            ScoreMemory m(build);
            const Laid laid = lay_out(m, c.spec);
            EXPECT_EQ(outcome(loan_contract_block(m.memory, laid.context, c.score)), c.expected);
        }
}

TEST(LoanContractBlock, AScoreBelowTheFloorIsReturnedWithoutReading) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ScoreMemory m(build);
        const Laid laid = lay_out(m, {.record = true});
        // The log is emptied after the layout, so what it holds afterwards comes from the call
        // alone.
        m.memory.clear_read_log();
        EXPECT_EQ(outcome(loan_contract_block(m.memory, laid.context, -100'000)), "-100000");
        EXPECT_TRUE(m.memory.read_log().empty());
    }
}

TEST(LoanContractBlock, RefusesWithTheLabelOfAFailedRead) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ScoreMemory m(build);
        const Laid laid = lay_out(m, {.record = true});
        // The mask rounds the address down to its 4 KiB page, the unit that is made unreadable.
        // The address is translated for the build first.
        m.memory.make_unreadable((MODULE + m.rvas(0x4d90710)) & ~std::uint64_t{0xfff});
        EXPECT_EQ(outcome(loan_contract_block(m.memory, laid.context, 0)), "K 0x4d90710");
        // A fresh memory, since the constant's page stays unreadable in the first. The first
        // contract must be a loan here, because the loan's age is what needs today's date.
        ScoreMemory n(build);
        const Laid loan = lay_out(n, {.first = First::Loan});
        n.memory.make_unreadable((MODULE + n.rvas(0x57ca3b8)) & ~std::uint64_t{0xfff});
        EXPECT_EQ(outcome(loan_contract_block(n.memory, loan.context, 0)), "today day");
    }
}

} // namespace
} // namespace tessary::interest27::native::loan_term_test
