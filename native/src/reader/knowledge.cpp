#include "reader/knowledge.hpp"

#include <algorithm>
#include <unordered_set>

#include "reader/fixed_width.hpp"

namespace tessary::reader {

namespace {

constexpr std::uint64_t SCAN_BLOCK = 0x400000;
constexpr std::uint64_t PERCENTILE_AT = 0x3F;
constexpr std::uint64_t TIER_AT = 0x40;
// The bytes of an entry the reader looks at: the two pointers up to the tier byte.
constexpr std::uint64_t ENTRY_BYTES_READ = TIER_AT + 1;
constexpr std::uint8_t MAX_TIER = 5;
constexpr std::uint8_t MAX_PERCENTILE = 100;
constexpr std::uint32_t MAX_PERSON_INDEX = 300'000;
// Share of valid entries (in percent) an array must reach before its entries are believed.
constexpr std::uint64_t MIN_VALID_PERCENT = 80;

constexpr std::uint64_t NATION_POINTER_AT = 0x60;
constexpr std::uint64_t NATIONALITY_VECTOR_AT = 0x70;
constexpr std::uint64_t NATION_ID_AT = 0x0C;
constexpr std::uint64_t NATIONALITY_ELEMENT = 16;

// Every 8-aligned offset of every scan region whose bytes look like a knowledge entry. An entry that would
// cross the end of a block is not looked at.
std::vector<std::uint64_t> scan_candidates(const MemorySource& memory) {
    std::vector<std::uint64_t> candidates;
    for (const MemoryRegion& region : memory.regions()) {
        for (std::uint64_t offset = 0; offset < region.size; offset += SCAN_BLOCK) {
            std::uint64_t length = std::min(SCAN_BLOCK, region.size - offset);
            auto block = memory.read(region.base + offset, length);
            if (!block || block->size() < ENTRY_BYTES_READ) continue;
            const Bytes& bytes = *block;
            for (std::size_t p = 0; p + ENTRY_BYTES_READ <= bytes.size(); p += 8) {
                std::uint8_t tier = bytes[p + TIER_AT];
                if (tier < 1 || tier > MAX_TIER || bytes[p + PERCENTILE_AT] > MAX_PERCENTILE) continue;
                if (!is_plausible(load_le<std::uint64_t>(bytes, p)) ||
                    !is_plausible(load_le<std::uint64_t>(bytes, p + 8)))
                    continue;
                candidates.push_back(region.base + offset + p);
            }
        }
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    return candidates;
}

// What validation makes of one entry, read afresh from memory.
struct Checked {
    bool valid = false;
    KnowledgeEntry entry;
};

Checked check_entry(const MemorySource& memory, std::uint64_t address) {
    Checked out;
    auto bytes = memory.read(address, ENTRY_BYTES_READ);
    if (!bytes || bytes->size() < ENTRY_BYTES_READ) return out;
    std::uint64_t person = load_le<std::uint64_t>(*bytes, 0);
    std::uint8_t tier = (*bytes)[TIER_AT];
    std::uint8_t percentile = (*bytes)[PERCENTILE_AT];
    if (!is_plausible(person) || tier > MAX_TIER || percentile > MAX_PERCENTILE) return out;
    // Person index, uid and the uid's second copy lie one after another.
    auto identity = memory.read(person + 0x08, 12);
    if (!identity || identity->size() < 12) return out;
    std::uint32_t index = load_le<std::uint32_t>(*identity, 0);
    std::uint32_t uid = load_le<std::uint32_t>(*identity, 4);
    if (index < 1 || index > MAX_PERSON_INDEX || uid == 0 || load_le<std::uint32_t>(*identity, 8) != uid)
        return out;
    out.valid = true;
    out.entry = {address, uid, tier, percentile};
    return out;
}

// The entries one chain of consecutive candidates contributes.
//
// Every candidate starts a run of its own (the chain's suffix from there), and every run of at least the
// minimum length is judged on its own share of valid entries. Rather than re-reading each suffix, each
// entry is checked once and the suffixes are judged by running counts from the chain's end. Within a run a
// later entry of a uid replaces an earlier one, so every accepted suffix holds, for each of its uids, the
// chain's last contributing entry of that uid; the union of all accepted suffixes is therefore exactly the
// longest accepted suffix, which is what is returned.
void judge_chain(const MemorySource& memory, const std::vector<std::uint64_t>& chain,
                 std::vector<KnowledgeEntry>& out) {
    const std::size_t n = chain.size();
    if (n < KNOWLEDGE_MIN_RUN) return;
    std::vector<Checked> checked;
    checked.reserve(n);
    for (std::uint64_t address : chain)
        checked.push_back(check_entry(memory, address));

    // Walk the suffixes from the shortest judged one to the whole chain and remember the longest accepted.
    std::size_t valid_in_suffix = 0;
    for (std::size_t i = n; i > n - KNOWLEDGE_MIN_RUN; --i)
        valid_in_suffix += checked[i - 1].valid ? 1 : 0;
    std::optional<std::size_t> longest;
    for (std::size_t start = n - KNOWLEDGE_MIN_RUN + 1; start-- > 0;) {
        if (start < n - KNOWLEDGE_MIN_RUN) valid_in_suffix += checked[start].valid ? 1 : 0;
        if (valid_in_suffix * 100 >= (n - start) * MIN_VALID_PERCENT) longest = start;
    }
    if (!longest) return;

    std::unordered_map<std::uint32_t, std::size_t> last_of_uid;
    for (std::size_t i = *longest; i < n; ++i)
        if (checked[i].valid && checked[i].entry.tier >= 1) last_of_uid[checked[i].entry.uid] = i;
    for (std::size_t i = *longest; i < n; ++i) {
        const Checked& c = checked[i];
        if (c.valid && c.entry.tier >= 1 && last_of_uid[c.entry.uid] == i) out.push_back(c.entry);
    }
}

} // namespace

std::vector<KnowledgeEntry> find_knowledge_entries(const MemorySource& memory) {
    std::vector<std::uint64_t> candidates = scan_candidates(memory);
    std::unordered_set<std::uint64_t> is_candidate(candidates.begin(), candidates.end());

    std::vector<KnowledgeEntry> entries;
    std::vector<std::uint64_t> chain;
    for (std::uint64_t start : candidates) {
        // Only chain heads start a walk, so every candidate is visited once.
        if (start >= KNOWLEDGE_ENTRY_SIZE && is_candidate.contains(start - KNOWLEDGE_ENTRY_SIZE)) continue;
        chain.clear();
        for (std::uint64_t at = start; is_candidate.contains(at); at += KNOWLEDGE_ENTRY_SIZE)
            chain.push_back(at);
        judge_chain(memory, chain, entries);
    }
    return entries;
}

KnowledgeLevels read_knowledge_levels(const MemorySource& memory) {
    KnowledgeLevels levels;
    for (const KnowledgeEntry& entry : find_knowledge_entries(memory)) {
        auto [it, inserted] = levels.try_emplace(entry.uid, KnowledgeLevel{entry.tier, entry.percentile});
        if (inserted) continue;
        KnowledgeLevel& stored = it->second;
        if (entry.tier > stored.tier || (entry.tier == stored.tier && entry.percentile > stored.percentile))
            stored = {entry.tier, entry.percentile};
    }
    return levels;
}

std::vector<std::int32_t> read_player_nationalities(const MemorySource& memory, std::uint64_t anchor) {
    std::optional<std::int32_t> primary;
    if (auto nation = read_pointer(memory, anchor + NATION_POINTER_AT))
        primary = read_le<std::int32_t>(memory, *nation + NATION_ID_AT);

    auto header = read_pointer(memory, anchor + NATIONALITY_VECTOR_AT);
    if (!header) return {};
    auto begin = read_pointer(memory, *header);
    if (!begin) return {};
    std::uint64_t end = read_le<std::uint64_t>(memory, *header + 8).value_or(0);
    if (end <= *begin || (end - *begin) % NATIONALITY_ELEMENT != 0) return {};
    std::uint64_t count =
        std::min<std::uint64_t>((end - *begin) / NATIONALITY_ELEMENT, MAX_NATIONALITY_ELEMENTS);
    auto elements = memory.read(*begin, count * NATIONALITY_ELEMENT);
    if (!elements || elements->size() < count * NATIONALITY_ELEMENT) return {};

    std::vector<std::int32_t> nations;
    for (std::size_t at = 0; at < elements->size(); at += NATIONALITY_ELEMENT) {
        std::uint64_t nation = load_le<std::uint64_t>(*elements, at);
        // The element's data word marks a nationality; the same vector holds other kinds of entries.
        const Bytes& e = *elements;
        if (!is_plausible(nation) || e[at + 11] != 0x09 || e[at + 12] != 0x64 || e[at + 13] != 0x50) continue;
        auto id = read_le<std::int32_t>(memory, nation + NATION_ID_AT);
        if (!id || *id <= 0 || *id == primary) continue;
        if (std::find(nations.begin(), nations.end(), *id) == nations.end()) nations.push_back(*id);
    }
    return nations;
}

} // namespace tessary::reader
