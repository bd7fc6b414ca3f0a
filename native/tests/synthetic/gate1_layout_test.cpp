// The Gate 1 person layout read back through the access layer, in the reference build and in the
// translated one, and the translated build's RVA pairs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/game_memory.hpp"
#include "plausible_read.hpp"
#include "synthetic/gate1_layout.hpp"
#include "translating_profile.hpp"

namespace synthetic_gate1_layout_test {

namespace {

using namespace tessary;
using namespace tessary::testkit::synthetic;
using interest27::native::ScopedBuildProfile;
using testkit::SegmentMemory;
using testkit::TranslatingProfile;

// Module base and heap base lie far apart, so an address built on the wrong one can't match by
// chance. Code and global addresses are MODULE plus an RVA; objects come from a writer that
// allocates from HEAP.
constexpr std::uint64_t MODULE = 0x140000000;
constexpr std::uint64_t HEAP = 0x200000000;

// Unwraps a read without stopping the test: a failed read records its error text and yields T{},
// so later lines go on with zero. When several expectations fail together, look at the first,
// since the rest may only follow from that zero.
template <class T> T value_of(const interest27::native::Ported<T>& result) {
    EXPECT_TRUE(result.has_value()) << (result ? "" : std::string(result.error().text()));
    return result ? *result : T{};
}

// One layout, one displacement and one build. The flag has to switch both the RVAs the writer uses
// and the installed profile; switching only one would make slot targets disagree with the
// reference RVAs.
struct PersonCase {
    PersonClass layout;
    std::int32_t vtordisp;
    bool translated;
};

class Gate1PersonLayout : public testing::TestWithParam<PersonCase> {};

TEST_P(Gate1PersonLayout, ReadsBackThroughTheAccessLayer) {
    const PersonCase c = GetParam();
    SegmentMemory memory;
    GameWriter writer = segment_writer(memory, HEAP, 0x10000);
    const BuildRvas rvas = c.translated ? translated_rvas() : reference_rvas();
    TranslatingProfile translating(gate1_translation_pairs());
    std::optional<ScopedBuildProfile> installed;
    // The reference build needs no profile, hence the optional. It is declared after the
    // translating profile it refers to, so it is destroyed first and the profile is uninstalled
    // while that object still exists.
    if (c.translated) installed.emplace(translating.profile());

    // Each field gets a distinct value, so a read from a neighbouring offset can't pass. Slot
    // 0x660 is overridden with one RVA for both layouts, which is why the slot loop below treats
    // it apart from person_slot_rva.
    const G1Person person =
        lay_out_g1_person(writer, MODULE, rvas,
                          {.layout = c.layout,
                           .vtordisp = c.vtordisp,
                           .slots = {{0x660, 0x1830ce0}},
                           .id = 77,
                           .birth_day = 0x10c, // a day word with flags above the 9 day bits
                           .birth_year = 1999,
                           .contract = 0xc0ffee,
                           .prev_club = 0xfeed,
                           .team = 0x7ea});
    const bool b = c.layout == PersonClass::B;
    // Distance from the first virtual base to the sub-object when the displacement is zero. It
    // depends on the layout alone.
    const std::uint64_t k = b ? 0x378 : 0x280;

    EXPECT_EQ(value_of(interest27::native::person_vbase4(memory, person.person)), person.sub_object);
    // The displacement is widened as a signed number before it becomes unsigned, so a negative one
    // wraps correctly. For layout B with -0x20 the sub-object lies at vbase + 0x378 - 0x20 = vbase
    // + 0x358; for layout A with 0x10 it lies at vbase + 0x290.
    EXPECT_EQ(person.sub_object - static_cast<std::uint64_t>(std::int64_t{c.vtordisp}) - k, person.vbase);
    EXPECT_EQ(person.vbase, person.person + 8);
    EXPECT_EQ(value_of(interest27::native::virtual_base(memory, person.vbase, 0, 8, "vb2")), person.vbase2);
    // Here the table pointer sits 8 bytes into the object. The displacement counts from that
    // pointer but the helper adds it to the object's start, so the 8 has to be added back.
    EXPECT_EQ(value_of(interest27::native::virtual_base(memory, person.vbase2, 8, 4, "s2")) + 8,
              person.sub_object);
    // Taking the displacement out again leaves a fixed place: vbase + 0x180 for layout A and vbase
    // + 0x278 for layout B.
    EXPECT_EQ(person.slot_660_object,
              person.sub_object - static_cast<std::uint64_t>(std::int64_t{c.vtordisp}) - 0x100);
    // A second route to the same shared base: the slot 0x660 object has its own table pointer,
    // whose entry must agree with the one reached from the person.
    EXPECT_EQ(value_of(interest27::native::virtual_base(memory, person.slot_660_object, 0, 8, "w")),
              person.vbase2);

    const std::uint64_t dob = value_of(interest27::native::read_person_dob(memory, person.sub_object, b));
    EXPECT_EQ(dob, person.vbase2 + 0x60);
    EXPECT_EQ(value_of(interest27::native::read_game_date(memory, dob)),
              (interest27::native::GameDate{.day = 0x10c, .year = 1999}));
    // The previous club is read back through person_id_e8, so this ties the prev_club option to
    // the field that routine reads.
    EXPECT_EQ(value_of(interest27::native::person_id_e8(memory, person.person)), 0xfeedu);
    EXPECT_EQ(value_of(interest27::native::read_u64(memory, person.vbase2 + 0x80, "contract")), 0xc0ffeeu);
    EXPECT_EQ(value_of(interest27::native::read_u64(memory, person.vbase + 0x128, "team")), 0x7eau);
    EXPECT_EQ(value_of(interest27::native::read_u32(memory, person.sub_object + 0xc, "id")), 77u);

    for (std::uint64_t slot : person_slots()) {
        const std::uint64_t expected = slot == 0x660 ? 0x1830ce0 : person_slot_rva(c.layout, slot);
        const auto target =
            interest27::native::virtual_target(memory, person.sub_object, slot, MODULE, "slot");
        // Zero means the layout has no implementation for the slot. Only the raw table entry is
        // checked then; the target is not unwrapped, because value_of would turn an error into a
        // test failure.
        if (expected == 0) {
            EXPECT_EQ(value_of(interest27::native::read_u64(memory, person.vtable + slot, "slot")), 0u)
                << slot;
            continue;
        }
        // The access layer answers in reference RVAs under either build, while the raw entry
        // checked next holds the address in the build laid out. Together they show that the
        // translation happens on reading and not in the table.
        EXPECT_EQ(value_of(target), expected) << std::hex << slot;
        EXPECT_EQ(value_of(interest27::native::read_u64(memory, person.vtable + slot, "slot")),
                  MODULE + rvas(expected))
            << std::hex << slot;
    }
}

// Both layouts run in both builds, and each also gets a positive and a negative displacement, so a
// sign or layout mistake can't hide behind zero.
INSTANTIATE_TEST_SUITE_P(
    Layouts, Gate1PersonLayout,
    testing::Values(PersonCase{PersonClass::A, 0, false}, PersonCase{PersonClass::B, 0, false},
                    PersonCase{PersonClass::A, 0x10, true}, PersonCase{PersonClass::B, -0x20, true},
                    PersonCase{PersonClass::B, 0x100, false}, PersonCase{PersonClass::A, -0xe8, true}));

// A person laid out on a player's record: only the person's own bytes change, and the access layer finds
// the player's fields as the person's.
class Gate1PlayerPerson : public testing::TestWithParam<PersonClass> {};

TEST_P(Gate1PlayerPerson, KeepsThePlayersBytesAndReadsThemAsThePersons) {
    const bool b = GetParam() == PersonClass::B;
    SegmentMemory memory;
    GameWriter writer = segment_writer(memory, HEAP, 0x10000);
    // The room below the anchor must cover the person's start at anchor - 8 - 0x288 = anchor -
    // 0x290, and the room above must cover the last player field, which ends at anchor + 168.
    constexpr std::uint64_t BELOW = 0x300, ABOVE = 0x100, OFFSET = 0x288;
    const std::uint64_t record = writer.allocate(BELOW + ABOVE);
    const std::vector<std::uint8_t> pattern(BELOW + ABOVE, 0xab);
    // The fill goes in before the fields, so that any byte still 0xab at the end is known to be
    // untouched.
    writer.write_bytes(record, pattern);
    const std::uint64_t anchor = record + BELOW;
    writer.write_u16(anchor + 128, 40); // the player's birth date
    writer.write_u16(anchor + 130, 2001);
    writer.write_u64(anchor + 96, 0x7a7e);
    writer.write_u64(anchor + 160, 0xc0ffee);
    const std::uint64_t table = writer.allocate(0x688);

    const G1Person person = lay_out_g1_person_on_player(
        writer, MODULE, reference_rvas(),
        {.layout = GetParam(), .anchor = anchor, .class_table = table, .table_offset = OFFSET});
    EXPECT_EQ(person.sub_object, anchor - 8);
    EXPECT_EQ(person.person, anchor - 8 - OFFSET);
    EXPECT_EQ(value_of(interest27::native::person_vbase4(memory, person.person)), anchor - 8);
    const std::uint64_t base =
        value_of(interest27::native::virtual_base(memory, person.person, 8, 8, "base"));
    // The table pointer is 8 bytes into the person, so this base comes out 8 lower than the vbase2
    // of the other test. Offsets from it are 8 larger: the contract is at 0x88 here and at 0x80
    // there.
    EXPECT_EQ(base, anchor + 0x18);
    EXPECT_EQ(value_of(interest27::native::virtual_base(memory, base + 0x10, 0, 4, "s2")), anchor - 8);
    const std::uint64_t dob = value_of(interest27::native::read_person_dob(memory, person.sub_object, b));
    EXPECT_EQ(dob, anchor + 128);
    EXPECT_EQ(value_of(interest27::native::read_u64(memory, base + 0x48, "nation")), 0x7a7eu);
    EXPECT_EQ(value_of(interest27::native::read_u64(memory, base + 0x88, "contract")), 0xc0ffeeu);
    EXPECT_EQ(value_of(interest27::native::virtual_target(memory, person.sub_object, 0x1b0, MODULE, "dob")),
              person_slot_rva(GetParam(), 0x1b0));
    // The displacement absorbs the gap between the fixed offset and the layout's own distance.
    // Layout A gives 0x280 - 0x280 = 0; layout B gives 0x280 - 0x378 = -0xf8, stored as
    // 0xffffff08.
    EXPECT_EQ(value_of(interest27::native::read_u32(memory, anchor - 12, "vtordisp")),
              static_cast<std::uint32_t>(static_cast<std::int32_t>(OFFSET - 8) - (b ? 0x378 : 0x280)));

    // Every other byte of the record is the player's.
    const auto bytes = memory.read(record, BELOW + ABOVE);
    ASSERT_TRUE(bytes && bytes->size() == BELOW + ABOVE);
    const auto written = [&](std::uint64_t at) {
        const auto in = [&](std::uint64_t from, std::uint64_t size) {
            return at >= from && at < from + size;
        };
        // The first three ranges are the person's: a table pointer, the displacement with the
        // sub-object's table pointer after it, and the second base's table pointer. The last three
        // are the player fields this test wrote itself. A new write into the record needs its
        // range here.
        return in(person.person + 8, 8) || in(anchor - 12, 12) || in(anchor + 0x28, 8) ||
               in(anchor + 96, 8) || in(anchor + 128, 4) || in(anchor + 160, 8);
    };
    for (std::uint64_t i = 0; i < bytes->size(); ++i) {
        if (written(record + i)) continue;
        // The unsigned difference wraps below the anchor and the cast makes it signed again, so
        // index 0 is reported as -768.
        EXPECT_EQ((*bytes)[i], 0xab) << "byte at the anchor " << static_cast<std::int64_t>(i - BELOW);
    }
}

INSTANTIATE_TEST_SUITE_P(Families, Gate1PlayerPerson, testing::Values(PersonClass::A, PersonClass::B));

TEST(Gate1LayoutSlots, EachLayoutHasItsOwnImplementations) {
    EXPECT_EQ(person_slot_rva(PersonClass::A, 0x670), 0x166cb00u);
    EXPECT_EQ(person_slot_rva(PersonClass::B, 0x670), 0x3b581e0u);
    EXPECT_EQ(person_slot_rva(PersonClass::A, 0x438), 0x166bc20u);
    EXPECT_EQ(person_slot_rva(PersonClass::B, 0x438), 0x3b56f50u);
    EXPECT_EQ(person_slot_rva(PersonClass::B, 0x130), 0xfa79b0u);
    // An unknown slot yields 0, the same value the other tests read as no implementation.
    EXPECT_EQ(person_slot_rva(PersonClass::A, 0x123), 0u);
    EXPECT_TRUE(std::ranges::is_sorted(person_slots()));
}

TEST(Gate1TranslatedBuild, PairsMoveEveryRvaToOneNoReferenceRvaEquals) {
    const auto pairs = gate1_translation_pairs();
    std::set<std::uint64_t> keys, values;
    for (const auto& pair : pairs) {
        keys.insert(pair.key);
        values.insert(pair.value);
    }
    // Sets drop duplicates, so equal sizes prove that no key and no value occurs twice and the
    // mapping can be reversed.
    EXPECT_EQ(keys.size(), pairs.size());
    EXPECT_EQ(values.size(), pairs.size());
    // With no value also being a key, an RVA left untranslated can't pass for a translated one.
    for (std::uint64_t value : values)
        EXPECT_FALSE(keys.contains(value)) << std::hex << value;
    for (std::uint64_t slot : person_slots()) {
        for (PersonClass layout : {PersonClass::A, PersonClass::B}) {
            const std::uint64_t rva = person_slot_rva(layout, slot);
            EXPECT_TRUE(rva == 0 || keys.contains(rva)) << std::hex << rva;
        }
    }

    const BuildRvas translated = translated_rvas();
    // The date's day and year are two adjacent words read together, so the year's RVA must move by
    // the same amount as the day's.
    EXPECT_EQ(translated(0x57ca3ba), translated(0x57ca3b8) + 2);
    EXPECT_NE(translated(0x58333e0), 0x58333e0u);
    // An RVA outside the pairs passes through unchanged.
    EXPECT_EQ(translated(0x1234), 0x1234u);
    for (const auto& pair : pairs)
        EXPECT_EQ(translated(pair.key), pair.value);
    // The profile the tests install accepts them.
    TranslatingProfile profile(pairs);
    ScopedBuildProfile installed(profile.profile());
    EXPECT_EQ(interest27::native::to_reference_rva(translated(0x166cb00)), 0x166cb00u);
}

TEST(Gate1LayoutGlobals, TodayAndTheCompetitionCacheLieAtTheBuildsRvas) {
    // No profile is installed: these globals are read by plain address, so only the writer's RVAs
    // matter.
    for (const BuildRvas& rvas : {reference_rvas(), translated_rvas()}) {
        SegmentMemory memory;
        GameWriter writer = segment_writer(memory, HEAP, 0x1000);
        write_game_today(writer, MODULE, rvas, {.day = 200, .year = 2026});
        const std::uint64_t competitions[] = {0x111, 0x222};
        write_competition_cache(writer, MODULE, rvas, competitions);
        EXPECT_EQ(value_of(interest27::native::read_game_date(memory, MODULE + rvas(0x57ca3b8))),
                  (interest27::native::GameDate{.day = 200, .year = 2026}));
        const std::uint64_t cache = MODULE + rvas(0x58333e0);
        // The first byte holds the count. Checking the second entry, at +16, covers order and
        // spacing as well.
        EXPECT_EQ(value_of(interest27::native::read_u8(memory, cache, "n")), 2u);
        EXPECT_EQ(value_of(interest27::native::read_u64(memory, cache + 16, "second")), 0x222u);
    }
}

TEST(Gate1RaterLayout, StaffBytesAndManagersLieWhereTheRaterRoutinesLook) {
    for (bool translated : {false, true})
        for (std::int32_t vtordisp : {-0xb0, 0, 0x100}) {
            SegmentMemory memory;
            // Below 2 GiB, where a manager's vtordisp can stand for no complete object.
            constexpr std::uint64_t LOW_HEAP = 0x10000000;
            GameWriter writer = segment_writer(memory, LOW_HEAP, 0x10000);
            const BuildRvas rvas = translated ? translated_rvas() : reference_rvas();
            TranslatingProfile translating(gate1_translation_pairs());
            std::optional<ScopedBuildProfile> installed;
            if (translated) installed.emplace(translating.profile());

            using namespace interest27::native;
            // The coaching keys are byte offsets from the slot 0x660 object, as the reads below
            // show: key 0x32 is found at w + 0x32.
            const G1Person staff = lay_out_g1_person(
                writer, MODULE, rvas,
                {.vtordisp = vtordisp,
                 .contract = 0x10b,
                 .staff = G1StaffFields{.judgement = 55, .coaching = {{0x32, 60}, {0x43, 99}}}});
            const std::uint64_t w = staff.slot_660_object;
            EXPECT_EQ(value_of(virtual_base(memory, w, 0, 4, "S")), staff.sub_object);
            EXPECT_EQ(
                value_of(read_u64(memory, value_of(virtual_base(memory, w, 0, 8, "VB2")) + 0x80, "job")),
                0x10bu);
            EXPECT_EQ(value_of(read_u8(memory, w + 0x2c, "byte")), 55u);
            EXPECT_EQ(value_of(read_u8(memory, w + 0x32, "byte")), 60u);
            EXPECT_EQ(value_of(read_u8(memory, w + 0x43, "byte")), 99u);

            for (bool complete : {true, false}) {
                const G1Manager laid = lay_out_g1_manager(
                    writer, MODULE, rvas, {.complete_object = complete, .job = 0x10b, .style_index = 4});
                const std::uint64_t manager = laid.manager;
                const std::uint64_t v = value_of(virtual_base(memory, manager, 0, 4, "V"));
                EXPECT_EQ(v, laid.sub_object);
                EXPECT_EQ(value_of(virtual_target(memory, v, 0x6a0, MODULE, "slot")), 0xf706b0u);
                const auto d = static_cast<std::int32_t>(value_of(read_u32(memory, v - 4, "d")));
                // Without a complete object the displacement must equal v - 0x440 for the result
                // to be zero. It is a signed 32-bit value, so that works at this low heap but
                // would not fit at HEAP.
                EXPECT_EQ(v - static_cast<std::uint64_t>(std::int64_t{d}) - 0x440,
                          complete ? laid.human : 0u);
                EXPECT_EQ(value_of(read_u64(memory, value_of(virtual_base(memory, manager, 0, 8, "B")) + 0x80,
                                            "job")),
                          0x10bu);
                EXPECT_EQ(value_of(read_u8(memory, manager + 0xe8, "index")), 4u);
            }
        }
}

TEST(Gate1RaterLayout, FormWordsHoldRatingWeightAndSeason) {
    // The rating takes bits 0 to 6, the weight bits 7 to 11 and the season bits 12 to 15: 0x50 +
    // 0x100 + 0x6000 = 0x6150. The largest values, 127, 31 and 15, fill the word exactly.
    EXPECT_EQ(g1_form_word(80, 2, 6), 80 | 2 << 7 | 6 << 12);
    EXPECT_EQ(g1_form_word(127, 31, 15), 0xffff);
    SegmentMemory memory;
    GameWriter writer = segment_writer(memory, HEAP, 0x1000);
    const std::uint16_t words[] = {g1_form_word(70, 3, 9), g1_form_word(1, 0, 0)};
    const std::uint64_t record = lay_out_g1_form_record(writer, words);
    EXPECT_EQ(value_of(interest27::native::read_u16(memory, record + 0x88, "word")), words[0]);
    EXPECT_EQ(value_of(interest27::native::read_u16(memory, record + 0x8a, "word")), words[1]);
    // Words are two bytes apart from +0x88, so this is the sixteenth; places beyond the words
    // given read as zero.
    EXPECT_EQ(value_of(interest27::native::read_u16(memory, record + 0x88 + 30, "word")), 0u);
}

} // namespace

} // namespace synthetic_gate1_layout_test
