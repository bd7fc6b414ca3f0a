/*
 * Checks read_fast, which takes pairs of anchor address and uid and decodes each player's record
 * window again from memory. FastWorld lays persons out in a synthetic image and hands it over as a
 * SegmentMemory; the tests then patch that memory in place, as a running game would, and read it.
 * Plain results are compared with decoding the same window bytes directly. Player-coaches are
 * followed separately, since their window lies lower and their identity comes from the anchor.
 */
#include "reader/fast_reread.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "reader/fixed_width.hpp"
#include "synthetic/image.hpp"
#include "synthetic/person_layout.hpp"
#include "json/encode.hpp"

namespace tessary::reader::fast_reread_test {
namespace {

using testkit::SegmentMemory;
using testkit::synthetic::encode_record_window;
using testkit::synthetic::GameWriter;
using testkit::synthetic::ImageBuilder;
using testkit::synthetic::lay_out_person;
using testkit::synthetic::PersonLayout;

// The index is the uid less 100, so uids below 100 would wrap around.
NativePlayer tracked_player(std::uint32_t uid) {
    NativePlayer p;
    p.index = uid - 100;
    p.uid = uid;
    // The starting level depends on the uid, so neighbouring players differ in their attributes:
    // 501 % 7 is 4 and its first attribute becomes 5, while 502 starts at 6. The remainder by 20
    // plus 1 keeps the values within 1 to 20.
    std::uint8_t level = static_cast<std::uint8_t>(uid % 7);
    for (const auto& [index, name] : load_attr_order())
        p.attrs[name] = static_cast<std::uint8_t>(level++ % 20 + 1);
    p.positions = {0, 0, 0, 18, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    p.ca = 120;
    p.pa = 150;
    p.value = 2'000'000;
    p.wage = 14'000;
    p.height = 181;
    p.rep_home = 3000;
    p.rep_current = 2500;
    p.rep_world = 1200;
    p.birth_year = 1999;
    p.birth_doy = 200;
    p.condition = 90;
    p.morale = 12;
    p.ethnicity = 2;
    p.skin_tone = 5;
    // Fields behind pointers, laid out in memory but never part of a re-read.
    p.native_first = "Tomas";
    p.native_surname = "Varga";
    p.native_full = "Tomas Varga";
    p.club_id = 4100;
    p.nation_id = 61;
    p.age = 26;
    return p;
}

// A game with the two player classes and the staff class, persons laid out in its heap.
struct FastWorld {
    // Declared before the writer and the classes, because the class addresses below are made from
    // it during construction.
    ImageBuilder builder;
    // Both callbacks hold this object's address, so a FastWorld has to stay where it was built and
    // must not be copied or moved.
    GameWriter writer{
        [this](std::uint64_t at, std::span<const std::uint8_t> bytes) { builder.write_bytes(at, bytes); },
        [this](std::uint64_t size) { return builder.allocate(size, 16); }};
    // The returned address is what a person's object carries as its class pointer; CountingMemory
    // further down takes the same value as the address of the virtual table.
    std::uint64_t player_class = builder.add_class(".?AVACTUAL_PLAYER@@");
    std::uint64_t coach_class = builder.add_class(".?AVACTUAL_PLAYER_AND_NON_PLAYER@@");
    std::uint64_t staff_class = builder.add_class(".?AVACTUAL_NON_PLAYER@@");

    // Answers the anchor address. The record window starts ANCHOR_IN_WINDOW bytes below it, and
    // for the player part of a player-coach another PLAYER_PART_SHIFT lower.
    std::uint64_t person(const NativePlayer& p, std::uint64_t class_pointer, bool player_and_staff = false) {
        PersonLayout layout;
        layout.player = p;
        layout.class_pointer = class_pointer;
        layout.player_and_staff = player_and_staff;
        return lay_out_person(writer, layout);
    }
    std::uint64_t player(std::uint32_t uid) { return person(tracked_player(uid), player_class); }
    std::uint64_t coach(std::uint32_t uid) { return person(tracked_player(uid), coach_class, true); }
    // To be called once the persons are laid out. Later changes are written into the returned
    // memory, not through the builder.
    std::unique_ptr<SegmentMemory> memory() { return testkit::synthetic::memory_of(builder.build()); }
};

// Replaces the whole window, identity included, so the player passed in must keep the old uid
// unless a change of owner is meant. The argument is the start of the window, not the anchor.
void write_window(SegmentMemory& memory, std::uint64_t window_start, const NativePlayer& p) {
    auto window = encode_record_window(p);
    // The view is given its size explicitly, because the window contains zero bytes that would
    // otherwise end it.
    memory.write_bytes(window_start,
                       std::string_view(reinterpret_cast<const char*>(window.data()), window.size()));
}

// Keeps the order of the records, so comparing the result checks the order as well as the set.
std::vector<std::uint32_t> uids_of(const FastRead& read) {
    std::vector<std::uint32_t> uids;
    for (const auto& record : read.records)
        uids.push_back(record.uid);
    return uids;
}

// What decoding the bytes at window_start gives, placed at the anchor: the whole of a plain re-read.
NativePlayer decoded_at(const SegmentMemory& memory, std::uint64_t window_start, std::uint64_t anchor) {
    auto bytes = memory.read(window_start, RECORD_WINDOW_SIZE);
    EXPECT_TRUE(bytes);
    auto record = decode_record(*bytes);
    EXPECT_TRUE(record);
    // The decoder is given bytes without their address, so the anchor has to be filled in before
    // records are compared.
    record->anchor_addr = anchor;
    return *record;
}

// The two addresses are compared on their own, so they are checked whether or not the JSON
// contains them.
void expect_same_record(const NativePlayer& actual, const NativePlayer& expected) {
    EXPECT_EQ(json::encode(actual), json::encode(expected));
    EXPECT_EQ(actual.anchor_addr, expected.anchor_addr);
    EXPECT_EQ(actual.full_name_ptr, expected.full_name_ptr);
}

// The anchors are passed in the opposite order to the layout, so results sorted by address or by
// uid would not pass.
TEST(FastReread, ReadsTheCurrentWindowOfEachTrackedPlayerInInputOrder) {
    FastWorld world;
    std::uint64_t first = world.player(501);
    std::uint64_t second = world.player(502);
    auto memory = world.memory();

    // The game moves on: the second player's form, ability and value change in place.
    NativePlayer changed = tracked_player(502);
    // The copy keeps uid 502; with another uid the re-read would count the anchor as failed
    // instead of returning the new values.
    changed.ca = 151;
    changed.value = 9'500'000;
    changed.morale = 19;
    changed.condition = 64;
    changed.attrs["Finishing"] = 17;
    changed.positions = {0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 14};
    write_window(*memory, second - ANCHOR_IN_WINDOW, changed);

    std::vector<TrackedAnchor> anchors = {{second, 502}, {first, 501}};
    FastRead read = read_fast(*memory, anchors);

    EXPECT_EQ(read.matched, 2u);
    EXPECT_EQ(read.failed, 0u);
    ASSERT_EQ(uids_of(read), (std::vector<std::uint32_t>{502, 501}));
    const NativePlayer& fresh = read.records[0];
    EXPECT_EQ(fresh.ca, 151);
    EXPECT_EQ(fresh.value, 9'500'000u);
    EXPECT_EQ(fresh.morale, 19);
    EXPECT_EQ(fresh.attrs.at("Finishing"), 17);
    // Only the window is read: names, club, nation and age stay at their defaults although memory holds them.
    expect_same_record(fresh, decoded_at(*memory, second - ANCHOR_IN_WINDOW, second));
    expect_same_record(read.records[1], decoded_at(*memory, first - ANCHOR_IN_WINDOW, first));
    // These fields were all set in tracked_player, so empty values here show that no pointer was
    // followed.
    EXPECT_FALSE(fresh.name);
    EXPECT_FALSE(fresh.native_full);
    EXPECT_FALSE(fresh.club_id);
    EXPECT_EQ(fresh.nation_id, 0u);
    EXPECT_EQ(fresh.age, 0);
}

TEST(FastReread, CountsEveryAnchorThatNoLongerYieldsItsPlayerAsFailed) {
    FastWorld world;
    std::uint64_t kept = world.player(601);
    std::uint64_t taken_over = world.player(602);
    std::uint64_t also_kept = world.player(603);
    auto memory = world.memory();

    // Another player's record now lies where 602 was.
    write_window(*memory, taken_over - ANCHOR_IN_WINDOW, tracked_player(777));
    // An anchor whose window runs past the end of readable memory: the read comes back short.
    constexpr std::uint64_t SHORT_SEGMENT = 0x3'0000'0000;
    // The window starts exactly where this segment starts, so its beginning is readable and only
    // its end is missing.
    memory->map(SHORT_SEGMENT, Bytes(400, 0));
    std::uint64_t cut_off = SHORT_SEGMENT + ANCHOR_IN_WINDOW;
    // The anchor carries the uid that is asked for, so a mismatch of uids cannot be what makes
    // this case fail.
    memory->write_u32(cut_off + 4, 604);
    memory->write_u32(cut_off + 8, 604);
    constexpr std::uint64_t UNMAPPED = 0x7000'0000'0000;

    // The expected uids are in input order and leave out the failed anchors; failed is how many
    // those are.
    struct Case {
        const char* name;
        std::vector<TrackedAnchor> anchors;
        std::vector<std::uint32_t> uids;
        std::uint64_t failed;
    };
    // A stored uid of 999 fails at the anchor of 601 although a valid player is there. Anchor 16
    // leaves no room for a window start below it, where an unsigned subtraction would wrap around.
    // An anchor given twice yields two records, because nothing is merged, and a failure in one
    // place does not stop the anchors after it.
    const std::vector<Case> cases = {
        {"nothing tracked", {}, {}, 0},
        {"another player in the window", {{kept, 601}, {taken_over, 602}, {also_kept, 603}}, {601, 603}, 1},
        {"stored uid out of date", {{kept, 999}, {also_kept, 603}}, {603}, 1},
        {"unreadable address", {{UNMAPPED, 601}, {kept, 601}}, {601}, 1},
        {"window cut short", {{cut_off, 604}}, {}, 1},
        {"anchor below any window", {{16, 601}}, {}, 1},
        {"same anchor twice", {{kept, 601}, {kept, 601}}, {601, 601}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FastRead read = read_fast(*memory, c.anchors);
        EXPECT_EQ(uids_of(read), c.uids);
        EXPECT_EQ(read.matched, c.uids.size());
        EXPECT_EQ(read.failed, c.failed);
        // Each anchor is counted exactly once, either as matched or as failed.
        EXPECT_EQ(read.matched + read.failed, c.anchors.size());
        for (std::size_t i = 0; i < read.records.size(); ++i)
            EXPECT_NE(read.records[i].anchor_addr, 0u);
    }
}

// A player-coach's record is put together from two places: ability and attributes from the player
// part, and uid, index, birth date and name pointer from around the anchor. Both places get
// different values here, so a field taken from the wrong one shows.
TEST(FastReread, ReadsAPlayerCoachFromThePlayerPartBelowHisAnchor) {
    FastWorld world;
    std::uint64_t anchor = world.coach(701);
    auto memory = world.memory();

    // The player part holds no trustworthy identity: only the anchor does.
    NativePlayer part = tracked_player(701);
    // From here to the name pointer the values are decoys. None of them may turn up in the result.
    part.index = 9;
    part.uid = 8888;
    part.birth_year = 1950;
    part.birth_doy = 10;
    part.full_name_ptr = 0x5555'0000;
    part.ca = 166;
    part.attrs["Passing"] = 19;
    // Two steps down from the anchor: first to the player part, then to the start of the window
    // within it.
    std::uint64_t part_window = anchor - PLAYER_PART_SHIFT - ANCHOR_IN_WINDOW;
    write_window(*memory, part_window, part);
    // Day 60 of 2004 (a leap year) at +128, the year at +130.
    memory->write_u32(anchor + 128, 60u | (2004u << 16));

    std::vector<TrackedAnchor> anchors = {{anchor, 701}};
    FastRead read = read_fast(*memory, anchors);

    ASSERT_EQ(read.matched, 1u);
    EXPECT_EQ(read.failed, 0u);
    const NativePlayer& coach = read.records[0];
    EXPECT_EQ(coach.uid, 701u);
    // The index laid out at the anchor is 701 - 100 = 601, not the 9 written into the player part.
    EXPECT_EQ(coach.index, tracked_player(701).index);
    EXPECT_EQ(coach.birth_year, 2004);
    EXPECT_EQ(coach.birth_doy, 60);
    // January takes 31 of the 60 days, which leaves 29 February. Counted as a common year the same
    // day would be 1 March.
    EXPECT_EQ(coach.birth_month, 2);
    EXPECT_EQ(coach.birth_day, 29);
    // The pointer stored by the layout is read straight from memory, because its value is only
    // known after the person has been laid out.
    auto name_pointer = memory->read(anchor + 56, 8);
    ASSERT_TRUE(name_pointer);
    EXPECT_EQ(coach.full_name_ptr, load_le<std::uint64_t>(*name_pointer, 0));
    EXPECT_NE(coach.full_name_ptr, 0u);
    EXPECT_EQ(coach.ca, 166);
    // The attributes must equal those decoded from the lower window; the anchor passed along only
    // fills the address field and does not move the window.
    EXPECT_EQ(coach.attrs, decoded_at(*memory, part_window, anchor).attrs);
    EXPECT_EQ(coach.attrs.at("Passing"), 19);
    EXPECT_TRUE(coach.is_player_coach);
    EXPECT_EQ(coach.anchor_addr, anchor);
}

// Checking the uid in the player part would accept this object as 711 and return values that
// belong to someone else.
TEST(FastReread, ChecksAPlayerCoachsUidAtHisAnchorNotInThePlayerPart) {
    FastWorld world;
    std::uint64_t anchor = world.coach(711);
    auto memory = world.memory();
    // Someone else now owns the object; the stale player part below still says 711.
    memory->write_u32(anchor + 4, 712);
    // Both words that hold the uid are changed together, as they would be for a new owner.
    memory->write_u32(anchor + 8, 712);

    std::vector<TrackedAnchor> anchors = {{anchor, 711}};
    FastRead read = read_fast(*memory, anchors);
    EXPECT_TRUE(read.records.empty());
    EXPECT_EQ(read.matched, 0u);
    EXPECT_EQ(read.failed, 1u);
}

// Only the class of player-coaches moves the window down. For a different class, an unknown one or
// none at all, the window directly around the anchor is read, and the missing class does not make
// the anchor fail.
TEST(FastReread, ReadsAnyOtherClassAtTheUsualWindow) {
    FastWorld world;
    std::uint64_t no_class = world.builder.allocate(64, 16); // a plausible pointer with no class record
    struct Case {
        const char* name;
        std::uint64_t class_pointer;
    };
    const std::vector<Case> cases = {
        {"plain player class", world.player_class},
        {"staff class", world.staff_class},
        {"pointer that names no class", no_class},
        {"no pointer at all", 0},
    };
    // Each person is laid out as a player-coach so that the two windows differ.
    std::vector<std::uint64_t> anchors;
    // The uids 801 to 804 follow the order of the cases, which lets the loop below work out each
    // uid from its index.
    for (std::size_t i = 0; i < cases.size(); ++i)
        anchors.push_back(
            world.person(tracked_player(static_cast<std::uint32_t>(801 + i)), cases[i].class_pointer, true));
    auto memory = world.memory();

    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        std::vector<TrackedAnchor> tracked = {{anchors[i], static_cast<std::uint32_t>(801 + i)}};
        FastRead read = read_fast(*memory, tracked);
        // Has to stop the test on failure, because the first record is used right after it.
        ASSERT_EQ(read.matched, 1u);
        expect_same_record(read.records[0], decoded_at(*memory, anchors[i] - ANCHOR_IN_WINDOW, anchors[i]));
        EXPECT_FALSE(read.records[0].is_player_coach);
    }
}

// Counts the reads of each class's type-information slot (the 8 bytes before its virtual table).
class CountingMemory final : public MemorySource {
public:
    // The inner memory is held by reference and must outlive this object. The addresses to watch
    // are those of the virtual tables, not of the slots before them.
    CountingMemory(const MemorySource& inner, std::vector<std::uint64_t> vtables)
        : inner_(inner), vtables_(std::move(vtables)) {}
    std::optional<Bytes> read(std::uint64_t address, std::uint64_t length) const override {
        // Counts a read only when it starts exactly at the slot. A larger read that merely covers
        // the slot would go uncounted.
        for (std::uint64_t vtable : vtables_)
            if (address == vtable - 8) ++lookups[vtable];
        return inner_.read(address, length);
    }
    std::vector<MemoryRegion> all_regions() const override { return inner_.all_regions(); }
    std::vector<MemoryRegion> regions() const override { return inner_.regions(); }
    std::vector<ModuleEntry> modules() const override { return inner_.modules(); }
    std::uint32_t pid() const override { return inner_.pid(); }

    // Mutable because read is const. A class that was never looked up gives 0 through the index
    // operator, so the checks for 1 also catch a missing lookup.
    mutable std::map<std::uint64_t, int> lookups;

private:
    const MemorySource& inner_;
    std::vector<std::uint64_t> vtables_;
};

// Six anchors share two classes, so resolving the class for each anchor would count three lookups
// per class instead of one.
TEST(FastReread, ResolvesEachClassOncePerCall) {
    FastWorld world;
    std::vector<TrackedAnchor> anchors;
    for (std::uint32_t uid = 901; uid <= 903; ++uid)
        anchors.emplace_back(world.coach(uid), uid);
    for (std::uint32_t uid = 911; uid <= 913; ++uid)
        anchors.emplace_back(world.player(uid), uid);
    auto memory = world.memory();
    CountingMemory counting(*memory, {world.player_class, world.coach_class});

    // Reads through the counting wrapper rather than the memory itself, otherwise nothing would be
    // counted.
    FastRead read = read_fast(counting, anchors);
    EXPECT_EQ(read.matched, anchors.size());
    EXPECT_EQ(counting.lookups[world.coach_class], 1);
    EXPECT_EQ(counting.lookups[world.player_class], 1);
}

} // namespace
} // namespace tessary::reader::fast_reread_test
