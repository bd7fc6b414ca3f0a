#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "reader/memory.hpp"

// Agreed future moves of players, read from the game's transfer manager. The manager has no fixed address
// in any build: it is found through the instruction that loads the global holding it, searched in the
// large loaded modules. Everything here only reads, never fails as a whole and never logs.
namespace tessary::reader {

// An agreed move: the destination club and the date it takes effect, packed as the game's dates are
// (year × 2^17 + day of the year × 2^8).
struct FutureMove {
    std::uint32_t club_id = 0;
    std::int64_t date = 0;
    bool operator==(const FutureMove&) const = default;
};

// Player uid -> his agreed move.
using FutureMoves = std::unordered_map<std::uint32_t, FutureMove>;

// Every player of a read: uid -> his current club id (absent when he has none).
using ClubsByUid = std::unordered_map<std::uint32_t, std::optional<std::uint32_t>>;

// Modules smaller than this are not searched for the manager's loading instruction.
inline constexpr std::uint64_t TRANSFER_SEARCH_MIN_MODULE = 4 * 1024 * 1024;
// The manager is confirmed by an agreed-transfer entry among this many leading list elements.
inline constexpr std::uint64_t TRANSFER_CONFIRM_ELEMENTS = 50'000;
// The longest list taken as plausible, in bytes (400,000 pointers).
inline constexpr std::uint64_t TRANSFER_LIST_MAX_BYTES = 3'200'000;
// Entry kind of an agreed transfer.
inline constexpr std::uint8_t TRANSFER_KIND_AGREED = 19;

// The address of the game's transfer manager, searched in the modules of at least 4 MiB, largest first;
// nothing when no candidate passes.
std::optional<std::uint64_t> find_transfer_manager(const MemorySource& source,
                                                   const std::vector<ModuleEntry>& modules);

// The agreed moves of the manager's list for the players of `clubs_by_uid`; the first entry of a uid in
// list order wins. Empty when the manager or its list is implausible.
FutureMoves walk_transfer_list(const MemorySource& source, std::uint64_t manager,
                               const ClubsByUid& clubs_by_uid, std::uint16_t season_year);

// The packed date of a raw date word (year in the upper 16 bits, day of the year in the low 9), or nothing
// when the day or the year (season − 2 .. season + 5) is out of range.
std::optional<std::int64_t> pack_transfer_date(std::uint32_t word, std::uint16_t season_year);

// The moves of a full read: searches the source's modules for the manager and walks its list; empty when
// there is no manager.
FutureMoves read_future_moves(const MemorySource& source, const ClubsByUid& clubs_by_uid,
                              std::uint16_t season_year);

// A player record that can carry an agreed future move and a loan's agreed buy.
template <class Record>
concept FutureMoveRecord = requires(Record r) {
    { r.uid } -> std::convertible_to<std::uint32_t>;
    r.future_transfer_club_id = r.club_id;
    r.future_transfer_date = r.loan_transfer_date;
    r.loan_buy_fee.has_value();
};

// Sets each player's future move from `moves`. A player without a move who is on loan with an agreed buy
// fee moves to his current club on the loan's date (each copied as it stands, absent included); everyone
// else keeps what he has.
template <FutureMoveRecord Record>
void apply_future_transfers(std::vector<Record>& players, const FutureMoves& moves) {
    for (auto& player : players) {
        if (auto it = moves.find(player.uid); it != moves.end()) {
            player.future_transfer_club_id = it->second.club_id;
            player.future_transfer_date = it->second.date;
        } else if (player.loan_buy_fee.has_value()) {
            player.future_transfer_club_id = player.club_id;
            player.future_transfer_date = player.loan_transfer_date;
        }
    }
}

} // namespace tessary::reader
