#include "reader/fast_reread.hpp"

#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>

#include "reader/fixed_width.hpp"
#include "reader/rtti_index.hpp"

namespace tessary::reader {

namespace {

// Identity fields at the anchor: index, uid, full-name pointer, birth day of the year and birth year.
constexpr std::uint64_t UID_AT = 4;
constexpr std::uint64_t FULL_NAME_AT = 56;
constexpr std::uint64_t BIRTH_DOY_AT = 128;
constexpr std::uint64_t BIRTH_YEAR_AT = 130;
constexpr std::uint64_t IDENTITY_BYTES = BIRTH_YEAR_AT + 2;
constexpr std::uint64_t CLASS_POINTER_BELOW = 8;
constexpr std::uint64_t COMBINED_WINDOW_BELOW = ANCHOR_IN_WINDOW + PLAYER_PART_SHIFT;

// Whether objects of each class pointer met in this call are player-coaches.
class CombinedClassCache {
public:
    explicit CombinedClassCache(const MemorySource& memory) : memory_(memory) {}

    bool is_combined(std::uint64_t anchor) {
        if (anchor < CLASS_POINTER_BELOW) return false;
        auto class_pointer = read_le<std::uint64_t>(memory_, anchor - CLASS_POINTER_BELOW);
        if (!class_pointer) return false;
        auto [entry, inserted] = known_.try_emplace(*class_pointer, false);
        if (inserted) {
            auto name = rtti_class_name(memory_, *class_pointer);
            entry->second = name && name->find("AND_NON_PLAYER") != std::string::npos;
        }
        return entry->second;
    }

private:
    const MemorySource& memory_;
    std::unordered_map<std::uint64_t, bool> known_;
};

std::optional<NativePlayer> read_plain(const MemorySource& memory, std::uint64_t anchor) {
    if (anchor < ANCHOR_IN_WINDOW) return std::nullopt;
    auto window = memory.read(anchor - ANCHOR_IN_WINDOW, RECORD_WINDOW_SIZE);
    if (!window) return std::nullopt;
    return decode_record(*window, ANCHOR_IN_WINDOW);
}

// The player part of a player-coach sits below the anchor, where index, uid and birth date do not: those
// come from the anchor itself.
std::optional<NativePlayer> read_combined(const MemorySource& memory, std::uint64_t anchor) {
    if (anchor < COMBINED_WINDOW_BELOW) return std::nullopt;
    auto window = memory.read(anchor - COMBINED_WINDOW_BELOW, RECORD_WINDOW_SIZE);
    if (!window) return std::nullopt;
    auto record = decode_record(*window, ANCHOR_IN_WINDOW);
    if (!record) return std::nullopt;
    auto identity = memory.read(anchor, IDENTITY_BYTES);
    if (!identity || identity->size() < IDENTITY_BYTES) return std::nullopt;
    record->index = load_le<std::uint32_t>(*identity, 0);
    record->uid = load_le<std::uint32_t>(*identity, UID_AT);
    record->full_name_ptr = load_le<std::uint64_t>(*identity, FULL_NAME_AT);
    record->birth_doy = load_le<std::uint16_t>(*identity, BIRTH_DOY_AT);
    record->birth_year = load_le<std::uint16_t>(*identity, BIRTH_YEAR_AT);
    std::tie(record->birth_month, record->birth_day) = month_and_day(record->birth_doy, record->birth_year);
    record->is_player_coach = true;
    return record;
}

} // namespace

FastRead read_fast(const MemorySource& memory, std::span<const TrackedAnchor> anchors) {
    FastRead result;
    result.records.reserve(anchors.size());
    CombinedClassCache classes(memory);
    for (const auto& [anchor, uid] : anchors) {
        auto record =
            classes.is_combined(anchor) ? read_combined(memory, anchor) : read_plain(memory, anchor);
        if (!record || record->uid != uid) {
            ++result.failed;
            continue;
        }
        record->anchor_addr = anchor;
        result.records.push_back(std::move(*record));
        ++result.matched;
    }
    return result;
}

} // namespace tessary::reader
