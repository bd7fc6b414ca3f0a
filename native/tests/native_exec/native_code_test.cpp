/*
 * Calls assembled routines through NativeCode and checks the values they return, then checks that
 * an instance holds its address range alone and that calls to an address outside the routine
 * panic.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "assembled_routines.hpp"
#include "core/panic.hpp"
#include "native_code.hpp"

namespace native_code_test {

namespace {

using tessary::testkit::assembled_routine;
using tessary::testkit::NativeCode;

TEST(NativeCode, CallsAnAssembledRoutineWithTheGamesCallingConvention) {
    const auto& basic = assembled_routine("basic");
    NativeCode code(basic);
    struct Case {
        const char* label;
        std::uint64_t a;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {"return_first_argument", 0, 0},
        {"return_first_argument", 0xfedcba9876543210, 0xfedcba9876543210},
        {"sum_to", 0, 0},
        {"sum_to", 1, 1},
        {"sum_to", 100, 5050},
        {"read_constant", 0, 0x1122334455667788},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.label << "(" << c.a << ")");
        // The 7, 8 and 9 fill further argument slots and must not affect the result, which depends
        // on c.a at most: sum_to with 100 gives 5050.
        EXPECT_EQ(code.call(basic.symbol(c.label), c.a, 7, 8, 9), c.expected);
    }
}

TEST(NativeCode, RefusesATakenRangeAndAddressesOutsideTheRoutine) {
    const auto& basic = assembled_routine("basic");
    // Held in an optional so the first mapping can be ended by hand below, before the scope
    // closes.
    std::optional<NativeCode> code(std::in_place, basic);
    EXPECT_THROW(NativeCode{basic}, tessary::Panic);
    EXPECT_THROW(code->call(basic.address - 1), tessary::Panic);
    // One past the last byte already counts as outside.
    EXPECT_THROW(code->call(basic.address + basic.bytes.size()), tessary::Panic);
    code.reset(); // unmapped: the range is free again
    NativeCode again(basic);
    EXPECT_EQ(again.call(basic.symbol("return_first_argument"), 42), 42u);
}

} // namespace

} // namespace native_code_test
