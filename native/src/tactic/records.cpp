/*
 * Cuts the payload of a tactic member into position records and passes them to the slot decoding.
 * Both readers search for a three-byte marker and take from each record a position code, a set of
 * hex masks, a tail number and, if a byte follows the tail, a pair index. The FM27 reader checks
 * the structure and refuses records that run past the end. The FM26 reader takes the distance
 * between markers as the record's extent and tolerates missing bytes after the count.
 */
#include "tactic/records.hpp"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "fmf/container.hpp"

namespace tessary::tactic {

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::size_t MEMBER_HEADER_LENGTH = 10;
constexpr std::size_t FM27_RECORDS = 22;
constexpr std::size_t FM27_FIXED_LENGTH = 22; // marker to header mask
constexpr std::size_t ENTRY_LENGTH = 24;
constexpr std::size_t MASK_OFFSET_IN_ENTRY = 13;
constexpr std::size_t MASK_LENGTH = 11;

std::string hex(Bytes bytes) {
    std::string text;
    fmf::hex_encode_into(bytes, text);
    return text;
}

// Bytes [from, to) of the data, cut off at its end.
Bytes cut(Bytes data, std::size_t from, std::size_t to) {
    // A range that starts past the end gives an empty span, where subspan would be undefined
    // behaviour.
    if (from >= data.size()) return {};
    return data.subspan(from, std::min(to, data.size()) - from);
}

std::uint32_t big_endian(Bytes bytes) {
    std::uint32_t value = 0;
    for (auto byte : bytes)
        value = (value << 8) | byte;
    return value;
}

bool marker_at(Bytes data, std::size_t at, std::uint8_t first) {
    return at + 3 <= data.size() && data[at] == first && data[at + 1] == 0x00 && data[at + 2] == 0x02;
}

// The first marker at or after `from` (starting no later than size - 3).
std::optional<std::size_t> find_marker(Bytes data, std::size_t from, std::uint8_t first) {
    for (std::size_t at = from; at + 3 <= data.size(); ++at)
        if (marker_at(data, at, first)) return at;
    return std::nullopt;
}

// The bare marker can also turn up inside other data, so three more fixed bytes are compared. The
// length test guarantees that the count at 10 and the header mask at 11 to 21 can be read.
bool fm27_record_start(Bytes data, std::size_t at) {
    return at + FM27_FIXED_LENGTH <= data.size() && marker_at(data, at, 0x44) && data[at + 7] == 0x00 &&
           data[at + 8] == 0x01 && data[at + 9] == 0x01;
}

std::string malformed_fm27(std::size_t at) {
    return fmt::format("FM27 .tac: malformed record at byte {}", at);
}

// One FM27 record at `at`, and where the bytes after it start.
Result<std::pair<TacRecord, std::size_t>> read_fm27_record(Bytes data, std::size_t at) {
    if (!fm27_record_start(data, at)) return fail(malformed_fm27(at));
    const std::size_t n = data[at + 10];
    // The 22 fixed bytes, n entries of 24 and a 4-byte tail. With n = 2 the entries start at 22
    // and 46, the tail at 70, and the record is 74 bytes long.
    const std::size_t length = 26 + ENTRY_LENGTH * n;
    if (data.size() - at < length)
        return fail(fmt::format("FM27 .tac: record at byte {} runs past the end", at));
    TacRecord record;
    record.masks.insert(hex(data.subspan(at + 11, MASK_LENGTH)));
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t entry = at + 22 + ENTRY_LENGTH * k;
        if (data[entry] != 0x02)
            return fail(
                fmt::format("FM27 .tac: node {} of the record at byte {} does not lead with 02", k, at));
        record.masks.insert(hex(data.subspan(entry + MASK_OFFSET_IN_ENTRY, MASK_LENGTH)));
    }
    // Added to every record of both editions, so a role that lists this mask finds it present
    // whatever the entries hold.
    record.masks.insert(std::string(ZERO_MASK));
    record.code = hex(data.subspan(at + 3, 4));
    record.tail = big_endian(data.subspan(at + 22 + ENTRY_LENGTH * n, 4));
    const std::size_t end = at + length;
    // The pair index lies just behind the record and is not counted in its length; a record that
    // ends the payload has none.
    if (end < data.size()) record.pair_index = data[end];
    return std::pair{std::move(record), end};
}

// One FM26 record: the bytes from its marker up to the next marker or the end of the payload.
Result<TacRecord> read_fm26_record(Bytes record_bytes, std::size_t at) {
    if (record_bytes.size() < 12)
        return fail(fmt::format("malformed .tac marker at byte {}: too short for a count byte", at));
    const std::size_t n = record_bytes[11];
    // Everything after the count sits one byte later than in FM27. With n = 2 the tail is at 71 to
    // 74 and the pair index at 75.
    const std::size_t tail_at = 23 + ENTRY_LENGTH * n;
    TacRecord record;
    // A tail cut short by the next marker is built from the bytes that are left, and is 0 when
    // none are.
    record.tail = big_endian(cut(record_bytes, tail_at, tail_at + 4));
    if (tail_at + 4 < record_bytes.size()) record.pair_index = record_bytes[tail_at + 4];
    record.masks.insert(hex(cut(record_bytes, 12, 23)));
    // Entries are found by their lead bytes 01 02 02, not by the count, which serves to place the
    // tail. A hit moves on by 3 bytes, not by a whole entry, so lead bytes inside an entry add a
    // mask too.
    for (std::size_t q = 12; q + 3 <= record_bytes.size();) {
        if (record_bytes[q] == 0x01 && record_bytes[q + 1] == 0x02 && record_bytes[q + 2] == 0x02) {
            record.masks.insert(hex(cut(record_bytes, q + MASK_OFFSET_IN_ENTRY, q + 24)));
            q += 3;
        } else {
            ++q;
        }
    }
    record.masks.insert(std::string(ZERO_MASK));
    record.code = hex(record_bytes.subspan(3, 4));
    return record;
}

} // namespace

Result<std::vector<TacRecord>> read_fm27_records(std::span<const std::uint8_t> payload) {
    constexpr std::string_view none = "FM27 .tac: no 44 00 02 record";
    if (payload.size() < 13) return fail(std::string(none));
    auto first = find_marker(payload, MEMBER_HEADER_LENGTH, 0x44);
    if (!first) return fail(std::string(none));

    std::optional<std::size_t> start;
    // Markers that do not start a full record are passed over until the first one that does. From
    // there on read_fm27_record fails on such a marker.
    for (auto at = first; at; at = find_marker(payload, *at + 1, 0x44)) {
        if (fm27_record_start(payload, *at)) {
            start = at;
            break;
        }
    }
    if (!start) return fail(malformed_fm27(*first));

    std::vector<TacRecord> records;
    std::optional<std::size_t> at = start;
    // Records alternate between the two phases, so 22 of them make eleven pairs; bytes after the
    // last one are not looked at.
    while (at && records.size() < FM27_RECORDS) {
        auto [record, end] = TRY(read_fm27_record(payload, *at));
        records.push_back(std::move(record));
        at = payload.size() - end < 3 ? std::nullopt : find_marker(payload, end, 0x44);
    }
    // Once markers have been passed over, a short count is an error that names the first of them.
    // With markers at 30 and 60 and the first good record at 60, 21 records fail with byte 30 and
    // 22 are accepted. If the record at 30 is good, 21 are accepted.
    if (*start != *first && records.size() < FM27_RECORDS) return fail(malformed_fm27(*first));
    return records;
}

Result<std::vector<TacRecord>> read_fm26_records(std::span<const std::uint8_t> payload) {
    std::vector<std::size_t> markers;
    // The search covers the whole payload, header included. A payload without markers gives an
    // empty list, not an error.
    for (std::size_t at = 0; at + 3 <= payload.size();) {
        if (marker_at(payload, at, 0x42)) {
            markers.push_back(at);
            at += 3;
        } else {
            ++at;
        }
    }
    std::vector<TacRecord> records;
    records.reserve(markers.size());
    for (std::size_t i = 0; i < markers.size(); ++i) {
        const std::size_t end = i + 1 < markers.size() ? markers[i + 1] : payload.size();
        records.push_back(TRY(read_fm26_record(payload.subspan(markers[i], end - markers[i]), markers[i])));
    }
    return records;
}

Result<DecodedTactic> parse_tac_records(std::span<const std::uint8_t> payload, std::string name) {
    return decode_tactic_slots(TRY(read_fm27_records(payload)), std::move(name));
}

Result<DecodedTactic> parse_tactic_member(std::span<const std::uint8_t> payload, std::string name) {
    return decode_tactic_slots(TRY(read_fm26_records(payload)), std::move(name));
}

} // namespace tessary::tactic
