#include "synthetic/transfer_layout.hpp"

#include <cstring>

#include "core/panic.hpp"

namespace tessary::testkit {

void add_module_image(SegmentMemory& memory, const std::string& name, std::uint64_t base,
                      std::uint32_t listed_size, std::uint64_t mapped_size,
                      std::optional<std::uint32_t> size_of_image) {
    memory.map(base, reader::Bytes(mapped_size, 0));
    memory.add_module({name, base, listed_size});
    if (!size_of_image) return;
    constexpr std::uint32_t E_LFANEW = 0x80;
    memory.write_bytes(base, "MZ");
    memory.write_u32(base + 0x3c, E_LFANEW);
    memory.write_bytes(base + E_LFANEW, std::string("PE\0\0", 4));
    memory.write_u32(base + E_LFANEW + 0x50, *size_of_image);
}

void write_transfer_signature(SegmentMemory& memory, std::uint64_t at, std::uint64_t global) {
    auto displacement = static_cast<std::int64_t>(global - (at + 7));
    if (displacement < INT32_MIN || displacement > INT32_MAX)
        PANIC("global {:#x} out of reach of {:#x}", global, at);
    auto d = static_cast<std::int32_t>(displacement);
    std::string bytes = "\x48\x8B\x0D";
    bytes.append(reinterpret_cast<const char*>(&d), 4);
    bytes.append("\x41\x69\xF9");
    memory.write_bytes(at, bytes);
}

TransferHeap::TransferHeap(SegmentMemory& memory, std::uint64_t base, std::uint64_t size)
    : memory_(memory), next_(base), end_(base + size) {
    memory_.map(base, reader::Bytes(size, 0));
}

std::uint64_t TransferHeap::allocate(std::uint64_t size) {
    std::uint64_t at = next_;
    next_ += (size + 15) / 16 * 16;
    if (next_ > end_) PANIC("transfer heap full");
    return at;
}

std::uint64_t TransferHeap::add_entry(const TransferEntryLayout& entry) {
    std::uint64_t person = allocate(0x20);
    std::uint64_t link = allocate(0x40);
    std::uint64_t club = allocate(0x20);
    std::uint64_t at = allocate(0x90);
    memory_.write_u32(person + 0x0c, entry.uid);
    memory_.write_u32(club + 0x0c, entry.club_id);
    memory_.write_u64(link + 0x30, club);
    memory_.write_u64(at + 0x38, person);
    memory_.write_u64(at + 0x40, link);
    memory_.write_u32(at + 0x7c, entry.date_word);
    memory_.write_bytes(at + 0x8d, std::string(1, static_cast<char>(entry.kind)));
    return at;
}

std::uint64_t TransferHeap::add_manager(const std::vector<std::uint64_t>& elements) {
    std::uint64_t array = allocate(elements.size() * 8);
    if (!elements.empty()) {
        std::string bytes(elements.size() * 8, '\0');
        std::memcpy(bytes.data(), elements.data(), bytes.size());
        memory_.write_bytes(array, bytes);
    }
    return add_manager_bounds(array, array + elements.size() * 8);
}

std::uint64_t TransferHeap::add_manager_bounds(std::uint64_t first, std::uint64_t end) {
    std::uint64_t manager = allocate(0x30);
    memory_.write_u64(manager + 0x20, first);
    memory_.write_u64(manager + 0x28, end);
    return manager;
}

} // namespace tessary::testkit
