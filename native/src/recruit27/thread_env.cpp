/*
 * Prepares the thread block and thread-local storage a run sees, then registers regions that
 * restrict reads there. The pointer in the TEB leads to the TLS array, and the array's slot for
 * the module's index leads to the TLS block. Plain runs get a block filled with one assumed byte
 * value and a few fixed fields, while other runs get the module's TLS template. Each region is
 * added after the setup writes to the bytes it covers, and a failing step ends the setup with its
 * error.
 */
#include "recruit27/thread_env.hpp"

#include <array>
#include <vector>

namespace tessary::recruit27 {

namespace {

using native_exec::GuardedRegion;
using native_exec::PAGE_SIZE;
using native_exec::TEB_BASE;
using native_exec::TLS_ARRAY;
using native_exec::TLS_BLOCK;

// On 64-bit Windows the TEB keeps the pointer to the thread's TLS array at +0x58.
constexpr std::uint64_t TLS_POINTER = TEB_BASE + 0x58;
constexpr std::uint64_t TLS_WORD_OFFSET = 0x4b4;
constexpr std::uint64_t PLAIN_BYTES_OFFSET = 0x800;
constexpr std::uint64_t PLAIN_BYTES = 0x100;
constexpr std::uint64_t DRAW_STATE_OFFSET = 0x850;
constexpr std::uint64_t DRAW_STATE_BYTES = 0x18;
// The least a template must hold: everything up to the end of the bytes plain runs write.
constexpr std::uint64_t TEMPLATE_MINIMUM = PLAIN_BYTES_OFFSET + PLAIN_BYTES;

StepVoid write_u32(Machine& machine, std::uint64_t address, std::uint32_t value) {
    return machine.write_value(address, 4, {value, 0});
}

StepVoid write_u64(Machine& machine, std::uint64_t address, std::uint64_t value) {
    return machine.write_value(address, 8, {value, 0});
}

// A region whose bytes count as unwritten until the run writes them.
GuardedRegion write_first(std::uint64_t start, std::uint64_t end,
                          std::vector<std::pair<std::uint64_t, std::uint64_t>> allowed,
                          std::string_view label) {
    GuardedRegion region;
    region.start = start;
    region.end = end;
    region.kind = GuardedRegion::Kind::WriteFirst;
    region.allowed = std::move(allowed);
    // One mark for each byte of the region, all starting as unwritten. The end must not lie below
    // the start, since the unsigned difference would wrap to a huge size.
    region.written.assign(end - start, 0);
    region.label = label;
    return region;
}

} // namespace

StepVoid model_teb_tls(RunEnv& env, Machine& machine, std::uint32_t tls_index, std::uint32_t tls_word) {
    machine.add_zero_page(TEB_BASE);
    // The bound is inclusive, so the page the pointer array starts on is added along with those of
    // the block.
    for (std::uint64_t page = TLS_BLOCK; page <= TLS_ARRAY; page += PAGE_SIZE) {
        machine.add_zero_page(page);
    }
    if (auto done = write_u64(machine, TLS_POINTER, TLS_ARRAY); !done) return done;
    // Each slot takes eight bytes: index 3 puts the block's address at TLS_ARRAY + 24.
    if (auto done = write_u64(machine, TLS_ARRAY + 8 * std::uint64_t{tls_index}, TLS_BLOCK); !done)
        return done;
    machine.teb_base = TEB_BASE;

    // The game masks this variable when a thread starts; the run sees it masked (in its overlay).
    const std::uint64_t flag_address = env.module_base + (env.image ? env.image->tls_flag_rva : 0);
    auto flag = machine.read_u32(flag_address);
    if (!flag) return std::unexpected(flag.error());
    // Keeps the lowest three bits: 0x1D becomes 5.
    if (auto done = write_u32(machine, flag_address, *flag & 7); !done) return done;

    machine.regions.push_back(
        write_first(TEB_BASE, TEB_BASE + PAGE_SIZE, {{TLS_POINTER, TLS_POINTER + 8}}, "TEB read"));

    if (env.plain()) {
        // The fill has to come first, because the fields written next at 0x844 and 0x848 lie
        // inside its range, 0x800 to 0x8ff, and would be overwritten by it.
        std::array<std::uint8_t, PLAIN_BYTES> fill{};
        fill.fill(static_cast<std::uint8_t>(env.assumption.value));
        if (auto done = machine.write_memory(TLS_BLOCK + PLAIN_BYTES_OFFSET, fill); !done) return done;
        const std::array<std::uint8_t, 2> ones{0xFF, 0xFF};
        if (auto done = machine.write_memory(TLS_BLOCK + 0x844, ones); !done) return done;
        if (auto done = write_u64(machine, TLS_BLOCK + 0x848, 0); !done) return done;
        if (auto done = write_u32(machine, TLS_BLOCK + TLS_WORD_OFFSET, tls_word); !done) return done;
        // This byte directly follows the four-byte word, which is why the allowed range below
        // spans five bytes.
        if (auto done = machine.write_value(TLS_BLOCK + TLS_WORD_OFFSET + 4, 1, {1, 0}); !done) return done;
        machine.regions.push_back(
            write_first(TLS_BLOCK, TLS_BLOCK + PAGE_SIZE,
                        {{TLS_BLOCK + TLS_WORD_OFFSET, TLS_BLOCK + TLS_WORD_OFFSET + 5},
                         {TLS_BLOCK + PLAIN_BYTES_OFFSET, TLS_BLOCK + PLAIN_BYTES_OFFSET + PLAIN_BYTES}},
                        "TLS read"));
        return {};
    }

    const std::size_t length = env.tls_template ? env.tls_template->size() : 0;
    // A missing template counts as length zero and is refused here as well. The minimum comes to
    // 0x800 + 0x100 = 0x900 bytes.
    if (length < TEMPLATE_MINIMUM) return std::unexpected(StopReason::hook("TLS template too small"));
    // The block ends where the pointer array begins: a longer template would overwrite the array.
    if (length > TLS_ARRAY - TLS_BLOCK) return std::unexpected(StopReason::hook("TLS template too large"));
    if (auto done = machine.write_memory(TLS_BLOCK, *env.tls_template); !done) return done;
    // Written after the template, whose bytes also cover this offset and would otherwise replace
    // the word.
    if (auto done = write_u32(machine, TLS_BLOCK + TLS_WORD_OFFSET, tls_word); !done) return done;

    // These bytes, 0x850 to 0x867, lie within the template and so within the range the next region
    // allows. They need a region of their own to be marked as not readable.
    GuardedRegion draw;
    draw.start = TLS_BLOCK + DRAW_STATE_OFFSET;
    draw.end = draw.start + DRAW_STATE_BYTES;
    draw.kind = GuardedRegion::Kind::NoRead;
    draw.label = "unmodelled random draw";
    machine.regions.push_back(std::move(draw));
    machine.regions.push_back(
        write_first(TLS_BLOCK, TLS_ARRAY, {{TLS_BLOCK, TLS_BLOCK + length}}, "TLS read beyond the template"));
    return {};
}

} // namespace tessary::recruit27
