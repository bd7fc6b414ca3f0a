/*
 * Fills a player's fields from game memory, mostly at fixed offsets from the player's anchor
 * address. resolve_player_fields runs the separate readers in turn; these follow pointers step by
 * step and give up on their own part when a step fails, so one bad pointer doesn't stop the rest.
 * Clubs, nations and entity ids are shared by many players and go through caches keyed by object
 * address. Those caches rely on the game's memory holding still during a read.
 */
#include "reader/player_fields.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <tuple>

#include "reader/contract_terms.hpp"
#include "reader/fixed_width.hpp"
#include "reader/game_string.hpp"

namespace tessary::reader {

namespace {

// These offsets are added to the anchor, except the two marked as below it, which are subtracted.
constexpr std::uint64_t FIRST_NAME = 72;
constexpr std::uint64_t SURNAME = 80;
constexpr std::uint64_t COMMON_NAME = 88;
constexpr std::uint64_t NATION = 96;
constexpr std::uint64_t TRAINED_STATUSES = 112;
constexpr std::uint64_t BIRTH_CITY = 120;
constexpr std::uint64_t LOAN = 168;
constexpr std::uint64_t TRAITS = 184;
constexpr std::uint64_t INTERNATIONAL = 300;
constexpr std::uint64_t YOUTH_INTERNATIONAL = 304;
constexpr std::uint64_t SEX_FLAGS = 17;
constexpr std::uint64_t RETIRING_FLAGS = 189; // below the anchor
constexpr std::uint64_t INJURY_LIST = 408;    // below the anchor
// At 16 bytes a row this allows 512 rows, which also sizes the stack arrays in
// read_trained_statuses.
constexpr std::uint64_t MAX_TRAINED_BYTES = 8192;
constexpr std::uint32_t MAX_INJURY_NAME = 64;

} // namespace

// Picks the display name in order of preference: the common name, first name and surname together,
// whichever of the two exists, then a short form of the full name.
void read_names(const MemorySource& memory, NativePlayer& player) {
    std::uint64_t anchor = player.anchor_addr;
    auto common = read_person_name_part(memory, anchor + COMMON_NAME);
    auto first = read_person_name_part(memory, anchor + FIRST_NAME);
    auto surname = read_person_name_part(memory, anchor + SURNAME);
    auto full = read_game_string(memory, player.full_name_ptr);
    // This must be known apart from the name itself, which afterwards no longer shows where it
    // came from.
    player.name_from_common = common.has_value();
    if (common)
        player.name = common;
    else if (first && surname)
        player.name = *first + " " + *surname;
    else if (first || surname)
        player.name = first ? first : surname;
    else if (full)
        player.name = short_display_name(*full);
    else
        player.name.reset();
    // The parts are moved only now, because the choice above still reads them.
    player.native_first = std::move(first);
    player.native_surname = std::move(surname);
    player.native_full = std::move(full);
}

void read_international_record(const MemorySource& memory, NativePlayer& player) {
    // Both counts come from one read of four bytes, caps in the first two and goals in the last
    // two. A short read leaves both fields as they were.
    if (std::array<std::uint8_t, 4> senior;
        memory.read_into(player.anchor_addr + INTERNATIONAL, senior) == 4) {
        player.native_caps = load_le<std::uint16_t>(senior, 0);
        player.native_intl_goals = load_le<std::uint16_t>(senior, 2);
    }
    // The youth counts are one byte each, unlike the 16-bit senior ones.
    if (std::array<std::uint8_t, 2> youth;
        memory.read_into(player.anchor_addr + YOUTH_INTERNATIONAL, youth) == 2) {
        player.native_u21_apps = youth[0];
        player.native_u21_goals = youth[1];
    }
}

void read_person_flags(const MemorySource& memory, NativePlayer& player) {
    std::uint64_t anchor = player.anchor_addr;
    // The bit is inverted: set gives 0, clear gives 1. When the byte can't be read, the field
    // keeps its value, so unknown stays distinct from either.
    if (auto flags = read_opt_u8(memory, anchor + SEX_FLAGS)) player.sex = (*flags & 0x10) ? 0 : 1;
    if (auto flags = read_opt_u8(memory, anchor - RETIRING_FLAGS)) player.is_retiring = (*flags & 0x10) != 0;
    if (auto traits = read_le<std::uint64_t>(memory, anchor + TRAITS)) player.traits_mask = *traits;
}

void read_birth_city(const MemorySource& memory, NativePlayer& player) {
    // The field holds a pointer to the city object, whose name field lies 24 bytes in.
    if (auto city = read_pointer(memory, player.anchor_addr + BIRTH_CITY))
        player.birth_city = read_name_field(memory, *city + 24);
}

std::optional<std::uint64_t> nation_object_of(const MemorySource& memory, std::uint64_t anchor) {
    return read_pointer(memory, anchor + NATION);
}

NationFields read_nation(const MemorySource& memory, std::uint64_t nation) {
    NationFields fields;
    // Read as signed, so that zero and negative values are both refused and the id keeps its
    // default.
    auto id = read_le<std::int32_t>(memory, nation + 12);
    if (id && *id >= 1) fields.id = static_cast<std::uint32_t>(*id);
    fields.name = read_name_field(memory, nation + 24);
    fields.short_name = read_name_field(memory, nation + 32);
    fields.code = read_name_field(memory, nation + 40);
    fields.adjective = read_name_field(memory, nation + 48);
    return fields;
}

void apply_nation(const NationFields& nation, NativePlayer& player) {
    // Every nation of the game has its name: an object without one is no nation, whatever its id field holds.
    if (!nation.name) return;
    player.nation_id = nation.id;
    player.nation_name = nation.name;
    player.nation_short_name = nation.short_name;
    player.nation_code = nation.code;
    player.nation_adjective = nation.adjective;
}

void read_loan(const MemorySource& memory, std::uint16_t season, NativePlayer& player) {
    // The loan lies two pointers away: the field leads to a holder, whose first word leads to the
    // loan object.
    auto holder = read_pointer(memory, player.anchor_addr + LOAN);
    if (!holder) return;
    auto loan = read_pointer(memory, *holder);
    if (!loan) return;
    // Both 0 and 0xFFFFFFFF are refused as fees; the field then keeps its value.
    if (auto fee = read_le<std::uint32_t>(memory, *loan + 176); fee && *fee >= 1 && *fee <= 0xFFFF'FFFE)
        player.loan_buy_fee = *fee;
    // The year is in the upper 16 bits and the day of the year in the lowest 9; the bits between
    // are ignored. The word 0x07E90020 gives year 2025 and day 32.
    if (auto word = read_le<std::uint32_t>(memory, *loan + 72)) {
        auto year = static_cast<std::uint16_t>(*word >> 16);
        auto day = static_cast<std::uint16_t>(*word & 0x1FF);
        // The 16-bit season is widened to int here, so season - 5 can't wrap round. For season
        // 2025 the years 2020 to 2035 pass.
        if (year >= season - 5 && year <= season + 10 && day >= 1 && day <= 366)
            player.loan_transfer_date = packed_date(year, day);
    }
}

void read_injury(const MemorySource& memory, NativePlayer& player) {
    auto list = read_pointer(memory, player.anchor_addr - INJURY_LIST);
    // The list pointer alone decides this. The returns further down give up on details and leave
    // the flag as set here.
    player.is_injured = list.has_value();
    if (!list) return;
    auto begin = read_le<std::uint64_t>(memory, *list);
    auto end = read_le<std::uint64_t>(memory, *list + 8);
    if (!begin || !end || !is_plausible(*begin) || *begin >= *end) return;
    // Just the first entry of the list is read, so one injury is described even if the list holds
    // more.
    auto injury = read_pointer(memory, *begin);
    if (!injury) return;
    auto type = read_pointer(memory, *injury + 8);
    if (!type) return;
    // Severity is stored before the name is tried, so it stays when the name turns out unusable.
    if (auto severity = read_opt_u8(memory, *type + 108); severity && *severity >= 1 && *severity <= 5)
        player.injury_severity = severity;
    auto name = read_pointer(memory, *type + 24);
    if (!name) return;
    // The name is stored as a 32-bit length followed by its characters, hence the + 4 in the read
    // below. The length is checked first because it sets how much is read.
    auto length = read_le<std::uint32_t>(memory, *name);
    if (!length || *length < 1 || *length > MAX_INJURY_NAME) return;
    auto bytes = memory.read(*name + 4, *length);
    if (!bytes || bytes->size() < *length) return;
    // One byte outside printable ASCII rejects the whole name, so stray data isn't taken for text.
    if (std::all_of(bytes->begin(), bytes->end(), [](std::uint8_t b) { return b >= 32 && b <= 126; }))
        player.injury_type = std::string(bytes->begin(), bytes->end());
}

// Each entity has one possible slot, and a newcomer simply replaces the entity there. A collision
// thus costs another read but can't give a wrong id, since the stored address is compared.
std::optional<std::uint32_t> EntityIdCache::id_of(const MemorySource& memory, std::uint64_t entity) {
    if (slots_.empty()) slots_.resize(std::size_t{1} << SLOT_BITS);
    // Entity objects are at least 8-byte aligned: the bits above those pick the slot.
    Slot& slot = slots_[((entity >> 3) * 0x9E37'79B9'7F4A'7C15ULL) >> (64 - SLOT_BITS)];
    if (slot.entity != entity) {
        auto id = read_le<std::uint32_t>(memory, entity + 12);
        // A missing or invalid id is stored as well, so a bad entity isn't read again while it
        // holds the slot.
        slot = {entity, id && is_valid_id(*id) ? id : std::nullopt};
    }
    return slot.id;
}

// Gathers the club and nation rows, sorts them by scope, entity id and hgty, and keeps one row for
// each such key.
std::vector<TrainedStatus> read_trained_statuses(const MemorySource& memory, std::uint64_t anchor,
                                                 EntityIdCache& entities) {
    auto vector = read_pointer(memory, anchor + TRAINED_STATUSES);
    if (!vector) return {};
    // Both bounds are fetched in one read: the begin address in the first 8 bytes, the end address
    // in the last 8.
    std::array<std::uint8_t, 16> bounds;
    if (memory.read_into(*vector, bounds) < bounds.size()) return {};
    auto begin = load_le<std::uint64_t>(bounds, 0);
    auto end = load_le<std::uint64_t>(bounds, 8);
    // The size must be a whole number of 16-byte rows. The order of the tests matters: end is
    // known to exceed begin before the two are subtracted.
    if (!is_plausible(begin) || end <= begin || end - begin > MAX_TRAINED_BYTES || (end - begin) % 16 != 0)
        return {};
    // At most MAX_TRAINED_BYTES, checked above: read into the stack, without allocating.
    std::array<std::uint8_t, MAX_TRAINED_BYTES> buffer;
    // The span covers just the bytes that were read, so the uninitialised rest of the buffer stays
    // out of reach, and a short read merely yields fewer rows.
    std::span<const std::uint8_t> rows(buffer.data(),
                                       memory.read_into(begin, std::span(buffer.data(), end - begin)));
    // The rows are gathered, sorted and thinned on the stack, and the result is made in one allocation: a
    // read makes this list for every player.
    struct Row {
        std::uint8_t scope = 0; // 0 club, 1 nation: the order of their names
        std::uint32_t entity_id = 0;
        std::uint16_t days = 0;
        std::uint8_t hgty = 0;
        std::uint16_t at = 0; // the row's place in the list, so that equal keys keep their order
    };
    // There is room for the largest list the size check admits, so count can't run past the end.
    std::array<Row, MAX_TRAINED_BYTES / 16> found;
    std::size_t count = 0;
    // A row holds the entity pointer in bytes 0 to 7, the days in 8 and 9, the kind in 10, the
    // type in 11 and hgty in 12.
    for (std::size_t at = 0; at + 16 <= rows.size(); at += 16) {
        std::uint8_t kind = rows[at + 10];
        std::uint8_t type = rows[at + 11];
        const bool club = kind == 1 && type == 72;
        // Kind and type must agree: 1 with 72 is a club, 8 with 70 a nation. Other pairs are
        // skipped before the entity is touched.
        if (!club && !(kind == 8 && type == 70)) continue;
        auto entity = load_le<std::uint64_t>(rows, at);
        if (!is_plausible(entity)) continue;
        auto id = entities.id_of(memory, entity);
        if (!id) continue;
        found[count] = {static_cast<std::uint8_t>(club ? 0 : 1), *id, load_le<std::uint16_t>(rows, at + 8),
                        rows[at + 12], static_cast<std::uint16_t>(count)};
        ++count;
    }
    // Days are left out of the key, so rows differing only in days count as repeats. Club 10 with
    // 100 days and then 200, both with hgty 0, yields one status with 100 days.
    auto key = [](const Row& r) { return std::tie(r.scope, r.entity_id, r.hgty); };
    auto rows_found = std::span(found.data(), count);
    // std::sort doesn't keep the order of equal elements, so `at` breaks ties; unique then keeps
    // the row that came first in memory.
    std::sort(rows_found.begin(), rows_found.end(), [](const Row& a, const Row& b) {
        return std::tie(a.scope, a.entity_id, a.hgty, a.at) < std::tie(b.scope, b.entity_id, b.hgty, b.at);
    });
    auto kept = std::unique(rows_found.begin(), rows_found.end(),
                            [&](const Row& a, const Row& b) { return key(a) == key(b); });
    std::vector<TrainedStatus> statuses;
    statuses.reserve(static_cast<std::size_t>(kept - rows_found.begin()));
    for (auto row = rows_found.begin(); row != kept; ++row)
        statuses.push_back({row->scope == 0 ? "club" : "nation", row->entity_id, row->days, row->hgty});
    return statuses;
}

// The fields are held through pointers, so the answered reference stays good when other clubs are
// added to the map, even after the lock is released.
const ClubFields& SharedClubFields::of(const MemorySource& memory, std::uint64_t club) {
    {
        std::lock_guard lock(mutex_);
        if (auto found = clubs_.find(club); found != clubs_.end()) return *found->second;
    }
    // Read without the lock, so other threads go on meanwhile; when two read the same club at once, the
    // first to store it wins and both answer its fields (the game's memory holds still during a read).
    auto fields = std::make_unique<const ClubFields>(read_club(memory, club));
    std::lock_guard lock(mutex_);
    return *clubs_.try_emplace(club, std::move(fields)).first->second;
}

// Expects anchor_addr, full_name_ptr and birth_year to be set already, as the steps here read them
// without filling them first.
void resolve_player_fields(const MemorySource& memory, std::uint16_t season, PlayerFieldCaches& caches,
                           NativePlayer& player) {
    std::uint64_t anchor = player.anchor_addr;
    read_names(memory, player);
    // Age is a plain difference of years: season 2025 and birth year 2007 give 18. An unusable
    // birth year gives 0, which index_players treats as unknown.
    player.age = player.birth_year >= 1 && player.birth_year <= season ? season - player.birth_year : 0;
    read_international_record(memory, player);
    read_contract(memory, anchor, season, player);
    read_loan(memory, season, player);
    read_injury(memory, player);
    player.trained_statuses = read_trained_statuses(memory, anchor, caches.entities);
    if (auto club = club_object_of(memory, anchor, player.is_player_coach)) {
        if (caches.shared_clubs) {
            // shared_seen remembers where the shared fields are, so later players of the same club
            // don't take the lock again. The null placeholder is replaced before it is used.
            auto [seen, fresh] = caches.shared_seen.try_emplace(*club, nullptr);
            if (fresh) seen->second = &caches.shared_clubs->of(memory, *club);
            apply_club(*seen->second, player);
        } else {
            auto cached = caches.clubs.find(*club);
            if (cached == caches.clubs.end())
                cached = caches.clubs.emplace(*club, read_club(memory, *club)).first;
            apply_club(cached->second, player);
        }
    }
    if (auto nation = nation_object_of(memory, anchor)) {
        // An object that turns out to be no nation is cached too; apply_nation skips it for each
        // player, and its memory is read once.
        auto cached = caches.nations.find(*nation);
        if (cached == caches.nations.end())
            cached = caches.nations.emplace(*nation, read_nation(memory, *nation)).first;
        apply_nation(cached->second, player);
    }
    read_person_flags(memory, player);
    read_birth_city(memory, player);
}

} // namespace tessary::reader
