/*
 * Moves 64-bit mark sets through one machine step in two halves. The half that runs before the
 * instruction re-reads its bytes, looks up the cached description of what it touches, unions the
 * marks of what it reads and records the places it writes. The half that runs afterwards stores
 * that union into the recorded places, replacing old marks only where the write is known to cover
 * the whole place. The order matters: a load into its own base register changes the very value its
 * address was built from.
 */
#include "native_exec/marks.hpp"

#include <algorithm>
#include <memory>

namespace tessary::native_exec {
namespace {

struct MarkMnemonics {
    MnemonicId xor_ = mnemonic_id("Xor");
    MnemonicId sub = mnemonic_id("Sub");
    MnemonicId pxor = mnemonic_id("Pxor");
    MnemonicId xorps = mnemonic_id("Xorps");
    MnemonicId xorpd = mnemonic_id("Xorpd");
    // The vector instructions that replace the whole destination register.
    std::array<MnemonicId, 9> whole_vector = {
        mnemonic_id("Movapd"), mnemonic_id("Movaps"), mnemonic_id("Movdqa"),
        mnemonic_id("Movdqu"), mnemonic_id("Movupd"), mnemonic_id("Movups"),
        mnemonic_id("Pxor"),   mnemonic_id("Xorpd"),  mnemonic_id("Xorps"),
    };

    // Looks at the mnemonic alone; the caller must also check that both operands are the same
    // register.
    bool self_cancelling(MnemonicId mnemonic) const {
        return mnemonic == xor_ || mnemonic == sub || mnemonic == pxor || mnemonic == xorps ||
               mnemonic == xorpd;
    }
    // A mnemonic not listed, such as Movss, answers false, so the destination keeps its old marks
    // beside the new ones.
    bool writes_whole_vector(MnemonicId mnemonic) const {
        for (MnemonicId id : whole_vector) {
            if (id == mnemonic) {
                return true;
            }
        }
        return false;
    }
};

// The table is built on the first call and shared afterwards, so the names are looked up once and
// not on every step.
const MarkMnemonics& mark_mnemonics() {
    static const MarkMnemonics table;
    return table;
}

bool reads(Access access) {
    return access == Access::Read || access == Access::CondRead || access == Access::ReadWrite ||
           access == Access::ReadCondWrite;
}

bool writes(Access access) {
    return access == Access::Write || access == Access::CondWrite || access == Access::ReadWrite ||
           access == Access::ReadCondWrite;
}

// Such a write may leave the old value in place, so the old marks have to survive it.
bool conditional_write(Access access) {
    return access == Access::CondWrite || access == Access::ReadCondWrite;
}

// The mark set a register has in the machine: the general registers share one per full register, XMM0 to
// XMM15 have their own, every other register none.
std::uint64_t* marks_slot(Machine& machine, Register reg) {
    switch (reg.file) {
    case RegisterFile::General:
    // AH and its like share the slot of the full register they are part of.
    case RegisterFile::GeneralHigh:
        return reg.index < machine.register_marks.size() ? &machine.register_marks[reg.index] : nullptr;
    case RegisterFile::Xmm:
        return reg.index < machine.vector_marks.size() ? &machine.vector_marks[reg.index] : nullptr;
    default:
        return nullptr;
    }
}

std::uint64_t marks_of(Machine& machine, Register reg) {
    const std::uint64_t* slot = marks_slot(machine, reg);
    return slot != nullptr ? *slot : 0;
}

// A shift by 64 would be undefined, hence the separate case for full width.
std::uint64_t low_bits(std::uint64_t value, unsigned bits) {
    return bits >= 64 ? value : value & ((std::uint64_t{1} << bits) - 1);
}

// A base or index register's value at its own width, as an address computation reads it.
std::uint64_t address_part(const Machine& machine, Register reg, bool index32, std::uint64_t next) {
    switch (reg.file) {
    case RegisterFile::General:
        // Upper register bits must not leak into a narrower address part: a 4-byte base holding
        // 0x100000010 counts as 0x10.
        return reg.index < machine.regs.size() ? low_bits(machine.regs[reg.index], 8u * reg.size) : 0;
    case RegisterFile::GeneralHigh:
        return reg.index < 4 ? (machine.regs[reg.index] >> 8) & 0xff : 0;
    case RegisterFile::InstructionPointer:
        return next;
    case RegisterFile::Xmm: {
        if (reg.index >= machine.xmm.size()) {
            return 0;
        }
        // With a 32-bit index the low half is sign-extended, so 0xfffffffc moves the address back
        // by 4 before scaling.
        const std::uint64_t element = machine.xmm[reg.index].lo;
        return index32
                   ? static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(element)))
                   : element;
    }
    default:
        return 0;
    }
}

std::uint64_t operand_address(const Machine& machine, const UsedMemory& memory, std::uint64_t next) {
    std::uint64_t address =
        memory.displacement + address_part(machine, memory.base, false, next) +
        (address_part(machine, memory.index, memory.vector_index32, next) << memory.scale_shift);
    if (memory.segment == SegmentPrefix::Gs) {
        address += machine.teb_base;
    }
    return memory.address_bits == 16 || memory.address_bits == 32 ? low_bits(address, memory.address_bits)
                                                                  : address;
}

} // namespace

StepMarks collect_marks(Machine& machine, const Instruction& instruction) {
    StepMarks out;
    if (!machine.info_cache) {
        machine.info_cache = std::make_unique<InstructionInfoCache>();
    }
    // The instruction was decoded from these bytes a moment ago, so they read back.
    std::array<std::uint8_t, 16> bytes{};
    const std::size_t length = std::min<std::size_t>(instruction.length, bytes.size());
    // The empty result returned on failure lists no writes and no flags, so apply_marks then
    // changes nothing.
    if (!machine.read_memory(instruction.address, std::span<std::uint8_t>(bytes.data(), length))) {
        return out;
    }
    const InstructionInfo* info = machine.info_cache->describe(
        instruction.address, std::span<const std::uint8_t>(bytes.data(), length));
    if (info == nullptr) {
        return out;
    }

    std::uint64_t inputs = 0;
    for (const UsedRegister& used : info->used_registers()) {
        if (reads(used.access)) {
            inputs |= marks_of(machine, used.reg);
        }
        if (writes(used.access)) {
            // Relies on the description naming at most MAX_USED_REGISTERS written registers.
            out.registers[out.register_count++] = {used.reg, used.access};
        }
    }
    const std::uint64_t next = instruction.next();
    for (const UsedMemory& memory : info->used_memory()) {
        if (memory.access == Access::None) {
            continue;
        }
        // Computed now, while the registers still hold the values the instruction will use.
        const std::uint64_t address = operand_address(machine, memory, next);
        const std::uint64_t address_marks = marks_of(machine, memory.base) | marks_of(machine, memory.index);
        // An operand of unknown size counts as one byte, so its marks are still gathered or given.
        const std::uint64_t size = memory.size == 0 ? 1 : memory.size;
        // As with lea: the result depends on the address registers, but no memory byte is touched.
        if (memory.access == Access::AddressOnly) {
            inputs |= address_marks;
            continue;
        }
        // A loaded value depends on where it came from as well as on the bytes found there.
        if (reads(memory.access)) {
            inputs |= address_marks | machine.marked_bytes_in(address, size);
        }
        if (writes(memory.access)) {
            machine.control_marks |= address_marks;
            out.memory[out.memory_count++] = {address, size, memory.access};
        }
    }
    // All flags share one mark set, so reading a single flag brings in the marks of every one.
    if (info->flags_read != 0) {
        inputs |= machine.flags_marks;
    }
    // The same register on both sides of these gives a result that depends on nothing (sbb keeps its inputs:
    // its result is the carry).
    if (instruction.operand_count == 2 && instruction.operands[0].kind == OperandKind::Register &&
        instruction.operands[1].kind == OperandKind::Register &&
        instruction.operands[0].reg == instruction.operands[1].reg &&
        mark_mnemonics().self_cancelling(instruction.mnemonic)) {
        // After xor eax, eax the full register ends with no marks, as a 32-bit write replaces
        // them. After xor al, al it keeps its old ones, since a byte write only adds.
        inputs = 0;
    }
    // Must follow the clearing above, so that a cancelled input never reaches the control marks.
    if (info->flow != FlowClass::None) {
        machine.control_marks |= inputs;
    }
    out.inputs = inputs;
    out.modified_flags = info->flags_modified;
    return out;
}

void apply_marks(Machine& machine, const Instruction& instruction, const StepMarks& marks) {
    const std::uint64_t inputs = marks.inputs;
    for (const WrittenRegister& written : marks.written_registers()) {
        std::uint64_t* slot = marks_slot(machine, written.reg);
        if (slot == nullptr) {
            continue;
        }
        // Adding to the old marks is the default, and replacing needs proof that nothing old
        // remains. With marks 1 on RAX and 2 on RBX, mov eax, ebx leaves RAX with 2, while mov ax,
        // bx leaves it with 3.
        bool replace = false;
        if (!conditional_write(written.access)) {
            if (written.reg.file == RegisterFile::General) {
                // A 32- or 64-bit write replaces the whole register; a narrower one leaves the other bits.
                replace = written.reg.size >= 4;
            } else if (written.reg.file == RegisterFile::Xmm) {
                replace = mark_mnemonics().writes_whole_vector(instruction.mnemonic);
            }
        }
        *slot = replace ? inputs : *slot | inputs;
    }
    for (const WrittenMemory& written : marks.written_memory()) {
        machine.mark_bytes(written.address, written.length, inputs, conditional_write(written.access));
    }
    if (marks.modified_flags != 0) {
        // If only some arithmetic flags change, the others keep their old values, and the shared
        // set must keep their marks too.
        const bool all_arithmetic = (marks.modified_flags & ARITHMETIC_FLAGS) == ARITHMETIC_FLAGS;
        machine.flags_marks = all_arithmetic ? inputs : machine.flags_marks | inputs;
    }
}

} // namespace tessary::native_exec
