#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "app/app_handle.hpp"
#include "loadgame/progress.hpp"
#include "reader/memory.hpp"
#include "reader/record.hpp"
#include "json/record.hpp"

// The full read: every player of the running game and the addresses of every staff member, found by
// scanning all of the game's readable memory for person records and asking the game's own run-time type
// information what each hit is. It writes nothing, never fails and never logs; what cannot be read is
// left out.
namespace tessary::reader {

// Where a staff member's object lies: its anchor and the person's full-name pointer (0 when absent).
struct StaffAnchor {
    std::uint64_t anchor_addr = 0;
    std::uint64_t full_name_ptr = 0;
    bool operator==(const StaffAnchor&) const = default;
};

// The result of a full read: every accepted player (one per uid, resolved, in no defined order) and one
// staff anchor per uid.
struct NativeRead {
    std::vector<NativePlayer> players;
    std::map<std::uint32_t, StaffAnchor> staff_anchors;
};

// The payload of "read-progress": bytes of the scanned regions done out of the total.
struct ReadProgress {
    std::string phase;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    bool operator==(const ReadProgress&) const = default;
};

inline constexpr std::string_view READ_PROGRESS_EVENT = "read-progress";
inline constexpr std::string_view READING_PHASE = "reading";
inline constexpr std::string_view SCAN_PHASE = "scan";

// Regions smaller than this hold no game data worth a scan.
inline constexpr std::uint64_t MIN_SCAN_REGION = 0x10000;
// A scan step covers this many bytes; each read adds a record window's worth of overlap so that every
// record whose window lies inside the region is seen whole in one step.
inline constexpr std::uint64_t SCAN_STEP = 4 * 1024 * 1024;
inline constexpr std::uint64_t SCAN_READ = SCAN_STEP + RECORD_WINDOW_SIZE;
// The season year assumed when no record tells it.
inline constexpr std::uint16_t DEFAULT_SEASON_YEAR = 2025;
// Environment variable that asks for the timing line on standard error.
inline constexpr const char* PERF_ENV = "ROZIZURUZ_OVOV";

// What a game object is, from its class name.
enum class ObjectKind : std::uint8_t { Other = 0, Player = 1, PlayerAndStaff = 2, Staff = 3 };

// The kind a decorated class name stands for; the combined class is tested first, as its name contains
// both of the others.
ObjectKind object_kind_of(std::string_view class_name);

// Class pointer -> kind, each pointer classified once per read.
using ClassKindCache = std::unordered_map<std::uint64_t, ObjectKind>;
// uid -> the player record kept for it. The records lie in one vector, in the order their uids were first
// met, and a hash table of uids gives each its place; taken out, they come in the order of that table, as
// a hash map of the records themselves would give them. A read holds a few hundred thousand records of
// about a kilobyte each: kept this way, each is stored once, with no node of its own, and is never copied
// into a second container at the end.
class PlayerMap {
public:
    bool empty() const noexcept { return places_.empty(); }
    std::size_t size() const noexcept { return places_.size(); }
    bool contains(std::uint32_t uid) const { return places_.contains(uid); }

    // The record of uid, or nullptr.
    NativePlayer* find(std::uint32_t uid);
    const NativePlayer* find(std::uint32_t uid) const;
    // The record of uid; std::out_of_range when there is none.
    NativePlayer& at(std::uint32_t uid) { return *place_of(uid); }
    const NativePlayer& at(std::uint32_t uid) const { return *place_of(uid); }

    // Stores the record under uid when uid has none; answers whether it was stored.
    bool emplace(std::uint32_t uid, NativePlayer player);
    // A new default-constructed record stored under uid when uid has none, to be filled in its place;
    // nullptr when uid has one.
    NativePlayer* add(std::uint32_t uid);
    // The record stored under uid when uid has none, and its place; nullptr (the record left as it was)
    // when uid has one.
    NativePlayer* add(std::uint32_t uid, NativePlayer&& player);

    // Makes room for this many records without moving the stored ones again until it is used up; answers
    // false, changing nothing, when the room cannot be had.
    bool reserve(std::size_t records);

    // The storage made for records not stored yet, which the next records stored are written into.
    std::span<std::byte> room() noexcept;

    // Drops every record the predicate holds for.
    template <class Predicate> void erase_if(Predicate predicate) {
        std::erase_if(places_, [&](const auto& entry) { return predicate(records_[entry.second]); });
    }

    // Every record, in the order of the uid table; leaves the map empty. The records are moved into that
    // order on up to `threads` threads.
    std::vector<NativePlayer> take_all(unsigned threads = 1);

private:
    NativePlayer* place_of(std::uint32_t uid) const;
    // Enters the record just added last under uid; takes it back out if that fails.
    NativePlayer* placed(std::uint32_t uid, NativePlayer& record);

    std::vector<NativePlayer> records_;                       // in the order their uids were first met
    std::unordered_map<std::uint32_t, std::uint32_t> places_; // uid -> place in records_
};

// Whether a decoded record looks like a real player: some position familiarity, none above 20, and a
// birth year in 1900..3000.
bool passes_acceptance(const NativePlayer& player);

// Keeps the record for its uid: a new uid is stored; a stored record without a full-name pointer gives way
// to one with it; otherwise the stored one stays. Answers whether the uid was new.
bool insert_by_uid(PlayerMap& players, NativePlayer&& player);

// The second pass of the scan: tries the object whose class pointer lies at buffer[class_offset] (the
// anchor 8 bytes above it) as a player whose two uid copies differ, which the anchor test never takes.
// `buffer_address` is the game address of buffer[0]. Answers true when it added a new uid.
bool read_edited_record(const MemorySource& memory, std::span<const std::uint8_t> buffer,
                        std::uint64_t buffer_address, std::size_t class_offset, const ClassKindCache& classes,
                        PlayerMap& players);

// How a full read runs. Every choice gives the same NativeRead and the same events.
struct ReadOptions {
    // Worker threads for the read's separable work inside the one call: 0 takes one per core the process
    // may run on (at most MAX_READ_THREADS), 1 reads on the caller's thread alone.
    unsigned threads = 0;
};
inline constexpr unsigned MAX_READ_THREADS = 8;

// What a read took, for measurements.
struct ReadFigures {
    double scan_ms = 0;
    double resolve_ms = 0;
    unsigned threads = 1;
};

// The quiet form: no events.
NativeRead read_all(const MemorySource& memory);
NativeRead read_all(const MemorySource& memory, const ReadOptions& options, ReadFigures* figures = nullptr);
// The load form: "load-progress" with the phase "scan", thinned to one event per 150 ms by the emitter,
// except the step that reaches the total and a closing event.
NativeRead read_all(const MemorySource& memory, loadgame::ScanEmitter emitter);
// The native form: "read-progress" with the phase "reading" after every step and a closing event.
NativeRead read_all(const MemorySource& memory, app::AppHandle app);

} // namespace tessary::reader

template <> struct tessary::json::Record<tessary::reader::ReadProgress> {
    using T = tessary::reader::ReadProgress;
    static constexpr std::string_view name = "ReadProgress";
    static constexpr auto fields =
        std::tuple{field("phase", &T::phase), field("done", &T::done), field("total", &T::total)};
};
