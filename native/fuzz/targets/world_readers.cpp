// What each family of game-memory readers makes of a world whose heap holds anything at all: a small
// synthetic world, built once per edition, with the input's changes written over its heap. An input is a
// list of changes, each
//   u16 object (an index into the heap addresses some pointer of the world points at), u16 offset from it,
//   u8 length, then that many bytes,
// so mutations land on the objects the readers follow: wild pointers, self-loops, lengths and counts of any
// size, classes swapped for one another. Every reader must come back with an answer.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app_harness.hpp"
#include "fuzz_target.hpp"
#include "loadgame/progress.hpp"
#include "reader/club_fields.hpp"
#include "reader/fm27_club_identity.hpp"
#include "reader/fm27_contracts.hpp"
#include "reader/fm27_reoffset.hpp"
#include "reader/full_read.hpp"
#include "reader/knowledge.hpp"
#include "reader/managed_scopes.hpp"
#include "reader/national_squad.hpp"
#include "reader/scan.hpp"
#include "reader/staff.hpp"
#include "reader/stats.hpp"
#include "reader/transfer_manager.hpp"
#include "synthetic/world.hpp"

namespace tessary::fuzz {
namespace {

namespace synthetic = testkit::synthetic;
using reader::Bytes;
using reader::MemoryRegion;
using reader::MemorySource;
using reader::ModuleEntry;

// The world's size is fixed and small, since each edition's world stays in memory for the whole
// run.
constexpr std::size_t WORLD_PLAYERS = 120;
constexpr std::size_t WORLD_STAFF = 12;
// How many of the world's players the per-player readers visit.
constexpr std::size_t VISITED_PLAYERS = 24;
// A change carries at most 255 bytes, so one input alters at most 64 * 255 = 16320 bytes. Input
// after the last change taken is ignored.
constexpr std::size_t MAX_CHANGES = 64;

// The world's memory with bytes changed over it; reads elsewhere are the world's own.
class ChangedMemory final : public MemorySource {
public:
    // Only a reference is kept, so the base must outlive this object. Here the base belongs to a
    // static world.
    explicit ChangedMemory(const MemorySource& base) : base_(base) {}

    // Each changed byte has its own entry, so where two changes overlap the later one wins.
    void change(std::uint64_t address, std::span<const std::uint8_t> bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            changed_[address + i] = bytes[i];
    }

    // The base alone decides what can be read: a change at an address it refuses stays unseen.
    std::optional<Bytes> read(std::uint64_t address, std::uint64_t length) const override {
        auto bytes = base_.read(address, length);
        if (!bytes) return bytes;
        // lower_bound gives addresses at or above the start, so the subtraction cannot wrap, while
        // address + length could near the top of the address space. For a read of 8 bytes at
        // 0x1000, a change at 0x1003 lands in byte 3 and one at 0x1008 ends the loop.
        for (auto it = changed_.lower_bound(address);
             it != changed_.end() && it->first - address < bytes->size(); ++it)
            (*bytes)[it->first - address] = it->second;
        return bytes;
    }
    // Changes go only over the bytes the base really delivered. Past that count the buffer stays
    // as the base left it.
    std::size_t read_into(std::uint64_t address, std::span<std::uint8_t> out) const override {
        std::size_t got = base_.read_into(address, out);
        for (auto it = changed_.lower_bound(address); it != changed_.end() && it->first - address < got; ++it)
            out[it->first - address] = it->second;
        return got;
    }
    // Regions, modules and the process id come straight from the base, so changes alter contents
    // and never the memory map.
    std::vector<MemoryRegion> all_regions() const override { return base_.all_regions(); }
    std::vector<MemoryRegion> regions() const override { return base_.regions(); }
    std::vector<ModuleEntry> modules() const override { return base_.modules(); }
    std::uint32_t pid() const override { return base_.pid(); }

private:
    const MemorySource& base_;
    std::map<std::uint64_t, std::uint8_t> changed_;
};

// Shared by all inputs and handed out as const. An input's changes live in its own ChangedMemory,
// so none carries over to the next.
struct WorldImage {
    synthetic::World world;
    std::unique_ptr<MemorySource> memory;
    // Every heap address some 8-byte word of the world points at, ascending: the objects and fields the
    // readers follow.
    std::vector<std::uint64_t> pointed_at;
};

WorldImage build(synthetic::Edition edition) {
    WorldImage image;
    synthetic::WorldOptions options;
    // The seed is fixed because inputs name objects by index: a kept input means the same changes
    // only while the world comes out the same.
    options.seed = 7;
    options.players = WORLD_PLAYERS;
    options.staff = WORLD_STAFF;
    options.edition = edition;
    options.version = synthetic::default_version(edition);
    image.world = synthetic::build_world(options);
    image.memory = synthetic::memory_of(image.world.image);
    // A set drops repeated targets and keeps them ascending, which gives each address one stable
    // index.
    std::set<std::uint64_t> targets;
    // The range is half open: a segment's end address is outside it. The lower bound is tested
    // first, so the unsigned subtraction cannot wrap.
    auto in_heap = [&](std::uint64_t address) {
        for (const auto& segment : image.world.image.segments)
            if (!segment.module_image && address >= segment.address &&
                address - segment.address < segment.bytes.size())
                return true;
        return false;
    };
    for (const auto& segment : image.world.image.segments) {
        if (segment.module_image) continue;
        // Words are taken at multiples of 8 from the segment's start, and a shorter rest at its
        // end is skipped. Any value that falls inside the heap counts, whether or not it was meant
        // as a pointer.
        for (std::size_t at = 0; at + 8 <= segment.bytes.size(); at += 8) {
            std::uint64_t word;
            std::memcpy(&word, segment.bytes.data() + at, 8);
            if (word != 0 && in_heap(word)) targets.insert(word);
        }
    }
    image.pointed_at.assign(targets.begin(), targets.end());
    return image;
}

const WorldImage& world_of(synthetic::Edition edition) {
    // Each world is built at most once and kept until exit. This static is initialised on the
    // first call whatever the edition, the FM27 one on the first call that asks for it.
    static const WorldImage fm26 = build(synthetic::Edition::Fm26);
    if (edition == synthetic::Edition::Fm26) return fm26;
    static const WorldImage fm27 = build(synthetic::Edition::Fm27);
    return fm27;
}

// The world's memory with the input's changes; an input that ends inside a change keeps what came whole.
ChangedMemory changed_world(const WorldImage& image, Input input) {
    ChangedMemory memory(*image.memory);
    std::size_t at = 0;
    // Five bytes are a change's whole header, so a shorter rest ends the list. A change of length
    // zero writes nothing but still uses up one of the 64.
    for (std::size_t count = 0; count < MAX_CHANGES && at + 5 <= input.size(); ++count) {
        std::uint16_t object, offset;
        // memcpy takes the fields in the machine's own byte order and from any alignment; change()
        // writes them the same way.
        std::memcpy(&object, input.data() + at, 2);
        std::memcpy(&offset, input.data() + at + 2, 2);
        std::size_t length = input[at + 4];
        at += 5;
        // The length is cut to what is left: a length byte of 200 with 10 bytes behind it writes
        // those 10, and the next test ends the loop.
        length = std::min(length, input.size() - at);
        // Both remainders make every header usable. Offset 0x0408 becomes 8, so a change starts
        // within 1023 bytes of its object. The list of targets must not be empty, as the remainder
        // would divide by zero, and an index of 16 bits reaches only its first 65536 entries.
        std::uint64_t address = image.pointed_at[object % image.pointed_at.size()] + offset % 0x400;
        memory.change(address, input.subspan(at, length));
        at += length;
    }
    return memory;
}

// A change as the input spells it.
std::string change(std::uint16_t object, std::uint16_t offset, std::string_view bytes) {
    // The fields follow the order changed_world reads them in: object, offset, length, bytes. The
    // length is a single byte, so a text longer than 255 would get a length that does not match
    // it.
    std::string text(reinterpret_cast<const char*>(&object), 2);
    text.append(reinterpret_cast<const char*>(&offset), 2);
    text.push_back(static_cast<char>(bytes.size()));
    text.append(bytes);
    return text;
}

std::string word(std::uint64_t value) {
    return {reinterpret_cast<const char*>(&value), 8};
}

// Seeds: the world as it is, then one change of each kind the corruption of a heap brings.
std::vector<std::string> seeds_of(synthetic::Edition edition) {
    const auto& image = world_of(edition);
    // Reduced here as changed_world reduces it, so image.pointed_at[object(17)] below is the very
    // address that a change to object 17 starts from.
    const auto object = [&](std::size_t i) {
        return static_cast<std::uint16_t>(i % image.pointed_at.size());
    };
    std::uint64_t some_object = image.pointed_at[object(17)];
    // The empty input holds no change, so the readers see the world unaltered.
    return {
        "",
        change(object(3), 0, word(0x0000'7fff'dead'beef)), // a wild pointer
        change(object(17), 8, word(some_object)),          // a loop back to the object
        change(object(29), 16, std::string("\xff\xff\xff\x7f\xff\xff\xff\xff", 8)), // a huge length
        change(object(41), 0, word(image.pointed_at[object(5)])), // one object's class for another
    };
}

std::vector<std::string> fm26_seeds() {
    return seeds_of(synthetic::Edition::Fm26);
}
std::vector<std::string> fm27_seeds() {
    return seeds_of(synthetic::Edition::Fm27);
}

// Pointers into the world's heap and module, lengths and counts, for the mutator to splice in. Built from
// the layout's fixed bases, so that registering the targets builds no world.
std::vector<std::string> dictionary() {
    // Each word is 8 bytes long, the width of the pointers the world holds, so splicing one in can
    // replace a whole pointer.
    std::vector<std::string> words;
    for (std::uint64_t offset : {0x0ull, 0x40ull, 0x100ull, 0x1000ull, 0x10000ull, 0x100000ull})
        words.push_back(word(synthetic::WORLD_HEAP_BASE + offset));
    for (std::uint64_t offset : {0x1000ull, 0x2000ull, 0x10000ull})
        words.push_back(word(synthetic::DEFAULT_MODULE_BASE + offset));
    // Zero, one and values at the edges of common widths: the largest signed and unsigned 32-bit
    // numbers, one just past 16 bits, and all 64 bits set.
    for (std::uint64_t value : {0ull, 1ull, 0xffffffffull, 0x7fffffffull, 0x10000ull, ~0ull})
        words.push_back(word(value));
    return words;
}

// An outcome from counts: how many, bucketed, and which optional parts came back.
Outcome count_outcome(Outcome outcome, std::size_t count) {
    // The bucket is the count's bit length, capped at 16: 0 gives 0, 1 gives 1, 5 gives 3, 120
    // gives 7, and 32768 or more gives 16.
    std::size_t bucket = 0;
    while (count > 0 && bucket < 16) {
        count >>= 1;
        ++bucket;
    }
    // Multiplying by 17 leaves room for the 17 buckets 0 to 16, so a new count never runs into the
    // one before. count_outcome(1, 120) is 1 * 17 + 7 = 24.
    return outcome * 17 + bucket;
}

// Two values more in an outcome.
Outcome mix(Outcome outcome, std::uint64_t first, std::uint64_t second) {
    // The outcome so far is the seed of the next hash, so the order of calls matters. The explicit
    // size keeps zero bytes in the hash.
    std::uint64_t words[] = {first, second};
    return hash_outcome({reinterpret_cast<const char*>(words), sizeof words}, outcome);
}

// Returns every player; callers stop at VISITED_PLAYERS themselves. The records come from the
// unaltered world, so their anchor addresses are right even where the memory behind them has
// changed.
const std::vector<reader::NativePlayer>& visited_players(const WorldImage& image) {
    return image.world.players;
}

Outcome run_staff(Input input) {
    const auto& image = world_of(synthetic::Edition::Fm26);
    auto memory = changed_world(image, input);
    auto staff = reader::read_staff(memory, synthetic::WORLD_SEASON_YEAR);
    Outcome outcome = count_outcome(1, staff.size());
    // Uids and job counts are mixed in list order, so the same staff in another order is another
    // outcome.
    for (const auto& member : staff)
        outcome = mix(outcome, member.uid, member.jobs.size());
    return outcome;
}

Outcome run_clubs(Input input) {
    const auto& image = world_of(synthetic::Edition::Fm26);
    auto memory = changed_world(image, input);
    Outcome outcome = 2;
    const auto& players = visited_players(image);
    for (std::size_t i = 0; i < std::min(players.size(), VISITED_PLAYERS); ++i) {
        auto club = reader::club_object_of(memory, players[i].anchor_addr, players[i].is_player_coach);
        // With no club there is nothing to read, but the factor still records at which player the
        // lookup came back empty.
        if (!club) {
            outcome = outcome * 3;
            continue;
        }
        auto fields = reader::read_club(memory, *club);
        // apply_club writes into the player it is given, so it gets a copy; the world's records
        // must stay as they are for later inputs.
        reader::NativePlayer player = players[i];
        reader::apply_club(fields, player);
        outcome = mix(outcome, player.club_id.value_or(0), player.club_profile != nullptr);
    }
    return outcome;
}

Outcome run_knowledge(Input input) {
    const auto& image = world_of(synthetic::Edition::Fm26);
    auto memory = changed_world(image, input);
    // The levels are read once for the whole world, the nationalities player by player below. Each
    // count goes into the outcome in turn.
    auto levels = reader::read_knowledge_levels(memory);
    Outcome outcome = count_outcome(3, levels.size());
    const auto& players = visited_players(image);
    for (std::size_t i = 0; i < std::min(players.size(), VISITED_PLAYERS); ++i)
        outcome =
            count_outcome(outcome, reader::read_player_nationalities(memory, players[i].anchor_addr).size());
    return outcome;
}

Outcome run_statistics(Input input) {
    const auto& image = world_of(synthetic::Edition::Fm26);
    auto memory = changed_world(image, input);
    // The table comes from the world's own records, not the changed memory, so rows read from
    // damaged memory are matched against true indexes. emplace keeps the first player where an
    // index repeats.
    reader::PlayersByIndex players_by_index;
    for (const auto& player : image.world.players)
        players_by_index.emplace(player.index, player.uid);
    auto rows = reader::read_native_stats(memory, players_by_index);
    auto totals = reader::sum_native_stats(rows, players_by_index);
    Outcome outcome = count_outcome(count_outcome(4, rows.size()), totals.size());
    const auto& players = visited_players(image);
    for (std::size_t i = 0; i < std::min(players.size(), VISITED_PLAYERS); ++i) {
        bool block = reader::read_player_season_block(memory, players[i].anchor_addr).has_value();
        bool career = reader::read_career_totals(memory, players[i].anchor_addr).has_value();
        // Two bits per player: a season block adds 2 and career totals add 1, so a player with
        // only the block leaves 2 in the low bits.
        outcome = outcome * 4 + block * 2 + career;
    }
    return outcome;
}

Outcome run_transfers(Input input) {
    const auto& image = world_of(synthetic::Edition::Fm26);
    auto memory = changed_world(image, input);
    // These are the clubs of the unaltered world, so the reader gets sound clubs beside possibly
    // damaged moves.
    reader::ClubsByUid clubs_by_uid;
    for (const auto& player : image.world.players)
        clubs_by_uid.emplace(player.uid, player.club_id);
    auto moves = reader::read_future_moves(memory, clubs_by_uid, synthetic::WORLD_SEASON_YEAR);
    Outcome outcome = count_outcome(5, moves.size());
    // Only the uid of each move counts here, and xor gives the same result in any order.
    for (const auto& [uid, move] : moves)
        outcome ^= mix(0, uid, 0); // the map's order is no outcome
    return outcome;
}

Outcome run_national_squads(Input input) {
    const auto& image = world_of(synthetic::Edition::Fm26);
    auto memory = changed_world(image, input);
    Outcome outcome = 6;
    // Both values of the flag run over the same changed memory, so one input tests both ways to
    // the squads. Their two counts keep separate places in the outcome.
    for (bool prefer_class_index : {true, false})
        outcome = count_outcome(
            outcome, reader::read_national_squads(memory, image.world.players, prefer_class_index).size());
    return outcome;
}

Outcome run_managed_scopes(Input input) {
    // One harness serves every input of the process, while the progress context is made anew for
    // each.
    static testkit::AppHarness harness;
    const auto& image = world_of(synthetic::Edition::Fm26);
    auto memory = changed_world(image, input);
    loadgame::LoadProgressContext progress(harness.app());
    auto scopes = reader::detect_managed_scopes(memory, progress);
    return count_outcome(7, scopes.roster.size());
}

// The FM27 re-offset passes over the players as the full read gives them, their moved fields cleared.
std::vector<reader::NativePlayer> reoffset_players(const MemorySource& memory, const WorldImage& image,
                                                   reader::Fm27ReoffsetCounts& counts) {
    // The passes work on a copy. Clearing must come before the profile pass, or values from the
    // world's records could stand where that pass found nothing.
    auto players = image.world.players;
    reader::fm27_clear_reoffset_fields(players);
    counts = reader::fm27_reoffset_profiles(memory, players);
    return players;
}

Outcome run_fm27_reoffset(Input input) {
    const auto& image = world_of(synthetic::Edition::Fm27);
    auto memory = changed_world(image, input);
    reader::Fm27ReoffsetCounts counts;
    auto players = reoffset_players(memory, image, counts);
    Outcome outcome = 8;
    // Each player adds one bit, set when the pass left a club profile, so the outcome tells which
    // players got one and not only how many.
    for (const auto& player : players)
        outcome = outcome * 2 + (player.club_profile != nullptr);
    return outcome;
}

Outcome run_fm27_identity(Input input) {
    const auto& image = world_of(synthetic::Edition::Fm27);
    auto memory = changed_world(image, input);
    // The players are the unaltered records; only the memory behind them carries the changes.
    auto identity = reader::fm27_club_identity(memory, image.world.players);
    return count_outcome(count_outcome(9, identity.names.size()), identity.sub_team_links.size());
}

Outcome run_fm27_contracts(Input input) {
    const auto& image = world_of(synthetic::Edition::Fm27);
    auto memory = changed_world(image, input);
    reader::Fm27ReoffsetCounts counts;
    auto players = reoffset_players(memory, image, counts);
    // This looks only at the players that the pass above has refilled, so it must follow
    // reoffset_players.
    auto profiles = reader::fm27_profile_checks(players);
    // The names the world was built with are the reference. The names read from changed memory are
    // then verified against them, so a change that reaches a name can alter the verdict.
    reader::ClubNameMap name_table;
    for (const auto& [id, name] : image.world.fm27_identity.names)
        name_table.emplace(id, name.name);
    auto identity = reader::fm27_club_identity(memory, image.world.players);
    auto names = reader::fm27_verify_read(name_table, identity.names);
    // The profile verdict has weight 2 and the name verdict weight 1, above a base of 40, so the
    // two stay apart in the outcome.
    return 10 * 4 + profiles.passed * 2 + names.passed;
}

Outcome run_scan(Input input) {
    const auto& image = world_of(synthetic::Edition::Fm26);
    auto memory = changed_world(image, input);
    // The run scan and the full read are separate calls over the same memory. Whether the scan
    // found a span makes the base 22 or 23, before the counts from the full read.
    auto span = reader::scan_player_runs(memory);
    auto read = reader::read_all(memory);
    Outcome outcome = count_outcome(count_outcome(11 * 2 + span.has_value(), read.players.size()),
                                    read.staff_anchors.size());
    for (const auto& player : read.players)
        outcome = mix(outcome, player.uid, player.ca);
    return outcome;
}

// EDITION picks only the seeds; the world is chosen inside RUN. The two must agree, because a
// seed's object numbers index the target list of its own edition's world.
#define WORLD_TARGET(NAME, RUN, EDITION)                                                                     \
    TESSARY_FUZZ_TARGET({.name = NAME,                                                                       \
                         .run = &RUN,                                                                        \
                         .dictionary = dictionary(),                                                         \
                         .seeds = EDITION == synthetic::Edition::Fm26 ? &fm26_seeds : &fm27_seeds})

using enum synthetic::Edition;
WORLD_TARGET("staff_reader", run_staff, Fm26);
WORLD_TARGET("club_reader", run_clubs, Fm26);
WORLD_TARGET("knowledge_reader", run_knowledge, Fm26);
WORLD_TARGET("statistics_reader", run_statistics, Fm26);
WORLD_TARGET("transfer_reader", run_transfers, Fm26);
WORLD_TARGET("national_squad_reader", run_national_squads, Fm26);
WORLD_TARGET("managed_scope_reader", run_managed_scopes, Fm26);
// The three targets from here on run over the FM27 world and so take its seeds; the last goes back
// to FM26.
WORLD_TARGET("fm27_reoffset", run_fm27_reoffset, Fm27);
WORLD_TARGET("fm27_identity", run_fm27_identity, Fm27);
WORLD_TARGET("fm27_contracts", run_fm27_contracts, Fm27);
WORLD_TARGET("player_scan", run_scan, Fm26);

} // namespace
} // namespace tessary::fuzz
