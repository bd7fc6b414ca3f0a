/*
 * Encodes tactic records into raw bytes and wraps them for tests. tactic_payload starts with the
 * member header and appends what tac_record makes of each spec, and tactic_file then puts a
 * finished payload into a container. The edition given for the header and for the records is one
 * argument there, so the two agree. Lengths of hex fields are checked while writing, but count,
 * fixed and gap are written as given, so a test can lay out a malformed record.
 */
#include "tactic_builder.hpp"

#include <stdexcept>

#include "fmf_container_builder.hpp"

namespace tessary::testkit {

namespace {

constexpr std::size_t MASK_BYTES = 11;

// The length is checked before anything is appended: a field of another width would shift every
// byte after it. A 4-byte code must have 8 digits, an 11-byte mask 22.
void append_hex(fmf::Bytes& out, const std::string& hex, std::size_t bytes) {
    if (hex.size() != bytes * 2)
        throw std::invalid_argument("tactic builder: hex text of the wrong length: " + hex);
    auto decoded = fmf::hex_decode(hex);
    out.insert(out.end(), decoded.begin(), decoded.end());
}

// Most significant byte first, whatever the host's byte order: 8192 (0x2000) is written as 00 00
// 20 00.
void append_big_endian(fmf::Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

} // namespace

// Without pair index and gap, a record takes 26 bytes in FM27 and 27 in FM26, plus 24 for each
// entry mask.
fmf::Bytes tac_record(TacticEdition edition, const TacRecordSpec& spec) {
    const bool fm27 = edition == TacticEdition::Fm27;
    fmf::Bytes out{fm27 ? std::uint8_t{0x44} : std::uint8_t{0x42}, 0x00, 0x02};
    append_hex(out, spec.code, 4);
    if (fm27) {
        fmf::Bytes fixed = spec.fixed.value_or(fmf::Bytes{0x00, 0x01, 0x01});
        out.insert(out.end(), fixed.begin(), fixed.end());
    } else {
        out.insert(out.end(), 4, 0x00);
    }
    // An explicit count changes this byte alone. The loop below still writes one entry per mask,
    // so the two can disagree.
    out.push_back(spec.count.value_or(static_cast<std::uint8_t>(spec.entry_masks.size())));
    append_hex(out, spec.header_mask, MASK_BYTES);
    for (const auto& mask : spec.entry_masks) {
        // 24 bytes: FM27 leads with one byte and FM26 with the marker 01 02 02; the mask is bytes 13 to 23.
        if (fm27)
            out.push_back(spec.entry_lead);
        else
            out.insert(out.end(), {0x01, 0x02, 0x02});
        // Zeros fill the entry up to byte 13 after a lead of one or three bytes: 1 + 12 or 3 + 10.
        out.insert(out.end(), fm27 ? 12 : 10, 0x00);
        append_hex(out, mask, MASK_BYTES);
    }
    append_big_endian(out, spec.tail);
    // An absent pair index writes no byte at all, so the gap then follows the tail directly.
    if (spec.pair_index) out.push_back(*spec.pair_index);
    out.insert(out.end(), spec.gap.begin(), spec.gap.end());
    return out;
}

fmf::Bytes tactic_member_header(TacticEdition edition) {
    const std::uint8_t last = edition == TacticEdition::Fm27 ? 0x44 : 0x42;
    return member_payload("cat", {0x22, 0x00, 0x22, last});
}

fmf::Bytes tactic_payload(TacticEdition edition, const std::vector<TacRecordSpec>& records) {
    fmf::Bytes out = tactic_member_header(edition);
    for (const auto& record : records) {
        auto bytes = tac_record(edition, record);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

fmf::Bytes tactic_file(const fmf::Bytes& payload, bool afe) {
    FmfContainerSpec spec;
    // The flag decides both the container's kind and how the member is made, so the two stay in
    // step.
    if (!afe) spec.kind = "plain";
    spec.root.members.push_back(fmf_member("tactic", ".tac", payload, afe));
    return build_fmf_container(spec);
}

std::vector<TacRecordSpec> four_four_two_records() {
    struct Place {
        std::string code;
        std::uint32_t ip_tail;
        std::uint32_t oop_tail;
        std::vector<std::string> oop_masks;
    };
    const std::vector<Place> places = {
        {"01000000", 8192, 0, {"0000000000000002008000", "0000000100000000000000"}}, // GK
        {"04000000", 4096, 0, {}},                                                   // DR
        {"10002000", 2048, 0, {}},                                                   // DCR
        {"10001000", 0, 0, {}},                                                      // DCL
        {"08000000", 0, 0, {}},                                                      // DL
        {"00010000", 512, 134217728, {}},                                            // MR
        {"00042000", 2, 0, {}},                                                      // MCR
        {"00041000", 0, 0, {}},                                                      // MCL
        {"00020000", 0, 268435456, {}},                                              // ML
        {"00402000", 65536, 262144, {}},                                             // STCR
        {"00401000", 0, 524288, {}},                                                 // STCL
    };
    std::vector<TacRecordSpec> records;
    // Place k fills records 2k and 2k + 1. The first carries 0xFF in place of a partner, the
    // second carries k: DR, at k = 1, gives records 2 and 3, and record 3 has pair index 1.
    for (std::size_t k = 0; k < places.size(); ++k) {
        const auto& place = places[k];
        records.push_back({.code = place.code, .tail = place.ip_tail, .pair_index = 0xFF});
        records.push_back({.code = place.code,
                           .entry_masks = place.oop_masks,
                           .tail = place.oop_tail,
                           .pair_index = static_cast<std::uint8_t>(k)});
    }
    return records;
}

} // namespace tessary::testkit
