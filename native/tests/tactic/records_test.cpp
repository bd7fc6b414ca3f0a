/*
 * Checks the two record readers on payloads given byte by byte. The FM27 reader looks for 44 00 02
 * and refuses malformed records with their byte position; the FM26 reader runs from one 42 00 02
 * marker to the next and cuts short records at their end. The test kit's builder turns record
 * specs into bytes, which the tests cut, extend or alter before comparing codes, masks, tails and
 * pair indexes, or the error text. The last test compares whole tactics decoded from both layouts.
 */
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fmf/container.hpp"
#include "tactic/records.hpp"
#include "tactic_builder.hpp"

namespace tessary::tactic::records_tests {
namespace {

using testkit::TacRecordSpec;
using testkit::TacticEdition;

const std::string ZERO(ZERO_MASK);
// Masks are compared as hex text: 22 digits for the 11 bytes of a whole mask.
const std::string MASK_A = "0000000000000000104000";
const std::string MASK_B = "0000000010000000000000";

fmf::Bytes operator+(fmf::Bytes a, const fmf::Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<TacRecordSpec> valid_records(std::size_t count) {
    std::vector<TacRecordSpec> records(count);
    // Neighbouring records share a pair index, so 22 records get 0 to 10, each twice.
    for (std::size_t i = 0; i < count; ++i)
        records[i].pair_index = static_cast<std::uint8_t>(i / 2);
    return records;
}

// The records back to back, without the member header.
fmf::Bytes records_only(const std::vector<TacRecordSpec>& specs) {
    auto payload = testkit::tactic_payload(TacticEdition::Fm27, specs);
    // The member header is ten bytes long, so the first record of a whole payload starts at byte
    // 10, the position several error texts below name.
    return fmf::Bytes(payload.begin() + 10, payload.end());
}

// Ten bytes that begin 44 00 02 but do not carry 00 01 01 at 7 to 9.
const fmf::Bytes BAD_CANDIDATE{0x44, 0x00, 0x02, 0x01, 0x00, 0x00, 0x00, 0x09, 0x09, 0x09};

// Success becomes text as well, so one string per case can expect either an error or a number of
// records.
std::string error_of(const Result<std::vector<TacRecord>>& result) {
    return result ? std::string("(read ") + std::to_string(result->size()) + " records)" : result.error();
}

// The FM27 reader's failures and its passed-over candidates, each with the text or the number of records.
TEST(Fm27Records, ReadsOrRefusesWithTheBytePosition) {
    const auto header = testkit::tactic_member_header(TacticEdition::Fm27);
    const auto one = testkit::tac_record(TacticEdition::Fm27, {.pair_index = 0});
    TacRecordSpec gapped{.pair_index = 0, .gap = BAD_CANDIDATE};
    // Dropping five bytes from this record takes more than its four-byte tail, so what its count
    // announces no longer fits in the payload.
    const auto cut_short = testkit::tac_record(TacticEdition::Fm27, {.entry_masks = {MASK_A}});
    // Two entries are needed so that the first stays valid and the error names node 1, counted
    // from 0. Entries begin at offset 22 and take 24 bytes each, so the second starts at 46.
    TacRecordSpec bad_lead{.entry_masks = {MASK_A, MASK_B}, .entry_lead = 0x02};
    auto led_badly = testkit::tac_record(TacticEdition::Fm27, bad_lead);
    led_badly[22 + 24] = 0x07; // the second entry's first byte

    struct Case {
        std::string name;
        fmf::Bytes payload;
        std::string expected;
    };
    // A bad candidate is passed over only if 22 valid records are still found; with 21, the error
    // names that candidate at byte 10, not the place where the records ran out. Without a bad
    // candidate a smaller number such as 3 is accepted. Reading stops at the 22nd record, so a bad
    // candidate after it has no effect. In the second case the marker stands at byte 9, inside the
    // header, and isn't counted as a record.
    const std::vector<Case> cases = {
        {"twelve bytes", fmf::Bytes(12, 0x00), "FM27 .tac: no 44 00 02 record"},
        {"marker only inside the header",
         fmf::Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0x44, 0x00, 0x02} + fmf::Bytes(30, 0x00),
         "FM27 .tac: no 44 00 02 record"},
        {"a passed-over candidate and 22 valid records",
         header + BAD_CANDIDATE + records_only(valid_records(22)), "(read 22 records)"},
        {"a passed-over candidate and 21 valid records",
         header + BAD_CANDIDATE + records_only(valid_records(21)), "FM27 .tac: malformed record at byte 10"},
        {"no candidate qualifies", header + BAD_CANDIDATE + fmf::Bytes(20, 0x00),
         "FM27 .tac: malformed record at byte 10"},
        {"an invalid marker in the gap after a record",
         header + testkit::tac_record(TacticEdition::Fm27, gapped),
         "FM27 .tac: malformed record at byte " + std::to_string(header.size() + one.size())},
        {"entries past the end", header + fmf::Bytes(cut_short.begin(), cut_short.end() - 5),
         "FM27 .tac: record at byte 10 runs past the end"},
        {"an entry that does not lead with 02", header + led_badly,
         "FM27 .tac: node 1 of the record at byte 10 does not lead with 02"},
        {"fewer than 22 records without a passed-over candidate",
         testkit::tactic_payload(TacticEdition::Fm27, valid_records(3)), "(read 3 records)"},
        {"only the first 22 records are read",
         testkit::tactic_payload(TacticEdition::Fm27, valid_records(22)) + BAD_CANDIDATE +
             fmf::Bytes(20, 0x00),
         "(read 22 records)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(error_of(read_fm27_records(c.payload)), c.expected) << c.name;
}

TEST(Fm27Records, TakeCodeMasksTailAndTheByteAfter) {
    TacRecordSpec gk{.code = "01000000",
                     .header_mask = MASK_A,
                     .entry_masks = {MASK_B, MASK_A},
                     .tail = 8192,
                     .pair_index = 3};
    TacRecordSpec bare{.code = "00100000", .header_mask = ZERO, .tail = 0};
    auto records = read_fm27_records(testkit::tactic_payload(TacticEdition::Fm27, {gk, bare}));
    ASSERT_TRUE(records) << records.error();
    ASSERT_EQ(records->size(), 2u);
    EXPECT_EQ((*records)[0].code, "01000000");
    // MASK_A stands in the header and in an entry but is held once, and the zero mask is in the
    // set although this spec never gives it.
    EXPECT_EQ((*records)[0].masks, (std::set<std::string>{MASK_A, MASK_B, ZERO}));
    EXPECT_EQ((*records)[0].tail, 8192u);
    EXPECT_EQ((*records)[0].pair_index, 3);
    // n = 0: the header mask (here the zero mask itself) and the zero mask; it ends the data.
    EXPECT_EQ((*records)[1].masks, (std::set<std::string>{ZERO}));
    // Nothing follows the last record, so its pair index is absent rather than 0.
    EXPECT_EQ((*records)[1].pair_index, std::nullopt);
}

TEST(Fm27Records, ReadTheTailTwoToTheThirtyFirst) {
    // Two records make one slot: the first gives the in-possession side, the second the
    // out-of-possession side.
    TacRecordSpec ip{.code = "00080000"};
    TacRecordSpec oop{.code = "00080000"};
    auto payload = testkit::tactic_payload(TacticEdition::Fm27, {ip, oop});
    // The out-of-possession record's tail bytes, 80 00 00 00, end the payload.
    payload[payload.size() - 4] = 0x80;
    auto tactic = parse_tac_records(payload, "wide");
    ASSERT_TRUE(tactic) << tactic.error();
    ASSERT_EQ(tactic->slots.size(), 1u);
    EXPECT_EQ(tactic->slots[0].oop_tail, 2147483648u);
    EXPECT_EQ(tactic->slots[0].oop_role, "Tracking Winger");
    EXPECT_EQ(tactic->name, "wide");
}

// FM26 records run from marker to marker; short records are cut, not refused, down to the count byte.
TEST(Fm26Records, CutShortRecordsAtTheirEnd) {
    const fmf::Bytes marker{0x42, 0x00, 0x02};
    // The shortest record the reader accepts, ending with the count byte at offset 11.
    const fmf::Bytes twelve = marker + fmf::Bytes{0x01, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0x00};
    auto full = testkit::tac_record(TacticEdition::Fm26, {.code = "10000000", .tail = 0x12345678});
    fmf::Bytes cut_in_tail(full.begin(), full.begin() + 25); // 23 + 2 tail bytes

    struct Case {
        std::string name;
        fmf::Bytes payload;
        std::set<std::string> masks;
        std::uint32_t tail;
        std::optional<std::uint8_t> pair_index;
    };
    // Missing bytes aren't filled up. The tail bytes 12 34 alone give 0x1234, not 0x12340000. The
    // header mask starts at offset 12, so a record of 15 bytes keeps three mask bytes, "000000",
    // and one of twelve bytes gives the empty mask. The zero mask is in each set regardless.
    const std::vector<Case> cases = {
        {"exactly twelve bytes", twelve, {"", ZERO}, 0, std::nullopt},
        {"cut two bytes into the tail", cut_in_tail, {ZERO}, 0x1234, std::nullopt},
        {"cut inside the header mask",
         fmf::Bytes(full.begin(), full.begin() + 15),
         {"000000", ZERO},
         0,
         std::nullopt},
        {"whole with its pair index",
         testkit::tac_record(TacticEdition::Fm26, {.tail = 7, .pair_index = 4}),
         {ZERO},
         7,
         4},
    };
    for (const auto& c : cases) {
        auto records = read_fm26_records(c.payload);
        ASSERT_TRUE(records) << c.name << ": " << records.error();
        ASSERT_EQ(records->size(), 1u) << c.name;
        EXPECT_EQ((*records)[0].masks, c.masks) << c.name;
        EXPECT_EQ((*records)[0].tail, c.tail) << c.name;
        EXPECT_EQ((*records)[0].pair_index, c.pair_index) << c.name;
    }
}

TEST(Fm26Records, FindEntriesByTheirMarker) {
    TacRecordSpec spec{.code = "00200000", .header_mask = MASK_A, .entry_masks = {MASK_B}, .tail = 0};
    auto record = testkit::tac_record(TacticEdition::Fm26, spec);
    // A further entry marker after the tail, whose mask is cut by the end of the record.
    record = record + fmf::Bytes{0x00, 0x01, 0x02, 0x02} + fmf::Bytes(14, 0x00) + fmf::Bytes{0xAB};
    auto records = read_fm26_records(testkit::tactic_member_header(TacticEdition::Fm26) + record);
    ASSERT_TRUE(records) << records.error();
    ASSERT_EQ(records->size(), 1u);
    // The further entry is found although it stands after the tail. Its mask starts 14 bytes from
    // the start of its marker: 4 marker bytes and 10 of the zeros come first, which leaves four
    // zeros and AB, five of the eleven bytes, as "00000000ab".
    EXPECT_EQ((*records)[0].masks, (std::set<std::string>{MASK_A, MASK_B, ZERO, "00000000ab"}));
    EXPECT_EQ((*records)[0].code, "00200000");
}

TEST(Fm26Records, RefuseARecordWithoutItsCountByte) {
    auto payload = testkit::tactic_payload(TacticEdition::Fm26, {TacRecordSpec{}}) +
                   fmf::Bytes{0x42, 0x00, 0x02, 0x00, 0x00};
    // The five bytes added above start here. They hold a marker but no count byte, and that fails
    // the whole read although the record before them is complete.
    const std::size_t at = payload.size() - 5;
    EXPECT_EQ(error_of(read_fm26_records(payload)),
              "malformed .tac marker at byte " + std::to_string(at) + ": too short for a count byte");
}

TEST(Fm26Records, GiveNoSlotsWithoutAnyMarker) {
    auto tactic = parse_tactic_member(
        testkit::tactic_member_header(TacticEdition::Fm26) + fmf::Bytes(40, 0x11), "empty");
    // No marker means an empty tactic here, whereas the FM27 reader answers the same situation
    // with an error.
    ASSERT_TRUE(tactic) << tactic.error();
    EXPECT_TRUE(tactic->slots.empty());
    EXPECT_EQ(tactic->name, "empty");
}

// The test kit's 4-4-2 reads alike in both layouts.
TEST(TacticReaders, DecodeTheSameFormationInBothLayouts) {
    auto fm26 = parse_tactic_member(
        testkit::tactic_payload(TacticEdition::Fm26, testkit::four_four_two_records()), "442");
    auto fm27 = parse_tac_records(
        testkit::tactic_payload(TacticEdition::Fm27, testkit::four_four_two_records()), "442");
    ASSERT_TRUE(fm26) << fm26.error();
    ASSERT_TRUE(fm27) << fm27.error();
    ASSERT_EQ(fm26->slots.size(), 11u);
    // The slots are compared whole, so the single checks on fm26 below hold for fm27 too.
    EXPECT_EQ(fm26->slots, fm27->slots);
    EXPECT_EQ(fm26->slots[0].ip_role, "No-Nonsense Goalkeeper");
    EXPECT_EQ(fm26->slots[0].oop_role, "Sweeper Keeper");
    EXPECT_EQ(fm26->slots[9].slot, "STCR");
    EXPECT_EQ(fm26->slots[9].ip_role, "False Nine");
    EXPECT_EQ(fm26->slots[3].ip_role, std::nullopt); // the centre-backs' mask list is empty
}

} // namespace
} // namespace tessary::tactic::records_tests
