#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "synthetic/person_layout.hpp"

// The FM27 edition's club, competition and loan objects, laid out at the offsets the FM27 passes read:
// a club object (possibly a sub-team) pointing at its real club object, whose finance block comes in two
// variants (A: revenue percentage at most 100; B: above it) and whose identity block and names hang off it.
namespace tessary::testkit::synthetic {

// The finance block as stored. Variant A when revenue_pct is at most 100, else variant B, whose wage
// budget sits elsewhere and which carries no transfer budget, maximum wage or wage bill.
struct Fm27FinanceLayout {
    std::int32_t balance = 0;
    std::uint32_t revenue_pct = 0;
    std::int32_t transfer_budget = 0;
    std::uint32_t wage_budget = 0;
    std::int32_t max_wage = 0;
    std::int32_t wage_bill = 0;
    std::uint8_t corporate_facilities = 0;
};

// A variant A block (the percentage is clamped to 100).
Fm27FinanceLayout fm27_finance_a(std::int32_t balance, std::uint32_t revenue_pct,
                                 std::int32_t transfer_budget, std::uint32_t wage_budget,
                                 std::int32_t max_wage, std::int32_t wage_bill,
                                 std::uint8_t corporate_facilities);
// A variant B block (the percentage word set to 101).
Fm27FinanceLayout fm27_finance_b(std::int32_t balance, std::uint32_t wage_budget,
                                 std::uint8_t corporate_facilities);

struct Fm27IdentityLayout {
    std::uint32_t season_ticket_holders = 0;
    std::uint16_t year_founded = 0;
    std::uint8_t training_facilities = 0;
    std::uint8_t club_morale = 0;
    std::uint8_t youth_importance = 0;
    std::uint8_t ownership_type = 0;
    std::uint8_t youth_facilities = 0;
    std::uint8_t youth_coaching = 0;
    std::uint8_t youth_recruitment = 0;
};

// A real club object (the game's db::CLUB).
struct Fm27RealClubLayout {
    std::uint32_t club_id = 0;
    std::optional<Fm27FinanceLayout> finance;
    std::optional<Fm27IdentityLayout> identity;
    // Written as-is in place of a laid-out block's address (to model unreadable or implausible pointers).
    std::optional<std::uint64_t> finance_pointer;
    std::optional<std::uint64_t> identity_pointer;
    // Counted name records (u32 length, then the bytes as given) behind the two name pointers.
    std::optional<std::string> name;
    std::optional<std::string> alternative_name;
    std::vector<std::uint32_t> related_club_ids;
};
std::uint64_t lay_out_fm27_real_club(GameWriter& writer, const Fm27RealClubLayout& club);

std::uint64_t lay_out_fm27_competition(GameWriter& writer, std::uint32_t competition_id,
                                       std::uint16_t reputation);

// A player's club object: its own id (a sub-team's differs from its real club's), its real club and its
// competition (0: no pointer).
struct Fm27ClubObjectLayout {
    std::uint32_t club_id = 0;
    std::uint64_t real_club = 0;
    std::uint64_t competition = 0;
};
std::uint64_t lay_out_fm27_club_object(GameWriter& writer, const Fm27ClubObjectLayout& club);

// The FM27 links of a person: the club object below the anchor and the loan object with its buy fee.
struct Fm27PersonLinks {
    std::uint64_t club_object = 0;
    std::optional<std::uint32_t> loan_buy_fee;
};
// Writes the links of a person whose anchor is laid out already (by lay_out_person), replacing the
// older layout's loan object.
void write_fm27_person_links(GameWriter& writer, std::uint64_t anchor, const Fm27PersonLinks& links);
// A bare person object holding only the FM27 links; returns its anchor.
std::uint64_t lay_out_fm27_person(GameWriter& writer, const Fm27PersonLinks& links);

} // namespace tessary::testkit::synthetic
