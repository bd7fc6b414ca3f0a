#include "native_exec/ops.hpp"

namespace tessary::native_exec {

namespace {

StepVoid refuse(Machine&, const Instruction& instruction) {
    return std::unexpected(unsupported_stop(instruction));
}

} // namespace

Handler select_simd_handler(const Instruction&) {
    return refuse;
}

StepVoid execute_simd(Machine& machine, const Instruction& instruction) {
    return select_simd_handler(instruction)(machine, instruction);
}

} // namespace tessary::native_exec
