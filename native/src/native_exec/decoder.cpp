/*
 * Turns x86-64 machine code bytes into the interpreter's compact forms, by two separate paths that
 * share one lazily built Zydis decoder. decode_instruction() gives the Instruction needed for
 * stepping: visible operands, immediates as encoded, one memory address and a resolved branch
 * target. InstructionInfoCache::describe() decodes the bytes again, this time with the hidden
 * operands, to list registers, memory, flags and control flow, and remembers the answer in a small
 * table keyed by address and bytes. Mnemonic names and conditions come from a table built on first
 * use, read-only afterwards. The memo belongs to one cache object and has no lock, so calls on the
 * same object must not overlap.
 */
#include "native_exec/decoder.hpp"

#include <Zydis/Zydis.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <string>
#include <vector>

// The adapter between the decoder library and the interpreter's compact decoded form. No other source of
// the interpreter includes the library's headers.
namespace tessary::native_exec {
namespace {

// An x86 instruction is at most 15 bytes long, so a 16-byte window holds any whole one. The same
// constant sizes the byte copy in the memo's entries, so describe() has to cut its input to it
// before copying.
constexpr std::size_t MAX_INSTRUCTION_BYTES = 16;
// The library's maximum is the last valid number, not a count; the extra one lets a table be
// indexed by that number too.
constexpr std::size_t MNEMONIC_COUNT = static_cast<std::size_t>(ZYDIS_MNEMONIC_MAX_VALUE) + 1;

// Puts the library's initialisation in a constructor, so that a function-local static can run it
// exactly once.
struct Decoder {
    ZydisDecoder decoder{};
    Decoder() { ZydisDecoderInit(&decoder, ZYDIS_MACHINE_MODE_LONG_64, ZYDIS_STACK_WIDTH_64); }
};

// The first call builds the decoder, and the language makes that initialisation thread-safe.
// Afterwards it is only handed out as const, so both decoding paths can share it.
const ZydisDecoder& decoder() {
    static const Decoder instance;
    return instance.decoder;
}

// The condition a condition-code suffix names, in the spellings the library uses and their aliases.
Condition condition_of_suffix(std::string_view suffix) {
    struct Entry {
        std::string_view suffix;
        Condition condition;
    };
    // Several spellings lead to one condition, so the result does not depend on which alias the
    // library prefers: "nae", "b" and "c" all give B.
    static constexpr Entry TABLE[] = {
        {"o", Condition::O},   {"no", Condition::No}, {"b", Condition::B},   {"c", Condition::B},
        {"nae", Condition::B}, {"nb", Condition::Ae}, {"ae", Condition::Ae}, {"nc", Condition::Ae},
        {"z", Condition::E},   {"e", Condition::E},   {"nz", Condition::Ne}, {"ne", Condition::Ne},
        {"be", Condition::Be}, {"na", Condition::Be}, {"nbe", Condition::A}, {"a", Condition::A},
        {"s", Condition::S},   {"ns", Condition::Ns}, {"p", Condition::P},   {"pe", Condition::P},
        {"np", Condition::Np}, {"po", Condition::Np}, {"l", Condition::L},   {"nge", Condition::L},
        {"nl", Condition::Ge}, {"ge", Condition::Ge}, {"le", Condition::Le}, {"ng", Condition::Le},
        {"nle", Condition::G}, {"g", Condition::G},
    };
    for (const Entry& entry : TABLE) {
        if (entry.suffix == suffix) {
            return entry.condition;
        }
    }
    // Reached for names that merely begin like a conditional one: "jmp" arrives here as "mp" and
    // "jrcxz" as "rcxz", and neither tests a flag condition.
    return Condition::None;
}

// The condition an instruction tests, from its mnemonic as the library spells it (lower case).
Condition condition_of_mnemonic(std::string_view name) {
    // The loop forms match none of the prefixes below, so they are named outright. The condition
    // covers only their zero-flag test; that they also count down a register is not expressed
    // here. Plain "loop" falls through to None.
    if (name == "loope") {
        return Condition::E;
    }
    if (name == "loopne") {
        return Condition::Ne;
    }
    // No prefix here begins another, so their order does not matter. "cmovnbe" leaves "nbe", which
    // gives A.
    for (std::string_view prefix :
         {std::string_view{"cmov"}, std::string_view{"set"}, std::string_view{"j"}}) {
        if (name.starts_with(prefix)) {
            return condition_of_suffix(name.substr(prefix.size()));
        }
    }
    return Condition::None;
}

// The names and conditions are indexed directly by mnemonic number, while by_name serves the
// opposite lookup by binary search and so must stay sorted.
struct MnemonicTable {
    std::vector<std::string> names;                          // by mnemonic number, first letter capital
    std::vector<Condition> conditions;                       // by mnemonic number
    std::vector<std::pair<std::string, MnemonicId>> by_name; // sorted by name

    MnemonicTable() : names(MNEMONIC_COUNT), conditions(MNEMONIC_COUNT, Condition::None) {
        names[ZYDIS_MNEMONIC_INVALID] = "(invalid)";
        // Number 0 is the invalid mnemonic, filled in above. Neither it nor a number without text
        // enters by_name, so looking up "(invalid)" finds nothing and yields INVALID_MNEMONIC like
        // any unknown name.
        for (std::size_t id = 1; id < MNEMONIC_COUNT; ++id) {
            const char* text = ZydisMnemonicGetString(static_cast<ZydisMnemonic>(id));
            if (text == nullptr || *text == '\0') {
                names[id] = "(invalid)";
                continue;
            }
            std::string name{text};
            // This has to come before the first letter is made a capital, because the condition
            // lookup compares lower-case prefixes.
            conditions[id] = condition_of_mnemonic(name);
            name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
            names[id] = name;
            by_name.emplace_back(std::move(name), static_cast<MnemonicId>(id));
        }
        // Pairs sort by name and then by number, so if two numbers shared a name, the lookup would
        // return the lower one.
        std::ranges::sort(by_name);
    }
};

// Built on the first call and kept until the program ends, which is what lets mnemonic_name()
// return views into its strings.
const MnemonicTable& mnemonics() {
    static const MnemonicTable table;
    return table;
}

// Maps a library register to a file, an index and a size in bytes. General registers of all widths
// share the index of their 64-bit register, so R10D becomes General, index 10, size 4. No register
// gives the default value with file None.
Register convert_register(ZydisRegister reg) {
    if (reg == ZYDIS_REGISTER_NONE) {
        return {};
    }
    const auto size = static_cast<std::uint16_t>(ZydisRegisterGetWidth(ZYDIS_MACHINE_MODE_LONG_64, reg) / 8);
    // The library answers -1 for a register without a number; without the clamp the cast would
    // turn that into 255.
    const auto id = static_cast<std::uint8_t>(std::max<ZyanI8>(ZydisRegisterGetId(reg), 0));
    switch (ZydisRegisterGetClass(reg)) {
    case ZYDIS_REGCLASS_GPR8:
        // AH, CH, DH and BH are consecutive in the library's enumeration, so the difference is the
        // index of the register that contains them: CH gives 1, which is RCX.
        if (reg >= ZYDIS_REGISTER_AH && reg <= ZYDIS_REGISTER_BH) {
            return {RegisterFile::GeneralHigh, static_cast<std::uint8_t>(reg - ZYDIS_REGISTER_AH), 1};
        }
        [[fallthrough]];
    case ZYDIS_REGCLASS_GPR16:
    case ZYDIS_REGCLASS_GPR32:
    case ZYDIS_REGCLASS_GPR64: {
        // The number is taken from the enclosing 64-bit register, because the 8-bit class also
        // counts the high-byte registers and its own numbering does not line up with the full
        // registers.
        const ZydisRegister full = ZydisRegisterGetLargestEnclosing(ZYDIS_MACHINE_MODE_LONG_64, reg);
        return {RegisterFile::General, static_cast<std::uint8_t>(ZydisRegisterGetId(full)), size};
    }
    case ZYDIS_REGCLASS_IP:
        return {RegisterFile::InstructionPointer, 0, size};
    case ZYDIS_REGCLASS_SEGMENT:
        return {RegisterFile::Segment, id, size};
    case ZYDIS_REGCLASS_XMM:
        return {RegisterFile::Xmm, id, size};
    case ZYDIS_REGCLASS_YMM:
        return {RegisterFile::Ymm, id, size};
    case ZYDIS_REGCLASS_ZMM:
        return {RegisterFile::Zmm, id, size};
    default:
        // Kept with its number and size rather than rejected, so the handler decides what to do
        // with such a register.
        return {RegisterFile::Other, id, size};
    }
}

// Shifting a 64-bit value by 64 is undefined in C++, hence the separate case for full width. As an
// example, 0xFFFFFFFFFFFFFF80 cut to 8 bits is 0x80.
std::uint64_t low_bits(std::uint64_t value, unsigned bits) {
    return bits >= 64 ? value : value & ((std::uint64_t{1} << bits) - 1);
}

// The kind of an immediate from its encoded size against the size of the operand it stands for.
OperandKind immediate_kind(unsigned encoded_bits, unsigned operand_bits) {
    // An add to RAX with a 4-byte immediate arrives as 32 against 64 and becomes Imm32To64, while
    // the same encoding for EAX is plain Imm32.
    switch (encoded_bits) {
    case 8:
        switch (operand_bits) {
        case 16:
            return OperandKind::Imm8To16;
        case 32:
            return OperandKind::Imm8To32;
        case 64:
            return OperandKind::Imm8To64;
        // Covers byte operands and also unsigned immediates, for which the caller passes the
        // encoded size as the operand size so that no extension is chosen.
        default:
            return OperandKind::Imm8;
        }
    case 16:
        return OperandKind::Imm16;
    case 32:
        return operand_bits == 64 ? OperandKind::Imm32To64 : OperandKind::Imm32;
    case 64:
        return OperandKind::Imm64;
    // An encoded size of 0 ends here as well; decode_instruction() then keeps 8 bits of the value,
    // which agrees with this kind.
    default:
        return OperandKind::Imm8;
    }
}

// The narrower names are accepted because an address-size prefix makes a string instruction use
// ESI in place of RSI.
bool is_string_source_base(ZydisRegister reg) {
    return reg == ZYDIS_REGISTER_RSI || reg == ZYDIS_REGISTER_ESI || reg == ZYDIS_REGISTER_SI;
}

bool is_string_destination_base(ZydisRegister reg) {
    return reg == ZYDIS_REGISTER_RDI || reg == ZYDIS_REGISTER_EDI || reg == ZYDIS_REGISTER_DI;
}

// The attributes carry one bit per segment and the first match wins, with GS and FS tested first.
// In 64-bit mode these are the two segments whose base can be other than 0.
SegmentPrefix segment_prefix(ZydisInstructionAttributes attributes) {
    if ((attributes & ZYDIS_ATTRIB_HAS_SEGMENT_GS) != 0) {
        return SegmentPrefix::Gs;
    }
    if ((attributes & ZYDIS_ATTRIB_HAS_SEGMENT_FS) != 0) {
        return SegmentPrefix::Fs;
    }
    if ((attributes & ZYDIS_ATTRIB_HAS_SEGMENT_ES) != 0) {
        return SegmentPrefix::Es;
    }
    if ((attributes & ZYDIS_ATTRIB_HAS_SEGMENT_CS) != 0) {
        return SegmentPrefix::Cs;
    }
    if ((attributes & ZYDIS_ATTRIB_HAS_SEGMENT_SS) != 0) {
        return SegmentPrefix::Ss;
    }
    if ((attributes & ZYDIS_ATTRIB_HAS_SEGMENT_DS) != 0) {
        return SegmentPrefix::Ds;
    }
    return SegmentPrefix::None;
}

// EVEX, XOP and the remaining encodings are not told apart and become Other.
Encoding encoding_of(ZydisInstructionEncoding encoding) {
    switch (encoding) {
    case ZYDIS_INSTRUCTION_ENCODING_LEGACY:
        return Encoding::Legacy;
    case ZYDIS_INSTRUCTION_ENCODING_VEX:
        return Encoding::Vex;
    default:
        return Encoding::Other;
    }
}

} // namespace

// Fills the result in three stages: the header fields, then a squeeze of the operand list, then
// one slot per visible operand. Immediates, memory address and branch target lie outside the
// slots, so a slot's kind tells which of those fields to read.
Instruction decode_instruction(std::uint64_t address, std::span<const std::uint8_t> bytes) {
    Instruction out;
    out.address = address;
    ZydisDecodedInstruction decoded;
    ZydisDecodedOperand operands[ZYDIS_MAX_OPERAND_COUNT];
    const std::size_t length = std::min(bytes.size(), MAX_INSTRUCTION_BYTES);
    if (length == 0 ||
        !ZYAN_SUCCESS(ZydisDecoderDecodeFull(&decoder(), bytes.data(), length, &decoded, operands)) ||
        decoded.mnemonic == ZYDIS_MNEMONIC_INVALID) {
        // Only the address is set at this point. The length is still 0, so next() equals the
        // address, and a caller must test invalid() before stepping on.
        return out;
    }
    out.length = decoded.length;
    out.mnemonic = static_cast<MnemonicId>(decoded.mnemonic);
    out.condition = mnemonics().conditions[decoded.mnemonic];
    out.encoding = encoding_of(decoded.encoding);
    out.segment = segment_prefix(decoded.attributes);

    // An EVEX instruction without masking still lists its write mask (k0) among the visible operands; it
    // selects nothing, so it takes no slot, and the instruction's operands read as those of the plain form.
    const bool unused_mask = decoded.encoding == ZYDIS_INSTRUCTION_ENCODING_EVEX &&
                             decoded.avx.mask.mode == ZYDIS_MASK_MODE_DISABLED;
    // The list is compacted in place. This works because kept never passes source, so no operand
    // is overwritten before it has been read.
    std::size_t kept = 0;
    for (std::size_t source = 0; source < decoded.operand_count_visible; ++source) {
        if (unused_mask && operands[source].encoding == ZYDIS_OPERAND_ENCODING_MASK) {
            continue;
        }
        operands[kept++] = operands[source];
    }
    // Visible operands beyond the four slots of Instruction are dropped, and operand_count does
    // not include them.
    const std::size_t visible = std::min<std::size_t>(kept, out.operands.size());
    out.operand_count = static_cast<std::uint8_t>(visible);
    std::size_t encoded_immediates = 0; // immediates taken from the instruction's bytes so far
    // Instruction has room for one memory address, so the first memory operand supplies it. A
    // string move has two memory operands: both slots get their kind, but base, size and
    // displacement describe the first.
    bool memory_seen = false;
    for (std::size_t slot = 0; slot < visible; ++slot) {
        const ZydisDecodedOperand& operand = operands[slot];
        Operand& target = out.operands[slot];
        switch (operand.type) {
        case ZYDIS_OPERAND_TYPE_REGISTER:
            target.kind = OperandKind::Register;
            target.reg = convert_register(operand.reg.value);
            break;
        case ZYDIS_OPERAND_TYPE_MEMORY: {
            // Only an operand implied by the opcode counts as a string operand. In a load written
            // with [RSI] the operand is explicit and stays plain Memory.
            const bool implicit = operand.visibility != ZYDIS_OPERAND_VISIBILITY_EXPLICIT;
            if (implicit && is_string_source_base(operand.mem.base)) {
                target.kind = OperandKind::StringSource;
            } else if (implicit && is_string_destination_base(operand.mem.base)) {
                target.kind = OperandKind::StringDestination;
            } else {
                target.kind = OperandKind::Memory;
            }
            if (memory_seen) {
                break;
            }
            memory_seen = true;
            out.base = convert_register(operand.mem.base);
            out.index = convert_register(operand.mem.index);
            // The scale is 0 without an index, and counting trailing zeros of 0 would give 32, so
            // 0 and 1 both map to shift 0. A scale of 8 gives 3.
            out.scale_shift = static_cast<std::uint8_t>(
                operand.mem.scale <= 1 ? 0 : std::countr_zero(static_cast<unsigned>(operand.mem.scale)));
            out.memory_size = static_cast<std::uint16_t>(operand.size / 8);
            // A negative displacement becomes its two's complement, so adding it modulo 2^64 still
            // subtracts: -8 is stored as 0xFFFFFFFFFFFFFFF8.
            out.displacement = static_cast<std::uint64_t>(operand.mem.disp.value);
            // Such an address counts from the end of the instruction. At 0x1000 with length 7 and
            // displacement 0x10 it is 0x1017, and that replaces the raw value, so RIP must not be
            // added again.
            if (operand.mem.base == ZYDIS_REGISTER_RIP || operand.mem.base == ZYDIS_REGISTER_EIP) {
                ZyanU64 absolute = 0;
                if (ZYAN_SUCCESS(ZydisCalcAbsoluteAddress(&decoded, &operand, address, &absolute))) {
                    out.displacement = absolute;
                }
            }
            break;
        }
        case ZYDIS_OPERAND_TYPE_POINTER:
            target.kind = decoded.operand_width == 16 ? OperandKind::FarBranch16 : OperandKind::FarBranch32;
            break;
        case ZYDIS_OPERAND_TYPE_IMMEDIATE: {
            if (operand.imm.is_relative) {
                // A relative target occupies immediate bytes too, so it is counted, and a later
                // immediate then reads the second raw entry.
                ++encoded_immediates;
                target.kind = decoded.operand_width == 16   ? OperandKind::NearBranch16
                              : decoded.operand_width == 32 ? OperandKind::NearBranch32
                                                            : OperandKind::NearBranch64;
                ZyanU64 absolute = 0;
                if (ZYAN_SUCCESS(ZydisCalcAbsoluteAddress(&decoded, &operand, address, &absolute))) {
                    // A two-byte jump at 0x1000 with offset 0x10 goes to 0x1012. With a 16-bit
                    // operand size only the low 16 bits of the target are kept.
                    out.branch_target = low_bits(absolute, decoded.operand_width);
                }
                break;
            }
            if (operand.encoding == ZYDIS_OPERAND_ENCODING_NONE) {
                // An implied immediate, such as the count 1 of a shift.
                target.kind = OperandKind::Imm8;
                // The counter stays as it is, because this value has no bytes in the instruction
                // and therefore no entry in the raw immediates.
                out.immediates[0] = low_bits(operand.imm.value.u, 8);
                break;
            }
            // Both the library's raw immediates and the result's array have two entries, so the
            // index is held at 1 at most.
            const std::size_t which = std::min<std::size_t>(encoded_immediates, 1);
            ++encoded_immediates;
            const unsigned encoded_bits = decoded.raw.imm[which].size;
            // The second immediate has a kind of its own so that a handler knows to read
            // immediates[1]. The enter instruction is an example: its 16-bit frame size is the
            // first and its 8-bit nesting level the second.
            if (which == 1) {
                target.kind = OperandKind::SecondImm8;
            } else {
                // A signed immediate extends to the operand size; an unsigned one stands as encoded.
                const unsigned operand_bits = operand.imm.is_signed ? decoded.operand_width : encoded_bits;
                target.kind = immediate_kind(encoded_bits, operand_bits);
            }
            // The library delivers signed values already extended, and this cuts them back to the
            // encoded form. Adding -1 to RAX through an 8-bit immediate stores 0xFF with kind
            // Imm8To64, and the handler extends it again.
            out.immediates[which] = low_bits(operand.imm.value.u, encoded_bits == 0 ? 8 : encoded_bits);
            break;
        }
        default:
            break;
        }
    }
    return out;
}

// A MnemonicId can hold numbers beyond the table, so the range is checked before indexing.
std::string_view mnemonic_name(MnemonicId mnemonic) {
    const MnemonicTable& table = mnemonics();
    if (mnemonic >= table.names.size()) {
        return table.names[ZYDIS_MNEMONIC_INVALID];
    }
    return table.names[mnemonic];
}

// The comparison is exact, capital first letter included: "Bswap" is found and "bswap" is not.
MnemonicId mnemonic_id(std::string_view name) {
    const auto& by_name = mnemonics().by_name;
    const auto found = std::ranges::lower_bound(
        by_name, name, {}, [](const auto& entry) { return std::string_view{entry.first}; });
    // The search returns the first name not less than the one asked for, which may be a different
    // name or the end, so equality still has to be checked.
    if (found == by_name.end() || found->first != name) {
        return INVALID_MNEMONIC;
    }
    return found->second;
}

// ---------------------------------------------------------------------------------------------------------
// Use information.

namespace {

// Zydis's action bits combine freely; only whether an operand is read and whether it is written, each
// always or conditionally, matters here.
Access access_of(ZydisOperandActions actions) {
    // The mask covers certain and conditional reads alike, so next to a write both count as a
    // read. Writes are tested before lone reads, and a certain write before a conditional one, so
    // the stronger fact decides.
    const bool reads = (actions & ZYDIS_OPERAND_ACTION_MASK_READ) != 0;
    if ((actions & ZYDIS_OPERAND_ACTION_WRITE) != 0) {
        return reads ? Access::ReadWrite : Access::Write;
    }
    if ((actions & ZYDIS_OPERAND_ACTION_CONDWRITE) != 0) {
        return reads ? Access::ReadCondWrite : Access::CondWrite;
    }
    if ((actions & ZYDIS_OPERAND_ACTION_READ) != 0) {
        return Access::Read;
    }
    if ((actions & ZYDIS_OPERAND_ACTION_CONDREAD) != 0) {
        return Access::CondRead;
    }
    return Access::None;
}

// Translates flag by flag, since the library's bit positions differ from ours. The system flags
// share one bit: DF together with IF gives 0x40 | 0x80 = 0xC0.
std::uint32_t flag_mask(ZydisAccessedFlagsMask flags) {
    struct Entry {
        ZydisAccessedFlagsMask zydis;
        std::uint32_t ours;
    };
    static constexpr Entry TABLE[] = {
        {ZYDIS_CPUFLAG_OF, FLAG_OF},       {ZYDIS_CPUFLAG_SF, FLAG_SF},     {ZYDIS_CPUFLAG_ZF, FLAG_ZF},
        {ZYDIS_CPUFLAG_AF, FLAG_AF},       {ZYDIS_CPUFLAG_CF, FLAG_CF},     {ZYDIS_CPUFLAG_PF, FLAG_PF},
        {ZYDIS_CPUFLAG_DF, FLAG_DF},       {ZYDIS_CPUFLAG_TF, FLAG_SYSTEM}, {ZYDIS_CPUFLAG_IF, FLAG_SYSTEM},
        {ZYDIS_CPUFLAG_IOPL, FLAG_SYSTEM}, {ZYDIS_CPUFLAG_NT, FLAG_SYSTEM}, {ZYDIS_CPUFLAG_RF, FLAG_SYSTEM},
        {ZYDIS_CPUFLAG_VM, FLAG_SYSTEM},   {ZYDIS_CPUFLAG_AC, FLAG_SYSTEM}, {ZYDIS_CPUFLAG_VIF, FLAG_SYSTEM},
        {ZYDIS_CPUFLAG_VIP, FLAG_SYSTEM},  {ZYDIS_CPUFLAG_ID, FLAG_SYSTEM},
    };
    std::uint32_t mask = 0;
    for (const Entry& entry : TABLE) {
        if ((flags & entry.zydis) != 0) {
            mask |= entry.ours;
        }
    }
    return mask;
}

// Takes the segment the memory operand really uses, so a default such as DS or SS is named even
// when the instruction has no prefix. That differs from segment_prefix(), which looks at the
// prefix attributes.
SegmentPrefix segment_of(ZydisRegister reg) {
    switch (reg) {
    case ZYDIS_REGISTER_ES:
        return SegmentPrefix::Es;
    case ZYDIS_REGISTER_CS:
        return SegmentPrefix::Cs;
    case ZYDIS_REGISTER_SS:
        return SegmentPrefix::Ss;
    case ZYDIS_REGISTER_DS:
        return SegmentPrefix::Ds;
    case ZYDIS_REGISTER_FS:
        return SegmentPrefix::Fs;
    case ZYDIS_REGISTER_GS:
        return SegmentPrefix::Gs;
    default:
        return SegmentPrefix::None;
    }
}

// Selects the instructions for which describe_decoded() checks for a zero count. The BMI2 shifts
// such as shlx leave the flags alone anyway and need no entry.
bool is_shift_or_rotate(ZydisMnemonic mnemonic) {
    switch (mnemonic) {
    case ZYDIS_MNEMONIC_SHL:
    case ZYDIS_MNEMONIC_SHR:
    case ZYDIS_MNEMONIC_SAR:
    case ZYDIS_MNEMONIC_ROL:
    case ZYDIS_MNEMONIC_ROR:
    case ZYDIS_MNEMONIC_RCL:
    case ZYDIS_MNEMONIC_RCR:
    case ZYDIS_MNEMONIC_SHLD:
    case ZYDIS_MNEMONIC_SHRD:
        return true;
    default:
        return false;
    }
}

// The instructions that store below the stack pointer they start with; the library gives their implicit
// stack operand as [RSP].
bool stores_below_stack(ZydisMnemonic mnemonic) {
    switch (mnemonic) {
    case ZYDIS_MNEMONIC_PUSH:
    case ZYDIS_MNEMONIC_PUSHF:
    case ZYDIS_MNEMONIC_PUSHFD:
    case ZYDIS_MNEMONIC_PUSHFQ:
    case ZYDIS_MNEMONIC_CALL:
    case ZYDIS_MNEMONIC_ENTER:
        return true;
    default:
        return false;
    }
}

// Gathers and scatters whose vector index holds 32-bit elements (vpgatherdd, vgatherdps, vpscatterdq...).
bool has_index32(ZydisMnemonic mnemonic) {
    // The letter after "gather" or "scatter" gives the index width, the next one the data width:
    // "vpgatherdq" matches, "vpgatherqd" does not.
    const char* text = ZydisMnemonicGetString(mnemonic);
    if (text == nullptr) {
        return false;
    }
    const std::string_view name{text};
    return name.find("gatherd") != std::string_view::npos || name.find("scatterd") != std::string_view::npos;
}

// A direct jump or call is None because its target is fixed in its own bytes. Only a target taken
// from a register or memory makes it indirect. The first operand is looked at only when there is a
// visible one.
FlowClass flow_of(const ZydisDecodedInstruction& decoded, const ZydisDecodedOperand* operands) {
    const bool immediate_target =
        decoded.operand_count_visible > 0 &&
        (operands[0].type == ZYDIS_OPERAND_TYPE_IMMEDIATE || operands[0].type == ZYDIS_OPERAND_TYPE_POINTER);
    switch (decoded.meta.category) {
    case ZYDIS_CATEGORY_COND_BR:
        return FlowClass::ConditionalBranch;
    case ZYDIS_CATEGORY_UNCOND_BR:
        return immediate_target ? FlowClass::None : FlowClass::IndirectBranch;
    case ZYDIS_CATEGORY_CALL:
        return immediate_target ? FlowClass::None : FlowClass::IndirectCall;
    case ZYDIS_CATEGORY_RET:
        return FlowClass::Return;
    default:
        return FlowClass::None;
    }
}

// Overwrites info completely. It expects the operand array straight from the decoder, with hidden
// operands included, not the squeezed list that decode_instruction() makes.
void describe_decoded(const ZydisDecodedInstruction& decoded, const ZydisDecodedOperand* operands,
                      InstructionInfo& info) {
    info = {};
    for (std::size_t i = 0; i < decoded.operand_count; ++i) {
        const ZydisDecodedOperand& operand = operands[i];
        // Operands past the fixed capacity of either array are left out, which keeps the writes in
        // bounds.
        if (operand.type == ZYDIS_OPERAND_TYPE_REGISTER && info.register_count < MAX_USED_REGISTERS) {
            info.registers[info.register_count++] = {convert_register(operand.reg.value),
                                                     access_of(operand.actions)};
        } else if (operand.type == ZYDIS_OPERAND_TYPE_MEMORY && info.memory_count < MAX_USED_MEMORY) {
            UsedMemory& memory = info.memory[info.memory_count++];
            // The displacement stays relative here, even with RIP as base, so the reader adds the
            // next instruction's address. In Instruction the same operand already holds the
            // absolute address.
            memory.displacement = static_cast<std::uint64_t>(operand.mem.disp.value);
            memory.base = convert_register(operand.mem.base);
            memory.index = convert_register(operand.mem.index);
            memory.scale_shift = static_cast<std::uint8_t>(
                operand.mem.scale <= 1 ? 0 : std::countr_zero(static_cast<unsigned>(operand.mem.scale)));
            memory.address_bits = static_cast<std::uint8_t>(decoded.address_width);
            // Both tests are needed: the name tells the element width, and the operand type tells
            // that the index really is a vector.
            memory.vector_index32 =
                operand.mem.type == ZYDIS_MEMOP_TYPE_VSIB && has_index32(decoded.mnemonic);
            memory.segment = segment_of(operand.mem.segment);
            memory.size = static_cast<std::uint16_t>(operand.size / 8);
            // For these operand types the address itself is the value used, as with lea, so the
            // decoder's read or write action would wrongly suggest a memory access.
            const bool address_only =
                operand.mem.type == ZYDIS_MEMOP_TYPE_AGEN || operand.mem.type == ZYDIS_MEMOP_TYPE_MIB;
            memory.access = address_only ? Access::AddressOnly : access_of(operand.actions);
            const bool written = (operand.actions & ZYDIS_OPERAND_ACTION_MASK_WRITE) != 0;
            if (operand.visibility == ZYDIS_OPERAND_VISIBILITY_HIDDEN && written &&
                operand.mem.base == ZYDIS_REGISTER_RSP && stores_below_stack(decoded.mnemonic)) {
                // Pushing RAX is listed as a write to [RSP] with size 8, so displacement 0 becomes
                // -8. The stack read of a pop stays at [RSP], since that is where the value lies.
                memory.displacement -= memory.size;
            }
        }
    }
    // The library leaves this pointer null for an instruction without flag information; both masks
    // then stay 0 from the reset above.
    if (decoded.cpu_flags != nullptr) {
        const ZydisAccessedFlags& flags = *decoded.cpu_flags;
        info.flags_read = flag_mask(flags.tested);
        // A flag left undefined counts as modified, because its earlier value can no longer be
        // relied on.
        info.flags_modified = flag_mask(flags.modified | flags.set_0 | flags.set_1 | flags.undefined);
    }
    // A shift or rotate whose count, masked as the processor masks it, is an immediate 0 leaves every flag
    // alone, and so reads none.
    if (is_shift_or_rotate(decoded.mnemonic)) {
        // The processor uses 6 bits of the count for 64-bit operands and 5 otherwise. A shift of
        // EAX by 32 is therefore a shift by 0 and touches no flags, while RAX by 32 really shifts.
        // A count in CL is not an immediate, so the flag masks stay as the decoder gave them.
        const unsigned count_mask = decoded.operand_width == 64 ? 0x3f : 0x1f;
        for (std::size_t i = 0; i < decoded.operand_count_visible; ++i) {
            const ZydisDecodedOperand& operand = operands[i];
            if (operand.type == ZYDIS_OPERAND_TYPE_IMMEDIATE && (operand.imm.value.u & count_mask) == 0) {
                info.flags_read = 0;
                info.flags_modified = 0;
            }
        }
    }
    // Exclusive-or and subtraction of a register with itself give a result that depends on nothing.
    if ((decoded.mnemonic == ZYDIS_MNEMONIC_XOR || decoded.mnemonic == ZYDIS_MNEMONIC_SUB) &&
        decoded.operand_count_visible == 2 && operands[0].type == ZYDIS_OPERAND_TYPE_REGISTER &&
        operands[1].type == ZYDIS_OPERAND_TYPE_REGISTER && operands[0].reg.value == operands[1].reg.value) {
        // Only the flag reads are cleared; the registers remain listed with the access the decoder
        // reports. Subtraction with borrow is not in the test above, because its result depends on
        // the carry flag even for equal registers.
        info.flags_read = 0;
    }
    info.flow = flow_of(decoded, operands);
}

constexpr std::size_t INFO_MEMO_SLOTS = 512;

} // namespace

// A direct-mapped table: each address has exactly one slot, and a newer instruction simply
// replaces the older one there. The bytes are stored as part of the key so that rewritten code at
// the same address misses.
struct InstructionInfoCache::Memo {
    struct Entry {
        std::uint64_t tag = 0; // address + 1; 0 is empty
        std::uint8_t length = 0;
        std::array<std::uint8_t, MAX_INSTRUCTION_BYTES> bytes{};
        InstructionInfo info;
    };
    std::vector<Entry> entries = std::vector<Entry>(INFO_MEMO_SLOTS);
};

InstructionInfoCache::InstructionInfoCache() : memo_(std::make_unique<Memo>()) {}

// Defined here and not in the header, because destroying the unique_ptr needs the complete Memo
// type.
InstructionInfoCache::~InstructionInfoCache() = default;

// Returns a pointer into the memo itself, not a copy. A later call may refill that slot, so a
// caller that needs the information longer has to copy it.
const InstructionInfo* InstructionInfoCache::describe(std::uint64_t address,
                                                      std::span<const std::uint8_t> bytes) {
    const std::size_t length = std::min(bytes.size(), MAX_INSTRUCTION_BYTES);
    // Mixing in the higher bits keeps addresses 512 apart from sharing a slot: 0x1234 gives 0x123D
    // and slot 61, while 0x1034 gives slot 60.
    Memo::Entry& entry = memo_->entries[static_cast<std::size_t>(address ^ (address >> 9)) % INFO_MEMO_SLOTS];
    // The length compared is that of the bytes passed in, not the decoded length, so the same
    // instruction given with a longer window is decoded afresh.
    if (entry.tag == address + 1 && entry.length == length &&
        std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length), entry.bytes.begin())) {
        return &entry.info;
    }
    ZydisDecodedInstruction decoded;
    ZydisDecodedOperand operands[ZYDIS_MAX_OPERAND_COUNT];
    if (length == 0 ||
        !ZYAN_SUCCESS(ZydisDecoderDecodeFull(&decoder(), bytes.data(), length, &decoded, operands)) ||
        decoded.mnemonic == ZYDIS_MNEMONIC_INVALID) {
        // Empties the slot even if it held another address; that instruction is just worked out
        // again when next asked for.
        entry.tag = 0;
        return nullptr;
    }
    describe_decoded(decoded, operands, entry.info);
    entry.tag = address + 1;
    entry.length = static_cast<std::uint8_t>(length);
    std::copy_n(bytes.begin(), length, entry.bytes.begin());
    return &entry.info;
}

} // namespace tessary::native_exec
