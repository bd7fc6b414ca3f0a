#pragma once

#include <cstdint>
#include <vector>

#include "reader/memory.hpp"
#include "reader/record.hpp"

// FM27 moved a few of the objects the full read takes its values from: the loan object, the club's finance
// and identity blocks and the competition object. For an FM27 game the values read through the older
// layout are first forgotten and then read again through the FM27 layout. Nothing here fails or logs: an
// unreadable or implausible object leaves its values absent.
namespace tessary::reader {

// Offsets of the FM27 layout that differ from the full read's.
namespace fm27 {
// Person anchor -> the slot holding the loan object's address.
inline constexpr std::uint64_t LOAN_SLOT = 0xA8;
inline constexpr std::uint64_t LOAN_BUY_FEE = 0xC0;
// Person anchor minus this -> the club object.
inline constexpr std::uint64_t CLUB_OBJECT_BELOW_ANCHOR = 0x160;
inline constexpr std::uint64_t OBJECT_ID = 0x0C;
inline constexpr std::uint64_t CLUB_REAL_CLUB = 0x30;
inline constexpr std::uint64_t CLUB_COMPETITION = 0x50;
inline constexpr std::uint64_t COMPETITION_REPUTATION = 0x162;
inline constexpr std::uint16_t COMPETITION_REPUTATION_MAX = 10'000;
inline constexpr std::uint64_t REAL_CLUB_IDENTITY = 0x100;
inline constexpr std::uint64_t REAL_CLUB_FINANCE = 0x150;

// The finance block, read in one piece.
inline constexpr std::uint64_t FINANCE_BLOCK_SIZE = 0x8AA;
inline constexpr std::uint64_t FINANCE_BALANCE = 0x0C;
inline constexpr std::uint64_t FINANCE_TRANSFER_BUDGET = 0x7C4;
inline constexpr std::uint64_t FINANCE_REVENUE_PCT = 0x7D0;
inline constexpr std::uint64_t FINANCE_WAGE_BUDGET_A = 0x808;
inline constexpr std::uint64_t FINANCE_MAX_WAGE_A = 0x80C;
inline constexpr std::uint64_t FINANCE_WAGE_BILL_A = 0x814;
inline constexpr std::uint64_t FINANCE_WAGE_BUDGET_B = 0x708;
inline constexpr std::uint64_t FINANCE_CORPORATE_FACILITIES = 0x8A9;
// A revenue percentage above this marks the other finance layout (variant B).
inline constexpr std::uint32_t VARIANT_A_MAX_REVENUE_PCT = 100;
// Money values at or above this are garbage, not money.
inline constexpr std::int64_t MONEY_LIMIT = 0x3000'0000;

// The identity block, each field read by itself.
inline constexpr std::uint64_t IDENTITY_SEASON_TICKETS = 0xC0;
inline constexpr std::uint64_t IDENTITY_YEAR_FOUNDED = 0xD8;
inline constexpr std::uint64_t IDENTITY_TRAINING = 0x120;
inline constexpr std::uint64_t IDENTITY_MORALE = 0x121;
inline constexpr std::uint64_t IDENTITY_YOUTH_IMPORTANCE = 0x126;
inline constexpr std::uint64_t IDENTITY_OWNERSHIP = 0x129;
inline constexpr std::uint64_t IDENTITY_YOUTH_FACILITIES = 0x12B;
inline constexpr std::uint64_t IDENTITY_YOUTH_COACHING = 0x12C;
inline constexpr std::uint64_t IDENTITY_YOUTH_RECRUITMENT = 0x12D;
inline constexpr std::uint16_t YEAR_FOUNDED_MIN = 1850;
inline constexpr std::uint16_t YEAR_FOUNDED_MAX = 2100;
} // namespace fm27

// What fm27_reoffset_profiles found: real club objects that resolved, and competition objects whose
// reputation was valid.
struct Fm27ReoffsetCounts {
    std::uint64_t clubs = 0;
    std::uint64_t competitions = 0;
    bool operator==(const Fm27ReoffsetCounts&) const = default;
};

// Forgets what the full read took from the moved layouts: the loan buy fee (and the future move derived
// from it), the competition reputation, and every club profile field except the stadium. Records that
// shared a profile share its replacement.
void fm27_clear_reoffset_fields(std::vector<NativePlayer>& records);

// Reads the loan fee, the competition reputation and the club profile again through the FM27 layout.
// Every real club object, competition object and finance block is read once per call; one new profile is
// made per pair of real club object and previous profile.
Fm27ReoffsetCounts fm27_reoffset_profiles(const MemorySource& source, std::vector<NativePlayer>& records);

// The profile fields of one FM27 finance block (exactly FINANCE_BLOCK_SIZE bytes); sets finance_state 1.
void decode_fm27_finance(const std::vector<std::uint8_t>& block, NativeClubProfile& profile);

} // namespace tessary::reader
