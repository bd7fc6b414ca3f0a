/*
 * Replaces loan, competition and club profile values in player records with ones read through the
 * FM27 offsets. fm27_clear_reoffset_fields has to run before fm27_reoffset_profiles, because the
 * loan step leaves a fee that is already present alone. The second pass goes from each record's
 * anchor to its club object, and from there to the competition and the real club, caching what it
 * finds by address for the length of the call. Profiles are shared between records and const, so
 * both passes swap in new ones instead of editing them.
 */
#include "reader/fm27_reoffset.hpp"

#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include "reader/club_fields.hpp"
#include "reader/fixed_width.hpp"

namespace tessary::reader {

namespace {

using ProfileRef = std::shared_ptr<const NativeClubProfile>;

// A replacement profile, keyed by the identity of the profile it replaces. The replaced profile is held
// too, so that its address cannot be reused by a new allocation while the key is in the map.
struct Replacement {
    ProfileRef previous;
    ProfileRef replacement;
};

// What a real club object gave, or nothing when neither its finance nor its identity block was reachable.
using ClubCacheEntry = std::optional<NativeClubProfile>;

template <class T> bool within(T value, T low, T high) {
    return value >= low && value <= high;
}

// Accepts minimum up to, but not including, MONEY_LIMIT. With a minimum of 10, a value of 9 gives
// nothing and 10 is kept; negative values fail for every minimum used here.
std::optional<std::int64_t> money_from(std::int32_t value, std::int32_t minimum) {
    if (value < minimum || value >= fm27::MONEY_LIMIT) return std::nullopt;
    return value;
}

// The loan buy fee from the FM27 loan object, and the future move it implies when none is known yet.
void reread_loan(const MemorySource& source, NativePlayer& record) {
    // A fee that is already known is never overwritten.
    if (record.anchor_addr == 0 || record.loan_buy_fee) return;
    auto slot = read_pointer(source, record.anchor_addr + fm27::LOAN_SLOT);
    if (!slot) return;
    // Two pointers are followed: the field at the anchor gives the address of a slot, and the slot
    // gives the address of the loan object.
    auto loan = read_pointer(source, *slot);
    if (!loan) return;
    auto fee = read_le<std::uint32_t>(source, *loan + fm27::LOAN_BUY_FEE);
    // Zero and all bits set are both taken as no fee, and then no future move is derived either.
    if (!fee || *fee == 0 || *fee == 0xFFFF'FFFF) return;
    record.loan_buy_fee = *fee;
    // The derived move carries the record's own club and the loan date, the same pair by which
    // fm27_clear_reoffset_fields recognises a derived move and removes it again.
    if (!record.future_transfer_club_id) {
        record.future_transfer_club_id = record.club_id;
        record.future_transfer_date = record.loan_transfer_date;
    }
}

// Each field has its own read, so one that cannot be read does not cost the others.
void read_identity_block(const MemorySource& source, std::uint64_t identity, NativeClubProfile& profile) {
    profile.season_ticket_holders = read_le<std::uint32_t>(source, identity + fm27::IDENTITY_SEASON_TICKETS);
    auto founded = read_le<std::uint16_t>(source, identity + fm27::IDENTITY_YEAR_FOUNDED);
    // Both ends are included: 1850 is kept, while 1849 leaves the year absent.
    if (founded && within(*founded, fm27::YEAR_FOUNDED_MIN, fm27::YEAR_FOUNDED_MAX))
        profile.year_founded = founded;
    profile.training_facilities = read_opt_u8(source, identity + fm27::IDENTITY_TRAINING);
    profile.club_morale = read_opt_u8(source, identity + fm27::IDENTITY_MORALE);
    profile.youth_importance = read_opt_u8(source, identity + fm27::IDENTITY_YOUTH_IMPORTANCE);
    profile.ownership_type = read_opt_u8(source, identity + fm27::IDENTITY_OWNERSHIP);
    profile.youth_facilities = read_opt_u8(source, identity + fm27::IDENTITY_YOUTH_FACILITIES);
    profile.youth_coaching = read_opt_u8(source, identity + fm27::IDENTITY_YOUTH_COACHING);
    profile.youth_recruitment = read_opt_u8(source, identity + fm27::IDENTITY_YOUTH_RECRUITMENT);
}

// The profile fields of a real club object, stadium aside. Unresolved (nothing) when neither the finance
// address nor the identity address is plausible; a plausible finance address whose block cannot be read
// still counts as resolved.
ClubCacheEntry resolve_real_club(const MemorySource& source, std::uint64_t real_club) {
    NativeClubProfile profile;
    // State 2 stays when the finance block could not be read; decode_fm27_finance changes it to 1.
    profile.finance_state = 2;
    auto finance = read_pointer(source, real_club + fm27::REAL_CLUB_FINANCE);
    if (finance) {
        // decode_fm27_finance indexes the block at fixed offsets up to its last byte, so a short
        // read must not reach it.
        auto block = source.read(*finance, fm27::FINANCE_BLOCK_SIZE);
        if (block && block->size() == fm27::FINANCE_BLOCK_SIZE) decode_fm27_finance(*block, profile);
    }
    auto identity = read_pointer(source, real_club + fm27::REAL_CLUB_IDENTITY);
    if (identity) read_identity_block(source, *identity, profile);
    // The related clubs are looked up with the club's own id, so they are skipped when that id
    // cannot be read.
    if (auto id = read_le<std::uint32_t>(source, real_club + fm27::OBJECT_ID))
        profile.related_club_ids = read_related_club_ids(source, real_club, *id);
    if (!finance && !identity) return std::nullopt;
    return profile;
}

// The standard library has no hash for a pair. The pointer half may be null, for a record without
// a profile, and is hashed by address, not by the profile's content.
struct PairHash {
    std::size_t operator()(const std::pair<std::uint64_t, const NativeClubProfile*>& key) const noexcept {
        auto a = std::hash<std::uint64_t>{}(key.first);
        auto b = std::hash<const void*>{}(key.second);
        return a ^ (b + 0x9E37'79B9'7F4A'7C15ull + (a << 6) + (a >> 2));
    }
};

} // namespace

void decode_fm27_finance(const std::vector<std::uint8_t>& block, NativeClubProfile& profile) {
    std::span<const std::uint8_t> b(block);
    // The balance is taken without a range check, so a negative one is kept.
    profile.balance = load_le<std::int32_t>(b, fm27::FINANCE_BALANCE);
    auto revenue_pct = load_le<std::uint32_t>(b, fm27::FINANCE_REVENUE_PCT);
    // The percentage selects the layout: 40 is kept and the variant A offsets are read, while 250
    // is dropped and only the variant B wage budget is read. Being unsigned, a value with its top
    // bit set also selects B. In B the transfer budget, maximum wage and wage bill are left as
    // they were.
    if (revenue_pct <= fm27::VARIANT_A_MAX_REVENUE_PCT) {
        profile.transfer_revenue_pct = revenue_pct;
        profile.transfer_budget = money_from(load_le<std::int32_t>(b, fm27::FINANCE_TRANSFER_BUDGET), 0);
        auto wage_budget = load_le<std::uint32_t>(b, fm27::FINANCE_WAGE_BUDGET_A);
        // A wage budget of 0 is kept here, whereas variant B treats 0 as absent through its
        // minimum of 1.
        if (wage_budget < fm27::MONEY_LIMIT) profile.wage_budget = wage_budget;
        profile.max_wage = money_from(load_le<std::int32_t>(b, fm27::FINANCE_MAX_WAGE_A), 10);
        profile.wage_bill = money_from(load_le<std::int32_t>(b, fm27::FINANCE_WAGE_BILL_A), 10);
    } else {
        profile.wage_budget = money_from(load_le<std::int32_t>(b, fm27::FINANCE_WAGE_BUDGET_B), 1);
    }
    // This is the last byte of the block, offset 0x8A9 of 0x8AA bytes, and is read in both
    // variants.
    profile.corporate_facilities = b[fm27::FINANCE_CORPORATE_FACILITIES];
    profile.finance_state = 1;
}

void fm27_clear_reoffset_fields(std::vector<NativePlayer>& records) {
    std::unordered_map<const NativeClubProfile*, Replacement> replacements;
    for (NativePlayer& record : records) {
        // The profile is moved out of the record first, so a record that had none ends with none.
        ProfileRef previous = std::exchange(record.club_profile, nullptr);
        if (previous) {
            auto [it, inserted] = replacements.try_emplace(previous.get());
            if (inserted) {
                // Starting from a default profile resets every field that is not copied below, so
                // a field added to the type later is cleared too.
                auto cleared = std::make_shared<NativeClubProfile>();
                cleared->stadium_name = previous->stadium_name;
                cleared->stadium_capacity = previous->stadium_capacity;
                it->second = {previous, std::move(cleared)};
            }
            record.club_profile = it->second.replacement;
        }
        record.competition_reputation.reset();
        auto fee = std::exchange(record.loan_buy_fee, std::nullopt);
        // A future move that the transfer-lists pass derived from the loan goes with the fee; a move to
        // another club or on another date is the game's own and stays.
        if (fee && record.future_transfer_club_id == record.club_id &&
            record.future_transfer_date == record.loan_transfer_date) {
            record.future_transfer_club_id.reset();
            record.future_transfer_date.reset();
        }
    }
}

Fm27ReoffsetCounts fm27_reoffset_profiles(const MemorySource& source, std::vector<NativePlayer>& records) {
    // An unresolved club is stored as an empty entry, so its memory is not read again for the next
    // player of that club.
    std::unordered_map<std::uint64_t, ClubCacheEntry> clubs;
    std::unordered_map<std::uint64_t, std::optional<std::uint16_t>> competitions;
    std::unordered_map<std::pair<std::uint64_t, const NativeClubProfile*>, Replacement, PairHash> profiles;

    for (NativePlayer& record : records) {
        // The loan comes before the club checks, because a record that fails one of them skips the
        // rest of the loop body.
        reread_loan(source, record);

        if (record.anchor_addr == 0 || !record.club_id) continue;
        auto club = read_pointer(source, record.anchor_addr - fm27::CLUB_OBJECT_BELOW_ANCHOR);
        if (!club) continue;
        // The object must carry the record's own club id. A mismatch or an unreadable id leaves
        // the record's profile and competition reputation untouched.
        if (read_le<std::uint32_t>(source, *club + fm27::OBJECT_ID) != record.club_id) continue;

        if (record.competition_id) {
            auto competition = read_pointer(source, *club + fm27::CLUB_COMPETITION);
            if (competition &&
                read_le<std::uint32_t>(source, *competition + fm27::OBJECT_ID) == record.competition_id) {
                // An empty entry is made first and filled only by a reputation from 1 to 10,000,
                // so a bad value is remembered as absent.
                auto [it, inserted] = competitions.try_emplace(*competition);
                if (inserted) {
                    auto reputation =
                        read_le<std::uint16_t>(source, *competition + fm27::COMPETITION_REPUTATION);
                    if (reputation && within<std::uint16_t>(*reputation, 1, fm27::COMPETITION_REPUTATION_MAX))
                        it->second = reputation;
                }
                record.competition_reputation = it->second;
            }
        }

        auto real_club = read_pointer(source, *club + fm27::CLUB_REAL_CLUB);
        if (!real_club) continue;
        // Searching first matters: passing resolve_real_club straight to emplace would read the
        // club's memory even when the entry exists.
        auto entry = clubs.find(*real_club);
        if (entry == clubs.end())
            entry = clubs.emplace(*real_club, resolve_real_club(source, *real_club)).first;
        // For an unresolved club the record keeps the profile it came with.
        if (!entry->second) continue;

        // The previous profile is part of the key because the stadium fields come from it. Two
        // players of one real club share a new profile if they shared the old one; with different
        // old profiles they get one each.
        auto [it, inserted] = profiles.try_emplace({*real_club, record.club_profile.get()});
        if (inserted) {
            // The cached entry is copied, so the stadium of one previous profile does not leak
            // into the next profile made for the same club.
            auto profile = std::make_shared<NativeClubProfile>(*entry->second);
            if (record.club_profile) {
                profile->stadium_name = record.club_profile->stadium_name;
                profile->stadium_capacity = record.club_profile->stadium_capacity;
            }
            it->second = {record.club_profile, std::move(profile)};
        }
        record.club_profile = it->second.replacement;
    }

    // Only entries that hold a value are counted: three club addresses of which one did not
    // resolve count as two.
    Fm27ReoffsetCounts counts;
    for (const auto& [address, entry] : clubs)
        if (entry) ++counts.clubs;
    for (const auto& [address, reputation] : competitions)
        if (reputation) ++counts.competitions;
    return counts;
}

} // namespace tessary::reader
