#pragma once

#include <cstdint>
#include <vector>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "interest27/staff_select/manager_link.hpp"
#include "reader/memory.hpp"

// Four terms of the person evaluator and what they walk: whether a club's first team plays in one of the
// two special competitions, whether a young person's previous club lies near the club, the first-team
// manager's recent events about the person, and the human manager's job level through the game's mode
// globals and a jump table. Each term takes the running score s and gives the next one.
namespace tessary::interest27::native {

// The slot of a game date's day field (low 9 bits the day of the year, the bits above a sub-day part):
// x >> 9 below 0xa000, 0 from 0xa000 to 0xfdff, 49 from 0xfe00 up.
constexpr std::uint16_t day_slot(std::uint16_t day_field) {
    if (day_field < 0xa000) return static_cast<std::uint16_t>(day_field >> 9);
    if (day_field < 0xfe00) return 0;
    return 49;
}

// 1 when the club's first team plays in one of the two special competitions whose nation flag is clear,
// else 0.
Ported<std::uint8_t> competition_id_entry(const reader::MemorySource& source, EvalContext context,
                                          std::uint64_t club);

// The top bit of the competition's nation entry byte +0x566.
Ported<bool> competition_nation_flag(const reader::MemorySource& source, std::uint64_t competition);

// s plus 15 times the person's value at +0x260 when his previous club lies near the club; s below -100000
// comes back unchanged.
Ported<std::int32_t> previous_club_term(const reader::MemorySource& source, EvalContext context,
                                        std::int32_t s);

// Whether `person`, under 22, comes from a club tied to `club` whose city lies near it.
Ported<bool> previous_club_proximity(const reader::MemorySource& source, EvalContext context,
                                     std::uint64_t person, std::uint64_t club);

// The club's city, or, when the city switch G 0x5820e20 is 1, its first team's; 0 for none.
Ported<std::uint64_t> club_city(const reader::MemorySource& source, std::uint64_t module_base,
                                std::uint64_t club);

// The city of the team, or of the first team of its club, and so on up the chain; 0 for none. A chain
// longer than 10,000 teams refuses.
Ported<std::uint64_t> team_chain_city(const reader::MemorySource& source, std::uint64_t team);

// s plus the first-team manager's value at +0xd6 when one of his events of the last days concerns the
// person; s below -100000, or the event flag G 0x581c36a clear, leaves s.
Ported<std::int32_t> manager_event_term(const reader::MemorySource& source, EvalContext context,
                                        std::int32_t s);

// Whether an event of the record's person, no older than the record's span, matches the record.
Ported<bool> manager_event_check(const reader::MemorySource& source, std::uint64_t module_base,
                                 const staff_select::ManagerLinkRecord& record);

// The events of the object's event list (at +0x20) from the cut-off date of `day_span` days on that have
// references, newest first.
Ported<std::vector<std::uint64_t>> event_list_by_date(const reader::MemorySource& source,
                                                      std::uint64_t module_base, std::uint64_t object,
                                                      std::uint16_t day_span);

// A game date: the year, then the day field.
struct CutoffDate {
    std::uint16_t year = 0;
    std::uint16_t day = 0;
    bool operator==(const CutoffDate&) const = default;
};

// Today less `day_span` days (taken as signed 16-bit; a negative span gives day 1 of 1900), borrowing
// whole years with the game's leap-year rule; the sub-day bits of today's day field are kept.
Ported<CutoffDate> event_cutoff_date(const reader::MemorySource& source, std::uint64_t module_base,
                                     std::uint16_t day_span);

// Whether the event has the record's kind and type and a reference the record wants.
Ported<bool> event_matches(const reader::MemorySource& source, std::uint64_t event,
                           const staff_select::ManagerLinkRecord& record);

// s moved by the human manager's job level through the game's jump table 0x504668c; the mode globals
// G 0x581c351 and G 0x581c350 leave s unchanged outside their modes.
Ported<std::int32_t> manager_details(const reader::MemorySource& source, EvalContext context, std::int32_t s);

// The human object of a manager's virtual base M: M less its vtordisp less 0x440.
Ported<std::uint64_t> manager_human_object(const reader::MemorySource& source, std::uint64_t manager_base);

// The level (2 to 6, or 0 when the person has no staff item) of the person's standing in the human
// manager `object`'s staff items; below a standing of 250 a non-zero `mode` refuses and mode 0 gives 2.
Ported<std::uint8_t> manager_job_club(const reader::MemorySource& source, EvalContext context,
                                      std::uint64_t person, std::uint64_t object, std::uint8_t mode);

} // namespace tessary::interest27::native
