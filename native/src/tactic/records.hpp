#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "tactic/slots.hpp"

// The position records of a tactic member's payload (its 10-byte header included), one layout per
// edition, handed on to the slot decoding. Pure functions: the first problem is one text naming its
// byte position in decimal, and nothing partial is returned.
namespace tessary::tactic {

// FM27: records that begin 44 00 02, searched from byte 10 on; at most 22 are read.
Result<std::vector<TacRecord>> read_fm27_records(std::span<const std::uint8_t> payload);
// FM26: records that begin 42 00 02, each running to the next marker or to the end of the payload.
Result<std::vector<TacRecord>> read_fm26_records(std::span<const std::uint8_t> payload);

// The edition's records decoded into the tactic's slots.
Result<DecodedTactic> parse_tac_records(std::span<const std::uint8_t> payload, std::string name);
Result<DecodedTactic> parse_tactic_member(std::span<const std::uint8_t> payload, std::string name);

} // namespace tessary::tactic
