#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plausible_read.hpp"
#include "synthetic/person_layout.hpp"

// Game memory holding the transfer manager: large modules with the instruction that loads the manager's
// global, and a heap with the manager, its element array and the transfer entries behind it.
namespace tessary::testkit {

// Maps a zeroed module image of `mapped_size` bytes at `base`, lists it with `listed_size` and, when
// `size_of_image` is given, writes image headers that declare it (otherwise the headers are left zero).
void add_module_image(SegmentMemory& memory, const std::string& name, std::uint64_t base,
                      std::uint32_t listed_size, std::uint64_t mapped_size,
                      std::optional<std::uint32_t> size_of_image = std::nullopt);

// The 10-byte loading instruction (and the instruction after it) placed at `at`, its displacement aimed
// at `global`; both must lie within 2 GiB of each other.
std::array<std::uint8_t, 10> transfer_signature(std::uint64_t at, std::uint64_t global);
// Writes that instruction at `at`.
void write_transfer_signature(SegmentMemory& memory, std::uint64_t at, std::uint64_t global);

// One transfer entry and the objects behind it.
struct TransferEntryLayout {
    std::uint32_t uid = 0;
    std::uint32_t club_id = 0;
    std::uint32_t date_word = 0;
    std::uint8_t kind = 19;
};

// The raw date word of a move: year in the upper 16 bits, day of the year in the low 9.
constexpr std::uint32_t transfer_date_word(std::uint32_t year, std::uint32_t day) {
    return (year << 16) | day;
}

// The same objects through a game writer, for hosts such as the synthetic world. An entry with its
// person object, destination link object and club object; gives the entry. `person` may name an existing
// person object (whose uid lies at +0x0C) instead of a fresh one holding entry.uid.
std::uint64_t lay_out_transfer_entry(synthetic::GameWriter& writer, const TransferEntryLayout& entry,
                                     std::optional<std::uint64_t> person = std::nullopt);
// A manager object whose list holds `elements`; gives the manager.
std::uint64_t lay_out_transfer_manager(synthetic::GameWriter& writer,
                                       const std::vector<std::uint64_t>& elements);
// A manager object with raw list bounds.
std::uint64_t lay_out_transfer_manager_bounds(synthetic::GameWriter& writer, std::uint64_t first,
                                              std::uint64_t end);

// A heap segment in which objects are placed one after another, 16-byte aligned.
class TransferHeap {
public:
    TransferHeap(SegmentMemory& memory, std::uint64_t base, std::uint64_t size);

    // The address of `size` fresh zeroed bytes.
    std::uint64_t allocate(std::uint64_t size);
    // An entry with its person object, destination link object and club object; returns the entry.
    std::uint64_t add_entry(const TransferEntryLayout& entry);
    // A manager object whose list holds `elements` (copied into a fresh array); returns the manager.
    std::uint64_t add_manager(const std::vector<std::uint64_t>& elements);
    // A manager object with raw list bounds, for lists that are not what they should be.
    std::uint64_t add_manager_bounds(std::uint64_t first, std::uint64_t end);

private:
    synthetic::GameWriter writer();

    SegmentMemory& memory_;
    std::uint64_t next_;
    std::uint64_t end_;
};

} // namespace tessary::testkit
