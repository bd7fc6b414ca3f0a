/*
 * Builds the memory a transfer reader walks: a module image with optional PE headers, a code
 * signature that refers to a global, and a manager whose pointer array leads to transfer entries.
 * The free functions write through whatever GameWriter they are given, and TransferHeap supplies
 * one backed by its own mapped range, handing out addresses upwards and never reusing them.
 * Entries are laid out first, since the manager takes their addresses.
 */
#include "synthetic/transfer_layout.hpp"

#include <cstring>

#include "core/panic.hpp"

namespace tessary::testkit {

// The listed size, the mapped size and the header's image size are independent, so they can be
// made to disagree. With an image size given, the mapping must hold at least 0xd4 bytes, the end
// of the last header field written.
void add_module_image(SegmentMemory& memory, const std::string& name, std::uint64_t base,
                      std::uint32_t listed_size, std::uint64_t mapped_size,
                      std::optional<std::uint32_t> size_of_image) {
    memory.map(base, reader::Bytes(mapped_size, 0));
    memory.add_module({name, base, listed_size});
    if (!size_of_image) return;
    constexpr std::uint32_t E_LFANEW = 0x80;
    memory.write_bytes(base, "MZ");
    memory.write_u32(base + 0x3c, E_LFANEW);
    // The explicit length keeps the two zero bytes, at which a plain C string would end.
    memory.write_bytes(base + E_LFANEW, std::string("PE\0\0", 4));
    // SizeOfImage lies 0x50 past the PE signature: 4 bytes of signature, 20 of file header, 56
    // into the optional header.
    memory.write_u32(base + E_LFANEW + 0x50, *size_of_image);
}

// The displacement counts from the end of the seven-byte instruction: at 0x1000 with the global at
// 0x5000 it is 0x3ff9, stored low byte first as f9 3f 00 00. A global below the code gives a
// negative displacement.
std::array<std::uint8_t, 10> transfer_signature(std::uint64_t at, std::uint64_t global) {
    auto displacement = static_cast<std::int64_t>(global - (at + 7));
    // Checked before narrowing, which would otherwise drop the high bits and point at another
    // address.
    if (displacement < INT32_MIN || displacement > INT32_MAX)
        PANIC("global {:#x} out of reach of {:#x}", global, at);
    auto d = static_cast<std::uint32_t>(static_cast<std::int32_t>(displacement));
    return {0x48,
            0x8B,
            0x0D,
            static_cast<std::uint8_t>(d),
            static_cast<std::uint8_t>(d >> 8),
            static_cast<std::uint8_t>(d >> 16),
            static_cast<std::uint8_t>(d >> 24),
            0x41,
            0x69,
            0xF9};
}

void write_transfer_signature(SegmentMemory& memory, std::uint64_t at, std::uint64_t global) {
    auto bytes = transfer_signature(at, global);
    memory.write_bytes(at, std::string(bytes.begin(), bytes.end()));
}

// The entry leads to the person directly, but to the club through a link object. When a person is
// passed in, entry.uid is not used and that object is left untouched, so several entries can share
// one person.
std::uint64_t lay_out_transfer_entry(synthetic::GameWriter& writer, const TransferEntryLayout& entry,
                                     std::optional<std::uint64_t> person) {
    if (!person) {
        person = writer.allocate(0x20);
        writer.write_u32(*person + 0x0c, entry.uid);
    }
    std::uint64_t link = writer.allocate(0x40);
    std::uint64_t club = writer.allocate(0x20);
    std::uint64_t at = writer.allocate(0x90);
    writer.write_u32(club + 0x0c, entry.club_id);
    writer.write_u64(link + 0x30, club);
    writer.write_u64(at + 0x38, *person);
    writer.write_u64(at + 0x40, link);
    writer.write_u32(at + 0x7c, entry.date_word);
    writer.write_u8(at + 0x8d, entry.kind);
    return at;
}

// The end bound is one past the last element. An empty list still allocates 8 bytes but gives
// equal bounds.
std::uint64_t lay_out_transfer_manager(synthetic::GameWriter& writer,
                                       const std::vector<std::uint64_t>& elements) {
    std::uint64_t array = writer.allocate(std::max<std::uint64_t>(8, elements.size() * 8));
    for (std::size_t i = 0; i < elements.size(); ++i)
        writer.write_u64(array + i * 8, elements[i]);
    return lay_out_transfer_manager_bounds(writer, array, array + elements.size() * 8);
}

// The bounds are stored unchecked, so a range that is reversed or leads nowhere can be laid out
// too.
std::uint64_t lay_out_transfer_manager_bounds(synthetic::GameWriter& writer, std::uint64_t first,
                                              std::uint64_t end) {
    std::uint64_t manager = writer.allocate(0x30);
    writer.write_u64(manager + 0x20, first);
    writer.write_u64(manager + 0x28, end);
    return manager;
}

TransferHeap::TransferHeap(SegmentMemory& memory, std::uint64_t base, std::uint64_t size)
    : memory_(memory), next_(base), end_(base + size) {
    memory_.map(base, reader::Bytes(size, 0));
}

// The callbacks capture this heap, so the writer must not outlive it.
synthetic::GameWriter TransferHeap::writer() {
    synthetic::GameWriter writer;
    writer.write_bytes = [this](std::uint64_t address, std::span<const std::uint8_t> bytes) {
        memory_.write_bytes(address, std::string(bytes.begin(), bytes.end()));
    };
    writer.allocate = [this](std::uint64_t size) { return allocate(size); };
    return writer;
}

// Sizes round up to 16, so 0x14 takes 0x20 bytes. A size of zero does not advance, and the next
// call would return the same address. Filling the range exactly is allowed.
std::uint64_t TransferHeap::allocate(std::uint64_t size) {
    std::uint64_t at = next_;
    next_ += (size + 15) / 16 * 16;
    if (next_ > end_) PANIC("transfer heap full");
    return at;
}

// No person is passed, so each entry gets a new one carrying its uid.
std::uint64_t TransferHeap::add_entry(const TransferEntryLayout& entry) {
    auto w = writer();
    return lay_out_transfer_entry(w, entry);
}

std::uint64_t TransferHeap::add_manager(const std::vector<std::uint64_t>& elements) {
    auto w = writer();
    return lay_out_transfer_manager(w, elements);
}

std::uint64_t TransferHeap::add_manager_bounds(std::uint64_t first, std::uint64_t end) {
    auto w = writer();
    return lay_out_transfer_manager_bounds(w, first, end);
}

} // namespace tessary::testkit
