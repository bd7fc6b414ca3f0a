/*
 * Answers calls from interpreted game code to imported C library and Windows functions without
 * running them. classify_import turns an import's name into a small family number; model_import
 * looks the called address up in the run's import map and picks a model by that number. The models
 * take their arguments from the machine's registers as the Windows x64 convention passes them,
 * work on the machine's memory, and return either the value for RAX or the reason to stop the run.
 * Several also set pending_marks before returning, so that the result stays tied to the marked
 * inputs it came from.
 */
#include "recruit27/imports.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace tessary::recruit27 {

namespace import_models {
namespace {

// Register numbers follow the x64 instruction encoding, so they index regs and register_marks
// directly.
constexpr std::size_t RAX = 0, RCX = 1, RDX = 2, R8 = 8, R9 = 9;

// The most bytes one modelled copy or fill may touch.
constexpr std::uint64_t BLOCK_LIMIT = 0x1000000;
// The thread id a run gets when it is not taken for the game's main thread.
constexpr std::uint64_t OTHER_THREAD_ID = 0x7ffffff0;
// The plain choice that decides which thread a run is on.
constexpr std::uint64_t THREAD_CHOICE = 2;

// Shared by the two cases model_dynamic_cast declines to decide: a non-zero constructor
// displacement, and a target type found at more than one place in the object.
constexpr std::string_view CAST_AMBIGUOUS = "__RTDynamicCast ambiguous";

// The numbers here must agree with Family below, which the dispatch uses. The array size must
// equal the number of entries: a larger size would leave an empty name at the end, mapped to
// family 0. Functions that need the same answer share a number, as the six lock calls do with 39.
constexpr std::array<std::pair<std::string_view, ImportFamily>, 48> FAMILIES = {{
    {"sinf", 0},
    {"cosf", 1},
    {"tanf", 2},
    {"asinf", 3},
    {"acosf", 4},
    {"atanf", 5},
    {"atan2f", 6},
    {"sqrtf", 7},
    {"expf", 8},
    {"logf", 9},
    {"log10f", 10},
    {"powf", 11},
    {"floorf", 12},
    {"ceilf", 13},
    {"fmodf", 14},
    {"sin", 15},
    {"cos", 16},
    {"tan", 17},
    {"asin", 18},
    {"acos", 19},
    {"atan", 20},
    {"atan2", 21},
    {"sqrt", 22},
    {"exp", 23},
    {"log", 24},
    {"log10", 25},
    {"pow", 26},
    {"floor", 27},
    {"ceil", 28},
    {"fmod", 29},
    {"memcpy", 30},
    {"memmove", 31},
    {"memset", 32},
    {"GetCurrentThreadId", 33},
    {"__RTDynamicCast", 34},
    {"InterlockedPushEntrySList", 35},
    {"InterlockedPopEntrySList", 36},
    {"_fdsign", 37},
    {"?_Random_device@std@@YAIXZ", 38},
    {"EnterCriticalSection", 39},
    {"LeaveCriticalSection", 39},
    {"AcquireSRWLockShared", 39},
    {"ReleaseSRWLockShared", 39},
    {"AcquireSRWLockExclusive", 39},
    {"ReleaseSRWLockExclusive", 39},
    {"TryEnterCriticalSection", 40},
    {"TryAcquireSRWLockShared", 40},
    {"TryAcquireSRWLockExclusive", 40},
}};

// The dispatch depends on this layout: single-precision maths first, double-precision maths
// straight after, everything else above DOUBLE_LAST. A new maths function cannot simply be
// appended, because it would shift both ranges and the offsets math_function switches on.
enum Family : ImportFamily {
    SINGLE_FIRST = 0,
    SINGLE_LAST = 14,
    DOUBLE_FIRST = 15,
    DOUBLE_LAST = 29,
    MEMCPY = 30,
    MEMMOVE = 31,
    MEMSET = 32,
    THREAD_ID = 33,
    DYNAMIC_CAST = 34,
    LIST_PUSH = 35,
    LIST_POP = 36,
    FLOAT_SIGN = 37,
    RANDOM_DEVICE = 38,
    LOCK = 39,
    TRY_LOCK = 40,
};

// The C library's function of a family, as an offset from the first family of its precision (the two
// precisions list the same fifteen functions in the same order). The results are this platform's C
// library's: the game's own run-time (the Windows one) can differ from it in the last bit for some
// functions and arguments; square roots, floor, ceil and fmod are exact on both.
template <class Real> Real math_function(ImportFamily index, Real x, Real y) {
    // Both precisions land on the same case: powf is 11 - 0 = 11 and pow is 26 - 15 = 11. Only
    // atan2, pow and fmod use y; the default is index 14, fmod.
    switch (index) {
    case 0:
        return std::sin(x);
    case 1:
        return std::cos(x);
    case 2:
        return std::tan(x);
    case 3:
        return std::asin(x);
    case 4:
        return std::acos(x);
    case 5:
        return std::atan(x);
    case 6:
        return std::atan2(x, y);
    case 7:
        return std::sqrt(x);
    case 8:
        return std::exp(x);
    case 9:
        return std::log(x);
    case 10:
        return std::log10(x);
    case 11:
        return std::pow(x, y);
    case 12:
        return std::floor(x);
    case 13:
        return std::ceil(x);
    default:
        return std::fmod(x, y);
    }
}

HookOutcome stop(const StopReason& reason) {
    return HookOutcome::stopping(reason);
}

// The result of a maths function goes to XMM0 (the rest of the register cleared); the result carries the
// marks of both argument registers, and RAX comes back as it was.
HookOutcome model_math(Machine& machine, ImportFamily family) {
    // This is a reference to XMM0, which is also the first argument, so x and y must be read
    // before the result is assigned.
    native_exec::Vec128& result = machine.xmm[0];
    if (family <= SINGLE_LAST) {
        const auto x = std::bit_cast<float>(static_cast<std::uint32_t>(machine.xmm[0].lo));
        const auto y = std::bit_cast<float>(static_cast<std::uint32_t>(machine.xmm[1].lo));
        const float r = math_function<float>(family - SINGLE_FIRST, x, y);
        // The float's 32 bits widen to 64 with zeros, which clears the upper half of the low lane
        // as well.
        result = {std::bit_cast<std::uint32_t>(r), 0};
    } else {
        const auto x = std::bit_cast<double>(machine.xmm[0].lo);
        const auto y = std::bit_cast<double>(machine.xmm[1].lo);
        const double r = math_function<double>(family - DOUBLE_FIRST, x, y);
        result = {std::bit_cast<std::uint64_t>(r), 0};
    }
    machine.vector_marks[0] |= machine.vector_marks[1];
    // RAX keeps its marks as well as its value, since these functions return nothing there.
    machine.pending_marks = machine.register_marks[RAX];
    return HookOutcome::returning(machine.regs[RAX]);
}

// memcpy and memmove alike: the source is read whole before the destination is written, so overlapping
// ranges copy as if through a buffer, whichever way they overlap.
HookOutcome model_copy(Machine& machine) {
    const std::uint64_t destination = machine.regs[RCX];
    const std::uint64_t source = machine.regs[RDX];
    const std::uint64_t length = machine.regs[R8];
    // Checked before the buffer is allocated, so a wild length stops the run instead of asking for
    // that much memory. A length of exactly BLOCK_LIMIT still passes.
    if (length > BLOCK_LIMIT) {
        return stop(StopReason::hook("memcpy size"));
    }
    std::vector<std::uint8_t> buffer(length);
    // A failed read ends the run before the destination has been touched.
    if (auto read = machine.read_memory(source, buffer); !read) {
        return stop(read.error());
    }
    if (auto written = machine.write_memory(destination, buffer); !written) {
        return stop(written.error());
    }
    // The marks travel with the copied bytes. The returned pointer is the first argument, so it
    // takes the marks of RCX and not those of the data.
    machine.copy_marks(destination, source, length);
    machine.pending_marks = machine.register_marks[RCX];
    return HookOutcome::returning(destination);
}

HookOutcome model_fill(Machine& machine) {
    const std::uint64_t destination = machine.regs[RCX];
    const std::uint64_t length = machine.regs[R8];
    if (length > BLOCK_LIMIT) {
        return stop(StopReason::hook("memset size"));
    }
    // As in memset, only the low byte of the fill value counts: 0x1FF in RDX fills with 0xFF.
    const std::vector<std::uint8_t> bytes(length, static_cast<std::uint8_t>(machine.regs[RDX]));
    if (auto written = machine.write_memory(destination, bytes); !written) {
        return stop(written.error());
    }
    // Every filled byte depends on the fill value, so the marks of RDX are spread over the whole
    // range.
    machine.mark_bytes(destination, length, machine.register_marks[RDX], false);
    machine.pending_marks = machine.register_marks[RCX];
    return HookOutcome::returning(destination);
}

// Asks the run for a choice; when that gives an error, the run stops with it, and a Need stop
// makes run_path try each answer. The value 1 means the main thread, matching the options
// need_options lists for this id.
HookOutcome model_thread_id(RunEnv& env) {
    auto choice = env.choose_memo(THREAD_CHOICE);
    if (!choice) {
        return stop(choice.error());
    }
    return HookOutcome::returning(*choice == 1 ? std::uint64_t{env.main_thread_id} : OTHER_THREAD_ID);
}

// The run-time cast over the game's type information: the object's complete-object locator gives the
// class hierarchy, whose base-class records give where the target type sits in the complete object.
HookOutcome model_dynamic_cast(RunEnv& env, Machine& machine) {
    // RCX holds the object and R9 the address of the target's type descriptor, the first and
    // fourth arguments of __RTDynamicCast.
    const std::uint64_t object = machine.regs[RCX];
    const std::uint64_t target = machine.regs[R9];
    const std::uint64_t base = env.module_base;
    // Set before the null test, so a null result carries the marks too: both the pointer and the
    // vtable pointer it leads to decide the outcome.
    machine.pending_marks = machine.register_marks[RCX] | machine.marked_bytes_in(object, 8);
    if (object == 0) {
        return HookOutcome::returning(0);
    }
    auto vtable = machine.read_u64(object);
    if (!vtable) {
        return stop(vtable.error());
    }
    // The Microsoft C++ layout keeps the pointer to the complete-object locator in the slot just
    // before the first virtual function.
    auto locator = machine.read_u64(*vtable - 8);
    if (!locator) {
        return stop(locator.error());
    }
    // The distance from the complete object to the part this vtable belongs to. With an object at
    // 0x1010 and an offset of 0x10, the complete object starts at 0x1000.
    auto offset = machine.read_u32(*locator + 4);
    if (!offset) {
        return stop(offset.error());
    }
    auto constructor_displacement = machine.read_u32(*locator + 8);
    if (!constructor_displacement) {
        return stop(constructor_displacement.error());
    }
    // A non-zero value means the offset alone does not place the complete object, so the run stops
    // rather than working from a wrong address.
    if (*constructor_displacement != 0) {
        return stop(StopReason::hook(CAST_AMBIGUOUS));
    }
    auto hierarchy_rva = machine.read_u32(*locator + 16);
    if (!hierarchy_rva) {
        return stop(hierarchy_rva.error());
    }
    // The 64-bit type records link to each other by 32-bit offsets from the module base, so the
    // base is added at each step.
    const std::uint64_t hierarchy = base + *hierarchy_rva;
    auto count = machine.read_u32(hierarchy + 8);
    if (!count) {
        return stop(count.error());
    }
    auto array_rva = machine.read_u32(hierarchy + 12);
    if (!array_rva) {
        return stop(array_rva.error());
    }
    const std::uint64_t array = base + *array_rva;
    // The complete object.
    const std::uint64_t complete = object - *offset;

    std::vector<std::int64_t> displacements;
    for (std::uint64_t i = 0; i < *count; ++i) {
        auto descriptor_rva = machine.read_u32(array + 4 * i);
        if (!descriptor_rva) {
            return stop(descriptor_rva.error());
        }
        const std::uint64_t descriptor = base + *descriptor_rva;
        auto type_rva = machine.read_u32(descriptor);
        if (!type_rva) {
            return stop(type_rva.error());
        }
        // Types are compared by descriptor address, not by name, so the target must be a
        // descriptor within this module.
        if (base + *type_rva != target) {
            continue;
        }
        auto member = machine.read_i32(descriptor + 8);
        if (!member) {
            return stop(member.error());
        }
        auto table_displacement = machine.read_i32(descriptor + 12);
        if (!table_displacement) {
            return stop(table_displacement.error());
        }
        std::int64_t displacement = *member;
        // A negative value, normally -1, marks a base that is not virtual, and the member
        // displacement is then enough. Otherwise the position comes from the object's virtual-base
        // table: member 0, table pointer at 8 and a table entry of 0x20 give 0 + 8 + 0x20 = 0x28.
        if (*table_displacement >= 0) {
            auto table =
                machine.read_u64(complete + static_cast<std::uint64_t>(std::int64_t{*table_displacement}));
            if (!table) {
                return stop(table.error());
            }
            auto entry = machine.read_i32(descriptor + 16);
            if (!entry) {
                return stop(entry.error());
            }
            auto virtual_base = machine.read_i32(*table + static_cast<std::uint64_t>(std::int64_t{*entry}));
            if (!virtual_base) {
                return stop(virtual_base.error());
            }
            displacement += std::int64_t{*table_displacement} + *virtual_base;
        }
        displacements.push_back(displacement);
    }
    // Several records may put the target at the same place, as with a shared virtual base, and
    // that is still one answer: 0x28 twice becomes one entry, while 0x10 and 0x28 remain two and
    // stop the run. The sort is needed because unique only drops neighbouring duplicates.
    std::ranges::sort(displacements);
    const auto repeated = std::ranges::unique(displacements);
    displacements.erase(repeated.begin(), repeated.end());
    if (displacements.empty()) {
        return HookOutcome::returning(0);
    }
    if (displacements.size() > 1) {
        return stop(StopReason::hook(CAST_AMBIGUOUS));
    }
    return HookOutcome::returning(complete + static_cast<std::uint64_t>(displacements.front()));
}

// The header of an interlocked singly linked list: the depth in the low 16 bits of its first word, a
// sequence number in the other 48, and the first entry (16-byte aligned) in its second word.
HookOutcome model_list_pop(Machine& machine) {
    const std::uint64_t header = machine.regs[RCX];
    machine.pending_marks = machine.register_marks[RCX] | machine.marked_bytes_in(header, 16);
    auto h0 = machine.read_u64(header);
    if (!h0) {
        return stop(h0.error());
    }
    auto h1 = machine.read_u64(header + 8);
    if (!h1) {
        return stop(h1.error());
    }
    const std::uint64_t first = *h1 & ~std::uint64_t{0xF};
    // An empty list returns null and leaves the header, sequence number included, unchanged.
    if (first == 0) {
        return HookOutcome::returning(0);
    }
    // The entry's first word points to the next entry. It is read before either header word is
    // written, so a bad entry stops the run with the header intact.
    auto next = machine.read_u64(first);
    if (!next) {
        return stop(next.error());
    }
    const std::uint64_t depth = *h0 & 0xFFFF;
    const std::uint64_t sequence = (*h0 >> 16) + 1;
    // Lowers the depth and raises the sequence: 0x50003 (sequence 5, depth 3) becomes 0x60002. A
    // depth of 0 stays 0, because subtracting from it would wrap and set every bit of the word.
    const std::uint64_t new_h0 = (sequence << 16) | (depth > 0 ? depth - 1 : 0);
    if (auto written = machine.write_value(header, 8, {new_h0, 0}); !written) {
        return stop(written.error());
    }
    // The low four bits of the second word are not part of the address, so the header's own bits
    // are kept and those of the next pointer dropped.
    const std::uint64_t new_h1 = (*next & ~std::uint64_t{0xF}) | (*h1 & 0xF);
    if (auto written = machine.write_value(header + 8, 8, {new_h1, 0}); !written) {
        return stop(written.error());
    }
    return HookOutcome::returning(first);
}

// Prints the trail as offsets from the module base, so lines from runs with different load
// addresses can be compared. The flush gets the line out at once.
void trace_external(const Machine& machine, std::uint64_t module_base, std::uint64_t rip) {
    std::string trail;
    for (const std::uint64_t address : machine.trail()) {
        trail += fmt::format("{}{:x}", trail.empty() ? "" : ", ", address - module_base);
    }
    const std::string line =
        fmt::format("EXTERNAL 0x{:x} rva 0x{:x} trail [{}]\n", rip, rip - module_base, trail);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

} // namespace
} // namespace import_models

ImportFamily classify_import(std::string_view name) {
    using import_models::FAMILIES;
    // A linear search for the whole name, so sin does not match sinf.
    const auto* found = std::ranges::find(FAMILIES, name, &std::pair<std::string_view, ImportFamily>::first);
    return found == FAMILIES.end() ? UNMODELLED_IMPORT : found->second;
}

HookOutcome model_import(RunEnv& env, Machine& machine, std::uint64_t rip) {
    namespace m = import_models;
    ImportFamily family = UNMODELLED_IMPORT;
    // Without an import map, or with an address it does not list, the family stays unmodelled and
    // the run stops below.
    if (env.imports) {
        if (const auto entry = env.imports->find(rip); entry != env.imports->end()) {
            family = entry->second;
        }
    }
    // Modelled family numbers must stay below UNMODELLED_IMPORT, or they would stop here.
    if (family >= UNMODELLED_IMPORT) {
        // Only the variable's presence counts; an empty value turns the trace on as well.
        if (std::getenv("FMT_EXEC_TRACE") != nullptr) {
            m::trace_external(machine, env.module_base, rip);
        }
        return m::stop(StopReason::external(rip));
    }
    if (family <= m::DOUBLE_LAST) {
        return m::model_math(machine, family);
    }
    switch (family) {
    case m::MEMCPY:
    case m::MEMMOVE:
        return m::model_copy(machine);
    case m::MEMSET:
        return m::model_fill(machine);
    case m::THREAD_ID:
        return m::model_thread_id(env);
    case m::DYNAMIC_CAST:
        return m::model_dynamic_cast(env, machine);
    case m::LIST_PUSH:
        return HookOutcome::returning(0);
    case m::LIST_POP:
        return m::model_list_pop(machine);
    case m::FLOAT_SIGN:
        // Tests the sign bit of the float in XMM0, so -0.0 counts as negative: -1.5 has the bits
        // 0xBFC00000 and gives 0x8000.
        return HookOutcome::returning((machine.xmm[0].lo & 0x80000000u) != 0 ? 0x8000 : 0);
    case m::RANDOM_DEVICE:
    case m::LOCK:
        // Plain mode stops at these calls as external. Otherwise the lock calls have no effect on
        // the machine's memory, and the random device yields 0 every time, so it adds no variation
        // between runs.
        return env.plain() ? m::stop(StopReason::external(rip)) : HookOutcome::returning(0);
    case m::TRY_LOCK:
        // Outside plain mode a try-lock reports success, so the code goes on as if it held the
        // lock.
        return env.plain() ? m::stop(StopReason::external(rip)) : HookOutcome::returning(1);
    default:
        return m::stop(StopReason::external(rip));
    }
}

} // namespace tessary::recruit27
