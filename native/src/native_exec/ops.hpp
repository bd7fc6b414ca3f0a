#pragma once

#include <cstdint>

#include "native_exec/decoder.hpp"
#include "native_exec/machine.hpp"

// Instruction semantics: operand access, flags and conditions, and the handlers of the integer and the
// vector instructions. A handler is chosen once per decoded instruction, so a step costs one indirect call.
namespace tessary::native_exec {

// Operand access. Index 4 reads as the low byte of the 8-bit immediate.
std::uint64_t effective_address(const Machine& machine, const Instruction& instruction, bool apply_segment);
Step<std::uint64_t> read_operand(Machine& machine, const Instruction& instruction, unsigned index);
StepVoid write_operand(Machine& machine, const Instruction& instruction, unsigned index, std::uint64_t value);
Step<Vec128> read_operand128(Machine& machine, const Instruction& instruction, unsigned index);
StepVoid write_operand128(Machine& machine, const Instruction& instruction, unsigned index, Vec128 value);
std::uint16_t operand_width(const Instruction& instruction, unsigned index);
std::uint64_t read_register(const Machine& machine, Register reg);
void write_register(Machine& machine, Register reg, std::uint64_t value);
void write_register_pair(Machine& machine, unsigned width, std::uint64_t low, std::uint64_t high);
Step<std::uint64_t> branch_target(Machine& machine, const Instruction& instruction);

// Flags of arithmetic and logic results; each returns the width-masked result.
std::uint64_t add_flags(Machine& machine, std::uint64_t a, std::uint64_t b, std::uint64_t carry,
                        unsigned width);
std::uint64_t subtract_flags(Machine& machine, std::uint64_t a, std::uint64_t b, std::uint64_t borrow,
                             unsigned width);
std::uint64_t logic_flags(Machine& machine, std::uint64_t value, unsigned width);
bool condition_holds(const Machine& machine, Condition condition);
// The compare predicates of cmpss/cmpsd: the low three bits of `predicate` count.
bool float_compare(double a, double b, unsigned predicate);
StopReason unsupported_stop(const Instruction& instruction);

using Handler = StepVoid (*)(Machine& machine, const Instruction& instruction);

// The handler of a decoded instruction: an integer, conditional or control-flow handler, a refusal, or
// the vector set's choice.
Handler select_handler(const Instruction& instruction);
// The vector set's handler of an instruction the integer set does not handle (refusing what it does not
// model).
Handler select_simd_handler(const Instruction& instruction);

// One instruction, choosing its handler on the spot (the machine keeps the choice with the decoded form).
StepVoid execute_instruction(Machine& machine, const Instruction& instruction);
StepVoid execute_simd(Machine& machine, const Instruction& instruction);

} // namespace tessary::native_exec
