#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "reader/club_fields.hpp"
#include "reader/memory.hpp"
#include "reader/record.hpp"

// The fields of a player that live behind the pointers of his person object. Each reader leaves its
// fields at their defaults when a read fails or a value is out of range; none reports an error.
namespace tessary::reader {

// name, native_first, native_surname, native_full and name_from_common, from the name parts at
// anchor+72/+80/+88 and the full-name string the record's full_name_ptr points to.
void read_names(const MemorySource& memory, NativePlayer& player);

// native_caps, native_intl_goals, native_u21_apps, native_u21_goals.
void read_international_record(const MemorySource& memory, NativePlayer& player);
// sex (anchor+17), is_retiring (anchor-189), traits_mask (anchor+184), birth_city (anchor+120).
void read_person_flags(const MemorySource& memory, NativePlayer& player);
void read_birth_city(const MemorySource& memory, NativePlayer& player);

// What a nation object gives every player of it.
struct NationFields {
    std::uint32_t id = 0; // 0 when the game's id is below 1
    std::optional<std::string> name;
    std::optional<std::string> short_name;
    std::optional<std::string> code;
    std::optional<std::string> adjective;
};
std::optional<std::uint64_t> nation_object_of(const MemorySource& memory, std::uint64_t anchor);
NationFields read_nation(const MemorySource& memory, std::uint64_t nation);
void apply_nation(const NationFields& nation, NativePlayer& player);

// loan_buy_fee and loan_transfer_date from the loan behind anchor+168.
void read_loan(const MemorySource& memory, std::uint16_t season, NativePlayer& player);

// is_injured (an injury list exists), injury_severity and injury_type of the list's first injury.
void read_injury(const MemorySource& memory, NativePlayer& player);

// Entity object address -> its id when valid, for the entities met last: a club or nation many players
// share is read once, and the table neither grows nor allocates per entity, however many there are. An
// entity whose slot another took since is read again, which gives the same id (the game's memory holds
// still during a read).
class EntityIdCache {
public:
    // The id of the entity object at `entity` (a plausible address), read through `memory` unless held.
    std::optional<std::uint32_t> id_of(const MemorySource& memory, std::uint64_t entity);

private:
    static constexpr unsigned SLOT_BITS = 12;
    struct Slot {
        std::uint64_t entity = 0; // 0: empty
        std::optional<std::uint32_t> id;
    };
    std::vector<Slot> slots_; // 1 << SLOT_BITS of them, made on first use
};
// The trained statuses behind anchor+112, sorted by scope, entity id and category, repeats dropped.
std::vector<TrainedStatus> read_trained_statuses(const MemorySource& memory, std::uint64_t anchor,
                                                 EntityIdCache& entities);

// The club fields of one read, shared by the threads that resolve its players: each club object is read
// once (twice at most when two threads meet it at the same moment; the first stored is kept), and every
// player of it gets the same profile. Safe to use from several threads at once.
class SharedClubFields {
public:
    // The fields of the club object, read through `memory` the first time it is asked for.
    const ClubFields& of(const MemorySource& memory, std::uint64_t club);

private:
    std::mutex mutex_;
    std::unordered_map<std::uint64_t, std::unique_ptr<const ClubFields>> clubs_; // stable addresses
};

// The caches that make each club, nation and status entity be read once in one read. With `shared_clubs`
// set, clubs are kept there instead of in `clubs`, and `shared_seen` keeps the ones this thread has had
// from it, so that it asks the shared store once per club.
struct PlayerFieldCaches {
    std::unordered_map<std::uint64_t, ClubFields> clubs;
    std::unordered_map<std::uint64_t, NationFields> nations;
    EntityIdCache entities;
    SharedClubFields* shared_clubs = nullptr;
    std::unordered_map<std::uint64_t, const ClubFields*> shared_seen;
};

// Fills every pointer-borne field of a decoded record whose anchor_addr, full_name_ptr, birth_year and
// is_player_coach are set, in the order names, age, international record and sex, contract, loan,
// retirement, injury, trained statuses, club, nation, traits, birth city.
void resolve_player_fields(const MemorySource& memory, std::uint16_t season, PlayerFieldCaches& caches,
                           NativePlayer& player);

} // namespace tessary::reader
