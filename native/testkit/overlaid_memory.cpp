/*
 * Records which bytes were written and uses that record to choose, byte by byte, between two
 * memory layers. Adding a range keeps the map's ranges disjoint and apart, so a lookup needs to
 * inspect just one of them. Reads fetch both layers in chunks that stay within a page, then merge
 * them until a byte is found in neither.
 */
#include "overlaid_memory.hpp"

#include <algorithm>
#include <iterator>

namespace tessary::testkit {

void WrittenBytes::add(std::uint64_t address, std::uint64_t length) {
    if (length == 0) return;
    std::uint64_t first = address;
    // The last byte is stored, not the end, so a range reaching the top of the address space does
    // not wrap to 0.
    std::uint64_t last = address + (length - 1);
    // Merge with every range that overlaps or touches [first, last].
    auto at = ranges_.upper_bound(first);
    if (at != ranges_.begin()) {
        auto before = std::prev(at);
        // With [10, 19] held, adding 5 bytes at 20 starts from that range, as 19 + 1 reaches 20,
        // and leaves [10, 24]. The test for the highest address keeps the + 1 from wrapping.
        if (before->second == ~std::uint64_t{0} || before->second + 1 >= first) at = before;
    }
    while (at != ranges_.end() && (last == ~std::uint64_t{0} || at->first <= last + 1)) {
        first = std::min(first, at->first);
        last = std::max(last, at->second);
        at = ranges_.erase(at);
    }
    ranges_.emplace(first, last);
}

bool WrittenBytes::contains(std::uint64_t address) const {
    // The only candidate is the last range starting at or below the address, because ranges never
    // overlap.
    auto after = ranges_.upper_bound(address);
    if (after == ranges_.begin()) return false;
    return std::prev(after)->second >= address;
}

std::optional<reader::Bytes> OverlaidMemory::read(std::uint64_t address, std::uint64_t length) const {
    // No read runs past the top of the address space.
    if (address != 0) length = std::min(length, ~address + 1);
    if (length == 0) return top_.read(address, 0);
    reader::Bytes out;
    std::uint64_t done = 0;
    while (done < length) {
        const std::uint64_t at = address + done;
        const std::uint64_t chunk =
            std::min(length - done, SegmentMemory::PAGE_SIZE - at % SegmentMemory::PAGE_SIZE);
        const std::optional<reader::Bytes> top = top_.read(at, chunk);
        const std::optional<reader::Bytes> beneath = beneath_->read(at, chunk);
        const std::uint64_t top_length = top ? top->size() : 0;
        const std::uint64_t beneath_length = beneath ? beneath->size() : 0;
        for (std::uint64_t i = 0; i < chunk; ++i) {
            // The order decides: a written byte wins over the layer beneath, and an unwritten byte
            // of the top layer serves only where beneath has none.
            if (i < top_length && written_.contains(at + i))
                out.push_back((*top)[i]);
            else if (i < beneath_length)
                out.push_back((*beneath)[i]);
            else if (i < top_length)
                out.push_back((*top)[i]);
            else
                return out.empty() ? std::nullopt : std::optional<reader::Bytes>(std::move(out));
        }
        done += chunk;
    }
    return out;
}

namespace {
namespace overlaid {

std::vector<reader::MemoryRegion> both(std::vector<reader::MemoryRegion> first,
                                       const std::vector<reader::MemoryRegion>& second) {
    first.insert(first.end(), second.begin(), second.end());
    // Regions are ordered but not merged, so the two layers' regions may overlap in the result.
    std::ranges::sort(first, {}, &reader::MemoryRegion::base);
    return first;
}

} // namespace overlaid
} // namespace

std::vector<reader::MemoryRegion> OverlaidMemory::all_regions() const {
    return overlaid::both(top_.all_regions(), beneath_->all_regions());
}

std::vector<reader::MemoryRegion> OverlaidMemory::regions() const {
    return overlaid::both(top_.regions(), beneath_->regions());
}

} // namespace tessary::testkit
