/*
 * Damages a built image in place so that readers can be tested against broken memory. One
 * generator, seeded from the options, runs through the segments in order and supplies the slot,
 * the kind of damage and the new value, so adding or removing a draw changes everything after it.
 */
#include "synthetic/corrupt.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace tessary::testkit::synthetic {

namespace {

// Count must stay last: it is the exclusive upper bound of the draw.
enum class Damage { RandomBytes, WildPointer, SelfLoop, HugeLength, Count };

} // namespace

std::uint64_t corrupt_heap(GameImage& image, const Corruption& corruption) {
    std::mt19937_64 random(corruption.seed ^ 0xC022'0097ull);
    const double rate = std::clamp(corruption.rate, 0.0, 1.0);
    std::uint64_t changed = 0;
    for (auto& segment : image.segments) {
        if (segment.module_image) continue;
        const std::uint64_t slots = segment.bytes.size() / 8;
        // Rounded per segment: a rate of 0.001 over 400 slots gives 0.4, so nothing is overwritten
        // there.
        const auto count = static_cast<std::uint64_t>(std::llround(rate * static_cast<double>(slots)));
        const std::uint64_t heap_end = segment.address + segment.bytes.size();
        // Without the guard an empty segment would wrap slots - 1 to the largest 64-bit number.
        std::uniform_int_distribution<std::uint64_t> slot_of(0, slots == 0 ? 0 : slots - 1);
        std::uniform_int_distribution<int> damage_of(0, static_cast<int>(Damage::Count) - 1);
        for (std::uint64_t i = 0; i < count && slots > 0; ++i) {
            // Slots are drawn with replacement, so one may be hit twice, and each hit counts.
            const std::uint64_t slot = slot_of(random);
            std::uint8_t* at = segment.bytes.data() + slot * 8;
            std::uint64_t value;
            std::memcpy(&value, at, 8);
            switch (static_cast<Damage>(damage_of(random))) {
            case Damage::RandomBytes:
                value = random();
                break;
            case Damage::WildPointer: {
                // Inside the heap (a wrong object), a little beyond either end, or nowhere at all.
                std::uniform_int_distribution<int> where(0, 2);
                switch (where(random)) {
                case 0:
                    value =
                        std::uniform_int_distribution<std::uint64_t>(segment.address, heap_end - 1)(random);
                    break;
                case 1:
                    // Lands 0 to 0xff8 past the end, or 0x1000 to 8 bytes before the start.
                    value = (random() & 1 ? heap_end : segment.address - 0x1000) + (random() & 0xff8);
                    break;
                default:
                    value = random() & 0x0000'7fff'ffff'fff8ull;
                }
                break;
            }
            case Damage::SelfLoop:
                value = segment.address + slot * 8;
                break;
            case Damage::HugeLength:
                // The high half survives; the low becomes 0xffffff00 to 0xffffffff, or -256 to -1
                // when read as signed.
                value = (value & 0xffff'ffff'0000'0000ull) | (0xffff'ff00u | (random() & 0xff));
                break;
            case Damage::Count:
                break;
            }
            std::memcpy(at, &value, 8);
            ++changed;
        }
    }
    return changed;
}

} // namespace tessary::testkit::synthetic
