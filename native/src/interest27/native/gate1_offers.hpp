#pragma once

#include <cstdint>

#include "interest27/native/game_date.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// Gate 1's look at a person's pending offers, at the recent history of the person's club and at the dated
// table behind the person's slot-0x660 object, and the game's id search over its sorted tables. Every
// read uses Gate 1's labels; list ends, the offer singleton and the person's second virtual base are read
// again where the game's code reads them again.
namespace tessary::interest27::native {

inline constexpr Refusal G1_IMPLAUSIBLE_SEARCH{"G1 implausible binary search"};

// The most probes gate1_binary_search makes before it gives up on the table as corrupt.
inline constexpr int G1_MAX_SEARCH_PROBES = 64;

// What the offer scan found: at most one type-2 offer whose club chain is complete.
struct G1OfferScan {
    bool found = false;
    std::uint64_t offer = 0; // 0 when none was found
    bool operator==(const G1OfferScan&) const = default;
};

// The person's offers (sub-object S), walked from the end of the offer list after the offer-index list
// into the offer singleton has been checked; `joining_own_club` is set when the club being joined is the
// person's own club.
Ported<G1OfferScan> g1_offer_scan(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint64_t sub_object, bool joining_own_club);

// The entry of `table`'s sorted vector (the record whose pointer is at +0x80) with the id of the key
// record at `key` (+0x0 the id, +0x4 the value the entry must match).
Ported<std::uint64_t> gate1_binary_search(const reader::MemorySource& source, std::uint64_t table,
                                          std::uint64_t key);

// Whether the history entry concerns club X3 and is dated less than 181 days before today.
Ported<bool> g1_recent_history_item(const reader::MemorySource& source, std::uint64_t module_base,
                                    std::uint64_t entry, std::uint64_t club);

// The date of the person's slot-0x660 object M: day 1 of 1900 whenever the game's table lets it through.
Ported<GameDate> g1_person_660_date(const reader::MemorySource& source, std::uint64_t module_base,
                                    std::uint64_t object);

} // namespace tessary::interest27::native
