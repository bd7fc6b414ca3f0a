#include <cstdint>
#include <optional>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "plausible_read.hpp"
#include "reader/process.hpp"
#include "reader/rtti_index.hpp"

namespace rtti_process_test {

namespace testkit = tessary::testkit;
using tessary::reader::rtti_class_name;

TEST(RttiClassName, NamesTheClassOfAVirtualTable) {
    auto read = testkit::make_plausible_read({.players = 10, .staff = 0});
    EXPECT_EQ(rtti_class_name(read.memory, testkit::PLAUSIBLE_PLAYER_VTABLE), ".?AVACTUAL_PLAYER@@");
    EXPECT_EQ(rtti_class_name(read.memory, testkit::PLAUSIBLE_STAFF_VTABLE), ".?AVACTUAL_NON_PLAYER@@");
}

TEST(RttiClassName, GivesNothingOnAnyDoubt) {
    auto read = testkit::make_plausible_read({.players = 10, .staff = 0});
    auto& memory = read.memory;
    const std::uint64_t base = testkit::PLAUSIBLE_MODULE_BASE;
    struct Case {
        const char* label;
        std::uint64_t vtable;
    };
    // A table whose locator slot is empty, a misaligned address, addresses out of the user range, and an
    // address nothing is mapped at.
    for (auto c :
         {Case{"empty locator slot", base + 0x3808}, Case{"misaligned", testkit::PLAUSIBLE_PLAYER_VTABLE + 4},
          Case{"below the range", 0x10000000}, Case{"above the range", 0x7FFFFFFFFFF8 + 8},
          Case{"unmapped", 0x500000000}}) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(rtti_class_name(memory, c.vtable), std::nullopt);
    }
    // A name that is not a decorated class name.
    memory.write_bytes(base + 0x1000 + 16, std::string("ACTUAL_PLAYER\0", 14));
    EXPECT_EQ(rtti_class_name(memory, testkit::PLAUSIBLE_PLAYER_VTABLE), std::nullopt);
    // A name without its end inside 160 bytes.
    memory.write_bytes(base + 0x1100 + 16, ".?AV" + std::string(156, 'X'));
    EXPECT_EQ(rtti_class_name(memory, testkit::PLAUSIBLE_STAFF_VTABLE), std::nullopt);
}

TEST(ProcessStartTime, ReadsThisProcessAndNothingForAMissingOne) {
    auto self = static_cast<std::uint32_t>(getpid());
    auto first = tessary::reader::process_start_time(self);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(tessary::reader::process_start_time(self), first);
    EXPECT_EQ(tessary::reader::process_start_time(0x7FFFFFF0), std::nullopt);
}

} // namespace rtti_process_test
