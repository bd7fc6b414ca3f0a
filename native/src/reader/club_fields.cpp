/*
 * Collects the facts about a player's club by following pointers at fixed offsets through a
 * MemorySource. club_object_of gets from a player's anchor to the club, read_club gathers the
 * club, its competition and its profile, and apply_club copies the result onto a player. The
 * profile draws on two objects: the club itself and the one it points to at offset 48, called
 * real_club here. A failed read or an out-of-range value leaves its own field unset, and the rest
 * is still read.
 */
#include "reader/club_fields.hpp"

#include "reader/fixed_width.hpp"
#include "reader/game_string.hpp"

namespace tessary::reader {

namespace {

constexpr std::uint64_t CLUB_POINTER = 352;          // below the anchor
constexpr std::uint64_t COMBINED_CLUB_POINTER = 600; // below the anchor
constexpr std::uint32_t MAX_COMPETITION_ID = 99'999'999;
// Just large enough for the last byte used, at offset 2229.
constexpr std::size_t FINANCE_SIZE = 2230;
// At eight bytes a pointer, at most 128 entries.
constexpr std::uint64_t MAX_RELATED_BYTES = 1024;
constexpr std::uint32_t MAX_STADIUM_CAPACITY = 500'000;

// Wage figures beyond this are the marks of an uninitialised or foreign block.
bool is_wage_figure(std::int32_t value) {
    // Zero passes as a real figure, while negative values and 1 to 9 do not.
    return value == 0 || (value >= 10 && value <= 805'306'367);
}

std::optional<std::uint32_t> read_id(const MemorySource& memory, std::uint64_t object) {
    auto id = read_le<std::uint32_t>(memory, object + 12);
    if (!id || !is_valid_id(*id)) return std::nullopt;
    return id;
}

} // namespace

std::optional<std::uint64_t> club_object_of(const MemorySource& memory, std::uint64_t anchor,
                                            bool player_and_staff) {
    auto value = read_le<std::uint64_t>(memory, anchor - CLUB_POINTER);
    if (!value) return std::nullopt;
    // The second slot is tried only when the first was readable but held no plausible pointer, and
    // only for an object that is both player and staff. An unreadable first slot ends the search.
    if (is_plausible(*value)) return value;
    if (!player_and_staff) return std::nullopt;
    return read_pointer(memory, anchor - COMBINED_CLUB_POINTER);
}

void read_club_finance(const MemorySource& memory, std::uint64_t finance, NativeClubProfile& profile) {
    // Set first, so each early return below leaves state 2; it becomes 1 only once the whole block
    // has been read.
    profile.finance_state = 2;
    if (!is_plausible(finance)) return;
    auto bytes = memory.read(finance, FINANCE_SIZE);
    // A short block is refused as a whole, which keeps the fixed offsets below within the bytes.
    if (!bytes || bytes->size() < FINANCE_SIZE) return;
    profile.finance_state = 1;
    profile.balance = load_le<std::int32_t>(*bytes, 20);
    auto revenue_pct = load_le<std::uint32_t>(*bytes, 2008);
    if (revenue_pct <= 100) profile.transfer_revenue_pct = revenue_pct;
    auto wage_bill = load_le<std::int32_t>(*bytes, 2076);
    if (is_wage_figure(wage_bill)) profile.wage_bill = wage_bill;
    // The transfer budget has no range check of its own. It is taken only when the percentage and
    // the wage bill beside it were accepted: a percentage of 101 means no budget is read.
    if (profile.transfer_revenue_pct && profile.wage_bill)
        profile.transfer_budget = load_le<std::int32_t>(*bytes, 1996);
    profile.wage_budget = load_le<std::int32_t>(*bytes, 2064);
    auto max_wage = load_le<std::int32_t>(*bytes, 2068);
    if (is_wage_figure(max_wage)) profile.max_wage = max_wage;
    profile.corporate_facilities = (*bytes)[2229];
}

std::vector<std::uint32_t> read_related_club_ids(const MemorySource& memory, std::uint64_t real_club,
                                                 std::uint32_t club_id) {
    auto begin = read_le<std::uint64_t>(memory, real_club + 48);
    auto end = read_le<std::uint64_t>(memory, real_club + 56);
    // The two words are the start and the exclusive end of an array of pointers. The order is
    // tested before the subtraction, which would otherwise wrap around. A span of 24 bytes means
    // three entries; 1032 bytes is refused.
    if (!begin || !end || *begin >= *end || !is_plausible(*begin) || *end % 8 != 0 ||
        *end - *begin > MAX_RELATED_BYTES)
        return {};
    auto bytes = memory.read(*begin, *end - *begin);
    if (!bytes) return {};
    std::vector<std::uint32_t> ids;
    for (std::size_t at = 0; at + 8 <= bytes->size(); at += 8) {
        auto entry = load_le<std::uint64_t>(*bytes, at);
        if (!is_plausible(entry)) continue;
        // Entries without a valid id and the club itself are skipped. The rest keep their order in
        // memory, duplicates included.
        if (auto id = read_id(memory, entry); id && *id != club_id) ids.push_back(*id);
    }
    return ids;
}

NativeClubProfile read_club_profile(const MemorySource& memory, std::uint64_t club, std::uint64_t real_club,
                                    std::uint32_t club_id) {
    NativeClubProfile profile;
    // An address of 0 stands for a failed read, so the call is still made and finance_state is set
    // either way.
    read_club_finance(memory, read_le<std::uint64_t>(memory, real_club + 336).value_or(0), profile);
    if (auto identity = read_pointer(memory, real_club + 256)) {
        auto founded = read_le<std::uint16_t>(memory, *identity + 208);
        if (founded && *founded >= 1850 && *founded <= 2100) profile.year_founded = founded;
        profile.season_ticket_holders = read_le<std::uint32_t>(memory, *identity + 184);
        profile.training_facilities = read_opt_u8(memory, *identity + 280);
        profile.club_morale = read_opt_u8(memory, *identity + 281);
        profile.youth_importance = read_opt_u8(memory, *identity + 286);
        profile.ownership_type = read_opt_u8(memory, *identity + 289);
        profile.youth_facilities = read_opt_u8(memory, *identity + 291);
        profile.youth_coaching = read_opt_u8(memory, *identity + 292);
        profile.youth_recruitment = read_opt_u8(memory, *identity + 293);
    }
    // The stadium hangs off the club itself, unlike the finances and the identity block, which
    // come from real_club.
    if (auto stadium = read_pointer(memory, club + 120)) {
        profile.stadium_name = read_name_field(memory, *stadium + 64);
        auto capacity = read_le<std::uint32_t>(memory, *stadium + 124);
        if (capacity && *capacity >= 1 && *capacity <= MAX_STADIUM_CAPACITY)
            profile.stadium_capacity = capacity;
    }
    profile.related_club_ids = read_related_club_ids(memory, real_club, club_id);
    return profile;
}

ClubFields read_club(const MemorySource& memory, std::uint64_t club) {
    ClubFields fields;
    // Kept even when it is not a valid id, because the parent check and the related clubs below
    // compare against it; 0 when unreadable.
    std::uint32_t raw_id = read_le<std::uint32_t>(memory, club + 12).value_or(0);
    if (is_valid_id(raw_id)) fields.club_id = raw_id;
    if (auto reputation = read_le<std::uint16_t>(memory, club + 168); reputation && *reputation != 0)
        fields.club_reputation = reputation;

    if (auto competition = read_pointer(memory, club + 80)) {
        auto id = read_le<std::uint32_t>(memory, *competition + 12);
        if (id && *id >= 1 && *id <= MAX_COMPETITION_ID) fields.competition_id = id;
        auto reputation = read_le<std::uint16_t>(memory, *competition + 346);
        if (reputation && *reputation != 0) fields.competition_reputation = reputation;
        fields.competition_name = read_competition_name(memory, *competition);
        if (auto nation = read_pointer(memory, *competition + 96)) {
            // Read as signed, so that negative values are dropped before the cast instead of
            // turning into huge ids.
            auto nation_id = read_le<std::int32_t>(memory, *nation + 12);
            if (nation_id && *nation_id > 0)
                fields.competition_nation_id = static_cast<std::uint32_t>(*nation_id);
            fields.competition_nation_name = read_name_field(memory, *nation + 24);
        }
    }

    if (auto real_club = read_pointer(memory, club + 48)) {
        // A differing id makes real_club the parent: club 1200 pointing to club 900 gets parent
        // 900, while a club pointing to its own id gets none.
        auto parent = read_id(memory, *real_club);
        if (parent && *parent != raw_id) fields.parent_club_id = parent;
        fields.profile =
            std::make_shared<const NativeClubProfile>(read_club_profile(memory, club, *real_club, raw_id));
    }
    return fields;
}

// Overwrites each of these fields even when the club's value is unset, so nothing from an earlier
// club lingers. The profile is shared through its pointer, not copied, so players given the same
// ClubFields hold one read-only profile.
void apply_club(const ClubFields& club, NativePlayer& player) {
    player.club_id = club.club_id;
    player.club_reputation = club.club_reputation;
    player.competition_id = club.competition_id;
    player.competition_name = club.competition_name;
    player.competition_reputation = club.competition_reputation;
    player.competition_nation_id = club.competition_nation_id;
    player.competition_nation_name = club.competition_nation_name;
    player.parent_club_id = club.parent_club_id;
    player.club_profile = club.profile;
}

} // namespace tessary::reader
