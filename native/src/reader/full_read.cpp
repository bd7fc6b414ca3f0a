#include "reader/full_read.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <utility>

#include <fmt/format.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/utf8.hpp"
#include "platform/cores.hpp"
#include "platform/memory_advice.hpp"
#include "reader/block_reads.hpp"
#include "reader/club_fields.hpp"
#include "reader/fixed_width.hpp"
#include "reader/player_fields.hpp"
#include "reader/rtti_index.hpp"
#include "reader/transfer_manager.hpp"
#include "json/encode.hpp"

namespace tessary::reader {

namespace {
using Clock = std::chrono::steady_clock;

// Room for one record per this many bytes scanned is made before the scan, at most MAX_RECORD_ROOM.
constexpr std::uint64_t RECORD_ROOM_BYTES = 4096;
constexpr std::uint64_t MAX_RECORD_ROOM = 4'000'000;

// Offsets from the anchor that the scan itself reads.
constexpr std::size_t UID = 4;
constexpr std::size_t UID_COPY = 8;
constexpr std::size_t CLASS_POINTER = 8; // below the anchor
constexpr std::size_t ABILITY = 44;      // below the anchor
constexpr std::size_t FULL_NAME = 56;
constexpr std::size_t BIRTH_DOY = 128;
constexpr std::size_t BIRTH_YEAR = 130;
constexpr std::size_t SEASON_YEAR = 452;                                           // below the anchor
constexpr std::size_t WINDOW_AFTER_ANCHOR = RECORD_WINDOW_SIZE - ANCHOR_IN_WINDOW; // 144
// A combined player-and-staff object keeps its player part this far below the found anchor's window.
constexpr std::uint64_t COMBINED_WINDOW_BELOW = ANCHOR_IN_WINDOW + PLAYER_PART_SHIFT; // 568

// Above every index of a game's persons (a database holds about a million).
constexpr std::uint32_t MAX_EDITED_INDEX = 1u << 24;

bool ability_in_range(std::uint16_t ca) {
    return static_cast<std::uint16_t>(ca - 1) < 210;
}

// The acceptance test on the raw familiarity bytes and birth year.
bool accepts(std::span<const std::uint8_t> positions, std::uint16_t birth_year) {
    bool any = std::any_of(positions.begin(), positions.end(), [](auto v) { return v != 0; });
    bool none_above = std::none_of(positions.begin(), positions.end(), [](auto v) { return v > 20; });
    return any && none_above && birth_year >= 1900 && birth_year <= 3000;
}

// Whether insert_by_uid would store a record of this uid and full-name pointer.
bool would_store(const PlayerMap& players, std::uint32_t uid, std::uint64_t full_name_ptr) {
    const NativePlayer* stored = players.find(uid);
    return !stored || (stored->full_name_ptr == 0 && full_name_ptr != 0);
}

// Identity and birth date as the found anchor holds them, over whatever the decoded window said.
void take_identity(NativePlayer& player, std::span<const std::uint8_t> buffer, std::size_t anchor) {
    player.index = load_le<std::uint32_t>(buffer, anchor);
    player.uid = load_le<std::uint32_t>(buffer, anchor + UID);
    player.full_name_ptr = load_le<std::uint64_t>(buffer, anchor + FULL_NAME);
    player.birth_doy = load_le<std::uint16_t>(buffer, anchor + BIRTH_DOY);
    player.birth_year = load_le<std::uint16_t>(buffer, anchor + BIRTH_YEAR);
    std::tie(player.birth_month, player.birth_day) = month_and_day(player.birth_doy, player.birth_year);
}

// The record window of the object whose anchor lies at buffer[anchor]: a plain player's in the buffer
// itself, a combined one's from a fresh read 248 bytes lower (kept in `fresh`); nothing when that read
// fails.
std::optional<std::span<const std::uint8_t>> window_at(const MemorySource& memory,
                                                       std::span<const std::uint8_t> buffer,
                                                       std::uint64_t buffer_address, std::size_t anchor,
                                                       bool combined, std::optional<Bytes>& fresh) {
    if (!combined) return buffer.subspan(anchor - ANCHOR_IN_WINDOW, RECORD_WINDOW_SIZE);
    fresh = memory.read(buffer_address + anchor - COMBINED_WINDOW_BELOW, RECORD_WINDOW_SIZE);
    if (!fresh || fresh->size() < RECORD_WINDOW_SIZE) return std::nullopt;
    return std::span<const std::uint8_t>(*fresh);
}

// Whether the record at buffer[anchor] with this window passes acceptance, judged on the raw bytes the
// decoded record would carry: the window's familiarities and the found anchor's birth year.
bool window_accepted(std::span<const std::uint8_t> window, std::span<const std::uint8_t> buffer,
                     std::size_t anchor) {
    return accepts(window.first(POSITION_LABELS.size()), load_le<std::uint16_t>(buffer, anchor + BIRTH_YEAR));
}

// The decoded record of an accepted window, with the found anchor's identity on top, into a
// default-constructed record.
void decode_window(std::span<const std::uint8_t> window, std::span<const std::uint8_t> buffer,
                   std::uint64_t buffer_address, std::size_t anchor, bool combined, NativePlayer& player) {
    // A window of full size always decodes.
    decode_record_into(window, ANCHOR_IN_WINDOW, player);
    take_identity(player, buffer, anchor);
    player.anchor_addr = buffer_address + anchor;
    player.is_player_coach = combined;
}

// What insert_by_uid does with the record `decode` fills in, for a record of this uid and full-name pointer:
// a record of a new uid is decoded straight into its place among the stored ones.
template <class Decode>
bool store_decoded(PlayerMap& players, std::uint32_t uid, std::uint64_t full_name_ptr, Decode&& decode) {
    if (NativePlayer* fresh = players.add(uid)) {
        decode(*fresh);
        return true;
    }
    if (NativePlayer& stored = players.at(uid); stored.full_name_ptr == 0 && full_name_ptr != 0) {
        NativePlayer player;
        decode(player);
        stored = std::move(player);
    }
    return false;
}

// What insert_by_uid does with a decoded record: answers whether its uid was new. A record the map does not
// take is left as it was.
bool store_held(PlayerMap& players, NativePlayer&& player) {
    if (NativePlayer* stored = players.find(player.uid)) {
        if (stored->full_name_ptr == 0 && player.full_name_ptr != 0) *stored = std::move(player);
        return false;
    }
    return players.add(player.uid, std::move(player)) != nullptr;
}

// Gives out[k] the record that was at out[to_place[k]], for every k, in place: one cycle of the
// permutation at a time, so no record is ever held twice. With several threads, the cycles are shared out,
// and a long cycle is cut into pieces that move at once: each piece's first record is set aside before
// any moves, and the piece before it takes that record from there at its end.
void permute_in_place(std::vector<NativePlayer>& out, const std::vector<std::uint32_t>& to_place,
                      unsigned threads) {
    // The cycles one after another: cycle c is nodes[starts[c]] .. nodes[starts[c + 1] - 1]; each node takes
    // the record of the node after it, the last node the record of the first.
    std::vector<std::uint32_t> nodes;
    std::vector<std::size_t> starts;
    {
        std::vector<bool> seen(out.size(), false);
        for (std::uint32_t start = 0; start < out.size(); ++start) {
            if (seen[start] || to_place[start] == start) continue;
            starts.push_back(nodes.size());
            for (std::uint32_t k = start; !seen[k]; k = to_place[k]) {
                seen[k] = true;
                nodes.push_back(k);
            }
        }
        starts.push_back(nodes.size());
    }
    auto shift = [&](std::size_t from, std::size_t to) { // nodes[from .. to - 1] take their successor's
        for (std::size_t i = from; i + 1 < to; ++i)
            out[nodes[i]] = std::move(out[nodes[i + 1]]);
    };
    auto whole_cycles = [&](std::size_t first, std::size_t last) {
        for (std::size_t c = first; c < last; ++c) {
            NativePlayer held = std::move(out[nodes[starts[c]]]);
            shift(starts[c], starts[c + 1]);
            out[nodes[starts[c + 1] - 1]] = std::move(held);
        }
    };
    const std::size_t cycles = starts.size() - 1;
    constexpr std::size_t FEWEST_PER_THREAD = 4096;
    if (threads <= 1 || nodes.size() < 2 * FEWEST_PER_THREAD) {
        whole_cycles(0, cycles);
        return;
    }

    // Tasks of about `piece` nodes: runs of whole short cycles, or pieces of a long one.
    const std::size_t piece = std::max(FEWEST_PER_THREAD / 4, nodes.size() / (std::size_t{threads} * 4));
    struct Task {
        std::size_t first_cycle = 0, last_cycle = 0;  // whole cycles [first, last)
        std::size_t from = 0, to = 0, next_aside = 0; // or nodes [from, to) of one long cycle
    };
    std::vector<Task> tasks;
    std::vector<NativePlayer> aside; // the first record of each piece of a long cycle
    for (std::size_t c = 0; c < cycles;) {
        const std::size_t length = starts[c + 1] - starts[c];
        if (length <= piece) {
            Task task{c, c};
            for (std::size_t nodes_in = 0; c < cycles && nodes_in < piece; ++c) {
                const std::size_t cycle_length = starts[c + 1] - starts[c];
                if (cycle_length > piece) break;
                nodes_in += cycle_length;
            }
            task.last_cycle = c;
            tasks.push_back(task);
            continue;
        }
        const std::size_t first_aside = aside.size();
        for (std::size_t from = starts[c]; from < starts[c + 1]; from += piece) {
            const std::size_t to = std::min(starts[c + 1], from + piece);
            aside.push_back(std::move(out[nodes[from]]));
            tasks.push_back({0, 0, from, to, to == starts[c + 1] ? first_aside : aside.size()});
        }
        ++c;
    }
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t t; (t = next.fetch_add(1)) < tasks.size();) {
            const Task& task = tasks[t];
            if (task.first_cycle != task.last_cycle) {
                whole_cycles(task.first_cycle, task.last_cycle);
                continue;
            }
            shift(task.from, task.to);
            out[nodes[task.to - 1]] = std::move(aside[task.next_aside]);
        }
    };
    std::vector<std::jthread> running;
    for (unsigned w = 1; w < std::min<std::size_t>(threads, tasks.size()); ++w)
        running.emplace_back(work);
    work();
}

// How the read reports its progress; the quiet form has neither.
struct Reporter {
    std::optional<loadgame::ScanEmitter> emitter;
    std::optional<app::AppHandle> app;

    void step(std::uint64_t previous, std::uint64_t done, std::uint64_t total) {
        if (app)
            app->emit(READ_PROGRESS_EVENT,
                      json::encode(ReadProgress{std::string(READING_PHASE), done, total}));
        if (emitter)
            emitter->emit(loadgame::LoadProgress{std::string(SCAN_PHASE), done, total},
                          previous + SCAN_STEP >= total);
    }
    void close(std::uint64_t total) {
        if (app)
            app->emit(READ_PROGRESS_EVENT,
                      json::encode(ReadProgress{std::string(READING_PHASE), total, total}));
        if (emitter) emitter->emit(loadgame::LoadProgress{std::string(SCAN_PHASE), total, total}, true);
    }
};

// The positions a step's scan tests, as offsets into the step's bytes: its anchor test takes every fourth
// position from ANCHOR_IN_WINDOW to the last whose window fits, its second pass every eighth slot from
// FIRST_CLASS_SLOT to the last whose record lies whole in the step.
constexpr std::size_t FIRST_CLASS_SLOT = ANCHOR_IN_WINDOW - CLASS_POINTER;    // 312
constexpr std::size_t CLASS_SLOT_REACH = CLASS_POINTER + WINDOW_AFTER_ANCHOR; // 152

// Calls visit(a), in rising order, for the positions a = first, first + 4, ... up to last (offsets into b)
// whose uid is non-zero and equal to its copy; visit may also be called for positions that fail that test
// and must test them itself. b holds at least WINDOW_AFTER_ANCHOR bytes from last.
template <class Visit>
void for_each_anchor_candidate(std::span<const std::uint8_t> b, std::size_t first, std::size_t last,
                               Visit&& visit) {
    std::size_t a = first;
#if defined(__SSE2__)
    // Almost every position fails the uid test: four positions at a time are tested for a non-zero uid
    // equal to its copy, and only the positions that pass go on to the scalar tests.
    const __m128i zero = _mm_setzero_si128();
    for (; a + 12 <= last; a += 16) {
        __m128i uids = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.data() + a + UID));
        __m128i copies = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.data() + a + UID_COPY));
        __m128i pass = _mm_andnot_si128(_mm_cmpeq_epi32(uids, zero), _mm_cmpeq_epi32(uids, copies));
        auto mask = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(pass)));
        for (; mask != 0; mask &= mask - 1)
            visit(a + 4 * static_cast<std::size_t>(std::countr_zero(mask)));
    }
#endif
    for (; a <= last; a += 4)
        visit(a);
}

// Calls visit(p), in rising order, for the slots p = first, first + 8, ... up to last (offsets into b) that
// hold one of `classes` (the class pointer of an object whose anchor lies 8 bytes above it). b holds at
// least CLASS_SLOT_REACH bytes from last.
template <class Visit>
void for_each_class_slot(std::span<const std::uint8_t> b, std::size_t first, std::size_t last,
                         std::span<const std::uint64_t> classes, Visit&& visit) {
    if (classes.empty()) return;
    // A game has one or two player classes: the common case compares against both directly.
    const std::uint64_t class_a = classes[0];
    const std::uint64_t class_b = classes.size() > 1 ? classes[1] : class_a;
    const bool more = classes.size() > 2;
    auto try_slot = [&](std::size_t p) {
        auto value = load_le<std::uint64_t>(b, p);
        if (value != class_a && value != class_b &&
            (!more || std::find(classes.begin() + 2, classes.end(), value) == classes.end()))
            return;
        visit(p);
    };
    std::size_t p = first;
#if defined(__SSE2__)
    // Almost no slot holds a player class pointer: four slots at a time are compared with the first two
    // classes, and only a group with a hit (or any group when there are more classes) is looked at slot
    // by slot.
    if (!more) {
        const __m128i want_a = _mm_set1_epi64x(static_cast<long long>(class_a));
        const __m128i want_b = _mm_set1_epi64x(static_cast<long long>(class_b));
        // All ones in the 8-byte lanes of v that equal want: both 4-byte halves must match.
        auto lanes_equal = [](__m128i v, __m128i want) {
            __m128i halves = _mm_cmpeq_epi32(v, want);
            return _mm_and_si128(halves, _mm_shuffle_epi32(halves, _MM_SHUFFLE(2, 3, 0, 1)));
        };
        for (; p + 24 <= last; p += 32) {
            __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.data() + p));
            __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.data() + p + 16));
            __m128i hits = _mm_or_si128(_mm_or_si128(lanes_equal(low, want_a), lanes_equal(low, want_b)),
                                        _mm_or_si128(lanes_equal(high, want_a), lanes_equal(high, want_b)));
            if (_mm_movemask_epi8(hits) == 0) continue;
            for (std::size_t slot = p; slot < p + 32; slot += 8)
                try_slot(slot);
        }
    }
#endif
    for (; p <= last; p += 8)
        try_slot(p);
}

// Whether the position a of a step passes the anchor test's checks on the bytes alone: a non-zero uid equal
// to its copy, a non-zero index and an ability in range.
bool anchor_bytes_hold(std::span<const std::uint8_t> b, std::size_t a) {
    auto uid = load_le<std::uint32_t>(b, a + UID);
    return uid != 0 && load_le<std::uint32_t>(b, a + UID_COPY) == uid && load_le<std::uint32_t>(b, a) != 0 &&
           ability_in_range(load_le<std::uint16_t>(b, a - ABILITY));
}

// The season year the record at buffer[anchor] votes for, if any; a record votes when its anchor lies at
// least SEASON_YEAR bytes into its step (`in_step`, the anchor's offset in the step).
std::optional<std::uint16_t> season_vote(std::span<const std::uint8_t> buffer, std::size_t anchor,
                                         std::size_t in_step) {
    if (in_step < SEASON_YEAR) return std::nullopt;
    auto year = load_le<std::uint32_t>(buffer, anchor - SEASON_YEAR);
    if (year < 2024 || year > 3000) return std::nullopt;
    return static_cast<std::uint16_t>(year);
}

bool holds(std::span<const std::uint64_t> classes, std::uint64_t class_pointer) {
    return std::find(classes.begin(), classes.end(), class_pointer) != classes.end();
}

// With several threads, the scan's steps are read and searched on worker threads, each step apart from
// the read's state: a worker notes what the step holds, in the order the one-thread scan meets it, and the
// calling thread takes the steps' finds in address order, applying to each exactly the rules the
// one-thread scan applies where it meets it. So the kept records, their order, the first-wins rules and
// the progress events are the same on any number of threads.

// Class pointer -> kind for the workers of one scan. Each pointer is classified once (twice at most when
// two workers meet it at the same moment; the game's memory holds still during a read, so both get the
// same kind). The player classes any worker has met so far are kept here too.
class SharedKinds {
public:
    explicit SharedKinds(const MemorySource& memory) : memory_(memory) {}

    ObjectKind of(std::uint64_t class_pointer, ClassKindCache& local) {
        if (auto found = local.find(class_pointer); found != local.end()) return found->second;
        std::optional<ObjectKind> known;
        {
            std::lock_guard lock(mutex_);
            if (auto found = kinds_.find(class_pointer); found != kinds_.end()) known = found->second;
        }
        if (!known) {
            auto name = rtti_class_name(memory_, class_pointer);
            known = name ? object_kind_of(*name) : ObjectKind::Other;
            std::lock_guard lock(mutex_);
            kinds_.try_emplace(class_pointer, *known);
        }
        local.emplace(class_pointer, *known);
        return *known;
    }

    // Adds the player classes a worker met and answers every player class met so far.
    std::vector<std::uint64_t> meet_player_classes(std::span<const std::uint64_t> met) {
        std::lock_guard lock(mutex_);
        for (std::uint64_t class_pointer : met)
            if (!holds(player_classes_, class_pointer)) player_classes_.push_back(class_pointer);
        return player_classes_;
    }

private:
    const MemorySource& memory_;
    std::mutex mutex_;
    ClassKindCache kinds_;
    std::vector<std::uint64_t> player_classes_;
};

// What one step holds, in the order the one-thread scan meets it. A record worth keeping is decoded by the
// worker, as the one-thread scan would decode it, and moved into the read's records only when the read
// keeps it. The calling thread gives emptied finds back to the workers, so a worker's finds reuse their
// storage.
struct StepFinds {
    static constexpr std::uint32_t NO_RECORD = ~std::uint32_t{0};
    // A position that passed the anchor test on a staff or player object.
    struct Anchor {
        std::uint64_t address = 0;
        std::uint64_t class_pointer = 0;
        std::uint64_t full_name = 0;
        std::uint32_t uid = 0;
        ObjectKind kind = ObjectKind::Other;
        // A player's record whose window passed acceptance, and its season vote.
        std::uint32_t record = NO_RECORD;
        std::optional<std::uint16_t> vote;
    };
    // A record whose uid copies differ, found by the second pass behind one of `searched_classes`, that
    // read_edited_record would take into an empty map.
    struct Edited {
        std::uint64_t class_pointer = 0;
        std::uint32_t record = 0;
    };

    // Room for this many records is made at the start: about what a step of a large game holds.
    static constexpr std::size_t TYPICAL_RECORDS = 4096;

    StepFinds() = default;
    explicit StepFinds(std::size_t records_room) {
        anchors.reserve(records_room);
        records.reserve(records_room);
        platform::prefer_large_pages(records.data(), records.capacity() * sizeof(NativePlayer));
    }

    bool read = false; // whether the step's read gave any bytes
    std::vector<Anchor> anchors;
    std::vector<Edited> edited;
    std::vector<NativePlayer> records;           // decoded, with the found anchor's identity on top
    std::vector<std::uint64_t> searched_classes; // the classes the second pass looked for

    std::uint32_t hold(std::span<const std::uint8_t> window, std::span<const std::uint8_t> buffer,
                       std::uint64_t buffer_address, std::size_t anchor, bool combined) {
        decode_window(window, buffer, buffer_address, anchor, combined, records.emplace_back());
        return static_cast<std::uint32_t>(records.size() - 1);
    }
    void clear() {
        read = false;
        anchors.clear();
        edited.clear();
        records.clear();
        searched_classes.clear();
    }
};

// One worker's search of steps: the scan's tests on the bytes alone, with its own cache of class kinds.
// A step is read in slices of SLICE bytes into a small buffer, each with the bytes around it that the tests
// of its positions look at, and both passes go over a slice while it is fresh in the cache. A slice's
// positions are tested exactly as in the step read whole; a slice that cannot be read whole sends the
// worker back to the step read whole, so any source gives what one read of the step gives.
class StepScanner {
public:
    static constexpr std::uint64_t SLICE = 256 * 1024;
    // Bytes before and after a slice that its positions' tests look at: the season year lies SEASON_YEAR
    // bytes below an anchor, and a second-pass slot reaches CLASS_SLOT_REACH bytes beyond itself.
    static constexpr std::uint64_t BEFORE = SEASON_YEAR;
    static constexpr std::uint64_t AFTER = CLASS_SLOT_REACH;

    StepScanner(const MemorySource& memory, SharedKinds& kinds)
        : memory_(memory), kinds_(kinds), buffer_(BEFORE + SLICE + AFTER) {}

    // Searches the step into `finds`. A search that holds more than `most_records` records after a slice
    // is given up: answers false, with `finds` emptied.
    bool scan(std::uint64_t address, std::uint64_t length, StepFinds& finds,
              std::size_t most_records = SIZE_MAX) {
        met_.clear();
        bool searched = false;
        bool whole = false;
        for (std::uint64_t from = 0; from < length && finds.records.size() <= most_records; from += SLICE) {
            const std::uint64_t to = std::min(length, from + SLICE);
            const std::uint64_t start = from >= BEFORE ? from - BEFORE : 0;
            const std::uint64_t end = std::min(length, to + AFTER);
            std::span<std::uint8_t> into(buffer_.data(), end - start);
            if (memory_.read_into(address + start, into) != into.size()) {
                finds.clear();
                scan_whole(address, length, finds);
                whole = true;
                break;
            }
            slice(into, address + start, start, from, to, length, searched, finds);
        }
        if (finds.records.size() > most_records) {
            finds.clear();
            return false;
        }
        if (!whole) finds.read = true;
        return true;
    }

private:
    // The step read whole, as on one thread.
    void scan_whole(std::uint64_t address, std::uint64_t length, StepFinds& finds) {
        met_.clear();
        Bytes whole(length);
        std::size_t got = memory_.read_into(address, whole);
        if (got == 0) return;
        bool searched = false;
        slice(std::span<const std::uint8_t>(whole.data(), got), address, 0, 0, got, got, searched, finds);
        finds.read = true;
    }

    // Tests the positions [from, to) of a step of `length` bytes, whose bytes from `start` on lie in b (at
    // `address`). The second pass of every slice looks for the classes fixed at the first slice: every
    // player class met so far by any worker. When the step is taken, the classes the one-thread scan looks
    // for there are among them unless a step before it, or a later slice of it, met one first.
    void slice(std::span<const std::uint8_t> b, std::uint64_t address, std::uint64_t start,
               std::uint64_t from, std::uint64_t to, std::uint64_t length, bool& searched, StepFinds& finds) {
        const std::uint64_t first = std::max<std::uint64_t>(from, ANCHOR_IN_WINDOW);
        if (length >= RECORD_WINDOW_SIZE) {
            const std::uint64_t last = std::min(to - 1, length - WINDOW_AFTER_ANCHOR);
            if (first <= last)
                for_each_anchor_candidate(b, first - start, last - start,
                                          [&](std::size_t a) { anchor_at(b, address, a, a + start, finds); });
        }
        if (!searched) {
            finds.searched_classes = kinds_.meet_player_classes(met_);
            searched = true;
        }
        const std::uint64_t first_slot = std::max<std::uint64_t>(from, FIRST_CLASS_SLOT);
        if (length >= FIRST_CLASS_SLOT + CLASS_SLOT_REACH) {
            const std::uint64_t last_slot = std::min(to - 1, length - CLASS_SLOT_REACH);
            if (first_slot <= last_slot)
                for_each_class_slot(b, first_slot - start, last_slot - start, finds.searched_classes,
                                    [&](std::size_t p) { edited_at(b, address, p, finds); });
        }
        if (!met_.empty()) kinds_.meet_player_classes(met_);
    }

    void anchor_at(std::span<const std::uint8_t> b, std::uint64_t address, std::size_t a,
                   std::uint64_t in_step, StepFinds& finds) {
        if (!anchor_bytes_hold(b, a)) return;
        auto class_pointer = load_le<std::uint64_t>(b, a - CLASS_POINTER);
        ObjectKind kind = kinds_.of(class_pointer, local_);
        if (kind == ObjectKind::Other) return;
        StepFinds::Anchor hit{address + a, class_pointer, load_le<std::uint64_t>(b, a + FULL_NAME),
                              load_le<std::uint32_t>(b, a + UID), kind};
        if (kind != ObjectKind::Staff) {
            if (!holds(met_, class_pointer)) met_.push_back(class_pointer);
            const bool combined = kind == ObjectKind::PlayerAndStaff;
            std::optional<Bytes> fresh;
            auto window = window_at(memory_, b, address, a, combined, fresh);
            if (window && window_accepted(*window, b, a)) {
                hit.vote = season_vote(b, a, static_cast<std::size_t>(in_step));
                hit.record = finds.hold(*window, b, address, a, combined);
            }
        }
        finds.anchors.push_back(hit);
    }

    // The tests of read_edited_record on the bytes alone; the map's own come when the step is taken.
    void edited_at(std::span<const std::uint8_t> b, std::uint64_t address, std::size_t class_offset,
                   StepFinds& finds) {
        const std::size_t a = class_offset + CLASS_POINTER;
        auto uid = load_le<std::uint32_t>(b, a + UID);
        if (uid == 0 || uid == load_le<std::uint32_t>(b, a + UID_COPY)) return;
        auto index = load_le<std::uint32_t>(b, a);
        if (index == 0 || index >= MAX_EDITED_INDEX) return;
        if (!ability_in_range(load_le<std::uint16_t>(b, a - ABILITY))) return;
        auto class_pointer = load_le<std::uint64_t>(b, class_offset);
        bool combined = kinds_.of(class_pointer, local_) == ObjectKind::PlayerAndStaff;
        std::optional<Bytes> fresh;
        auto window = window_at(memory_, b, address, a, combined, fresh);
        if (!window || !window_accepted(*window, b, a)) return;
        finds.edited.push_back({class_pointer, finds.hold(*window, b, address, a, combined)});
    }

    const MemorySource& memory_;
    SharedKinds& kinds_;
    Bytes buffer_;
    ClassKindCache local_;
    std::vector<std::uint64_t> met_; // the player classes of the step's anchors
};

// The working state of one run.
class FullRead {
public:
    FullRead(const MemorySource& memory, Reporter reporter, ReadOptions options = {},
             ReadFigures* figures = nullptr)
        : memory_(memory), reporter_(std::move(reporter)), threads_(thread_count(options)),
          figures_(figures) {}

    NativeRead run();

private:
    // One read of the scan: SCAN_READ bytes (fewer at a region's end) every SCAN_STEP bytes of a region.
    struct Step {
        std::uint64_t address = 0;
        std::uint64_t length = 0;
    };

    ObjectKind kind_of(std::uint64_t class_pointer);
    // The scan on the calling thread alone, and on worker threads; both end with every step reported.
    void scan_here(const std::vector<Step>& steps, std::uint64_t total);
    void scan_on_workers(const std::vector<Step>& steps, std::uint64_t total);
    void scan_step(std::span<const std::uint8_t> buffer, std::uint64_t address);
    // The anchor test, classification and record of the position a (steps of the anchor scan).
    void test_anchor(std::span<const std::uint8_t> buffer, std::uint64_t address, std::size_t a);
    void second_pass(std::span<const std::uint8_t> buffer, std::uint64_t address);
    void try_player(std::span<const std::uint8_t> buffer, std::uint64_t address, std::size_t anchor,
                    ObjectKind kind);
    // What a worker found in a step, taken as the one-thread scan takes each find where it meets it.
    void take(StepFinds& finds, const Step& step);
    void note_staff(std::uint32_t uid, std::uint64_t anchor, std::uint64_t full_name);
    // A player class met by the anchor test: the second pass looks for it from now on.
    void note_player_class(std::uint64_t class_pointer, ObjectKind kind);
    std::uint16_t settle_season_year();
    // Resolves every player's pointer-borne fields; `alongside` runs on the calling thread meanwhile.
    void resolve(std::vector<NativePlayer>& players, std::uint16_t season,
                 const std::function<void()>& alongside) const;
    static unsigned thread_count(const ReadOptions& options);

    const MemorySource& memory_;
    Reporter reporter_;
    unsigned threads_;
    ReadFigures* figures_;
    ClassKindCache classes_;
    std::vector<std::uint64_t> player_classes_;
    PlayerMap players_;
    std::map<std::uint32_t, StaffAnchor> staff_;
    std::map<std::uint16_t, std::uint32_t> season_votes_;
    std::uint64_t edited_ = 0;
};

ObjectKind FullRead::kind_of(std::uint64_t class_pointer) {
    auto cached = classes_.find(class_pointer);
    if (cached != classes_.end()) return cached->second;
    auto name = rtti_class_name(memory_, class_pointer);
    ObjectKind kind = name ? object_kind_of(*name) : ObjectKind::Other;
    classes_.emplace(class_pointer, kind);
    return kind;
}

void FullRead::note_staff(std::uint32_t uid, std::uint64_t anchor, std::uint64_t full_name) {
    auto [entry, inserted] = staff_.try_emplace(uid, StaffAnchor{anchor, full_name});
    if (!inserted && entry->second.full_name_ptr == 0 && full_name != 0)
        entry->second = StaffAnchor{anchor, full_name};
}

void FullRead::note_player_class(std::uint64_t class_pointer, ObjectKind kind) {
    if (holds(player_classes_, class_pointer)) return;
    player_classes_.push_back(class_pointer);
    // Workers classify on their own: the second pass on this thread still finds each player class's kind.
    classes_.try_emplace(class_pointer, kind);
}

void FullRead::try_player(std::span<const std::uint8_t> buffer, std::uint64_t address, std::size_t anchor,
                          ObjectKind kind) {
    const bool combined = kind == ObjectKind::PlayerAndStaff;
    std::optional<Bytes> fresh;
    auto window = window_at(memory_, buffer, address, anchor, combined, fresh);
    if (!window || !window_accepted(*window, buffer, anchor)) return;
    if (auto year = season_vote(buffer, anchor, anchor)) ++season_votes_[*year];
    // Most repeats are dropped by the uid map: those are never decoded.
    auto uid = load_le<std::uint32_t>(buffer, anchor + UID);
    if (!would_store(players_, uid, load_le<std::uint64_t>(buffer, anchor + FULL_NAME))) return;
    store_decoded(
        players_, uid, load_le<std::uint64_t>(buffer, anchor + FULL_NAME),
        [&](NativePlayer& player) { decode_window(*window, buffer, address, anchor, combined, player); });
}

void FullRead::scan_step(std::span<const std::uint8_t> b, std::uint64_t address) {
    if (b.size() < RECORD_WINDOW_SIZE) return;
    for_each_anchor_candidate(b, ANCHOR_IN_WINDOW, b.size() - WINDOW_AFTER_ANCHOR,
                              [&](std::size_t a) { test_anchor(b, address, a); });
}

void FullRead::test_anchor(std::span<const std::uint8_t> b, std::uint64_t address, std::size_t a) {
    if (!anchor_bytes_hold(b, a)) return;
    auto class_pointer = load_le<std::uint64_t>(b, a - CLASS_POINTER);
    ObjectKind kind = kind_of(class_pointer);
    if (kind == ObjectKind::Other) return;
    if (kind == ObjectKind::Staff) {
        note_staff(load_le<std::uint32_t>(b, a + UID), address + a, load_le<std::uint64_t>(b, a + FULL_NAME));
        return;
    }
    note_player_class(class_pointer, kind);
    try_player(b, address, a, kind);
}

void FullRead::second_pass(std::span<const std::uint8_t> b, std::uint64_t address) {
    if (b.size() < FIRST_CLASS_SLOT + CLASS_SLOT_REACH) return;
    for_each_class_slot(b, FIRST_CLASS_SLOT, b.size() - CLASS_SLOT_REACH, player_classes_,
                        [&](std::size_t p) {
                            if (read_edited_record(memory_, b, address, p, classes_, players_)) ++edited_;
                        });
}

void FullRead::take(StepFinds& finds, const Step& step) {
    if (!finds.read) return;
    for (const auto& hit : finds.anchors) {
        if (hit.kind == ObjectKind::Staff) {
            note_staff(hit.uid, hit.address, hit.full_name);
            continue;
        }
        note_player_class(hit.class_pointer, hit.kind);
        if (hit.record == StepFinds::NO_RECORD) continue;
        if (hit.vote) ++season_votes_[*hit.vote];
        store_held(players_, std::move(finds.records[hit.record]));
    }
    if (player_classes_.empty()) return;
    if (!std::ranges::all_of(player_classes_, [&](auto c) { return holds(finds.searched_classes, c); })) {
        // The worker did not know every class this step's second pass looks for (a step before it met
        // one first): the step is read again and passed here, as on one thread.
        Bytes buffer(step.length);
        if (std::size_t got = memory_.read_into(step.address, buffer); got != 0)
            second_pass(std::span<const std::uint8_t>(buffer.data(), got), step.address);
        return;
    }
    for (const auto& hit : finds.edited) {
        if (!holds(player_classes_, hit.class_pointer)) continue;
        if (store_held(players_, std::move(finds.records[hit.record]))) ++edited_;
    }
}

void FullRead::scan_here(const std::vector<Step>& steps, std::uint64_t total) {
    std::uint64_t done = 0;
    // One buffer serves every step: the scan only looks at the bytes each read reports.
    Bytes buffer(SCAN_READ);
    for (const Step& step : steps) {
        std::span<std::uint8_t> into(buffer.data(), step.length);
        if (std::size_t got = memory_.read_into(step.address, into); got != 0) {
            std::span<const std::uint8_t> bytes(buffer.data(), got);
            scan_step(bytes, step.address);
            second_pass(bytes, step.address);
        }
        std::uint64_t previous = done;
        done = std::min(total, done + SCAN_STEP);
        reporter_.step(previous, done, total);
    }
}

// Workers take the steps in address order, each read into the worker's own buffer and searched there; the
// calling thread takes each step's finds in that order as soon as they are there, and reports the step.
// Workers keep at most a few steps ahead of it, so the finds waiting to be taken stay few. A worker with
// no step within that reach searches a later step ahead of its turn, and keeps what it found only when
// the step holds few records (a stretch of memory without players); a step holding more is searched again
// in its turn. So while the calling thread is busy storing the records of a crowded stretch, the workers
// get on with the empty ones beyond it.
void FullRead::scan_on_workers(const std::vector<Step>& steps, std::uint64_t total) {
    const std::size_t workers = std::min<std::size_t>(threads_, steps.size());
    const std::size_t ahead = workers;
    // The most records a step searched ahead of its turn may hold to be kept.
    constexpr std::size_t FEW_RECORDS = 64;
    SharedKinds kinds(memory_);
    std::vector<std::unique_ptr<StepFinds>> found(steps.size());
    // Where each step stands: not yet searched, being searched, found and waiting to be taken, or searched
    // ahead of its turn and found to hold too many records to keep.
    enum class State : std::uint8_t { Open, Busy, Found, Crowded };
    std::vector<State> state(steps.size(), State::Open);
    // The finds of the steps within reach, and the workers' scanners and finds for steps searched ahead,
    // are made here, so that their storage comes from the calling thread's allocations and is given back
    // whole at the end, rather than kept by the allocator for each worker thread.
    std::vector<std::unique_ptr<StepFinds>> spare; // emptied finds, their storage kept
    for (std::size_t k = 0; k < ahead; ++k)
        spare.push_back(std::make_unique<StepFinds>(StepFinds::TYPICAL_RECORDS));
    std::vector<std::unique_ptr<StepScanner>> scanners;
    std::vector<std::unique_ptr<StepFinds>> early_finds;
    for (std::size_t w = 0; w < workers; ++w) {
        scanners.push_back(std::make_unique<StepScanner>(memory_, kinds));
        early_finds.push_back(std::make_unique<StepFinds>(4 * FEW_RECORDS));
    }
    std::mutex mutex;
    std::condition_variable ready;   // a step's finds are there
    std::condition_variable advance; // the calling thread took a step, a step turned out crowded, or stop
    std::size_t taken = 0;
    std::size_t early_from = 0; // no step before it is open, beyond the reach of the calling thread
    bool stopped = false;
    // The records' storage just beyond the stored ones is made writable by a worker ahead of time, so
    // that the calling thread stores records without waiting for the system to make their pages.
    constexpr std::uintptr_t PREPARE_AHEAD = 16 << 20;
    constexpr std::uintptr_t PREPARE_AT_LEAST = 2 << 20;
    std::uintptr_t prepared = 0;                            // the calling thread's: made writable up to here
    std::pair<std::uintptr_t, std::uintptr_t> to_prepare{}; // for the next worker that takes a step

    // The step to search next, and whether it is ahead of its turn; nothing when no step is left.
    auto pick = [&]() -> std::optional<std::pair<std::size_t, bool>> {
        const std::size_t reach = std::min(steps.size(), taken + ahead);
        for (std::size_t s = taken; s < reach; ++s)
            if (state[s] == State::Open || state[s] == State::Crowded) return std::pair{s, false};
        early_from = std::max(early_from, reach);
        while (early_from < steps.size() && state[early_from] != State::Open)
            ++early_from;
        if (early_from < steps.size()) return std::pair{early_from, true};
        return std::nullopt;
    };
    auto work = [&](StepScanner& scanner, StepFinds& early) {
        for (;;) {
            std::optional<std::pair<std::size_t, bool>> next;
            std::pair<std::uintptr_t, std::uintptr_t> prepare{};
            std::unique_ptr<StepFinds> finds;
            {
                std::unique_lock lock(mutex);
                advance.wait(lock, [&] { return stopped || (next = pick()); });
                if (stopped) return;
                prepare = std::exchange(to_prepare, {});
                state[next->first] = State::Busy;
                if (!next->second && !spare.empty()) {
                    finds = std::move(spare.back());
                    spare.pop_back();
                }
            }
            if (prepare.second > prepare.first)
                platform::prepare_for_writing(reinterpret_cast<void*>(prepare.first),
                                              prepare.second - prepare.first);
            const auto [s, ahead_of_turn] = *next;
            if (ahead_of_turn) {
                early.clear();
                bool few = scanner.scan(steps[s].address, steps[s].length, early, FEW_RECORDS);
                if (few) {
                    // Kept in finds of its own size; the worker's own stay ready for the next step.
                    finds = std::make_unique<StepFinds>();
                    finds->read = early.read;
                    finds->anchors = early.anchors;
                    finds->edited = early.edited;
                    finds->records.reserve(early.records.size());
                    for (auto& record : early.records)
                        finds->records.push_back(std::move(record));
                    finds->searched_classes = early.searched_classes;
                }
                {
                    std::lock_guard lock(mutex);
                    state[s] = few ? State::Found : State::Crowded;
                    if (few) found[s] = std::move(finds);
                }
                if (few)
                    ready.notify_all();
                else
                    advance.notify_all();
                continue;
            }
            if (finds)
                finds->clear(); // taken finds are emptied here, off the calling thread
            else
                finds = std::make_unique<StepFinds>();
            scanner.scan(steps[s].address, steps[s].length, *finds);
            {
                std::lock_guard lock(mutex);
                state[s] = State::Found;
                found[s] = std::move(finds);
            }
            ready.notify_all();
        }
    };
    std::vector<std::jthread> running;
    // Whatever ends the calling thread's part, the workers stop before they are joined.
    auto stop = [&] {
        {
            std::lock_guard lock(mutex);
            stopped = true;
        }
        advance.notify_all();
    };
    struct StopOnExit {
        decltype(stop)& call;
        ~StopOnExit() { call(); }
    };
    StopOnExit stop_on_exit{stop};
    for (std::size_t w = 0; w < workers; ++w)
        running.emplace_back(work, std::ref(*scanners[w]), std::ref(*early_finds[w]));

    std::uint64_t done = 0;
    for (std::size_t s = 0; s < steps.size(); ++s) {
        std::unique_ptr<StepFinds> finds;
        {
            std::unique_lock lock(mutex);
            ready.wait(lock, [&] { return found[s] != nullptr; });
            finds = std::move(found[s]);
        }
        take(*finds, steps[s]);
        auto room = players_.room();
        const auto room_from = reinterpret_cast<std::uintptr_t>(room.data());
        const auto room_to = room_from + room.size();
        if (prepared < room_from || prepared > room_to) prepared = room_from; // first, or the storage moved
        const std::uintptr_t prepare_to = std::min(room_to, room_from + PREPARE_AHEAD);
        {
            std::lock_guard lock(mutex);
            if (prepare_to >= prepared + PREPARE_AT_LEAST) {
                // A range no worker has taken yet is widened rather than replaced, so that no stretch of
                // the storage is left for this thread to fault in itself.
                const bool pending = to_prepare.second == prepared;
                to_prepare = {pending ? to_prepare.first : prepared, prepare_to};
                prepared = prepare_to;
            }
            ++taken;
            // Finds made for a step searched ahead are as small as what it held: those are dropped.
            if (finds->records.capacity() >= StepFinds::TYPICAL_RECORDS) spare.push_back(std::move(finds));
        }
        advance.notify_all();
        std::uint64_t previous = done;
        done = std::min(total, done + SCAN_STEP);
        reporter_.step(previous, done, total);
    }
}

std::uint16_t FullRead::settle_season_year() {
    if (season_votes_.empty()) return DEFAULT_SEASON_YEAR;
    auto best = std::max_element(season_votes_.begin(), season_votes_.end(),
                                 [](const auto& x, const auto& y) { return x.second < y.second; });
    std::uint16_t season = best->first;
    players_.erase_if([season](const NativePlayer& player) { return player.birth_year > season; });
    return season;
}

unsigned FullRead::thread_count(const ReadOptions& options) {
    unsigned threads = options.threads;
    if (threads == 0) threads = platform::usable_cores();
    return std::min(threads, MAX_READ_THREADS);
}

// Each player's pointer-borne fields. In address order, players whose objects lie close together follow
// each other, and the blocks they share are still cached; with several threads each takes stretches of
// that order with its own block cache and field caches, and all share one store of club fields, so that
// every club is read once and all records of the same club object share its profile, as on one thread.
void FullRead::resolve(std::vector<NativePlayer>& players, std::uint16_t season,
                       const std::function<void()>& alongside) const {
    std::vector<std::pair<std::uint64_t, std::size_t>> order;
    order.reserve(players.size());
    for (std::size_t i = 0; i < players.size(); ++i)
        order.emplace_back(players[i].anchor_addr, i);
    std::sort(order.begin(), order.end());

    const std::size_t workers = std::max<std::size_t>(1, std::min<std::size_t>(threads_, order.size() / 256));
    SharedClubFields clubs;
    // The threads take stretches of the order one after another until none is left, so that none waits
    // long for the others at the end; the calling thread joins them once `alongside` is done.
    const std::size_t stretch = std::max<std::size_t>(256, order.size() / (workers * 16));
    std::atomic<std::size_t> next{0};
    auto resolve_stretches = [&] {
        BlockReads blocks(memory_, workers);
        PlayerFieldCaches caches;
        if (workers > 1) caches.shared_clubs = &clubs;
        for (std::size_t from; (from = next.fetch_add(stretch)) < order.size();)
            for (std::size_t k = from; k < std::min(order.size(), from + stretch); ++k)
                resolve_player_fields(blocks, season, caches, players[order[k].second]);
    };
    if (workers == 1) {
        resolve_stretches();
        alongside();
        return;
    }
    std::vector<std::jthread> running;
    for (std::size_t w = 0; w < workers; ++w)
        running.emplace_back(resolve_stretches);
    alongside();
    if (next.load() < order.size()) resolve_stretches();
}

NativeRead FullRead::run() {
    std::vector<MemoryRegion> regions = memory_.regions();
    std::erase_if(regions, [](const MemoryRegion& region) { return region.size < MIN_SCAN_REGION; });
    std::uint64_t total = 0;
    for (const auto& region : regions)
        total += region.size;
    if (total == 0) total = 1;

    std::vector<Step> steps;
    for (const auto& region : regions)
        for (std::uint64_t offset = 0; offset < region.size; offset += SCAN_STEP)
            steps.push_back({region.base + offset, std::min(region.size, offset + SCAN_READ) - offset});

    // Room for the records a large game holds is taken at once, so that the records are not moved again
    // each time their storage fills up: only address space until a record is stored in it. A game denser
    // than this only makes the storage grow as it would have.
    players_.reserve(
        static_cast<std::size_t>(std::min<std::uint64_t>(total / RECORD_ROOM_BYTES, MAX_RECORD_ROOM)));
    // Hundreds of megabytes of records are written for the first time: in large pages, that takes a few
    // hundred page faults instead of tens of thousands, and a fault costs far more than the bytes it makes.
    {
        auto room = players_.room();
        platform::prefer_large_pages(room.data(), room.size());
    }

    auto scan_started = Clock::now();
    if (threads_ > 1 && steps.size() > 1) {
        scan_on_workers(steps, total);
        // The storage made writable ahead of the records and not used goes back to the system.
        auto room = players_.room();
        platform::give_back(room.data(), room.size());
    } else {
        scan_here(steps, total);
    }
    reporter_.close(total);

    auto scan_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - scan_started).count();
    std::uint16_t season = settle_season_year();

    auto resolve_started = Clock::now();
    NativeRead result;
    result.players = players_.take_all(threads_);
    // The transfer manager is searched for while the players are resolved: the search needs none of them.
    // Its cache takes a worker's share of the bound, as the resolution's caches hold theirs meanwhile.
    BlockReads blocks(memory_, threads_);
    std::optional<std::uint64_t> manager;
    resolve(result.players, season, [&] { manager = find_transfer_manager(blocks, memory_.modules()); });

    FutureMoves moves;
    if (manager) {
        ClubsByUid clubs;
        clubs.reserve(result.players.size());
        for (const auto& player : result.players)
            clubs.emplace(player.uid, player.club_id);
        moves = walk_transfer_list(blocks, *manager, clubs, season);
    }
    apply_future_transfers(result.players, moves);
    auto resolve_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - resolve_started).count();

    result.staff_anchors = std::move(staff_);
    if (figures_)
        *figures_ = ReadFigures{static_cast<double>(scan_ms), static_cast<double>(resolve_ms), threads_};
    if (const char* perf = std::getenv(PERF_ENV); perf && utf8_lossy(perf) == perf) {
        auto line =
            fmt::format("[perf] read_all: scan={}ms (+{} edited) resolve={}ms players={} staff_cand={}\n",
                        scan_ms, edited_, resolve_ms, result.players.size(), result.staff_anchors.size());
        std::fputs(line.c_str(), stderr);
    }
    return result;
}

} // namespace

ObjectKind object_kind_of(std::string_view class_name) {
    if (class_name.find("AND_NON_PLAYER") != std::string_view::npos) return ObjectKind::PlayerAndStaff;
    if (class_name.find("ACTUAL_PLAYER") != std::string_view::npos) return ObjectKind::Player;
    if (class_name.find("ACTUAL_NON_PLAYER") != std::string_view::npos) return ObjectKind::Staff;
    return ObjectKind::Other;
}

bool passes_acceptance(const NativePlayer& player) {
    return accepts(player.positions, player.birth_year);
}

NativePlayer* PlayerMap::place_of(std::uint32_t uid) const {
    auto found = places_.find(uid);
    if (found == places_.end()) throw std::out_of_range("PlayerMap::at: no record of this uid");
    return const_cast<NativePlayer*>(&records_[found->second]);
}

NativePlayer* PlayerMap::find(std::uint32_t uid) {
    auto found = places_.find(uid);
    return found == places_.end() ? nullptr : &records_[found->second];
}

const NativePlayer* PlayerMap::find(std::uint32_t uid) const {
    auto found = places_.find(uid);
    return found == places_.end() ? nullptr : &records_[found->second];
}

bool PlayerMap::emplace(std::uint32_t uid, NativePlayer player) {
    auto [entry, inserted] = places_.try_emplace(uid, static_cast<std::uint32_t>(records_.size()));
    if (inserted) records_.push_back(std::move(player));
    return inserted;
}

bool PlayerMap::reserve(std::size_t records) {
    try {
        records_.reserve(records);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

std::span<std::byte> PlayerMap::room() noexcept {
    return {reinterpret_cast<std::byte*>(records_.data() + records_.size()),
            (records_.capacity() - records_.size()) * sizeof(NativePlayer)};
}

NativePlayer* PlayerMap::add(std::uint32_t uid) {
    if (places_.contains(uid)) return nullptr;
    return placed(uid, records_.emplace_back());
}

NativePlayer* PlayerMap::add(std::uint32_t uid, NativePlayer&& player) {
    if (places_.contains(uid)) return nullptr;
    return placed(uid, records_.emplace_back(std::move(player)));
}

NativePlayer* PlayerMap::placed(std::uint32_t uid, NativePlayer& record) {
    try {
        places_.emplace(uid, static_cast<std::uint32_t>(records_.size() - 1));
    } catch (...) {
        records_.pop_back();
        throw;
    }
    return &record;
}

std::vector<NativePlayer> PlayerMap::take_all(unsigned threads) {
    // to_place[k]: the record that goes to place k. The records a predicate dropped follow the kept ones
    // and are cut off at the end.
    std::vector<std::uint32_t> to_place;
    to_place.reserve(records_.size());
    std::vector<bool> kept(records_.size(), false);
    for (const auto& [uid, place] : places_) {
        to_place.push_back(place);
        kept[place] = true;
    }
    const std::size_t count = to_place.size();
    for (std::uint32_t place = 0; place < records_.size(); ++place)
        if (!kept[place]) to_place.push_back(place);
    places_.clear();

    std::vector<NativePlayer> out = std::move(records_);
    records_.clear();
    permute_in_place(out, to_place, threads);
    out.resize(count);
    return out;
}

bool insert_by_uid(PlayerMap& players, NativePlayer&& player) {
    NativePlayer* stored = players.find(player.uid);
    if (!stored) return players.emplace(player.uid, std::move(player));
    if (stored->full_name_ptr == 0 && player.full_name_ptr != 0) *stored = std::move(player);
    return false;
}

bool read_edited_record(const MemorySource& memory, std::span<const std::uint8_t> buffer,
                        std::uint64_t buffer_address, std::size_t class_offset, const ClassKindCache& classes,
                        PlayerMap& players) {
    if (class_offset < ANCHOR_IN_WINDOW - CLASS_POINTER ||
        class_offset + CLASS_POINTER + WINDOW_AFTER_ANCHOR > buffer.size())
        return false;
    const std::size_t a = class_offset + CLASS_POINTER;
    auto uid = load_le<std::uint32_t>(buffer, a + UID);
    if (uid == 0 || uid == load_le<std::uint32_t>(buffer, a + UID_COPY)) return false;
    if (const NativePlayer* stored = players.find(uid); stored && stored->full_name_ptr != 0) return false;
    // A person's index counts the game's persons; a larger one is the half of a pointer or other bytes
    // written over the record, whose uid is then no person's either.
    auto index = load_le<std::uint32_t>(buffer, a);
    if (index == 0 || index >= MAX_EDITED_INDEX) return false;
    if (!ability_in_range(load_le<std::uint16_t>(buffer, a - ABILITY))) return false;

    auto cached = classes.find(load_le<std::uint64_t>(buffer, class_offset));
    bool combined = cached != classes.end() && cached->second == ObjectKind::PlayerAndStaff;
    std::optional<Bytes> fresh;
    auto window = window_at(memory, buffer, buffer_address, a, combined, fresh);
    if (!window || !window_accepted(*window, buffer, a)) return false;
    auto full_name = load_le<std::uint64_t>(buffer, a + FULL_NAME);
    if (!would_store(players, uid, full_name)) return false;
    return store_decoded(players, uid, full_name, [&](NativePlayer& player) {
        decode_window(*window, buffer, buffer_address, a, combined, player);
    });
}

NativeRead read_all(const MemorySource& memory) {
    return FullRead(memory, Reporter{}).run();
}

NativeRead read_all(const MemorySource& memory, const ReadOptions& options, ReadFigures* figures) {
    return FullRead(memory, Reporter{}, options, figures).run();
}

NativeRead read_all(const MemorySource& memory, loadgame::ScanEmitter emitter) {
    return FullRead(memory, Reporter{std::move(emitter), std::nullopt}).run();
}

NativeRead read_all(const MemorySource& memory, app::AppHandle app) {
    return FullRead(memory, Reporter{std::nullopt, std::move(app)}).run();
}

} // namespace tessary::reader
