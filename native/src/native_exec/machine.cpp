#include "native_exec/machine.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "native_exec/marks.hpp"
#include "native_exec/ops.hpp"

namespace tessary::native_exec {
namespace {

constexpr std::uint64_t PAGE_MASK = PAGE_SIZE - 1;
constexpr std::uint64_t STACK_END = STACK_BASE + STACK_PAGES * PAGE_SIZE;
constexpr std::uint64_t TOP_OF_ARGUMENTS = 0x6f00000fefd8;
constexpr std::size_t TRAIL_LENGTH = 32;
constexpr std::uint64_t CHECK_INTERVAL = 4096; // steps between looks at the cancel flag and the clock
constexpr std::size_t MAX_INSTRUCTION_BYTES = 16;

// The per-machine decode memo: a direct-mapped table, indexed by address bits and checked against a tag.
// It starts small, so that a fresh machine costs little, and grows while live entries push each other out.
constexpr std::size_t DECODE_MEMO_FIRST = 64;
constexpr std::size_t DECODE_MEMO_MOST = 1024;

std::uint64_t page_of(std::uint64_t address) {
    return address & ~PAGE_MASK;
}

const Page& zero_page() {
    static const Page page{};
    return page;
}

const Page& sentinel_page() {
    static const Page page = [] {
        Page filled;
        filled.fill(0xCC);
        return filled;
    }();
    return page;
}

bool inside(std::uint64_t address, std::uint64_t start, std::uint64_t end) {
    return address >= start && address < end;
}

std::string hex_trail(const std::vector<std::uint64_t>& trail) {
    std::string text;
    for (std::size_t i = 0; i < trail.size(); ++i) {
        text += fmt::format("{}{:x}", i == 0 ? "" : ", ", trail[i]);
    }
    return text;
}

} // namespace

std::string StopReason::to_string() const {
    switch (kind) {
    case Kind::Wall:
        return fmt::format("Wall({})", value);
    case Kind::External:
        return fmt::format("External({})", value);
    case Kind::Fault:
        return fmt::format("Fault({})", value);
    case Kind::Unsupported:
        return fmt::format("Unsupported(\"{}\", {})", text, value);
    case Kind::DivideError:
        return fmt::format("DivideError({})", value);
    case Kind::Budget:
        return "Budget";
    case Kind::Need:
        return fmt::format("Need({})", value);
    case Kind::Hook:
        return fmt::format("Hook(\"{}\")", text);
    case Kind::Cancelled:
        return "Cancelled";
    }
    return "Budget";
}

// ---------------------------------------------------------------------------------------------------------
// The shared page source.

PageSource::PageSource(const reader::MemorySource& process_reader, std::uint64_t module_start,
                       std::uint64_t module_end, const reader::MemorySource* module_reader)
    : process_reader_(process_reader), module_reader_(module_reader), module_start_(module_start),
      module_end_(module_end) {}

SharedPage PageSource::page(std::uint64_t page_address) const {
    {
        std::lock_guard lock(page_lock_);
        if (auto found = page_cache_.find(page_address); found != page_cache_.end()) {
            return found->second;
        }
    }
    // Read without the lock: two threads may fetch the same page, and both copies are valid.
    const reader::MemorySource& source =
        module_reader_ != nullptr && inside(page_address, module_start_, module_end_) ? *module_reader_
                                                                                      : process_reader_;
    auto fetched = std::make_shared_for_overwrite<Page>();
    SharedPage result;
    if (source.read_into(page_address, std::span<std::uint8_t>(*fetched)) == PAGE_SIZE) {
        result = std::move(fetched);
    }
    std::lock_guard lock(page_lock_);
    page_cache_[page_address] = result;
    return result;
}

std::optional<Instruction> PageSource::cached_instruction(std::uint64_t address) const {
    std::lock_guard lock(decode_lock_);
    if (auto found = decode_cache_.find(address); found != decode_cache_.end()) {
        return found->second;
    }
    return std::nullopt;
}

void PageSource::cache_instruction(const Instruction& instruction) const {
    std::lock_guard lock(decode_lock_);
    decode_cache_.emplace(instruction.address, instruction);
}

std::optional<reader::Bytes> read_game_bytes(const PageSource& pages, std::uint64_t address,
                                             std::uint64_t length) {
    reader::Bytes out;
    out.reserve(length);
    std::uint64_t at = address;
    std::uint64_t left = length;
    while (left > 0) {
        const std::uint64_t offset = at & PAGE_MASK;
        const std::uint64_t chunk = std::min(left, PAGE_SIZE - offset);
        const SharedPage page = pages.page(page_of(at));
        if (!page) {
            return std::nullopt;
        }
        out.insert(out.end(), page->begin() + static_cast<std::ptrdiff_t>(offset),
                   page->begin() + static_cast<std::ptrdiff_t>(offset + chunk));
        at += chunk;
        left -= chunk;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------------
// The machine's private state.

namespace {

// Two cache lines an entry, the fields a step reads first in the first one.
struct alignas(64) DecodedEntry {
    std::uint64_t tag = 0; // instruction address + 1; 0 is empty
    // Instruction address + 1 once this run has found the address to be plain module code (inside the
    // module, not hooked, outside the wall), so that the step may run it without asking again; 0 otherwise.
    std::uint64_t runnable = 0;
    Handler handler = nullptr;
    Instruction instruction;
};

// Whether `entry` is the runnable entry of `address`. No entry is runnable at the last address, whose tag
// would be the empty mark.
bool runs_at(const DecodedEntry& entry, std::uint64_t address) {
    return entry.runnable == address + 1 && address + 1 != 0;
}

std::size_t decode_index(std::uint64_t address, std::size_t mask) {
    return static_cast<std::size_t>(address ^ (address >> 10)) & mask;
}

} // namespace

struct Machine::State {
    // Pages the run has written, and the synthetic pages that came into being.
    std::unordered_map<std::uint64_t, std::unique_ptr<Page>> overlay;
    std::uint64_t counted_pages = 0; // pages the overlay cap counts: written pages plus reserved scratch
    // Game pages this machine has used, held so that the memo's pointers stay valid.
    std::unordered_map<std::uint64_t, SharedPage> game_pages;
    std::array<PageSlot, PAGE_SLOTS> page_memo{};
    std::unique_ptr<DecodedEntry[]> decode_memo; // created by the first call
    std::size_t decode_mask = 0;                 // its size - 1 (a power of two)
    DecodedEntry transient;                      // an instruction of an overlay page, decoded afresh
    std::vector<std::uint64_t> hooks;            // sorted
    // The module and wall ranges the memo's runnable marks were found under.
    std::array<std::uint64_t, 4> runnable_ranges{};
    // The trail: the address of step k (counting every step this machine ran) at k % TRAIL_LENGTH.
    std::array<std::uint64_t, TRAIL_LENGTH> trail{};
    std::uint64_t trail_steps = 0;
    std::unordered_map<std::uint64_t, std::unique_ptr<std::array<std::uint64_t, PAGE_SIZE>>> byte_marks;

    PageSlot& page_slot(std::uint64_t page) { return page_memo[(page / PAGE_SIZE) % PAGE_SLOTS]; }

    DecodedEntry& decode_slot(std::uint64_t address) {
        if (!decode_memo) {
            make_decode_memo(DECODE_MEMO_FIRST);
        }
        return decode_memo[decode_index(address, decode_mask)];
    }

    void make_decode_memo(std::size_t size) {
        std::unique_ptr<DecodedEntry[]> old = std::move(decode_memo);
        const std::size_t old_size = old ? decode_mask + 1 : 0;
        decode_memo = std::make_unique<DecodedEntry[]>(size);
        decode_mask = size - 1;
        for (std::size_t i = 0; i < old_size; ++i) {
            if (old[i].tag != 0) {
                decode_memo[decode_index(old[i].tag - 1, decode_mask)] = old[i];
            }
        }
    }

    // Forgets which addresses are plain module code: the hooks, module or wall changed.
    void forget_runnable(const Machine& machine) {
        for (std::size_t i = 0; decode_memo && i <= decode_mask; ++i) {
            decode_memo[i].runnable = 0;
        }
        runnable_ranges = {machine.module_start, machine.module_end, machine.wall_start, machine.wall_end};
    }

    bool ranges_changed(const Machine& machine) const {
        return runnable_ranges != std::array<std::uint64_t, 4>{machine.module_start, machine.module_end,
                                                               machine.wall_start, machine.wall_end};
    }

    void record_step(std::uint64_t address) { trail[trail_steps++ % TRAIL_LENGTH] = address; }

    bool hooked(std::uint64_t address) const { return std::ranges::binary_search(hooks, address); }

    const std::uint8_t* resolve_read(const PageSource& pages, std::uint64_t page, std::uint64_t scratch_next);
    Step<std::uint8_t*> resolve_write(const PageSource& pages, std::uint64_t page,
                                      std::uint64_t scratch_next);
    Step<DecodedEntry*> decode(Machine& machine, std::uint64_t rip);
};

Machine::Machine(const PageSource& pages, std::uint64_t wall_start_, std::uint64_t wall_end_,
                 std::uint64_t budget_)
    : module_start(pages.module_start()), module_end(pages.module_end()), wall_start(wall_start_),
      wall_end(wall_end_), budget(budget_), pages_(pages), state_(std::make_unique<State>()),
      page_memo_(state_->page_memo.data()) {}

Machine::~Machine() = default;

std::vector<std::uint64_t> Machine::trail() const {
    const std::uint64_t steps = state_->trail_steps;
    const std::uint64_t size = std::min<std::uint64_t>(steps, TRAIL_LENGTH);
    std::vector<std::uint64_t> out;
    out.reserve(size);
    for (std::uint64_t k = steps - size; k < steps; ++k) {
        out.push_back(state_->trail[k % TRAIL_LENGTH]);
    }
    return out;
}

std::uint64_t Machine::overlay_bytes() const {
    return state_->counted_pages * PAGE_SIZE;
}

namespace {

// The synthetic pages that exist before anything is written to them: the stack, the sentinel and the
// reserved scratch pages. They count as part of the overlay; the stack and sentinel pages are kept as
// shared constant pages until the run writes to one of them.
const Page* lazy_page(std::uint64_t page, std::uint64_t scratch_next) {
    if (inside(page, STACK_BASE, STACK_END)) {
        return &zero_page();
    }
    if (page == RETURN_SENTINEL) {
        return &sentinel_page();
    }
    if (inside(page, SCRATCH_BASE, scratch_next)) {
        return &zero_page();
    }
    return nullptr;
}

bool reserved_scratch(std::uint64_t page, std::uint64_t scratch_next) {
    return inside(page, SCRATCH_BASE, scratch_next);
}

} // namespace

// The bytes of a page for reading, or null when the game cannot supply it.
const std::uint8_t* Machine::State::resolve_read(const PageSource& pages, std::uint64_t page,
                                                 std::uint64_t scratch_next) {
    State& state = *this;
    PageSlot& slot = state.page_slot(page);
    if (slot.tag == page + 1) {
        return slot.read;
    }
    if (auto found = state.overlay.find(page); found != state.overlay.end()) {
        slot = {page + 1, found->second->data(), found->second->data()};
        return slot.read;
    }
    if (const Page* lazy = lazy_page(page, scratch_next)) {
        slot = {page + 1, lazy->data(), nullptr};
        return slot.read;
    }
    auto held = state.game_pages.find(page);
    if (held == state.game_pages.end()) {
        SharedPage fetched = pages.page(page);
        if (!fetched) {
            return nullptr;
        }
        held = state.game_pages.emplace(page, std::move(fetched)).first;
    }
    slot = {page + 1, held->second->data(), nullptr};
    return slot.read;
}

StepVoid Machine::read_memory_general(std::uint64_t address, std::span<std::uint8_t> out) {
    const std::uint64_t length = out.size();
    for (const GuardedRegion& region : regions) {
        const std::uint64_t low = std::max(address, region.start);
        const std::uint64_t high = std::min(address + length, region.end);
        if (length == 0 || low >= high) {
            continue;
        }
        const bool allowed = std::ranges::any_of(region.allowed, [&](const auto& range) {
            return address >= range.first && address + length <= range.second;
        });
        if (allowed) {
            continue;
        }
        if (region.kind == GuardedRegion::Kind::NoRead) {
            return std::unexpected(StopReason::hook(region.label));
        }
        for (std::uint64_t at = low; at < high; ++at) {
            const std::uint64_t index = at - region.start;
            if (index >= region.written.size() || region.written[index] == 0) {
                return std::unexpected(StopReason::hook(region.label));
            }
        }
    }
    std::uint64_t at = address;
    std::size_t done = 0;
    while (done < length) {
        const std::uint64_t offset = at & PAGE_MASK;
        const std::size_t chunk =
            static_cast<std::size_t>(std::min<std::uint64_t>(length - done, PAGE_SIZE - offset));
        const std::uint8_t* page = state_->resolve_read(pages_, page_of(at), scratch_next_);
        if (page == nullptr) {
            return std::unexpected(StopReason::fault(at));
        }
        std::memcpy(out.data() + done, page + offset, chunk);
        done += chunk;
        at += chunk;
    }
    return {};
}

// The overlay page of `page` for writing, brought into being (from the game's copy, or zero or sentinel
// bytes) when it is not there yet.
Step<std::uint8_t*> Machine::State::resolve_write(const PageSource& pages, std::uint64_t page,
                                                  std::uint64_t scratch_next) {
    State& state = *this;
    PageSlot& slot = state.page_slot(page);
    if (slot.tag == page + 1 && slot.write != nullptr) {
        return slot.write;
    }
    if (auto found = state.overlay.find(page); found != state.overlay.end()) {
        slot = {page + 1, found->second->data(), found->second->data()};
        return slot.write;
    }
    const std::uint8_t* source = resolve_read(pages, page, scratch_next);
    if (source == nullptr) {
        return std::unexpected(StopReason::fault(page));
    }
    const bool counted = reserved_scratch(page, scratch_next);
    if (!counted && (state.counted_pages + 1) * PAGE_SIZE > OVERLAY_CAP) {
        return std::unexpected(StopReason::budget());
    }
    auto fresh = std::make_unique_for_overwrite<Page>();
    std::memcpy(fresh->data(), source, PAGE_SIZE);
    std::uint8_t* bytes = fresh->data();
    state.overlay.emplace(page, std::move(fresh));
    state.game_pages.erase(page);
    if (!counted) {
        ++state.counted_pages;
    }
    // resolve_read may have used the slot; it now names the overlay page.
    PageSlot& updated = state.page_slot(page);
    updated = {page + 1, bytes, bytes};
    return bytes;
}

StepVoid Machine::write_memory_general(std::uint64_t address, std::span<const std::uint8_t> bytes) {
    const std::uint64_t length = bytes.size();
    for (GuardedRegion& region : regions) {
        const std::uint64_t low = std::max(address, region.start);
        const std::uint64_t high = std::min(address + length, region.end);
        for (std::uint64_t at = low; at < high; ++at) {
            const std::uint64_t index = at - region.start;
            if (index < region.written.size()) {
                region.written[index] = 1;
            }
        }
    }
    std::uint64_t at = address;
    std::size_t done = 0;
    while (done < length) {
        const std::uint64_t offset = at & PAGE_MASK;
        const std::size_t chunk =
            static_cast<std::size_t>(std::min<std::uint64_t>(length - done, PAGE_SIZE - offset));
        auto page = state_->resolve_write(pages_, page_of(at), scratch_next_);
        if (!page) {
            const StopReason stop = page.error();
            return std::unexpected(stop.kind == StopReason::Kind::Fault ? StopReason::fault(at) : stop);
        }
        std::memcpy(*page + offset, bytes.data() + done, chunk);
        done += chunk;
        at += chunk;
    }
    return {};
}

StepVoid Machine::write_value_general(std::uint64_t address, std::size_t length, Vec128 value) {
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < 8; ++i) {
        bytes[i] = static_cast<std::uint8_t>(value.lo >> (8 * i));
        bytes[8 + i] = static_cast<std::uint8_t>(value.hi >> (8 * i));
    }
    return write_memory_general(address, std::span<const std::uint8_t>(bytes.data(), length));
}

Step<std::uint64_t> Machine::alloc_scratch(std::uint64_t size) {
    if (size > OVERLAY_CAP) {
        return std::unexpected(StopReason::budget());
    }
    const std::uint64_t old = scratch_next_;
    const std::uint64_t rounded = size <= 16 ? 16 : (size + 15) & ~std::uint64_t{15};
    const std::uint64_t end = old + rounded;
    // The pages the block needs that are not yet reserved or written.
    std::uint64_t fresh = 0;
    for (std::uint64_t page = page_of(old); page < end; page += PAGE_SIZE) {
        if (!reserved_scratch(page, old) && !state_->overlay.contains(page)) {
            ++fresh;
        }
    }
    if ((state_->counted_pages + fresh) * PAGE_SIZE > OVERLAY_CAP) {
        return std::unexpected(StopReason::budget());
    }
    // The new pages read as zero from now on: forget whatever this machine saw there before.
    for (std::uint64_t page = page_of(old); page < end; page += PAGE_SIZE) {
        if (!reserved_scratch(page, old) && !state_->overlay.contains(page)) {
            state_->game_pages.erase(page);
            PageSlot& slot = state_->page_slot(page);
            if (slot.tag == page + 1) {
                slot = {};
            }
        }
    }
    state_->counted_pages += fresh;
    scratch_next_ = end;
    return old;
}

void Machine::add_zero_page(std::uint64_t page_address) {
    const std::uint64_t page = page_of(page_address);
    if (state_->overlay.contains(page)) {
        return;
    }
    state_->overlay.emplace(page, std::make_unique<Page>());
    state_->game_pages.erase(page);
    ++state_->counted_pages;
    PageSlot& slot = state_->page_slot(page);
    if (slot.tag == page + 1) {
        slot = {};
    }
}

// ---------------------------------------------------------------------------------------------------------
// Marks.

void Machine::mark_bytes(std::uint64_t address, std::uint64_t length, std::uint64_t marks, bool merge) {
    if (marks != 0) {
        marking_on = true;
    }
    if (merge && marks == 0) {
        return;
    }
    std::uint64_t at = address;
    std::uint64_t left = length;
    while (left > 0) {
        const std::uint64_t offset = at & PAGE_MASK;
        const std::uint64_t chunk = std::min(left, PAGE_SIZE - offset);
        auto found = state_->byte_marks.find(page_of(at));
        if (found == state_->byte_marks.end() && marks != 0) {
            found = state_->byte_marks
                        .emplace(page_of(at), std::make_unique<std::array<std::uint64_t, PAGE_SIZE>>())
                        .first;
        }
        // An absent page already reads as no marks.
        if (found != state_->byte_marks.end()) {
            std::uint64_t* slots = found->second->data() + offset;
            for (std::uint64_t i = 0; i < chunk; ++i) {
                slots[i] = merge ? slots[i] | marks : marks;
            }
        }
        at += chunk;
        left -= chunk;
    }
}

void Machine::copy_marks(std::uint64_t destination, std::uint64_t source, std::uint64_t length) {
    if (!marking_on) {
        return;
    }
    std::vector<std::uint64_t> collected(length);
    for (std::uint64_t i = 0; i < length; ++i) {
        collected[i] = marked_bytes_in(source + i, 1);
    }
    for (std::uint64_t i = 0; i < length; ++i) {
        mark_bytes(destination + i, 1, collected[i], false);
    }
}

std::uint64_t Machine::marked_bytes_in(std::uint64_t address, std::uint64_t length) const {
    if (state_->byte_marks.empty()) {
        return 0;
    }
    std::uint64_t marks = 0;
    std::uint64_t at = address;
    std::uint64_t left = length;
    while (left > 0) {
        const std::uint64_t offset = at & PAGE_MASK;
        const std::uint64_t chunk = std::min(left, PAGE_SIZE - offset);
        if (auto found = state_->byte_marks.find(page_of(at)); found != state_->byte_marks.end()) {
            const std::uint64_t* slots = found->second->data() + offset;
            for (std::uint64_t i = 0; i < chunk; ++i) {
                marks |= slots[i];
            }
        }
        at += chunk;
        left -= chunk;
    }
    return marks;
}

// ---------------------------------------------------------------------------------------------------------
// Decoding.

// The instruction at RIP with its handler: from this machine's memo, else from the shared decode cache,
// else decoded from the bytes the machine reads there. Instructions of pages in the overlay are kept in
// neither cache, as the run may have changed them.
Step<DecodedEntry*> Machine::State::decode(Machine& machine, std::uint64_t rip) {
    DecodedEntry& slot = decode_slot(rip);
    if (slot.tag == rip + 1) {
        return &slot;
    }
    const std::uint64_t page = page_of(rip);
    const bool in_overlay = overlay.contains(page) || lazy_page(page, machine.scratch_next_) != nullptr;
    Instruction instruction;
    if (auto cached = machine.pages_.cached_instruction(rip)) {
        instruction = *cached;
    } else {
        std::array<std::uint8_t, MAX_INSTRUCTION_BYTES> bytes{};
        std::size_t got = 0;
        if (machine.regions.empty()) {
            // Without guarded regions a read stops only at an unreadable page: take whole chunks.
            while (got < bytes.size()) {
                const std::uint64_t at = rip + got;
                const std::uint8_t* source = resolve_read(machine.pages_, page_of(at), machine.scratch_next_);
                if (source == nullptr) {
                    break;
                }
                const std::size_t chunk =
                    std::min<std::size_t>(bytes.size() - got, PAGE_SIZE - (at & PAGE_MASK));
                std::memcpy(bytes.data() + got, source + (at & PAGE_MASK), chunk);
                got += chunk;
            }
        } else {
            for (; got < bytes.size(); ++got) {
                if (!machine.read_memory(rip + got, std::span<std::uint8_t>(&bytes[got], 1))) {
                    break;
                }
            }
        }
        if (got == 0) {
            return std::unexpected(StopReason::fault(rip));
        }
        instruction = decode_instruction(rip, std::span<const std::uint8_t>(bytes.data(), got));
        if (instruction.invalid()) {
            return std::unexpected(StopReason::unsupported(mnemonic_name(INVALID_MNEMONIC), rip));
        }
        if (!in_overlay) {
            machine.pages_.cache_instruction(instruction);
        }
    }
    if (!in_overlay && slot.tag != 0 && decode_mask + 1 < DECODE_MEMO_MOST) {
        make_decode_memo(4 * (decode_mask + 1)); // a live entry would be pushed out: room first
    }
    DecodedEntry& target = in_overlay ? transient : decode_slot(rip);
    target.tag = in_overlay ? 0 : rip + 1;
    target.runnable = 0;
    target.instruction = instruction;
    target.handler = select_handler(instruction);
    return &target;
}

// ---------------------------------------------------------------------------------------------------------
// The call and its step loop.

namespace {

StopReason wall_stop(const Machine& machine, std::uint64_t rip) {
    if (std::getenv("FMT_EXEC_TRACE") != nullptr) {
        const std::string line = fmt::format("WALL 0x{:x} trail [{}]\n", rip, hex_trail(machine.trail()));
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
    }
    return StopReason::wall(rip);
}

} // namespace

Step<std::uint64_t> Machine::call(std::uint64_t entry, std::span<const std::uint64_t> arguments,
                                  ExecHooks& hooks_object) {
    State& state = *state_;
    state.hooks = hooks_object.hooked_addresses();
    std::ranges::sort(state.hooks);
    state.hooks.erase(std::unique(state.hooks.begin(), state.hooks.end()), state.hooks.end());

    const std::uint64_t n = arguments.size();
    const std::uint64_t stacked = n > 4 ? n - 4 : 0;
    const std::uint64_t s = ((TOP_OF_ARGUMENTS - 8 * stacked) & ~std::uint64_t{0xF}) - 8;
    if (auto written = write_value(s, 8, {RETURN_SENTINEL, 0}); !written) {
        return std::unexpected(written.error());
    }
    for (std::uint64_t i = 4; i < n; ++i) {
        if (auto written = write_value(s + 8 + 8 * i, 8, {arguments[i], 0}); !written) {
            return std::unexpected(written.error());
        }
    }
    constexpr std::array<std::size_t, 4> ARGUMENT_REGISTERS = {1, 2, 8, 9}; // RCX, RDX, R8, R9
    for (std::size_t i = 0; i < ARGUMENT_REGISTERS.size(); ++i) {
        regs[ARGUMENT_REGISTERS[i]] = i < n ? arguments[i] : 0;
    }
    regs[4] = s;
    rip = entry;

    if (!state.decode_memo) {
        state.make_decode_memo(DECODE_MEMO_FIRST); // the step loop reads it without asking
    }
    state.forget_runnable(*this); // the hooks are this call's

    const bool any_hooks = !state.hooks.empty();
    for (;;) {
        // One step with every check.
        if (rip == RETURN_SENTINEL) {
            control_marks |= register_marks[0];
            return regs[0];
        }
        if (count >= budget) {
            return std::unexpected(StopReason::budget());
        }
        if (count % CHECK_INTERVAL == 0) {
            if (cancel != nullptr && cancel->load()) {
                return std::unexpected(StopReason::cancelled());
            }
            if (deadline && std::chrono::steady_clock::now() >= *deadline) {
                return std::unexpected(StopReason::budget());
            }
        }
        ++count;
        state.record_step(rip);

        const bool in_module = inside(rip, module_start, module_end);
        bool consult = !in_module;
        if (in_module && any_hooks && state.hooked(rip)) {
            consult = true;
        } else if (in_module && inside(rip, wall_start, wall_end)) {
            return std::unexpected(wall_stop(*this, rip));
        }
        if (consult) {
            const HookOutcome outcome = hooks_object.hook(*this, rip);
            if (state.ranges_changed(*this)) {
                state.forget_runnable(*this);
            }
            switch (outcome.kind) {
            case HookOutcome::Kind::Decline:
                if (inside(rip, wall_start, wall_end)) {
                    return std::unexpected(wall_stop(*this, rip));
                }
                if (!in_module) {
                    return std::unexpected(StopReason::external(rip));
                }
                break; // execute it
            case HookOutcome::Kind::Return: {
                auto back = pop_return();
                if (!back) {
                    return std::unexpected(back.error());
                }
                rip = *back;
                regs[0] = outcome.value;
                register_marks[0] = pending_marks;
                pending_marks = 0;
                if (register_marks[0] != 0) {
                    marking_on = true;
                }
                continue;
            }
            case HookOutcome::Kind::Jump:
                rip = outcome.value;
                continue;
            case HookOutcome::Kind::Stop:
                return std::unexpected(outcome.stop);
            }
        }

        auto decoded = state.decode(*this, rip);
        if (!decoded) {
            return std::unexpected(decoded.error());
        }
        DecodedEntry& entry_now = **decoded;
        if (!consult && entry_now.tag == rip + 1) {
            entry_now.runnable = rip + 1;
        }
        rip = entry_now.instruction.next();
        StepVoid result;
        if (marking_on) {
            // Collect the marks the instruction reads, run it, then give them to everything it wrote. A
            // stopped instruction wrote nothing: its collected marks are dropped.
            const StepMarks marks = collect_marks(*this, entry_now.instruction);
            result = entry_now.handler(*this, entry_now.instruction);
            if (result) {
                apply_marks(*this, entry_now.instruction, marks);
            }
        } else {
            result = entry_now.handler(*this, entry_now.instruction);
        }
        if (!result) {
            return std::unexpected(result.error());
        }

        // Then the steps up to the next one that has a check due (the budget's end or a look at the cancel
        // flag and the clock), as long as each lands on memoized plain module code. Such a step needs none
        // of the checks above: the sentinel, hooked and wall addresses are never marked runnable, and the
        // hook set and the ranges hold for the run (a hook that moves a range clears the marks). Marked
        // steps go the long way.
        const std::uint64_t into_interval = count % CHECK_INTERVAL;
        if (marking_on || count >= budget || into_interval == 0) {
            continue;
        }
        const std::uint64_t stop_at = count + std::min(budget - count, CHECK_INTERVAL - into_interval);
        DecodedEntry* const memo = state.decode_memo.get();
        const std::size_t mask = state.decode_mask;
        while (count < stop_at) {
            DecodedEntry& next = memo[decode_index(rip, mask)];
            if (!runs_at(next, rip)) {
                break;
            }
            ++count;
            state.record_step(rip);
            rip = next.instruction.next();
            const StepVoid fast = next.handler(*this, next.instruction);
            if (!fast) {
                return std::unexpected(fast.error());
            }
        }
    }
}

} // namespace tessary::native_exec
