#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "native_exec/decoder.hpp"
#include "native_exec/machine.hpp"

// Value marks follow the values derived from the run environment's modelled choices: before an instruction
// runs, the marks of everything it reads are gathered and the places it writes are listed; once it has run,
// every register, memory byte and flag it wrote takes the gathered marks. Marks that reach a branch
// decision, a branch or call target or a store address are kept in the machine's control marks. The
// bookkeeping follows the decoder's description of the instruction, not its semantics: an
// over-approximation.
namespace tessary::native_exec {

struct WrittenRegister {
    Register reg;
    Access access = Access::None;
};

struct WrittenMemory {
    std::uint64_t address = 0;
    std::uint64_t length = 0;
    Access access = Access::None;
};

// What one instruction reads and writes, between collect_marks and apply_marks.
struct StepMarks {
    std::array<WrittenRegister, MAX_USED_REGISTERS> registers{};
    std::uint8_t register_count = 0;
    std::array<WrittenMemory, MAX_USED_MEMORY> memory{};
    std::uint8_t memory_count = 0;
    std::uint64_t inputs = 0;         // the union of the marks of everything read
    std::uint32_t modified_flags = 0; // FLAG_* bits

    std::span<const WrittenRegister> written_registers() const { return {registers.data(), register_count}; }
    std::span<const WrittenMemory> written_memory() const { return {memory.data(), memory_count}; }
};

// Gathers the marks `instruction` reads and lists what it writes; may add to the control marks.
StepMarks collect_marks(Machine& machine, const Instruction& instruction);

// Gives the gathered marks to everything the instruction wrote. Only after the instruction has run.
void apply_marks(Machine& machine, const Instruction& instruction, const StepMarks& marks);

} // namespace tessary::native_exec
