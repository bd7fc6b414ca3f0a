#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "native_exec/decoder.hpp"
#include "reader/memory.hpp"

// The machine that runs one function of the game's code module, instruction by instruction, over a
// private copy-on-write view of game memory. It never writes to the game: every byte written lands in the
// machine's overlay; game pages are fetched on demand through a page source shared by every run.
namespace tessary::native_exec {

// Synthetic address ranges, far above every game address.
inline constexpr std::uint64_t PAGE_SIZE = 4096;
inline constexpr std::uint64_t STACK_BASE = 0x6f0000000000;
inline constexpr std::uint64_t STACK_PAGES = 256;
inline constexpr std::uint64_t RETURN_SENTINEL = 0x6f1000000000;
inline constexpr std::uint64_t SCRATCH_BASE = 0x6f2000000000;
inline constexpr std::uint64_t TEB_BASE = 0x6f3000000000;
inline constexpr std::uint64_t TLS_BLOCK = 0x6f4000000000;
inline constexpr std::uint64_t TLS_ARRAY = 0x6f400000f000;
// The step budget every caller passes.
inline constexpr std::uint64_t DEFAULT_BUDGET = 60'000'000;
// The most one run's overlay may hold; a write or an allocation past it stops the run with Budget.
inline constexpr std::uint64_t OVERLAY_CAP = 256ull << 20;

// Why a run ended without a result. A value, never thrown; its texts are static.
struct StopReason {
    enum class Kind : std::uint8_t {
        Wall,
        External,
        Fault,
        Unsupported,
        DivideError,
        Budget,
        Need,
        Hook,
        Cancelled
    };
    Kind kind = Kind::Budget;
    std::uint64_t value =
        0; // the address (Wall, External, Fault, Unsupported, DivideError) or the choice key (Need)
    std::string_view text; // the mnemonic (Unsupported) or the label (Hook)

    static StopReason wall(std::uint64_t address) { return {Kind::Wall, address, {}}; }
    static StopReason external(std::uint64_t address) { return {Kind::External, address, {}}; }
    static StopReason fault(std::uint64_t address) { return {Kind::Fault, address, {}}; }
    static StopReason unsupported(std::string_view name, std::uint64_t address) {
        return {Kind::Unsupported, address, name};
    }
    static StopReason divide_error(std::uint64_t address) { return {Kind::DivideError, address, {}}; }
    static StopReason budget() { return {Kind::Budget, 0, {}}; }
    static StopReason need(std::uint64_t key) { return {Kind::Need, key, {}}; }
    static StopReason hook(std::string_view label) { return {Kind::Hook, 0, label}; }
    static StopReason cancelled() { return {Kind::Cancelled, 0, {}}; }

    // The tuple form callers put in their messages: Wall(140737488355328), Unsupported("Ud2", 6442455040),
    // Hook("label"), Budget.
    std::string to_string() const;
    bool operator==(const StopReason&) const = default;
};

template <class T> using Step = std::expected<T, StopReason>;
using StepVoid = std::expected<void, StopReason>;

struct Vec128 {
    std::uint64_t lo = 0;
    std::uint64_t hi = 0;
    bool operator==(const Vec128&) const = default;
};

// A synthetic address range with a read rule.
struct GuardedRegion {
    enum class Kind : std::uint8_t { WriteFirst, NoRead };
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    Kind kind = Kind::NoRead;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> allowed; // [low, high) ranges always readable
    std::vector<std::uint8_t> written;                            // one byte per address, 1 once written
    std::string_view label;
};

class Machine;

struct HookOutcome {
    enum class Kind : std::uint8_t { Decline, Return, Jump, Stop };
    Kind kind = Kind::Decline;
    std::uint64_t value = 0; // Return's value or Jump's address
    StopReason stop;

    static HookOutcome decline() { return {}; }
    static HookOutcome returning(std::uint64_t value) { return {Kind::Return, value, {}}; }
    static HookOutcome jump(std::uint64_t address) { return {Kind::Jump, address, {}}; }
    static HookOutcome stopping(StopReason reason) { return {Kind::Stop, 0, reason}; }
};

// What the run environment implements: the module addresses at which it wants to be asked, and the
// answer for an address (inside the module at a hooked address, or anywhere outside the module).
class ExecHooks {
public:
    virtual ~ExecHooks() = default;
    virtual std::vector<std::uint64_t> hooked_addresses() = 0;
    virtual HookOutcome hook(Machine& machine, std::uint64_t rip) = 0;
};

// Hooks that decline every address.
class NoHooks final : public ExecHooks {
public:
    std::vector<std::uint64_t> hooked_addresses() override { return {}; }
    HookOutcome hook(Machine&, std::uint64_t) override { return HookOutcome::decline(); }
};

using Page = std::array<std::uint8_t, PAGE_SIZE>;
using SharedPage = std::shared_ptr<const Page>;

// Game pages and decoded instructions, fetched once and shared by every run and thread that uses this
// source. Each cache sits behind its own lock; neither is held while game memory is read, and the two are
// never held together.
class PageSource {
public:
    PageSource(const reader::MemorySource& process_reader, std::uint64_t module_start,
               std::uint64_t module_end, const reader::MemorySource* module_reader = nullptr);

    // The page at a page address, or null when the game cannot supply all 4096 bytes of it (remembered).
    SharedPage page(std::uint64_t page_address) const;

    std::optional<Instruction> cached_instruction(std::uint64_t address) const;
    void cache_instruction(const Instruction& instruction) const;

    std::uint64_t module_start() const { return module_start_; }
    std::uint64_t module_end() const { return module_end_; }

private:
    const reader::MemorySource& process_reader_;
    const reader::MemorySource* module_reader_;
    std::uint64_t module_start_;
    std::uint64_t module_end_;
    mutable std::mutex page_lock_;
    mutable std::unordered_map<std::uint64_t, SharedPage> page_cache_; // null: unreadable
    mutable std::mutex decode_lock_;
    mutable std::unordered_map<std::uint64_t, Instruction> decode_cache_;
};

// Any range of game memory through the page source, without a machine; nothing when a page of it is
// unreadable.
std::optional<reader::Bytes> read_game_bytes(const PageSource& pages, std::uint64_t address,
                                             std::uint64_t length);

struct Flags {
    std::uint8_t cf = 0, pf = 0, af = 0, zf = 0, sf = 0, of = 0;
    bool operator==(const Flags&) const = default;
};

// One run's processor and memory. Owned by its run; never shared between threads.
class Machine {
public:
    Machine(const PageSource& pages, std::uint64_t wall_start, std::uint64_t wall_end,
            std::uint64_t budget = DEFAULT_BUDGET);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Calls `entry` with the Windows x64 convention; RAX when it returns to the sentinel.
    Step<std::uint64_t> call(std::uint64_t entry, std::span<const std::uint64_t> arguments, ExecHooks& hooks);

    // Memory access. An access within one page that this machine has touched before, with no guarded
    // region set, is a table look-up and a copy; everything else takes the general path.
    StepVoid read_memory(std::uint64_t address, std::span<std::uint8_t> out) {
        if (const std::uint8_t* bytes = remembered_read(address, out.size())) {
            std::memcpy(out.data(), bytes, out.size());
            return {};
        }
        return read_memory_general(address, out);
    }
    StepVoid write_memory(std::uint64_t address, std::span<const std::uint8_t> bytes) {
        if (std::uint8_t* target = remembered_write(address, bytes.size())) {
            std::memcpy(target, bytes.data(), bytes.size());
            return {};
        }
        return write_memory_general(address, bytes);
    }
    // The low `length` bytes (at most 16) of the value, little-endian.
    StepVoid write_value(std::uint64_t address, std::size_t length, Vec128 value) {
        const std::size_t size = length < 16 ? length : 16;
        if constexpr (std::endian::native == std::endian::little) {
            if (std::uint8_t* target = remembered_write(address, size)) {
                std::memcpy(target, &value, size); // lo then hi: the little-endian bytes in order
                return {};
            }
        }
        return write_value_general(address, size, value);
    }
    Step<std::uint8_t> read_u8(std::uint64_t address) { return read_value<std::uint8_t>(address); }
    Step<std::uint32_t> read_u32(std::uint64_t address) { return read_value<std::uint32_t>(address); }
    Step<std::int32_t> read_i32(std::uint64_t address) { return read_value<std::int32_t>(address); }
    Step<std::uint64_t> read_u64(std::uint64_t address) { return read_value<std::uint64_t>(address); }
    // Reads the 8 bytes at RSP and adds 8 to RSP; RSP is unchanged on failure.
    Step<std::uint64_t> pop_return() {
        auto value = read_u64(regs[4]);
        if (value) {
            regs[4] += 8;
        }
        return value;
    }
    // A zeroed block of the scratch range (sizes round up to 16, at least 16); never freed.
    Step<std::uint64_t> alloc_scratch(std::uint64_t size);
    // Places a zero page in the overlay at a page address, unless the overlay holds that page already
    // (the synthetic pages of the thread environment).
    void add_zero_page(std::uint64_t page_address);

    void mark_bytes(std::uint64_t address, std::uint64_t length, std::uint64_t marks, bool merge);
    void copy_marks(std::uint64_t destination, std::uint64_t source, std::uint64_t length);
    std::uint64_t marked_bytes_in(std::uint64_t address, std::uint64_t length) const;

    // Processor state.
    std::array<std::uint64_t, 16> regs{}; // RAX, RCX, RDX, RBX, RSP, RBP, RSI, RDI, R8..R15
    std::array<Vec128, 16> xmm{};
    std::uint64_t rip = 0;
    std::uint64_t teb_base = 0;
    Flags flags;

    // Run controls.
    std::uint64_t module_start = 0, module_end = 0;
    std::uint64_t wall_start = 0, wall_end = 0;
    std::vector<GuardedRegion> regions;
    std::uint64_t budget = DEFAULT_BUDGET;
    std::uint64_t count = 0;
    const std::atomic<bool>* cancel = nullptr;
    std::optional<std::chrono::steady_clock::time_point> deadline;

    // Mark state: bit i of a mark set stands for the run's i-th marked choice.
    std::array<std::uint64_t, 16> register_marks{};
    std::array<std::uint64_t, 16> vector_marks{};
    std::uint64_t flags_marks = 0;
    std::uint64_t control_marks = 0;
    std::uint64_t pending_marks = 0;
    bool marking_on = false;
    // The decoder's description of instructions for mark propagation, made when it is first needed.
    std::unique_ptr<InstructionInfoCache> info_cache;

    // The addresses of the last 32 steps, oldest first.
    std::vector<std::uint64_t> trail() const;
    std::uint64_t scratch_next() const { return scratch_next_; }
    // Bytes the overlay holds now.
    std::uint64_t overlay_bytes() const;
    const PageSource& pages() const { return pages_; }

private:
    struct State;

    // The per-machine page memo: a direct-mapped table of the pages this machine has used, by page number.
    struct PageSlot {
        std::uint64_t tag = 0;              // page address + 1; 0 is empty
        const std::uint8_t* read = nullptr; // the page's bytes as this machine sees them
        std::uint8_t* write = nullptr;      // the overlay page, once the page is in the overlay
    };
    static constexpr std::size_t PAGE_SLOTS = 256;

    const PageSlot& page_slot(std::uint64_t address) const {
        return page_memo_[(address / PAGE_SIZE) % PAGE_SLOTS];
    }
    // The bytes at `address` when [address, address + length) lies in one remembered page and no guarded
    // region asks for a look at the access; null otherwise.
    const std::uint8_t* remembered_read(std::uint64_t address, std::size_t length) const {
        const std::uint64_t offset = address % PAGE_SIZE;
        if (length > PAGE_SIZE - offset || !regions.empty()) {
            return nullptr;
        }
        const PageSlot& slot = page_slot(address);
        return slot.tag == address - offset + 1 ? slot.read + offset : nullptr;
    }
    std::uint8_t* remembered_write(std::uint64_t address, std::size_t length) const {
        const std::uint64_t offset = address % PAGE_SIZE;
        if (length > PAGE_SIZE - offset || !regions.empty()) {
            return nullptr;
        }
        const PageSlot& slot = page_slot(address);
        return slot.tag == address - offset + 1 && slot.write != nullptr ? slot.write + offset : nullptr;
    }
    template <class T> Step<T> read_value(std::uint64_t address) {
        if constexpr (std::endian::native == std::endian::little) {
            if (const std::uint8_t* bytes = remembered_read(address, sizeof(T))) {
                T value;
                std::memcpy(&value, bytes, sizeof(T));
                return value;
            }
        }
        std::array<std::uint8_t, sizeof(T)> bytes{};
        if (auto read = read_memory_general(address, bytes); !read) {
            return std::unexpected(read.error());
        }
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            value |= std::uint64_t{bytes[i]} << (8 * i);
        }
        return static_cast<T>(value);
    }
    StepVoid read_memory_general(std::uint64_t address, std::span<std::uint8_t> out);
    StepVoid write_memory_general(std::uint64_t address, std::span<const std::uint8_t> bytes);
    StepVoid write_value_general(std::uint64_t address, std::size_t length, Vec128 value);

    const PageSource& pages_;
    std::uint64_t scratch_next_ = SCRATCH_BASE;
    std::unique_ptr<State> state_; // overlay, memos, hooks, trail, mark pages
    PageSlot* page_memo_;          // the state's page memo (PAGE_SLOTS entries)
};

} // namespace tessary::native_exec
