#include "reader/transfer_manager.hpp"

#include <algorithm>
#include <cstring>

#include "reader/record.hpp"

namespace tessary::reader {

// The full read applies the moves to its own records.
static_assert(FutureMoveRecord<NativePlayer>);

namespace {

constexpr std::uint64_t SEARCH_STEP = 1024 * 1024;
// The loading instruction and the three bytes that follow it: mov rcx, [rip + d]; imul edi, r9d, imm32.
constexpr std::size_t PATTERN_LENGTH = 10;
constexpr std::uint64_t LIST_FIRST = 0x20;
constexpr std::uint64_t LIST_END = 0x28;
constexpr std::uint64_t ENTRY_PERSON = 0x38;
constexpr std::uint64_t ENTRY_DESTINATION = 0x40;
constexpr std::uint64_t ENTRY_DATE = 0x7c;
constexpr std::uint64_t ENTRY_KIND = 0x8d;
constexpr std::uint64_t DESTINATION_CLUB = 0x30;
constexpr std::uint64_t OBJECT_ID = 0x0c;

// A read that yields fewer bytes than asked is no read.
std::optional<Bytes> read_exact(const MemorySource& source, std::uint64_t address, std::uint64_t length) {
    auto bytes = source.read(address, length);
    if (!bytes || bytes->size() != length) return std::nullopt;
    return bytes;
}

template <class T> std::optional<T> read_value(const MemorySource& source, std::uint64_t address) {
    auto bytes = read_exact(source, address, sizeof(T));
    if (!bytes) return std::nullopt;
    T value;
    std::memcpy(&value, bytes->data(), sizeof(T));
    return value;
}

bool plausible_pointer(std::uint64_t value) {
    return value >= 0x10000001 && value < 0x7FFFFFFFFFFF && value % 4 == 0;
}

struct ListBounds {
    std::uint64_t first = 0;
    std::uint64_t count = 0;
};

// The manager's element array, when its bounds make sense; unreadable bounds count as 0.
std::optional<ListBounds> read_list(const MemorySource& source, std::uint64_t manager) {
    std::uint64_t first = read_value<std::uint64_t>(source, manager + LIST_FIRST).value_or(0);
    std::uint64_t end = read_value<std::uint64_t>(source, manager + LIST_END).value_or(0);
    if (!plausible_pointer(first) || end < first) return std::nullopt;
    std::uint64_t bytes = end - first;
    if (bytes % 8 != 0 || bytes > TRANSFER_LIST_MAX_BYTES) return std::nullopt;
    return ListBounds{first, bytes / 8};
}

// The element at `index` when it reads as a plausible pointer.
std::optional<std::uint64_t> read_element(const MemorySource& source, const ListBounds& list,
                                          std::uint64_t index) {
    auto element = read_value<std::uint64_t>(source, list.first + index * 8);
    if (!element || !plausible_pointer(*element)) return std::nullopt;
    return element;
}

bool is_agreed_transfer(const MemorySource& source, std::uint64_t entry) {
    return read_value<std::uint8_t>(source, entry + ENTRY_KIND) == TRANSFER_KIND_AGREED;
}

// A candidate global is the manager when it points at an object whose list holds an agreed transfer among
// its leading elements; the loading pattern alone also matches unrelated code.
bool confirms_manager(const MemorySource& source, std::uint64_t manager) {
    auto list = read_list(source, manager);
    if (!list || list->count == 0) return false;
    std::uint64_t look = std::min(list->count, TRANSFER_CONFIRM_ELEMENTS);
    for (std::uint64_t i = 0; i < look; ++i) {
        auto entry = read_element(source, *list, i);
        if (entry && is_agreed_transfer(source, *entry)) return true;
    }
    return false;
}

struct Candidate {
    std::uint64_t base = 0;
    std::uint64_t size = 0;
};

// The module's size is the larger of the listed one and the image header's SizeOfImage: the module list
// can under-report an image.
std::uint64_t module_size(const MemorySource& source, const ModuleEntry& module) {
    std::uint32_t image_size = 0;
    if (auto e_lfanew = read_value<std::uint32_t>(source, module.base + 0x3c);
        e_lfanew && *e_lfanew >= 1 && *e_lfanew <= 4095)
        image_size = read_value<std::uint32_t>(source, module.base + *e_lfanew + 0x50).value_or(0);
    return std::max<std::uint64_t>(module.size, image_size);
}

std::optional<std::uint64_t> search_module(const MemorySource& source, const Candidate& module) {
    for (std::uint64_t offset = 0; offset < module.size; offset += SEARCH_STEP) {
        // Each step reads a few bytes into the next so that a pattern starting in its last bytes is seen
        // whole. At the module's end those extra bytes may be unmapped, and a process read is all or nothing:
        // the step's own bytes suffice then.
        std::uint64_t own = std::min(module.size - offset, SEARCH_STEP);
        auto buffer = source.read(module.base + offset, own + PATTERN_LENGTH);
        if (!buffer || buffer->size() < own) buffer = source.read(module.base + offset, own);
        if (!buffer || buffer->size() < own) continue;
        const std::uint8_t* b = buffer->data();
        std::size_t n = buffer->size();
        for (std::size_t p = 0; p < own && p + PATTERN_LENGTH <= n; ++p) {
            if (b[p] != 0x48 || b[p + 1] != 0x8B || b[p + 2] != 0x0D || b[p + 7] != 0x41 ||
                b[p + 8] != 0x69 || b[p + 9] != 0xF9)
                continue;
            std::int32_t displacement;
            std::memcpy(&displacement, b + p + 3, 4);
            std::uint64_t global = module.base + offset + p + 7 +
                                   static_cast<std::uint64_t>(static_cast<std::int64_t>(displacement));
            auto manager = read_value<std::uint64_t>(source, global);
            if (!manager || !plausible_pointer(*manager)) continue;
            if (confirms_manager(source, *manager)) return manager;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::uint64_t> find_transfer_manager(const MemorySource& source,
                                                   const std::vector<ModuleEntry>& modules) {
    std::vector<Candidate> candidates;
    for (const auto& module : modules) {
        std::uint64_t size = module_size(source, module);
        if (size >= TRANSFER_SEARCH_MIN_MODULE) candidates.push_back({module.base, size});
    }
    // Largest first; modules of equal size keep their list order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.size > b.size; });
    for (const auto& candidate : candidates)
        if (auto manager = search_module(source, candidate)) return manager;
    return std::nullopt;
}

std::optional<std::int64_t> pack_transfer_date(std::uint32_t word, std::uint16_t season_year) {
    std::uint32_t year = word >> 16;
    std::uint32_t day = word & 0x1FF;
    std::uint32_t lowest = season_year >= 2 ? season_year - 2u : 0u;
    std::uint32_t highest = std::min<std::uint32_t>(season_year + 5u, 65535u);
    if (day < 1 || day > 366 || year < lowest || year > highest) return std::nullopt;
    return static_cast<std::int64_t>(year) * (1 << 17) + static_cast<std::int64_t>(day) * (1 << 8);
}

FutureMoves walk_transfer_list(const MemorySource& source, std::uint64_t manager,
                               const ClubsByUid& clubs_by_uid, std::uint16_t season_year) {
    FutureMoves moves;
    if (!plausible_pointer(manager)) return moves;
    auto list = read_list(source, manager);
    if (!list) return moves;
    auto plausible_at = [&](std::uint64_t address) -> std::optional<std::uint64_t> {
        auto value = read_value<std::uint64_t>(source, address);
        if (!value || !plausible_pointer(*value)) return std::nullopt;
        return value;
    };
    for (std::uint64_t i = 0; i < list->count; ++i) {
        auto entry = read_element(source, *list, i);
        if (!entry || !is_agreed_transfer(source, *entry)) continue;
        auto person = plausible_at(*entry + ENTRY_PERSON);
        if (!person) continue;
        auto uid = read_value<std::uint32_t>(source, *person + OBJECT_ID);
        if (!uid) continue;
        auto player = clubs_by_uid.find(*uid);
        if (player == clubs_by_uid.end()) continue;
        auto destination = plausible_at(*entry + ENTRY_DESTINATION);
        if (!destination) continue;
        auto club = plausible_at(*destination + DESTINATION_CLUB);
        if (!club) continue;
        auto club_id = read_value<std::uint32_t>(source, *club + OBJECT_ID);
        if (!club_id || *club_id == 0) continue;
        // An entry pointing at the player's own club is no move.
        if (player->second == *club_id) continue;
        auto word = read_value<std::uint32_t>(source, *entry + ENTRY_DATE);
        if (!word) continue;
        auto date = pack_transfer_date(*word, season_year);
        if (!date) continue;
        moves.try_emplace(*uid, FutureMove{*club_id, *date});
    }
    return moves;
}

FutureMoves read_future_moves(const MemorySource& source, const ClubsByUid& clubs_by_uid,
                              std::uint16_t season_year) {
    auto manager = find_transfer_manager(source, source.modules());
    if (!manager) return {};
    return walk_transfer_list(source, *manager, clubs_by_uid, season_year);
}

} // namespace tessary::reader
