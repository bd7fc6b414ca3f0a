#include "interest27/native/rtti_cast.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "interest27/native/game_memory.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::rtti_cast_test {
namespace {

using namespace score_fixture;
using gate1_fixture::build_name;
using gate1_fixture::BUILDS;
namespace kit = testkit::synthetic;

// A class of the game's that the cast does not look for.
constexpr std::uint64_t OTHER_TYPE = 0x5100000;

kit::RttiBaseClassLayout base_of(std::uint64_t type, std::int32_t member_displacement = 0) {
    return {.type_rva = type, .member_displacement = member_displacement};
}

struct CastMemory : ScoreMemory {
    explicit CastMemory(Build build) : ScoreMemory(build) {}

    // An object whose table's locator leads to these records.
    std::uint64_t object_of(const kit::RttiClassLayout& layout) {
        records = kit::lay_out_rtti_records(writer, MODULE, rvas, layout);
        const std::uint64_t laid = object(0x40);
        writer.write_u64(laid,
                         kit::lay_out_rtti_vtable(writer, MODULE, rvas, records.locator, {{0x8, 0x319a50}}));
        return laid;
    }
    std::string cast(std::uint64_t object) { return outcome(rtti_dynamic_cast(memory, MODULE, object)); }

    kit::RttiRecords records;
};

// The complete object's class, the target at index 1 and the source below it.
std::vector<kit::RttiBaseClassLayout> usual_bases(std::int32_t target_displacement) {
    return {base_of(OTHER_TYPE), base_of(CAST_TARGET_TYPE_RVA, target_displacement),
            base_of(CAST_SOURCE_TYPE_RVA, target_displacement)};
}

TEST(RttiDynamicCast, AnswersTheDerivedObjectOrZero) {
    struct Case {
        const char* name;
        kit::RttiClassLayout layout;
        std::optional<std::int64_t> moved; // the answer less the object
        std::string otherwise;             // the answer when the cast does not move the object
    };
    std::vector<kit::RttiBaseClassLayout> two_targets = usual_bases(0x18);
    two_targets.insert(two_targets.begin() + 2, base_of(CAST_TARGET_TYPE_RVA, 0x28));
    std::vector<kit::RttiBaseClassLayout> source_first = {base_of(CAST_SOURCE_TYPE_RVA),
                                                          base_of(CAST_TARGET_TYPE_RVA, 8)};
    std::vector<kit::RttiBaseClassLayout> pdisp_0 = usual_bases(8);
    pdisp_0[1].vbtable_displacement = 0;
    std::vector<kit::RttiBaseClassLayout> virtual_base = usual_bases(8);
    virtual_base[1].attributes = 0x1;
    std::vector<kit::RttiBaseClassLayout> hidden_base = usual_bases(8);
    hidden_base[1].attributes = 0x2;
    std::vector<kit::RttiBaseClassLayout> other_attributes = usual_bases(8);
    other_attributes[1].attributes = 0x44;
    const std::vector<Case> cases = {
        {"a target base", {.bases = usual_bases(0x20)}, 0x20},
        {"the object's own address", {.offset = 0x10, .bases = usual_bases(0x10)}, 0},
        {"a table deeper in the object", {.offset = 0x30, .bases = usual_bases(0x8)}, -0x28},
        {"a negative displacement", {.bases = usual_bases(-0x8)}, -0x8},
        {"the first of two target entries", {.bases = two_targets}, 0x18},
        {"the target is the complete object's class",
         {.bases = {base_of(CAST_TARGET_TYPE_RVA), base_of(CAST_SOURCE_TYPE_RVA)}},
         0},
        {"other attribute bits", {.bases = other_attributes}, 0x8},
        {"no target base",
         {.bases = {base_of(OTHER_TYPE), base_of(CAST_SOURCE_TYPE_RVA)}},
         std::nullopt,
         "0x0"},
        {"no bases at all", {}, std::nullopt, "0x0"},
        {"a source that is not the target's base",
         {.bases = source_first},
         std::nullopt,
         "dyncast: source not a base of the target"},
        {"a target with a vbtable", {.bases = pdisp_0}, std::nullopt, "dyncast: virtual or hidden base"},
        {"a virtual target", {.bases = virtual_base}, std::nullopt, "dyncast: virtual or hidden base"},
        {"a hidden target", {.bases = hidden_base}, std::nullopt, "dyncast: virtual or hidden base"},
        {"a locator of another signature",
         {.signature = 0, .bases = usual_bases(8)},
         std::nullopt,
         "dyncast COL"},
        {"a constructor displacement",
         {.constructor_displacement = 8, .bases = usual_bases(8)},
         std::nullopt,
         "dyncast COL"},
        {"multiple inheritance",
         {.hierarchy_attributes = 1, .bases = usual_bases(8)},
         std::nullopt,
         "dyncast: not single inheritance"},
        {"virtual inheritance",
         {.hierarchy_attributes = 2, .bases = usual_bases(8)},
         std::nullopt,
         "dyncast: not single inheritance"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            CastMemory m(build);
            const std::uint64_t object = m.object_of(c.layout);
            const std::string expected =
                c.moved ? hex(object + static_cast<std::uint64_t>(*c.moved)) : c.otherwise;
            EXPECT_EQ(m.cast(object), expected) << c.name << ", " << build_name(build);
        }
}

TEST(RttiDynamicCast, WalksSixtyFourClassesAndRefusesSixtyFive) {
    for (Build build : BUILDS)
        for (std::uint32_t classes : {64U, 65U}) {
            CastMemory m(build);
            std::vector<kit::RttiBaseClassLayout> bases(classes, base_of(OTHER_TYPE));
            bases.front() = base_of(CAST_TARGET_TYPE_RVA, 0x10);
            bases.back() = base_of(CAST_SOURCE_TYPE_RVA);
            const std::uint64_t object = m.object_of({.bases = bases});
            m.memory.clear_read_log();
            EXPECT_EQ(m.cast(object), classes == 64 ? hex(object + 0x10) : "dyncast: implausible hierarchy")
                << classes << " classes, " << build_name(build);
            if (classes == 65) {
                EXPECT_EQ(m.memory.read_log().back().address, m.records.hierarchy + 8)
                    << "the array is not read once the count refuses";
            }
        }
}

TEST(RttiDynamicCast, ChecksTheLocatorBeforeTheHierarchy) {
    CastMemory m(Build::Reference);
    const std::uint64_t object =
        m.object_of({.signature = 0, .hierarchy_attributes = 1, .bases = usual_bases(8)});
    m.memory.clear_read_log();
    ASSERT_EQ(m.cast(object), "dyncast COL");
    std::vector<std::uint64_t> addresses;
    for (const auto& read : m.memory.read_log())
        addresses.push_back(read.address);
    const std::uint64_t vtable = *read_u64(m.memory, object, "vtable");
    EXPECT_EQ(addresses, (std::vector<std::uint64_t>{object, vtable - 8, m.records.locator}));
}

TEST(RttiDynamicCast, RefusesAFailedReadWithItsLabel) {
    CastMemory m(Build::Reference);
    EXPECT_EQ(m.cast(0x10), "dyncast vtable");
    std::uint64_t object = m.object(0x10);
    m.writer.write_u64(object, 0x18);
    EXPECT_EQ(m.cast(object), "dyncast COL");

    object = m.object_of({.bases = usual_bases(8)});
    const std::uint64_t locator = m.records.locator;
    m.writer.write_u32(locator + 0x10, 0x10);
    EXPECT_EQ(m.cast(object), "CHD attributes");

    object = m.object_of({.bases = usual_bases(8)});
    m.writer.write_u32(m.records.hierarchy + 0xc, 0x10);
    EXPECT_EQ(m.cast(object), "BCA entry");

    object = m.object_of({.bases = usual_bases(8)});
    m.writer.write_u32(m.records.base_array, 0x10);
    EXPECT_EQ(m.cast(object), "BCD type");

    object = m.object_of({.bases = usual_bases(8)});
    m.writer.write_u64(*read_u64(m.memory, object, "vtable") - 8, 0x10);
    EXPECT_EQ(m.cast(object), "COL signature");
}

} // namespace
} // namespace tessary::interest27::native::rtti_cast_test
