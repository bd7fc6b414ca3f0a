#pragma once

#include <cstdint>
#include <optional>

#include "interest27/native/game_date.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// Whether a club's nation rules pass a person by: he belongs to the club's nation already, has a qualifying
// relation in it, or holds a recent entry for it while his contract with the club counts. With it the small
// game routines the test walks: the club's nation, the person's contract with the club, three contract class
// checks, the person's entry in the game's sorted entry list and the one-year date test.
namespace tessary::interest27::native {

// The most bytes of a person's relations vector and the most slots of the entry list.
inline constexpr std::uint64_t MAX_RELATION_BYTES = 1'600'000;
inline constexpr std::int64_t MAX_ENTRY_SLOTS = 10'000'000;
// The rounds of the one-year date loop before it gives up.
inline constexpr int MAX_DATE_LOOP_ROUNDS = 1000;

// The club's nation (0x10e1b90): its +0xe8, else its +0xd8 (may be 0). A special club refuses.
Ported<std::uint64_t> club_nation_lookup(const reader::MemorySource& source, std::uint64_t module_base,
                                         std::uint64_t club);

// Where the relations of the begin/end pair at `pair` lie; nothing when the pair is empty.
struct RelationsRange {
    std::uint64_t begin = 0;
    std::uint64_t count = 0;
    bool operator==(const RelationsRange&) const = default;
};
Ported<std::optional<RelationsRange>> relations_range(const reader::MemorySource& source, std::uint64_t pair);

// The contract's class by its slot 0x88: 0, 2 or 3.
Ported<std::uint8_t> contract_kind_vt88(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint64_t contract);
// The reference RVA of the contract's slot 0x90 (UNTRANSLATED_REFERENCE_RVA when the build cannot take it
// back).
Ported<std::uint64_t> contract_vt90_rva(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint64_t contract);
// The contract's byte +0xc3, once its slot 0xd0 shows the known class.
Ported<std::uint8_t> contract_c3_checked(const reader::MemorySource& source, std::uint64_t module_base,
                                         std::uint64_t contract);
// The contract's date, once its slot 0xe8 shows the known class: its +0x48, or a year on from today when its
// +0x2b has bit 3.
Ported<GameDate> contract_date_e8(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint64_t contract);

// The person's contract with the club (never 0), from the person sub-object S.
Ported<std::uint64_t> person_contract_for_club(const reader::MemorySource& source, std::uint64_t module_base,
                                               std::uint64_t sub_object, std::uint64_t club);
// Its second half (0x1960ab0): the contract slot of the holder H when it belongs to the club.
Ported<std::uint64_t> contract_slot_for_club(const reader::MemorySource& source, std::uint64_t module_base,
                                             std::uint64_t holder, std::uint64_t club);

// The date loop of 0x3771fa0: whether the entry date lies within a year of today.
Ported<bool> date_within_a_year(std::uint16_t day, std::uint16_t year, std::uint16_t today_day,
                                std::uint16_t today_year);

// The key of the entry the list slot `slot` points to.
Ported<std::int32_t> entry_key(const reader::MemorySource& source, std::uint64_t slot);

// The index of the person's slot in the sorted entry list of the holder g, for the nation of the first team
// (0: none); -1 when none. Only the slots of the person's key are read in full.
Ported<std::int32_t> person_entry_index(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint64_t holder, std::uint64_t sub_object, std::uint64_t team0);

// Whether the person is exempt from the club's nation rules.
Ported<bool> rules_exempt(const reader::MemorySource& source, std::uint64_t module_base, std::uint64_t person,
                          std::uint64_t club);

} // namespace tessary::interest27::native
