#include "reader/full_read.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include <fmt/format.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/utf8.hpp"
#include "reader/club_fields.hpp"
#include "reader/fixed_width.hpp"
#include "reader/player_fields.hpp"
#include "reader/rtti_index.hpp"
#include "reader/transfer_manager.hpp"
#include "json/encode.hpp"

namespace tessary::reader {

namespace {

using Clock = std::chrono::steady_clock;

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

// The decoded record of an accepted window, with the found anchor's identity on top.
NativePlayer decode_window(std::span<const std::uint8_t> window, std::span<const std::uint8_t> buffer,
                           std::uint64_t buffer_address, std::size_t anchor, bool combined) {
    // A window of full size always decodes.
    NativePlayer player = *decode_record(window, ANCHOR_IN_WINDOW);
    take_identity(player, buffer, anchor);
    player.anchor_addr = buffer_address + anchor;
    player.is_player_coach = combined;
    return player;
}

// The resolution follows a few dozen pointers per player into small objects that lie close together, so
// it reads through this cache: whole aligned blocks are fetched once and the small reads are served from
// them. A read that a block cannot answer whole (it crosses a block boundary, or the block could not be
// read in full) goes to the source itself, so every read gives exactly what the source would give. The
// cache belongs to one run and one thread; it is emptied whenever it reaches its bound. Its blocks live in
// one buffer of the bound's size, taken on first use, so that fetching a block allocates nothing.
class BlockReads final : public MemorySource {
public:
    static constexpr std::uint64_t BLOCK_SIZE = 16 * 1024;
    static constexpr std::size_t MAX_BLOCKS = 1024; // 16 MiB

    // A cache that is one of `shares` working at once keeps its share of the bound.
    explicit BlockReads(const MemorySource& inner, std::size_t shares = 1)
        : inner_(inner),
          max_blocks_(std::max<std::size_t>(64, MAX_BLOCKS / std::max<std::size_t>(1, shares))) {}

    std::optional<Bytes> read(std::uint64_t address, std::uint64_t length) const override {
        std::uint64_t start = address & ~(BLOCK_SIZE - 1);
        std::uint64_t offset = address - start;
        if (length == 0 || length > BLOCK_SIZE - offset) return inner_.read(address, length);
        auto block = block_at(start);
        if (block.size() < offset + length) return inner_.read(address, length);
        auto first = block.begin() + static_cast<std::ptrdiff_t>(offset);
        return Bytes(first, first + static_cast<std::ptrdiff_t>(length));
    }
    std::size_t read_into(std::uint64_t address, std::span<std::uint8_t> out) const override {
        std::uint64_t start = address & ~(BLOCK_SIZE - 1);
        std::uint64_t offset = address - start;
        if (out.empty() || out.size() > BLOCK_SIZE - offset) return inner_.read_into(address, out);
        auto block = block_at(start);
        if (block.size() < offset + out.size()) return inner_.read_into(address, out);
        std::memcpy(out.data(), block.data() + offset, out.size());
        return out.size();
    }
    std::vector<MemoryRegion> all_regions() const override { return inner_.all_regions(); }
    std::vector<MemoryRegion> regions() const override { return inner_.regions(); }
    std::vector<ModuleEntry> modules() const override { return inner_.modules(); }
    std::uint32_t pid() const override { return inner_.pid(); }

private:
    // The bytes of the block at `start`, fetched on first use; none when it could not be read. The few
    // blocks used last (the player's own object, the strings and objects it points to) are found without a
    // hash lookup.
    std::span<const std::uint8_t> block_at(std::uint64_t start) const {
        for (const auto& recent : recent_)
            if (recent.slot != NO_SLOT && recent.start == start) return held(recent.slot);
        auto found = blocks_.find(start);
        if (found == blocks_.end()) {
            if (!pool_) {
                pool_ = std::make_unique_for_overwrite<std::uint8_t[]>(max_blocks_ * BLOCK_SIZE);
                sizes_.resize(max_blocks_);
                blocks_.reserve(max_blocks_);
            }
            if (blocks_.size() >= max_blocks_) {
                blocks_.clear();
                recent_.fill({});
            }
            // Blocks are only ever dropped all at once, so the held ones take the first slots.
            auto slot = static_cast<std::uint32_t>(blocks_.size());
            sizes_[slot] = inner_.read_into(start, std::span(pool_.get() + slot * BLOCK_SIZE, BLOCK_SIZE));
            found = blocks_.emplace(start, slot).first;
        }
        recent_[next_recent_] = {start, found->second};
        next_recent_ = (next_recent_ + 1) % RECENT_BLOCKS;
        return held(found->second);
    }
    std::span<const std::uint8_t> held(std::uint32_t slot) const {
        return {pool_.get() + slot * BLOCK_SIZE, sizes_[slot]};
    }

    static constexpr std::size_t RECENT_BLOCKS = 8;
    static constexpr std::uint32_t NO_SLOT = ~std::uint32_t{0};
    struct Recent {
        std::uint64_t start = 0;
        std::uint32_t slot = NO_SLOT;
    };

    const MemorySource& inner_;
    std::size_t max_blocks_;
    mutable std::unique_ptr<std::uint8_t[]> pool_;                    // max_blocks_ slots of BLOCK_SIZE
    mutable std::vector<std::size_t> sizes_;                          // the bytes each held slot got
    mutable std::unordered_map<std::uint64_t, std::uint32_t> blocks_; // block start -> slot
    mutable std::array<Recent, RECENT_BLOCKS> recent_{};
    mutable std::size_t next_recent_ = 0;
};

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

// The working state of one run.
class FullRead {
public:
    FullRead(const MemorySource& memory, Reporter reporter, ReadOptions options = {},
             ReadFigures* figures = nullptr)
        : memory_(memory), reporter_(std::move(reporter)), threads_(thread_count(options)),
          figures_(figures) {}

    NativeRead run();

private:
    ObjectKind kind_of(std::uint64_t class_pointer);
    void scan_step(std::span<const std::uint8_t> buffer, std::uint64_t address);
    // The anchor test, classification and record of the position a (steps of the anchor scan).
    void test_anchor(std::span<const std::uint8_t> buffer, std::uint64_t address, std::size_t a);
    void second_pass(std::span<const std::uint8_t> buffer, std::uint64_t address);
    void try_player(std::span<const std::uint8_t> buffer, std::uint64_t address, std::size_t anchor,
                    ObjectKind kind);
    std::uint16_t settle_season_year();
    void resolve(std::vector<NativePlayer>& players, std::uint16_t season) const;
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

void FullRead::try_player(std::span<const std::uint8_t> buffer, std::uint64_t address, std::size_t anchor,
                          ObjectKind kind) {
    const bool combined = kind == ObjectKind::PlayerAndStaff;
    std::optional<Bytes> fresh;
    auto window = window_at(memory_, buffer, address, anchor, combined, fresh);
    if (!window || !window_accepted(*window, buffer, anchor)) return;
    if (anchor >= SEASON_YEAR) {
        auto year = load_le<std::uint32_t>(buffer, anchor - SEASON_YEAR);
        if (year >= 2024 && year <= 3000) ++season_votes_[static_cast<std::uint16_t>(year)];
    }
    // Most repeats are dropped by the uid map: those are never decoded.
    auto uid = load_le<std::uint32_t>(buffer, anchor + UID);
    if (!would_store(players_, uid, load_le<std::uint64_t>(buffer, anchor + FULL_NAME))) return;
    insert_by_uid(players_, decode_window(*window, buffer, address, anchor, combined));
}

void FullRead::scan_step(std::span<const std::uint8_t> b, std::uint64_t address) {
    const std::size_t n = b.size();
    if (n < ANCHOR_IN_WINDOW + WINDOW_AFTER_ANCHOR) return;
    const std::size_t last = n - WINDOW_AFTER_ANCHOR; // the highest position whose window fits
    std::size_t a = ANCHOR_IN_WINDOW;
#if defined(__SSE2__)
    // Almost every position fails the uid test: four positions at a time are tested for a non-zero uid
    // equal to its copy, and only the positions that pass go on to the scalar tests below.
    const __m128i zero = _mm_setzero_si128();
    for (; a + 12 <= last; a += 16) {
        __m128i uids = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.data() + a + UID));
        __m128i copies = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.data() + a + UID_COPY));
        __m128i pass = _mm_andnot_si128(_mm_cmpeq_epi32(uids, zero), _mm_cmpeq_epi32(uids, copies));
        auto mask = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(pass)));
        for (; mask != 0; mask &= mask - 1)
            test_anchor(b, address, a + 4 * static_cast<std::size_t>(std::countr_zero(mask)));
    }
#endif
    for (; a <= last; a += 4)
        test_anchor(b, address, a);
}

void FullRead::test_anchor(std::span<const std::uint8_t> b, std::uint64_t address, std::size_t a) {
    auto uid = load_le<std::uint32_t>(b, a + UID);
    if (uid == 0 || load_le<std::uint32_t>(b, a + UID_COPY) != uid) return;
    if (load_le<std::uint32_t>(b, a) == 0) return;
    if (!ability_in_range(load_le<std::uint16_t>(b, a - ABILITY))) return;

    auto class_pointer = load_le<std::uint64_t>(b, a - CLASS_POINTER);
    ObjectKind kind = kind_of(class_pointer);
    if (kind == ObjectKind::Other) return;
    if (kind == ObjectKind::Staff) {
        auto full_name = load_le<std::uint64_t>(b, a + FULL_NAME);
        auto [entry, inserted] = staff_.try_emplace(uid, StaffAnchor{address + a, full_name});
        if (!inserted && entry->second.full_name_ptr == 0 && full_name != 0)
            entry->second = StaffAnchor{address + a, full_name};
        return;
    }
    if (std::find(player_classes_.begin(), player_classes_.end(), class_pointer) == player_classes_.end())
        player_classes_.push_back(class_pointer);
    try_player(b, address, a, kind);
}

void FullRead::second_pass(std::span<const std::uint8_t> b, std::uint64_t address) {
    if (player_classes_.empty()) return;
    const std::size_t n = b.size();
    constexpr std::size_t first = ANCHOR_IN_WINDOW - CLASS_POINTER;    // 312
    constexpr std::size_t reach = CLASS_POINTER + WINDOW_AFTER_ANCHOR; // 152
    // A game has one or two player classes: the common case compares against both directly.
    const std::uint64_t class_a = player_classes_[0];
    const std::uint64_t class_b = player_classes_.size() > 1 ? player_classes_[1] : class_a;
    const bool more = player_classes_.size() > 2;
    auto try_slot = [&](std::size_t p) {
        auto value = load_le<std::uint64_t>(b, p);
        if (value != class_a && value != class_b &&
            (!more ||
             std::find(player_classes_.begin() + 2, player_classes_.end(), value) == player_classes_.end()))
            return;
        if (read_edited_record(memory_, b, address, p, classes_, players_)) ++edited_;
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
        for (; p + 24 + reach <= n; p += 32) {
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
    for (; p + reach <= n; p += 8)
        try_slot(p);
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
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    return std::min(threads, MAX_READ_THREADS);
}

// Each player's pointer-borne fields. In address order, players whose objects lie close together follow
// each other, and the blocks they share are still cached; with several threads each takes one stretch of
// that order with its own block cache and field caches, and all share one store of club fields, so that
// every club is read once and all records of the same club object share its profile, as on one thread.
void FullRead::resolve(std::vector<NativePlayer>& players, std::uint16_t season) const {
    std::vector<std::pair<std::uint64_t, std::size_t>> order;
    order.reserve(players.size());
    for (std::size_t i = 0; i < players.size(); ++i)
        order.emplace_back(players[i].anchor_addr, i);
    std::sort(order.begin(), order.end());

    const std::size_t workers = std::max<std::size_t>(1, std::min<std::size_t>(threads_, order.size() / 256));
    SharedClubFields clubs;
    auto resolve_stretch = [&](std::size_t from, std::size_t to) {
        BlockReads blocks(memory_, workers);
        PlayerFieldCaches caches;
        if (workers > 1) caches.shared_clubs = &clubs;
        for (std::size_t k = from; k < to; ++k)
            resolve_player_fields(blocks, season, caches, players[order[k].second]);
    };
    if (workers == 1) {
        resolve_stretch(0, order.size());
        return;
    }
    std::vector<std::jthread> running;
    for (std::size_t w = 0; w < workers; ++w)
        running.emplace_back(resolve_stretch, order.size() * w / workers, order.size() * (w + 1) / workers);
}

NativeRead FullRead::run() {
    std::vector<MemoryRegion> regions = memory_.regions();
    std::erase_if(regions, [](const MemoryRegion& region) { return region.size < MIN_SCAN_REGION; });
    std::uint64_t total = 0;
    for (const auto& region : regions)
        total += region.size;
    if (total == 0) total = 1;

    auto scan_started = Clock::now();
    std::uint64_t done = 0;
    // One buffer serves every step: the scan only looks at the bytes each read reports.
    Bytes buffer(SCAN_READ);
    for (const auto& region : regions) {
        for (std::uint64_t offset = 0; offset < region.size; offset += SCAN_STEP) {
            std::uint64_t length = std::min(region.size, offset + SCAN_READ) - offset;
            std::span<std::uint8_t> into(buffer.data(), length);
            if (std::size_t got = memory_.read_into(region.base + offset, into); got != 0) {
                std::span<const std::uint8_t> bytes(buffer.data(), got);
                scan_step(bytes, region.base + offset);
                second_pass(bytes, region.base + offset);
            }
            std::uint64_t previous = done;
            done = std::min(total, done + SCAN_STEP);
            reporter_.step(previous, done, total);
        }
    }
    reporter_.close(total);

    auto scan_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - scan_started).count();
    std::uint16_t season = settle_season_year();

    auto resolve_started = Clock::now();
    NativeRead result;
    result.players = players_.take_all();
    resolve(result.players, season);

    BlockReads blocks(memory_);
    auto modules = memory_.modules();
    FutureMoves moves;
    if (auto manager = find_transfer_manager(blocks, modules)) {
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

std::vector<NativePlayer> PlayerMap::take_all() {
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

    // The permutation is applied in place, one cycle at a time, so no record is ever held twice.
    std::vector<NativePlayer> out = std::move(records_);
    records_.clear();
    std::vector<bool> placed(out.size(), false);
    for (std::size_t start = 0; start < out.size(); ++start) {
        if (placed[start] || to_place[start] == start) continue;
        NativePlayer held = std::move(out[start]);
        std::size_t k = start;
        while (to_place[k] != start) {
            out[k] = std::move(out[to_place[k]]);
            placed[k] = true;
            k = to_place[k];
        }
        out[k] = std::move(held);
        placed[k] = true;
    }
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
    auto index = load_le<std::uint32_t>(buffer, a);
    if (index == 0 || index == 0xFFFF'FFFF) return false;
    if (!ability_in_range(load_le<std::uint16_t>(buffer, a - ABILITY))) return false;

    auto cached = classes.find(load_le<std::uint64_t>(buffer, class_offset));
    bool combined = cached != classes.end() && cached->second == ObjectKind::PlayerAndStaff;
    std::optional<Bytes> fresh;
    auto window = window_at(memory, buffer, buffer_address, a, combined, fresh);
    if (!window || !window_accepted(*window, buffer, a)) return false;
    if (!would_store(players, uid, load_le<std::uint64_t>(buffer, a + FULL_NAME))) return false;
    return insert_by_uid(players, decode_window(*window, buffer, buffer_address, a, combined));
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
