#pragma once

#include <cstdint>
#include <optional>

#include "interest27/native/game_date.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// What the transfer window asks of a club's competition stage once the person holds no registration with the
// club: the stage's rules, the person's links to other clubs and his current club, the day before a date,
// and whether two clubs are related through their club relations.
namespace tessary::interest27::native {

// The day before (day word, year): the day word's upper 7 bits are kept; day 1 becomes the last day of the
// year before (365 or 366).
constexpr GameDate previous_day(std::uint16_t day, std::uint16_t year) {
    const std::uint16_t upper = day & static_cast<std::uint16_t>(~GAME_DAY_MASK);
    const std::uint16_t d = day & GAME_DAY_MASK;
    if (d >= 2) return {static_cast<std::uint16_t>(upper | (d - 1)), year};
    const auto last_year = static_cast<std::uint16_t>(year - 1);
    const auto last = static_cast<std::uint16_t>((d + game_year_length(last_year) - 1) & GAME_DAY_MASK);
    return {static_cast<std::uint16_t>(upper | last), last_year};
}

// Today's date as the club rules read it: the date at G 0x57ca3b8 (day word, then year).
Ported<GameDate> game_date_today(const reader::MemorySource& source, std::uint64_t module_base);

// The birth date of the person sub-object `p4` (the person's virtual base at byte 4 of his table, plus 8),
// by the person's class as his slot 0x1b0 tells it ("person vt+0x1b0"; another class refuses with "person
// vt+0x1b0 (dob): untranscribed class").
Ported<GameDate> person_dob_date(const reader::MemorySource& source, std::uint64_t module_base,
                                 std::uint64_t p4);

// The date the age rules measure a person's age at for the season of competition `c`: the day before the
// season's date, in the year of (day, year) unless that is today or the unset date. `kind` (0 or 1) picks
// the nation's rules, `nation` the club's nation or 0; only whether those rules exist matters.
Ported<GameDate> season_reference_date(const reader::MemorySource& source, std::uint64_t module_base,
                                       std::uint8_t kind, std::uint64_t nation, std::uint64_t c,
                                       std::uint16_t day, std::uint16_t year);

// Whether the age rule (upper, lower, season limit) excludes the person from team `t` of competition `c`:
// a person without a birth date always, one older than `upper` today never, one younger than `lower`
// always, else exactly when he is younger than `season_limit` at the season's reference date. (day, year)
// stands in for today, and for the reference date, when those are the unset date.
Ported<bool> age_rule(const reader::MemorySource& source, std::uint64_t module_base, std::uint16_t day,
                      std::uint16_t year, std::uint64_t person, std::uint64_t t, std::uint64_t c,
                      std::uint8_t upper, std::uint8_t lower, std::uint8_t season_limit);

// The rule targets a stage's rule jump table leads to: the age rules (23, 20, 21) and (24, 21, 22), a rule
// without effect and the rule on the person's byte +0x150.
inline constexpr std::uint64_t AGE_RULE_23_TARGET = 0x1c21240;
inline constexpr std::uint64_t AGE_RULE_24_TARGET = 0x1c20f34;
inline constexpr std::uint64_t NO_EFFECT_RULE_TARGET = 0x1c21cd0;
inline constexpr std::uint64_t PERSON_BYTE_RULE_TARGET = 0x1c20d14;
// The stage rule jump table, G 0x4ec2660: signed 32-bit displacements from the table, for rule bytes 3 to 73.
inline constexpr std::uint64_t STAGE_RULE_TABLE = 0x4ec2660;

// How many rules a stage's packed rule list holds (bits 0 to 2); the rules are its bytes 1 to that count. A
// count above 7 (any of bits 3 to 7 set) refuses: it would read past the list.
Ported<std::uint8_t> stage_rule_count(std::uint64_t rule_list);

// The reference RVA of the rule that a rule byte leads to through the stage rule jump table ("G 0x4ec2660
// rule jump table"), or none for a byte below 3 or above 73, which has no effect and reads nothing.
Ported<std::optional<std::uint64_t>> stage_rule_target(const reader::MemorySource& source,
                                                       std::uint64_t module_base, std::uint8_t rule_byte);

// Whether the person passes the rules of a stage's packed rule list for team `t` of competition `c`: its
// rules in order, the first that excludes him ending them with false. The age rules exclude as age_rule
// tells; the person-byte rule when the person's byte +0x150 (signed) is above 14; a rule target not known
// refuses with "0x1c209f0: rule type not transcribed".
Ported<bool> stage_rule_list(const reader::MemorySource& source, std::uint64_t module_base, std::uint16_t day,
                             std::uint16_t year, std::uint64_t person, std::uint64_t t,
                             std::uint64_t rule_list, std::uint64_t c);

// Whether clubs `a` and `b` are related: never a club and itself; always when either's link target is the
// other (or both share one); otherwise the answer of bit 1 of +0x1c of the first relation of the linked-to
// club (or `a`) naming `b` (or `b`'s link target), skipping relations of type 17 or 24, with bit 5 of +0x15
// set or bit 30 of +0x1c set.
Ported<bool> clubs_related(const reader::MemorySource& source, std::uint64_t a, std::uint64_t b);

// Where a person's 16-byte links lie: their first and how many.
struct PersonLinks {
    std::uint64_t begin = 0;
    std::uint64_t count = 0;
    bool operator==(const PersonLinks&) const = default;
};

// The links of the person sub-object `p4`, none when he has no link vector.
Ported<std::optional<PersonLinks>> person_links(const reader::MemorySource& source, std::uint64_t module_base,
                                                std::uint64_t p4);

// The address of the person's contract holder: from `p4` back by its vtordisp to Q, then Q - `below`
// plus the displacement at +0x8 of the object at Q - `table` ("person contract (vt+0x3c0)").
Ported<std::uint64_t> person_contract_holder(const reader::MemorySource& source, std::uint64_t p4,
                                             std::uint64_t table, std::uint64_t below);

// The club the person sub-object `p4` is with: his team's club, else his contract team's club; 0 when
// neither gives one.
Ported<std::uint64_t> person_current_club(const reader::MemorySource& source, std::uint64_t module_base,
                                          std::uint64_t p4);

// The stage rule kinds that let every person through.
inline constexpr std::uint8_t OPEN_RULE_KINDS[] = {11, 19, 29, 39, 41};
// The stage flag bits the window rules look at: bit 2 and bit 46 have the person's links and current club
// examined, bit 24 has a link to a related club exclude him (bit 46 leads to a further age rule instead).
inline constexpr std::uint64_t RULE_FLAG_CLUBS = 1ULL << 2;
inline constexpr std::uint64_t RULE_FLAG_RELATED_CLOSED = 1ULL << 24;
inline constexpr std::uint64_t RULE_FLAG_AGE_ON_CLUB = 1ULL << 46;

// The game's routine 0x1c202c0: whether the rules of the stage of competition `c` that the club's first team
// `t` plays in let the person be taken on at (day, year). `rule_list`, `kind` and `flags` are the stage's
// rules (0, 0xff and 0 when it has none).
Ported<bool> window_club_rules(const reader::MemorySource& source, std::uint64_t module_base,
                               std::uint16_t day, std::uint16_t year, std::uint64_t person, std::uint64_t t,
                               std::uint64_t rule_list, std::uint8_t kind, std::uint64_t flags,
                               std::uint64_t c);

} // namespace tessary::interest27::native
