#pragma once

// Lays out the game's tactic records byte by byte, in either edition's layout, inside a tactic member
// payload and a container file: position codes, masks, entries, tail numbers, the byte after each record
// (its pair index) and any gap before the next record.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fmf/container.hpp"

namespace tessary::testkit {

enum class TacticEdition { Fm26, Fm27 };

struct TacRecordSpec {
    std::string code = "01000000";                      // 8 hex digits
    std::string header_mask = "0000000000000000000000"; // 22 hex digits
    std::vector<std::string> entry_masks;               // 22 hex digits each; one entry per mask
    std::uint32_t tail = 0;                             // written big-endian
    std::optional<std::uint8_t> pair_index;             // the byte laid right after the record
    fmf::Bytes gap;                                     // bytes laid after that
    std::optional<std::uint8_t> count;                  // the entry count byte, when not the entries'
    std::uint8_t entry_lead = 0x02;                     // FM27: the first byte of every entry
    std::optional<fmf::Bytes> fixed = std::nullopt;     // FM27: bytes 7 to 9 in place of 00 01 01
};

// One record in the edition's layout, with its pair index and gap after it.
fmf::Bytes tac_record(TacticEdition edition, const TacRecordSpec& spec);
// The tactic member's 10-byte object header: "cat" with the edition's format version.
fmf::Bytes tactic_member_header(TacticEdition edition);
// The header, then the records back to back.
fmf::Bytes tactic_payload(TacticEdition edition, const std::vector<TacRecordSpec>& records);
// A container file with the payload as its ".tac" member (an afe block unless plain).
fmf::Bytes tactic_file(const fmf::Bytes& payload, bool afe = true);

// The 22 records of a 4-4-2 (in and out of possession in turn, each out-of-possession record pointing at
// its partner's place), with a few roles the tables name: a no-nonsense goalkeeper who sweeps out of
// possession, a wide centre-back, a midfield playmaker, an inside winger, a false nine.
std::vector<TacRecordSpec> four_four_two_records();

} // namespace tessary::testkit
