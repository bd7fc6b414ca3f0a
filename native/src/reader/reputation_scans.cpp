/*
 * Walks process memory in overlapping windows and recognises records by the shape of their bytes,
 * collecting club names and national-team reputations by id. Both scans run cheap tests on the
 * copied window first and follow a pointer only for candidates that pass: read_club_name for a
 * name block, rtti_class_name for a class pointer. Neither scan keeps state between calls.
 */
#include "reader/reputation_scans.hpp"

#include <algorithm>
#include <optional>

#include "core/utf8.hpp"
#include "reader/fixed_width.hpp"
#include "reader/game_string.hpp"
#include "reader/rtti_index.hpp"

namespace tessary::reader {

namespace {

constexpr std::uint64_t WINDOW = 0x100000;

// Club-name record: name-block pointer, id at +0x10, a marker word at +0x14 and a repeated word pair.
constexpr std::uint64_t CLUB_RECORD_BYTES = 32;
constexpr std::uint32_t CLUB_MARKER_MIN = 0xFF000000;
constexpr std::uint32_t NAME_BYTES_MIN = 2;
constexpr std::uint32_t NAME_BYTES_MAX = 64;

// National-team object: class pointer, nation id at +0x0C, reputation at +0xA8.
constexpr std::uint64_t NATIONAL_TEAM_BYTES = 170;
constexpr std::uint64_t NATIONAL_TEAM_OVERLAP = 512;
constexpr std::uint64_t NATION_ID = 0x0C;
constexpr std::uint64_t REPUTATION = 0xA8;
constexpr std::uint16_t REPUTATION_MAX = 10000;

// The name behind a name block: 2..64 bytes of text without control bytes (NUL allowed) that hold at least
// two letters or digits.
std::optional<std::string> read_club_name(const MemorySource& memory, std::uint64_t block) {
    auto length = read_le<std::uint32_t>(memory, block);
    // Bounds the length before it is used, so a block that is no name cannot ask for a large read.
    if (!length || *length < NAME_BYTES_MIN || *length > NAME_BYTES_MAX) return std::nullopt;
    auto bytes = memory.read(block + 4, *length);
    if (!bytes || bytes->size() < *length) return std::nullopt;
    if (std::any_of(bytes->begin(), bytes->end(), [](std::uint8_t b) { return b >= 0x01 && b <= 0x1F; }))
        return std::nullopt;
    std::string text =
        utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    int alphanumerics = 0;
    // Counts code points, not bytes: a lone two-byte letter such as é counts once and is refused.
    for_each_code_point(text,
                        [&](char32_t c, std::string_view) { alphanumerics += is_unicode_alphanumeric(c); });
    if (alphanumerics < 2) return std::nullopt;
    return text;
}

} // namespace

ClubNameMap scan_club_names(const MemorySource& memory) {
    ClubNameMap names;
    for (const auto& region : memory.all_regions()) {
        const std::uint64_t end = region.base + region.size;
        std::uint64_t start = region.base;
        while (start < end && end - start >= CLUB_RECORD_BYTES) {
            std::uint64_t length = std::min(WINDOW + CLUB_RECORD_BYTES, end - start);
            auto window = memory.read(start, length);
            if (!window) {
                start += WINDOW;
                continue;
            }
            std::span<const std::uint8_t> bytes(*window);
            for (std::size_t x = 0; x + CLUB_RECORD_BYTES <= bytes.size(); x += 8) {
                // Passes when the top byte of the marker is 0xFF. This and the pair test need no
                // further reads, so they come before the name block is followed.
                if (load_le<std::uint32_t>(bytes, x + 0x14) < CLUB_MARKER_MIN) continue;
                if (load_le<std::uint32_t>(bytes, x + 0x18) != load_le<std::uint32_t>(bytes, x + 0x1C))
                    continue;
                std::uint64_t block = load_le<std::uint64_t>(bytes, x);
                if (!is_plausible(block, 4)) continue;
                std::uint32_t id = load_le<std::uint32_t>(bytes, x + 0x10);
                if (!is_valid_id(id) || names.contains(id)) continue;
                // An id is taken only once its name reads well, so a later record can still supply
                // the name if this one fails.
                if (auto name = read_club_name(memory, block)) names.emplace(id, std::move(*name));
            }
            // A window that reached the region's end leaves nothing new behind it.
            if (start + length >= end) break;
            // A full window of 0x100020 bytes advances by 0x100000. The next one starts 32 bytes
            // before this one's end, so a record cut off by the boundary is seen whole there.
            start += std::max<std::uint64_t>(bytes.size() - CLUB_RECORD_BYTES, 16);
        }
    }
    return names;
}

NationReputationMap scan_national_team_reputations(const MemorySource& memory,
                                                   const std::unordered_set<std::uint32_t>& wanted) {
    NationReputationMap reputations;
    if (wanted.empty()) return reputations;
    std::unordered_map<std::uint64_t, bool> is_national_team; // class pointer -> its class is a national team
    for (const auto& region : memory.regions()) {
        if (region.size < NATIONAL_TEAM_OVERLAP) continue;
        for (std::uint64_t offset = 0; offset < region.size; offset += WINDOW) {
            // Windows start every 1 MiB and reach up to 512 bytes into the next, more than the 170
            // an object needs, so an object across a boundary is whole in the earlier window.
            std::uint64_t length = std::min(WINDOW + NATIONAL_TEAM_OVERLAP, region.size - offset);
            auto window = memory.read(region.base + offset, length);
            if (!window) continue;
            std::span<const std::uint8_t> bytes(*window);
            for (std::size_t x = 0; x + NATIONAL_TEAM_BYTES <= bytes.size(); x += 8) {
                // Read as signed, so a value with the top bit set is refused along with 0.
                std::int32_t nation = load_le<std::int32_t>(bytes, x + NATION_ID);
                if (nation <= 0) continue;
                auto id = static_cast<std::uint32_t>(nation);
                if (!wanted.contains(id) || reputations.contains(id)) continue;
                std::uint16_t reputation = load_le<std::uint16_t>(bytes, x + REPUTATION);
                if (reputation < 1 || reputation > REPUTATION_MAX) continue;
                std::uint64_t vtable = load_le<std::uint64_t>(bytes, x);
                auto known = is_national_team.find(vtable);
                // Each class pointer is resolved once and the answer kept, failures included,
                // because objects of one class share the pointer and rtti_class_name makes several
                // reads.
                if (known == is_national_team.end()) {
                    auto name = rtti_class_name(memory, vtable);
                    known = is_national_team
                                .emplace(vtable, name && name->find("NATIONAL_TEAM") != std::string::npos)
                                .first;
                }
                // Only a confirmed object claims the nation; a look-alike with a wanted id leaves
                // it open for a later one.
                if (known->second) reputations.emplace(id, reputation);
            }
        }
    }
    return reputations;
}

} // namespace tessary::reader
