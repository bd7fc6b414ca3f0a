#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include <fmt/format.h>

#include "assembled_routines.hpp"
#include "memory_probe_script.hpp"

namespace memory_probe_test {

namespace {

using tessary::testkit::assembled_routine;
using tessary::testkit::AssembledRoutine;
using tessary::testkit::run_memory_probe_script;

struct ProbeRun {
    std::string out;
    std::string err;
    int status = -1;
};

ProbeRun run(const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out, err;
    ProbeRun result;
    result.status = run_memory_probe_script(in, out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
}

// The line that lays the routine's bytes out at its address.
std::string bytes_line(const AssembledRoutine& routine, std::uint64_t address) {
    std::string hex;
    for (std::uint8_t byte : routine.bytes)
        hex += fmt::format("{:02x}", byte);
    return fmt::format("bytes {:#x} {}\n", address, hex);
}

const AssembledRoutine& loads() {
    return assembled_routine("loads");
}
std::string at(std::string_view label) {
    return fmt::format("{:#x}", loads().symbol(label));
}

// Every case starts with the loads placed where they were linked, inside the default module.
TEST(MemoryProbe, MemoryLinesAsTheInterpretedCodeReadsThem) {
    struct Case {
        const char* label;
        std::string lines;
        std::string answers;
    };
    const std::string u64 = "call " + at("load_u64");
    const std::string u32 = "call " + at("load_u32");
    const std::string u16 = "call " + at("load_u16");
    const std::string u8 = "call " + at("load_u8");
    const Case cases[] = {
        {"u8 and u16 at their largest",
         "u8 0x180100000 255\nu16 0x180100010 0xffff\n" + u8 + " 0x180100000\n" + u16 + " 0x180100010\n",
         "rax 0xff\nrax 0xffff\n"},
        {"u32 and u64",
         "u32 0x180100000 4294967295\nu64 0x180100008 0x1122334455667788\n" + u32 + " 0x180100000\n" + u64 +
             " 0x180100008\n",
         "rax 0xffffffff\nrax 0x1122334455667788\n"},
        {"signed types at their bounds, two's complement",
         "i8 0x180100000 -128\ni16 0x180100002 -2\ni32 0x180100004 -2147483648\ni64 0x180100008 -1\n"
         "i8 0x180100010 127\ni64 0x180100018 9223372036854775807\n" +
             u8 + " 0x180100000\n" + u16 + " 0x180100002\n" + u32 + " 0x180100004\n" + u64 +
             " 0x180100008\n" + u8 + " 0x180100010\n" + u64 + " 0x180100018\n",
         "rax 0x80\nrax 0xfffe\nrax 0x80000000\nrax 0xffffffffffffffff\nrax 0x7f\nrax 0x7fffffffffffffff\n"},
        {"little-endian",
         "u32 0x180100000 0x11223344\n" + u8 + " 0x180100000\n" + u8 + " 0x180100003\n" + u16 +
             " 0x180100001\n",
         "rax 0x44\nrax 0x11\nrax 0x2233\n"},
        {"a later line wins byte by byte",
         "u64 0x180100000 0x1111111111111111\nu8 0x180100001 0x22\n"
         "u16 0x180100006 0x3333\n" +
             u64 + " 0x180100000\n",
         "rax 0x3333111111112211\n"},
        {"zero wherever no line wrote, across a page boundary",
         "u8 0x180100ffc 1\nu8 0x180101000 2\n" + u64 + " 0x180100ffc\n" + u64 + " 0x180100ff8\n",
         "rax 0x200000001\nrax 0x100000000\n"},
        {"f32",
         "f32 0x180100000 -1.5\nf32 0x180100004 3.0e9\nf32 0x180100008 nan\nf32 0x18010000c 0\n" + u32 +
             " 0x180100000\n" + u32 + " 0x180100004\n" + u32 + " 0x180100008\n" + u32 + " 0x18010000c\n",
         "rax 0xbfc00000\nrax 0x4f32d05e\nrax 0x7fc00000\nrax 0x0\n"},
        {"f64",
         "f64 0x180100000 -1.5\nf64 0x180100008 3.0e9\nf64 0x180100010 nan\nf64 0x180100018 .25e-1\n" + u64 +
             " 0x180100000\n" + u64 + " 0x180100008\n" + u64 + " 0x180100010\n" + u64 + " 0x180100018\n",
         "rax 0xbff8000000000000\nrax 0x41e65a0bc0000000\nrax 0x7ff8000000000000\nrax 0x3f9999999999999a\n"},
        {"bytes in order, either case", "bytes 0x180100000 0102aBcD\n" + u32 + " 0x180100000\n",
         "rax 0xcdab0201\n"},
        {"base+N", "u32 base+0x100000 7\ncall base+0x1000 0x180100000\n", "rax 0x7\n"},
        {"base+N after a module line",
         bytes_line(loads(), 0x200000001000) + "module 0x200000000000 0x10000\nu32 base+0x8000 9\n"
                                               "call base+0x1000 0x200000008000\n",
         "rax 0x9\n"},
        {"decimal and negative arguments, the fifth on the stack",
         "call " + at("sum_five") + " 1 2 3 4 -11\n", "rax 0xffffffffffffffff\n"},
        {"comments and empty lines answer nothing",
         "\n   \n# a comment\n  #another 1 2\n\t\nu8 0x180100000 5\n" + u8 + " 0x180100000\n", "rax 0x5\n"},
        {"blanks of any width", "u8\t0x180100000    6  \n  " + u8 + "\t 0x180100000\r\n", "rax 0x6\n"},
    };
    std::string prelude = bytes_line(loads(), loads().address);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ProbeRun result = run(prelude + c.lines);
        EXPECT_EQ(result.out, c.answers);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
    }
}

TEST(MemoryProbe, CallLinesAnswerTheStopOfARunThatEnds) {
    std::string prelude = bytes_line(loads(), loads().address);
    struct Case {
        const char* label;
        std::string lines;
        std::string answers;
    };
    const std::uint64_t refused = loads().symbol("refused");
    const Case cases[] = {
        {"a refused instruction", "call " + at("refused") + "\n",
         fmt::format("stop Unsupported(\"Ud2\", {})\n", refused)},
        {"a read of a page no line wrote", "call " + at("load_u8") + " 0x180200000\n",
         fmt::format("stop Fault({})\n", 0x180200000)},
        {"code outside the module", "module 0x190000000 0x1000\ncall " + at("load_u8") + " 0x180001000\n",
         fmt::format("stop External({})\n", loads().symbol("load_u8"))},
        {"code where no line wrote", "call 0x180300000\n", fmt::format("stop Fault({})\n", 0x180300000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ProbeRun result = run(prelude + c.lines);
        EXPECT_EQ(result.out, c.answers);
        EXPECT_EQ(result.status, 0);
    }
}

TEST(MemoryProbe, EachCallRunsOverTheMemoryAsItStandsThen) {
    std::string load = "call " + at("load_u32") + " 0x180100000\n";
    ProbeRun result = run(bytes_line(loads(), loads().address) + load + "u32 0x180100000 1\n" + load +
                          "u32 0x180100000 2\n" + load);
    EXPECT_EQ(result.out, fmt::format("stop Fault({})\nrax 0x1\nrax 0x2\n", 0x180100000));
    EXPECT_EQ(result.status, 0);
}

TEST(MemoryProbe, AMalformedLineEndsTheRunWithItsLineNumberAfterTheAnswersBeforeIt) {
    struct Case {
        std::string line;
        std::string error;
    };
    const Case cases[] = {
        {"frob 1 2", "unknown line type \"frob\""},
        {"U8 0x180100000 1", "unknown line type \"U8\""},
        {"u8 0x180100000", "u8 needs an address and a value"},
        {"u8 0x180100000 1 #note", "unexpected word \"#note\" after the value"},
        {"u8 0x180100000 256", "256 is out of range for u8"},
        {"u8 0x180100000 -1", "-1 is out of range for u8"},
        {"u16 0x180100000 65536", "65536 is out of range for u16"},
        {"u32 0x180100000 0x100000000", "0x100000000 is out of range for u32"},
        {"u64 0x180100000 18446744073709551616", "18446744073709551616 does not fit in 64 bits"},
        {"i8 0x180100000 128", "128 is out of range for i8"},
        {"i8 0x180100000 0xff", "0xff is out of range for i8"},
        {"i8 0x180100000 -129", "-129 is out of range for i8"},
        {"i64 0x180100000 9223372036854775808", "9223372036854775808 is out of range for i64"},
        {"i64 0x180100000 -9223372036854775809", "-9223372036854775809 is out of range for i64"},
        {"u8 0x180100000 12x", "\"12x\" is not a number"},
        {"u8 0x180100000 0x", "\"0x\" is not a number"},
        {"u8 0x180100000 -0x1", "\"-0x1\" is not a number"},
        {"u8 0x180100000 --1", "\"--1\" is not a number"},
        {"u8 0x180100000 +1", "\"+1\" is not a number"},
        {"u8 0X10 1", "\"0X10\" is not a number"},
        {"u8 -16 1", "an address cannot be negative (-16)"},
        {"u8 base+-1 1", "an offset from the base cannot be negative (-1)"},
        {"u8 base+ 1", "\"\" is not a number"},
        {"u8 base 1", "\"base\" is not a number"},
        {"u8 base+0xffffffffffffffff 1", "base+0xffffffffffffffff passes the top of the address space"},
        {"u16 0xffffffffffffffff 1", "2 bytes at 0xffffffffffffffff pass the top of the address space"},
        {"f32 0x180100000 inf", "\"inf\" is not a decimal number or nan"},
        {"f32 0x180100000 NaN", "\"NaN\" is not a decimal number or nan"},
        {"f64 0x180100000 0x10", "\"0x10\" is not a decimal number or nan"},
        {"f64 0x180100000 +1.5", "\"+1.5\" is not a decimal number or nan"},
        {"f64 0x180100000 1.5e", "\"1.5e\" is not a decimal number or nan"},
        {"f64 0x180100000 1.2.3", "\"1.2.3\" is not a decimal number or nan"},
        {"f32 0x180100000 3.5e38", "3.5e38 is out of range for f32"},
        {"f64 0x180100000 1e309", "1e309 is out of range for f64"},
        {"bytes 0x180100000 123", "\"123\" is not an even number of hexadecimal digits"},
        {"bytes 0x180100000 0x12", "\"0x12\" is not an even number of hexadecimal digits"},
        {"bytes 0x180100000 zz", "\"zz\" is not an even number of hexadecimal digits"},
        {"module 0x180000000", "module needs a base and a size"},
        {"module 1 2 3", "unexpected word \"3\" after the module's size"},
        {"module -1 2", "the module's base cannot be negative (-1)"},
        {"module 0xffffffffffffffff 2", "the module's end passes the top of the address space"},
        {"call", "call needs an address"},
        {"call 12x", "\"12x\" is not a number"},
        {"call 0x180001000 -9223372036854775809", "-9223372036854775809 does not fit in 64 bits"},
    };
    // Two answers, a comment and an empty line before the malformed one (line 6); the line after it never
    // runs.
    std::string before = bytes_line(loads(), loads().address) + "u8 0x180100000 7\n# note\n\n" + "call " +
                         at("load_u8") + " 0x180100000\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ProbeRun result = run(before + c.line + "\ncall " + at("load_u8") + " 0x180100000\n");
        EXPECT_EQ(result.out, "rax 0x7\n");
        EXPECT_EQ(result.err, "error 6: " + c.error + "\n");
        EXPECT_EQ(result.status, 2);
    }
}

TEST(MemoryProbe, AScriptWithoutAnswersSucceedsSilently) {
    for (std::string script : {"", "\n\n", "# only a comment", "u8 1 2\nmodule 0x1000 0x1000"}) {
        SCOPED_TRACE(script);
        ProbeRun result = run(script);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
    }
}

} // namespace

} // namespace memory_probe_test
