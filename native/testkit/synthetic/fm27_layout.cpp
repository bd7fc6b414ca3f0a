/*
 * Writes FM27 club, competition and loan objects into a synthetic game's memory through a
 * GameWriter, at the offsets the reader's constants name. Objects refer to each other by address,
 * so they are built from the bottom up: a real club or competition first, then the club object
 * that takes their addresses, then the person's links that take the club object's. The functions
 * keep no state between calls. Optional parts that are absent are left unwritten, while a present
 * one gets its own allocation whose address is stored in the parent.
 */
#include "synthetic/fm27_layout.hpp"

#include <algorithm>
#include <cstring>

#include "reader/fm27_club_identity.hpp"
#include "reader/fm27_reoffset.hpp"

namespace tessary::testkit::synthetic {

namespace fm27 = reader::fm27;

namespace {

// Copies exactly sizeof(T) bytes, so the explicit template argument at each call fixes the stored
// width. memcpy allows unaligned offsets, but nothing checks the bounds: at + sizeof(T) must stay
// within the vector.
template <class T> void put(std::vector<std::uint8_t>& bytes, std::uint64_t at, T value) {
    std::memcpy(bytes.data() + at, &value, sizeof(T));
}

// The bytes of a finance block. Variant B leaves the variant A slots zero, as a reader of the wrong
// variant would then see implausible values.
std::vector<std::uint8_t> encode_finance(const Fm27FinanceLayout& finance) {
    std::vector<std::uint8_t> bytes(fm27::FINANCE_BLOCK_SIZE, 0);
    put<std::int32_t>(bytes, fm27::FINANCE_BALANCE, finance.balance);
    put<std::uint32_t>(bytes, fm27::FINANCE_REVENUE_PCT, finance.revenue_pct);
    // The stored percentage itself picks the variant, so the two can't disagree: 100 gives A, 101
    // gives B. For B, a transfer budget, maximum wage or wage bill set in the layout is silently
    // dropped.
    if (finance.revenue_pct <= fm27::VARIANT_A_MAX_REVENUE_PCT) {
        put<std::int32_t>(bytes, fm27::FINANCE_TRANSFER_BUDGET, finance.transfer_budget);
        put<std::uint32_t>(bytes, fm27::FINANCE_WAGE_BUDGET_A, finance.wage_budget);
        put<std::int32_t>(bytes, fm27::FINANCE_MAX_WAGE_A, finance.max_wage);
        put<std::int32_t>(bytes, fm27::FINANCE_WAGE_BILL_A, finance.wage_bill);
    } else {
        put<std::uint32_t>(bytes, fm27::FINANCE_WAGE_BUDGET_B, finance.wage_budget);
    }
    // Both variants keep this byte at the same offset, hence the write after the branch.
    bytes[fm27::FINANCE_CORPORATE_FACILITIES] = finance.corporate_facilities;
    return bytes;
}

std::uint64_t lay_out_identity(GameWriter& writer, const Fm27IdentityLayout& identity) {
    // The block ends right after the youth recruitment byte, so every other identity field must
    // lie below it.
    std::uint64_t block = writer.allocate(fm27::IDENTITY_YOUTH_RECRUITMENT + 1);
    writer.write_u32(block + fm27::IDENTITY_SEASON_TICKETS, identity.season_ticket_holders);
    writer.write_u16(block + fm27::IDENTITY_YEAR_FOUNDED, identity.year_founded);
    writer.write_u8(block + fm27::IDENTITY_TRAINING, identity.training_facilities);
    writer.write_u8(block + fm27::IDENTITY_MORALE, identity.club_morale);
    writer.write_u8(block + fm27::IDENTITY_YOUTH_IMPORTANCE, identity.youth_importance);
    writer.write_u8(block + fm27::IDENTITY_OWNERSHIP, identity.ownership_type);
    writer.write_u8(block + fm27::IDENTITY_YOUTH_FACILITIES, identity.youth_facilities);
    writer.write_u8(block + fm27::IDENTITY_YOUTH_COACHING, identity.youth_coaching);
    writer.write_u8(block + fm27::IDENTITY_YOUTH_RECRUITMENT, identity.youth_recruitment);
    return block;
}

// The related clubs: a (begin, end) vector of pointers to objects carrying their id at +0x0C.
void lay_out_related(GameWriter& writer, std::uint64_t real_club, const std::vector<std::uint32_t>& ids) {
    // Without ids both vector pointers stay unwritten.
    if (ids.empty()) return;
    std::uint64_t begin = writer.allocate(ids.size() * 8);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // Sixteen bytes just hold the id: it starts at 12 and takes 4.
        std::uint64_t entity = writer.allocate(16);
        writer.write_u32(entity + fm27::OBJECT_ID, ids[i]);
        writer.write_u64(begin + i * 8, entity);
    }
    writer.write_u64(real_club + 0x30, begin);
    // The end pointer is one past the last element, so three ids give begin + 24 and a count of 24
    // / 8 = 3.
    writer.write_u64(real_club + 0x38, begin + ids.size() * 8);
}

} // namespace

Fm27FinanceLayout fm27_finance_a(std::int32_t balance, std::uint32_t revenue_pct,
                                 std::int32_t transfer_budget, std::uint32_t wage_budget,
                                 std::int32_t max_wage, std::int32_t wage_bill,
                                 std::uint8_t corporate_facilities) {
    // The values are positional and must follow the field order of Fm27FinanceLayout; max_wage and
    // wage_bill share a type, so swapping them would still compile. Without the clamp, a
    // percentage of 250 would make encode_finance write variant B and lose the budgets.
    return {balance,
            std::min(revenue_pct, fm27::VARIANT_A_MAX_REVENUE_PCT),
            transfer_budget,
            wage_budget,
            max_wage,
            wage_bill,
            corporate_facilities};
}

Fm27FinanceLayout fm27_finance_b(std::int32_t balance, std::uint32_t wage_budget,
                                 std::uint8_t corporate_facilities) {
    Fm27FinanceLayout finance;
    finance.balance = balance;
    // One above the limit is the smallest percentage that selects variant B.
    finance.revenue_pct = fm27::VARIANT_A_MAX_REVENUE_PCT + 1;
    finance.wage_budget = wage_budget;
    finance.corporate_facilities = corporate_facilities;
    return finance;
}

std::uint64_t lay_out_fm27_real_club(GameWriter& writer, const Fm27RealClubLayout& club) {
    std::uint64_t object = writer.allocate(fm27::REAL_CLUB_FINANCE + 8);
    writer.write_u32(object + fm27::OBJECT_ID, club.club_id);
    // A raw pointer wins over a layout when both are given, and the layout is then not written at
    // all. Presence is tested, not the value, so an explicit 0 is stored too.
    if (club.finance_pointer) {
        writer.write_u64(object + fm27::REAL_CLUB_FINANCE, *club.finance_pointer);
    } else if (club.finance) {
        auto bytes = encode_finance(*club.finance);
        std::uint64_t block = writer.allocate(bytes.size());
        writer.write_bytes(block, bytes);
        writer.write_u64(object + fm27::REAL_CLUB_FINANCE, block);
    }
    if (club.identity_pointer) {
        writer.write_u64(object + fm27::REAL_CLUB_IDENTITY, *club.identity_pointer);
    } else if (club.identity) {
        writer.write_u64(object + fm27::REAL_CLUB_IDENTITY, lay_out_identity(writer, *club.identity));
    }
    if (club.alternative_name)
        writer.write_u64(object + fm27::REAL_CLUB_ALTERNATIVE_NAME,
                         write_counted_string(writer, *club.alternative_name));
    // A name that is present but empty still gets a counted record; only an absent one leaves the
    // pointer unwritten.
    if (club.name) writer.write_u64(object + fm27::REAL_CLUB_NAME, write_counted_string(writer, *club.name));
    lay_out_related(writer, object, club.related_club_ids);
    return object;
}

std::uint64_t lay_out_fm27_competition(GameWriter& writer, std::uint32_t competition_id,
                                       std::uint16_t reputation) {
    std::uint64_t object = writer.allocate(fm27::COMPETITION_REPUTATION + 2);
    writer.write_u32(object + fm27::OBJECT_ID, competition_id);
    writer.write_u16(object + fm27::COMPETITION_REPUTATION, reputation);
    return object;
}

std::uint64_t lay_out_fm27_club_object(GameWriter& writer, const Fm27ClubObjectLayout& club) {
    std::uint64_t object = writer.allocate(fm27::CLUB_COMPETITION + 8);
    writer.write_u32(object + fm27::OBJECT_ID, club.club_id);
    if (club.real_club != 0) writer.write_u64(object + fm27::CLUB_REAL_CLUB, club.real_club);
    if (club.competition != 0) writer.write_u64(object + fm27::CLUB_COMPETITION, club.competition);
    return object;
}

void write_fm27_person_links(GameWriter& writer, std::uint64_t anchor, const Fm27PersonLinks& links) {
    // Zero leaves the slot as it is, so a person laid out earlier keeps the club object already
    // linked there.
    if (links.club_object != 0) writer.write_u64(anchor - fm27::CLUB_OBJECT_BELOW_ANCHOR, links.club_object);
    // The fee sits two hops away: the anchor's slot points to a holder, whose first word points to
    // the loan object. A fee of 0 is still laid out, since only its presence is tested.
    if (links.loan_buy_fee) {
        std::uint64_t holder = writer.allocate(8);
        std::uint64_t loan = writer.allocate(fm27::LOAN_BUY_FEE + 4);
        writer.write_u64(anchor + fm27::LOAN_SLOT, holder);
        writer.write_u64(holder, loan);
        writer.write_u32(loan + fm27::LOAN_BUY_FEE, *links.loan_buy_fee);
    }
}

std::uint64_t lay_out_fm27_person(GameWriter& writer, const Fm27PersonLinks& links) {
    // The anchor lies inside the allocation because the club object pointer sits below it, here
    // exactly at base. The space above reaches past the 8-byte loan slot.
    std::uint64_t base = writer.allocate(fm27::CLUB_OBJECT_BELOW_ANCHOR + fm27::LOAN_SLOT + 16);
    std::uint64_t anchor = base + fm27::CLUB_OBJECT_BELOW_ANCHOR;
    write_fm27_person_links(writer, anchor, links);
    return anchor;
}

} // namespace tessary::testkit::synthetic
