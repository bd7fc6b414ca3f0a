#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "reader/memory.hpp"
#include "reader/record.hpp"

// A player's contract object: its terms, its dates and the clause list it points to.
namespace tessary::reader {

// Bytes of the contract object read in one piece.
inline constexpr std::size_t CONTRACT_OBJECT_SIZE = 208;

// The expiry date found among a contract's date words, the start date in the word before it, and the
// squad-number byte. Dates are packed.
struct ContractDates {
    std::int64_t expiry = 0;
    std::optional<std::int64_t> start;
    std::uint8_t squad_number = 0;
    bool operator==(const ContractDates&) const = default;
};

// The latest date word in the season's window (season-20 .. season+15) among the first 128 bytes.
std::optional<ContractDates> decode_contract_obj(std::span<const std::uint8_t> contract,
                                                 std::uint16_t season);

// The clause values of a contract; each reads the clause list the contract points to.
std::optional<std::int64_t> read_release_clause(const MemorySource& memory,
                                                std::span<const std::uint8_t> contract);
std::optional<std::uint16_t> read_sell_on_clause(const MemorySource& memory,
                                                 std::span<const std::uint8_t> contract);
// Sets appearance_fee, goal_bonus, clean_sheet_bonus, unused_sub_fee and assist_bonus.
void read_bonus_clauses(const MemorySource& memory, std::span<const std::uint8_t> contract,
                        NativePlayer& player);

// Fills the contract fields of a player from the contract bytes (as many as were read); each group of
// fields only when the bytes reach it.
void decode_contract_terms(const MemorySource& memory, std::span<const std::uint8_t> contract,
                           std::uint16_t season, NativePlayer& player);

// Reads the contract object behind anchor+160 and decodes it; a missing object leaves every contract
// field at its default.
void read_contract(const MemorySource& memory, std::uint64_t anchor, std::uint16_t season,
                   NativePlayer& player);

} // namespace tessary::reader
