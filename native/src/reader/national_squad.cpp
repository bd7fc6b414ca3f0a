/*
 * Finds national squads by scanning memory for objects of the squad class and matching their
 * member pointers with players already read. The class pointers come from the class index or,
 * failing that, from a first scan; a second scan takes each word equal to one of them as the start
 * of an object. Each member list is then given a level, nation and sex from its players, and one
 * list per such combination becomes entries. The players' addresses, ages, nations and sexes must
 * therefore be filled in beforehand.
 */
#include "reader/national_squad.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "reader/fixed_width.hpp"
#include "reader/gameversion.hpp"
#include "reader/rtti_index.hpp"

namespace tessary::reader {

namespace {

// This is matched as a part of the class name, so the scan also accepts longer names that contain
// it, while the class index is asked for the one full name.
constexpr std::string_view SQUAD_CLASS_MARK = "NATION_MANAGER_DETAILS";
constexpr std::uint64_t SQUAD_SCAN_BLOCK = 0x400000;
// The squad walk overlaps its blocks by one object's reach, so an object near a block's end is whole.
constexpr std::uint64_t SQUAD_OBJECT_REACH = 384;

// Leads from an address in a squad vector to a uid, and from the uid to the facts that decide uses
// to classify a squad.
struct PlayerIndex {
    std::unordered_map<std::uint64_t, std::uint32_t> uid_at;
    std::unordered_map<std::uint32_t, std::uint32_t> nation;
    std::unordered_map<std::uint32_t, int> age;
    std::unordered_map<std::uint32_t, std::uint8_t> sex;
};

PlayerIndex index_players(const std::vector<NativePlayer>& players) {
    PlayerIndex index;
    for (const NativePlayer& p : players) {
        // A vector element may hold either the person object or the anchor 8 bytes into it.
        if (p.anchor_addr != 0) {
            index.uid_at[p.anchor_addr] = p.uid;
            index.uid_at[p.anchor_addr - 8] = p.uid;
        }
        index.nation[p.uid] = p.nation_id;
        // An age of 0 counts as unknown. Stored as -1, it never raises the highest age in decide,
        // so a squad whose ages are all unknown is recognised there.
        index.age[p.uid] = p.age == 0 ? -1 : static_cast<int>(p.age);
        // A player without a known sex gets no entry and so casts no vote in decide.
        if (p.sex) index.sex[p.uid] = *p.sex;
    }
    return index;
}

// Calls visit(address, value) for every 8-aligned 64-bit value of the scan regions of at least `overlap`
// bytes, read in blocks that overlap by `overlap` bytes. Regions whose base is not 8-aligned are skipped.
template <class Visit> void walk_words(const MemorySource& memory, std::uint64_t overlap, Visit&& visit) {
    for (const MemoryRegion& region : memory.regions()) {
        if (region.size < overlap || region.base % 8 != 0) continue;
        // The block size is a multiple of 8, so with an aligned base the visited addresses stay
        // aligned in each block.
        for (std::uint64_t offset = 0; offset < region.size; offset += SQUAD_SCAN_BLOCK) {
            // The extra bytes are read again as the start of the next block, so a visitor must
            // cope with repeats. With an overlap of 384 bytes, the 48 words after a block boundary
            // are visited twice.
            std::uint64_t length = std::min(SQUAD_SCAN_BLOCK + overlap, region.size - offset);
            auto block = memory.read(region.base + offset, length);
            // An unreadable block is passed over and the walk goes on with the next one.
            if (!block) continue;
            for (std::size_t at = 0; at + 8 <= block->size(); at += 8)
                visit(region.base + offset + at, load_le<std::uint64_t>(*block, at));
        }
    }
}

// An empty set covers both a failed index and a class it doesn't list; the caller then falls back
// to scanning.
std::set<std::uint64_t> classes_from_index(const MemorySource& memory) {
    auto index = build_rtti_index(memory, GAME_MODULE, {std::string(NATIONAL_SQUAD_CLASS)});
    if (!index) return {};
    auto found = index->find(std::string(NATIONAL_SQUAD_CLASS));
    if (found == index->end()) return {};
    return {found->second.begin(), found->second.end()};
}

// The recognised members of the squad object at `object`, in vector order without repeats.
std::vector<std::uint32_t> squad_members(const MemorySource& memory, std::uint64_t object,
                                         const PlayerIndex& index) {
    auto begin = read_le<std::uint64_t>(memory, object + SQUAD_BEGIN_AT);
    auto end = read_le<std::uint64_t>(memory, object + SQUAD_END_AT);
    // A word that merely equals a class pointer can lead here, so the bounds are tested before the
    // read. The limit of 487 bytes admits 60 whole pointers, as 61 would take 488.
    if (!begin || !end || !is_plausible(*begin) || *end % 8 != 0 || *begin >= *end ||
        *end - *begin > MAX_SQUAD_VECTOR_BYTES)
        return {};
    auto pointers = memory.read(*begin, *end - *begin);
    if (!pointers || pointers->size() < *end - *begin) return {};
    std::vector<std::uint32_t> members;
    for (std::size_t at = 0; at + 8 <= pointers->size(); at += 8) {
        auto uid = index.uid_at.find(load_le<std::uint64_t>(*pointers, at));
        // A pointer to no known player leaves no gap: A, unknown, B gives A and B, which later get
        // shirts 1 and 2.
        if (uid == index.uid_at.end()) continue;
        if (std::find(members.begin(), members.end(), uid->second) == members.end())
            members.push_back(uid->second);
    }
    return members;
}

// The most frequent value; `prefer(a, b)` says which of two equally frequent values wins.
template <class T, class Prefer>
std::optional<T> most_frequent(const std::map<T, std::size_t>& counts, Prefer prefer) {
    std::optional<std::pair<T, std::size_t>> best;
    // The map runs in ascending order, so on a tie the value held is the smaller one, and a
    // `prefer` that favours smaller values keeps it.
    for (const auto& [value, count] : counts)
        if (!best || count > best->second || (count == best->second && prefer(value, best->first)))
            best = {value, count};
    if (!best) return std::nullopt;
    return best->first;
}

// level may be a view because squad_level answers string literals, which outlive the squad.
struct Squad {
    std::string_view level;
    std::uint32_t nation = 0;
    std::uint8_t sex = 0;
    std::vector<std::uint32_t> members;
};

// Classifies a squad by its members: the oldest known age sets the level, while nation and sex go
// by majority. With 20 players of nation 5 and 3 of nation 9, the squad belongs to nation 5.
std::optional<Squad> decide(std::vector<std::uint32_t> members, const PlayerIndex& index) {
    std::map<std::uint32_t, std::size_t> nations;
    std::map<std::uint8_t, std::size_t> sexes;
    int highest_age = -1;
    for (std::uint32_t uid : members) {
        if (auto n = index.nation.find(uid); n != index.nation.end()) ++nations[n->second];
        if (auto a = index.age.find(uid); a != index.age.end())
            highest_age = std::max(highest_age, a->second);
        if (auto s = index.sex.find(uid); s != index.sex.end()) ++sexes[s->second];
    }
    // The starting value of -1 survives when no member has a known age, and then no level can be
    // given.
    if (highest_age < 0) return std::nullopt;
    // Any of several equally frequent nations may win; the smallest id keeps reads repeatable.
    auto nation = most_frequent(nations, [](std::uint32_t a, std::uint32_t b) { return a < b; });
    auto sex = most_frequent(sexes, [](std::uint8_t a, std::uint8_t b) { return a < b; });
    if (!nation || !sex) return std::nullopt;
    return Squad{squad_level(highest_age), *nation, *sex, std::move(members)};
}

} // namespace

// Each limit is inclusive: 17 gives U17, 18 gives U19, and 24 or more gives Senior.
std::string_view squad_level(int highest_age) {
    if (highest_age <= 17) return "U17";
    if (highest_age <= 19) return "U19";
    if (highest_age <= 21) return "U21";
    if (highest_age <= 23) return "U23";
    return "Senior";
}

std::set<std::uint64_t> find_squad_classes(const MemorySource& memory) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> images;
    for (const ModuleEntry& module : memory.modules()) {
        if (module.base == 0 || module.size == 0) continue;
        // The end is capped at the largest 64-bit value, since a sum that wrapped round would give
        // an end below the base and match nothing.
        std::uint64_t end = module.base > std::numeric_limits<std::uint64_t>::max() - module.size
                                ? std::numeric_limits<std::uint64_t>::max()
                                : module.base + module.size;
        images.emplace_back(module.base, end);
    }
    auto in_image = [&](std::uint64_t value) {
        // Without a module list the test widens to the plausible address range, leaving the choice
        // to the class name.
        if (images.empty()) return value >= PLAUSIBLE_MIN && value <= PLAUSIBLE_MAX;
        return std::any_of(images.begin(), images.end(),
                           [&](const auto& range) { return value >= range.first && value < range.second; });
    };

    std::set<std::uint64_t> classes;
    std::unordered_set<std::uint64_t> looked_at;
    walk_words(memory, 8, [&](std::uint64_t, std::uint64_t value) {
        // The cheap tests run first, and insert lets each value through once, so a class name is
        // looked up once however often its pointer occurs in memory.
        if (value % 8 != 0 || !in_image(value) || !looked_at.insert(value).second) return;
        auto name = rtti_class_name(memory, value);
        if (name && name->find(SQUAD_CLASS_MARK) != std::string::npos) classes.insert(value);
    });
    return classes;
}

std::vector<NationalSquadEntry> read_national_squads(const MemorySource& memory,
                                                     const std::vector<NativePlayer>& players,
                                                     bool prefer_class_index) {
    PlayerIndex index = index_players(players);
    // Without player addresses no member could be recognised, so both scans are spared.
    if (index.uid_at.empty()) return {};

    std::set<std::uint64_t> class_set;
    if (prefer_class_index) class_set = classes_from_index(memory);
    if (class_set.empty()) class_set = find_squad_classes(memory);
    if (class_set.empty()) return {};
    const std::vector<std::uint64_t> classes(class_set.begin(), class_set.end());

    std::vector<std::vector<std::uint32_t>> found;
    // The matching word is the object's first, so its address is the base for the vector offsets.
    // The reach of 384 bytes is exactly where the end pointer stops: 0x178 + 8 = 0x180.
    walk_words(memory, SQUAD_OBJECT_REACH, [&](std::uint64_t address, std::uint64_t value) {
        if (std::find(classes.begin(), classes.end(), value) == classes.end()) return;
        auto members = squad_members(memory, address, index);
        if (members.size() >= MIN_SQUAD_MEMBERS) found.push_back(std::move(members));
    });

    // One squad per (level, nation, sex): the larger one, and of equal ones the one found first (an object
    // met twice in the overlap of two blocks is kept once that way).
    std::vector<Squad> kept;
    // The string_view in the key compares by content, and the number is the squad's place in
    // `kept`.
    std::map<std::tuple<std::string_view, std::uint32_t, std::uint8_t>, std::size_t> slot_of;
    for (auto& members : found) {
        auto squad = decide(std::move(members), index);
        if (!squad) continue;
        // The current size of `kept` is the place the squad takes if it is new. If the key exists,
        // try_emplace leaves the old slot alone and the sizes decide.
        auto [slot, inserted] = slot_of.try_emplace({squad->level, squad->nation, squad->sex}, kept.size());
        if (inserted)
            kept.push_back(std::move(*squad));
        else if (squad->members.size() > kept[slot->second].members.size())
            kept[slot->second] = std::move(*squad);
    }

    std::vector<NationalSquadEntry> entries;
    for (const Squad& squad : kept)
        for (std::size_t i = 0; i < squad.members.size(); ++i)
            entries.push_back({std::string(squad.level), squad.nation, squad.members[i],
                               static_cast<std::uint32_t>(i + 1)});
    return entries;
}

} // namespace tessary::reader
