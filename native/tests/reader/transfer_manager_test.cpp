/*
 * Checks how a reader finds the transfer manager in game memory, walks its list and applies the
 * moves to player records, using synthetic memory instead of a running process. Most cases build a
 * fresh World: map a module, place entries and a manager on the heap, then plant an instruction
 * whose global points at that manager. The search tests follow that chain from module to manager,
 * while the list tests usually hand the manager's address straight to the walk. The date and
 * player tests need no memory at all. Shared constants tie the input date word to the packed date
 * expected back.
 */
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reader/transfer_manager.hpp"
#include "synthetic/transfer_layout.hpp"

namespace transfer_manager_test {

namespace testkit = tessary::testkit;
using namespace tessary::reader;

namespace {

constexpr std::uint64_t MIB = 1024 * 1024;
constexpr std::uint32_t FOUR_MIB = 4 * MIB;
constexpr std::uint64_t MODULE_A = 0x140000000;
constexpr std::uint64_t MODULE_B = 0x150000000;
constexpr std::uint64_t HEAP = 0x30000000;
constexpr std::uint16_t SEASON = 2026;
const std::uint32_t DATE = testkit::transfer_date_word(2027, 100);
// The packed form of DATE: the year sits above bit 17 and the day above bit 8, so 2027 and 100
// give 265682944 + 25600 = 265708544. The walk must turn DATE into exactly this number.
const std::int64_t PACKED = 2027 * (1 << 17) + 100 * (1 << 8);

// Game memory with a heap for managers and entries; modules are added per test.
struct World {
    testkit::SegmentMemory memory;
    // Built from memory, so it has to stay declared after it: members are initialised in
    // declaration order.
    testkit::TransferHeap heap{memory, HEAP, 8 * MIB};
    // Offset of the next free global slot. It is shared by all modules of a World and never reset,
    // so two plants cannot overwrite each other's value.
    std::uint64_t next_global = 0;

    // Passes one size as both the listed and the mapped size. Cases where these differ call
    // add_module_image directly.
    void module(std::uint64_t base, std::uint32_t size, const std::string& name = "game_plugin.dll") {
        testkit::add_module_image(memory, name, base, size, size);
    }
    // A manager whose list holds one agreed transfer.
    std::uint64_t manager() { return heap.add_manager({heap.add_entry({7, 900, DATE})}); }
    // The loading instruction at `module + offset`; its global, in the module's data 3 MiB in, holds `value`.
    void plant(std::uint64_t module, std::uint64_t offset, std::uint64_t value) {
        // The first two plants in MODULE_A use 0x140300000 and 0x140300008. A module must
        // therefore reach past 3 MiB, and the tests add it before planting in it.
        std::uint64_t global = module + 3 * MIB + next_global;
        next_global += 8;
        memory.write_u64(global, value);
        testkit::write_transfer_signature(memory, module + offset, global);
    }
    std::optional<std::uint64_t> find() { return find_transfer_manager(memory, memory.modules()); }
};

// Dereferences the read result unchecked, so the address must be readable. Used only to follow
// pointers inside entries the heap has just built.
std::uint64_t read_u64(const testkit::SegmentMemory& memory, std::uint64_t address) {
    std::uint64_t value = 0;
    std::memcpy(&value, memory.read(address, 8)->data(), 8);
    return value;
}

TEST(TransferSearch, SearchesOnlyModulesOfAtLeastFourMebibytes) {
    struct Case {
        const char* name;
        std::uint32_t listed;
        std::uint64_t mapped;
        std::optional<std::uint32_t> size_of_image;
        bool found;
    };
    // The larger of the listed size and the image size decides: 0x10000 listed with a 4 MiB image
    // is searched, and so is the reverse. The last case still maps the full 4 MiB, so only the
    // sizes can rule the module out, not missing bytes.
    const Case cases[] = {
        {"exactly 4 MiB", FOUR_MIB, FOUR_MIB, std::nullopt, true},
        {"one byte short", FOUR_MIB - 1, FOUR_MIB - 1, std::nullopt, false},
        {"small listing, large image", 0x10000, FOUR_MIB, FOUR_MIB, true},
        {"large listing, small image", FOUR_MIB, FOUR_MIB, 0x10000, true},
        {"small listing, image one byte short", 0x10000, FOUR_MIB, FOUR_MIB - 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        testkit::add_module_image(world.memory, "game_plugin.dll", MODULE_A, c.listed, c.mapped,
                                  c.size_of_image);
        std::uint64_t manager = world.manager();
        world.plant(MODULE_A, 0x1000, manager);

        EXPECT_EQ(world.find(), c.found ? std::optional(manager) : std::nullopt);
    }
}

TEST(TransferSearch, TakesTheLargestModuleFirstAndTheEarlierOfEqualSizes) {
    struct Case {
        const char* name;
        std::uint32_t size_a;
        std::uint32_t size_b;
        bool expect_a;
    };
    // Both modules lead to a valid manager, so the result shows which was searched first. The
    // bases lie 256 MiB apart, which keeps a 5 MiB image at MODULE_A clear of MODULE_B.
    const Case cases[] = {
        {"later module larger", FOUR_MIB, FOUR_MIB + MIB, false},
        {"earlier module larger", FOUR_MIB + MIB, FOUR_MIB, true},
        {"equal sizes", FOUR_MIB, FOUR_MIB, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.module(MODULE_A, c.size_a, "a.dll");
        world.module(MODULE_B, c.size_b, "b.dll");
        std::uint64_t manager_a = world.manager();
        std::uint64_t manager_b = world.manager();
        world.plant(MODULE_A, 0x1000, manager_a);
        world.plant(MODULE_B, 0x1000, manager_b);

        EXPECT_EQ(world.find(), c.expect_a ? manager_a : manager_b);
    }
}

// Positions at and around the 1 MiB step boundaries, and the very last bytes of a module whose image is
// followed by unmapped memory.
TEST(TransferSearch, FindsThePatternWhereverItLiesInTheModule) {
    // Four full 1 MiB steps and a half one, so the last step is shorter than the others.
    const std::uint32_t size = FOUR_MIB + MIB / 2;
    // MIB - 1 leaves a single byte of the pattern before the boundary, so a search that looked at
    // each step separately would miss it. size - 10 puts the pattern at the very end of the image.
    const std::uint64_t offsets[] = {0, MIB - 10, MIB - 5, MIB - 1, MIB, 2 * MIB - 3, size - 11, size - 10};
    for (std::uint64_t offset : offsets) {
        SCOPED_TRACE(offset);
        World world;
        world.module(MODULE_A, size);
        std::uint64_t manager = world.manager();
        world.plant(MODULE_A, offset, manager);

        EXPECT_EQ(world.find(), manager);
    }
}

// A process read is all or nothing: a read that runs past the mapped image gives no bytes at all.
class AllOrNothing final : public MemorySource {
public:
    explicit AllOrNothing(const MemorySource& inner) : inner_(inner) {}
    // Turns a short result from the inner source into no result, so a caller cannot profit from a
    // partly filled buffer.
    std::optional<Bytes> read(std::uint64_t address, std::uint64_t length) const override {
        auto bytes = inner_.read(address, length);
        if (!bytes || bytes->size() != length) return std::nullopt;
        return bytes;
    }
    std::vector<MemoryRegion> all_regions() const override { return inner_.all_regions(); }
    std::vector<MemoryRegion> regions() const override { return inner_.regions(); }
    std::vector<ModuleEntry> modules() const override { return inner_.modules(); }
    std::uint32_t pid() const override { return inner_.pid(); }

private:
    // Not owned: the wrapped source must outlive this object.
    const MemorySource& inner_;
};

TEST(TransferSearch, FindsAPatternInTheModulesLastBytesWhenReadsAreAllOrNothing) {
    const std::uint32_t size = FOUR_MIB + MIB / 2;
    World world;
    world.module(MODULE_A, size);
    std::uint64_t manager = world.manager();
    // A search that asked for a full step from 4 MiB on, or for overlap bytes beyond the end,
    // would get nothing back here and lose the pattern. Reads have to be cut to the module's end.
    world.plant(MODULE_A, size - 10, manager);

    AllOrNothing process(world.memory);
    EXPECT_EQ(find_transfer_manager(process, process.modules()), manager);
}

TEST(TransferSearch, PassesOverCandidatesThatAreNotTheManager) {
    struct Case {
        const char* name;
        // The value the decoy's global holds.
        std::function<std::uint64_t(testkit::SegmentMemory&, testkit::TransferHeap&)> decoy;
    };
    // Each decoy breaks one condition and keeps the rest sound where it can, so that condition
    // alone has to reject it.
    const Case cases[] = {
        {"global holds a small value", [](auto&, auto&) { return std::uint64_t{0x10000000}; }},
        {"global holds an unaligned value", [](auto&, auto& h) { return h.allocate(0x40) + 2; }},
        {"manager unreadable", [](auto&, auto&) { return std::uint64_t{0x7FF000000000}; }},
        {"empty list", [](auto&, auto& h) { return h.add_manager({}); }},
        {"list end below its start",
         [](auto& m, auto& h) {
             // The slot holds an agreed transfer, but the end lies 8 bytes before the start. Taken
             // as unsigned, that length of -8 would look enormous.
             std::uint64_t first = h.allocate(16);
             m.write_u64(first, h.add_entry({7, 900, DATE}));
             return h.add_manager_bounds(first + 8, first);
         }},
        {"list length not a multiple of 8",
         [](auto& m, auto& h) {
             // Both slots hold agreed transfers, so only the 12-byte length, one and a half
             // pointers, speaks against this list.
             std::uint64_t first = h.allocate(16);
             m.write_u64(first, h.add_entry({7, 900, DATE}));
             m.write_u64(first + 8, h.add_entry({7, 900, DATE}));
             return h.add_manager_bounds(first, first + 12);
         }},
        {"list start implausible", [](auto&, auto& h) { return h.add_manager_bounds(0x1000, 0x1008); }},
        {"no agreed transfer in the list",
         [](auto&, auto& h) {
             return h.add_manager({h.add_entry({7, 900, DATE, 18}), h.add_entry({7, 900, DATE, 20})});
         }},
        {"element implausible", [](auto&, auto& h) { return h.add_manager({0x2000}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.module(MODULE_A, FOUR_MIB);
        // The decoy sits at the lower offset and the real manager at 0x2000, in the same module.
        // Finding the real one shows that a rejected candidate does not end the search.
        world.plant(MODULE_A, 0x1000, c.decoy(world.memory, world.heap));
        std::uint64_t manager = world.manager();
        world.plant(MODULE_A, 0x2000, manager);

        EXPECT_EQ(world.find(), manager);
    }
}

TEST(TransferSearch, ConfirmsTheManagerOnlyByAnAgreedTransferAmongTheLeadingElements) {
    struct Case {
        std::size_t agreed_at;
        bool found;
    };
    // The confirmation looks at the first 50,000 elements: index 49,999 is the last that counts,
    // and index 50,000 is one too late even though the list itself is of acceptable length.
    const Case cases[] = {{0, true}, {49'999, true}, {50'000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.agreed_at);
        World world;
        world.module(MODULE_A, FOUR_MIB);
        // All slots share one entry of kind 18, which does not confirm a manager. One slot is then
        // replaced by the agreed transfer.
        std::vector<std::uint64_t> elements(50'001, world.heap.add_entry({7, 900, DATE, 18}));
        elements[c.agreed_at] = world.heap.add_entry({7, 900, DATE});
        std::uint64_t manager = world.heap.add_manager(elements);
        world.plant(MODULE_A, 0x1000, manager);

        EXPECT_EQ(world.find(), c.found ? std::optional(manager) : std::nullopt);
    }
}

TEST(TransferSearch, ReadFutureMovesSearchesTheSourceModulesAndWalksTheList) {
    World world;
    // Far below the 4 MiB minimum and listed first, so the search has to get past it to reach the
    // module that holds the pattern.
    world.module(MODULE_B, 0x10000, "small.dll");
    world.module(MODULE_A, FOUR_MIB);
    world.plant(MODULE_A, 0x1000, world.manager());

    EXPECT_EQ(read_future_moves(world.memory, {{7, 100}}, SEASON), (FutureMoves{{7, {900, PACKED}}}));
    // The manager is found, but its only entry belongs to uid 7, so asking for uid 8 yields no
    // move.
    EXPECT_TRUE(read_future_moves(world.memory, {{8, 100}}, SEASON).empty());

    World without_manager;
    without_manager.module(MODULE_A, FOUR_MIB);
    // The manager exists on the heap, but no planted global leads to it, so the read must come
    // back empty rather than fail.
    without_manager.manager();
    EXPECT_TRUE(read_future_moves(without_manager.memory, {{7, 100}}, SEASON).empty());
}

TEST(TransferList, AcceptsListsUpToFourHundredThousandElements) {
    struct Case {
        std::size_t elements;
        bool accepted;
    };
    // An empty list is refused, and one element over the limit refuses the whole list. Cutting it
    // to 400,000 would still yield the move, so the empty result for 400,001 tells the two apart.
    const Case cases[] = {{0, false}, {400'000, true}, {400'001, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elements);
        World world;
        world.module(MODULE_A, FOUR_MIB);
        std::uint64_t agreed = world.heap.add_entry({7, 900, DATE});
        // Repeating one entry keeps the heap small: 400,001 pointers take about 3.2 MB of its 8
        // MiB. The repeats collapse into a single move for uid 7.
        std::uint64_t manager = world.heap.add_manager(std::vector<std::uint64_t>(c.elements, agreed));
        world.plant(MODULE_A, 0x1000, manager);

        EXPECT_EQ(world.find(), c.accepted ? std::optional(manager) : std::nullopt);
        EXPECT_EQ(walk_transfer_list(world.memory, manager, {{7, std::nullopt}}, SEASON),
                  (c.accepted ? FutureMoves{{7, {900, PACKED}}} : FutureMoves{}));
    }
}

TEST(TransferList, WalksPastTheConfirmationWindowAndKeepsTheFirstEntryOfAUid) {
    World world;
    std::vector<std::uint64_t> elements(60'003, world.heap.add_entry({1, 500, DATE, 18}));
    // Index 60,000 lies beyond the 50,000 elements used for confirmation. The walk is called
    // directly, so that window must not limit it.
    elements[60'000] = world.heap.add_entry({7, 900, DATE});
    // A second agreed move for uid 7 with another club and a later date. It must not replace the
    // one at 60,000: list order decides, not the date.
    elements[60'001] = world.heap.add_entry({7, 901, testkit::transfer_date_word(2028, 5)});
    elements[60'002] = world.heap.add_entry({8, 902, testkit::transfer_date_word(2026, 1)});
    std::uint64_t manager = world.heap.add_manager(elements);

    auto moves = walk_transfer_list(world.memory, manager, {{7, 100}, {8, std::nullopt}}, SEASON);
    EXPECT_EQ(moves, (FutureMoves{{7, {900, PACKED}}, {8, {902, 2026 * (1 << 17) + 1 * (1 << 8)}}}));
}

TEST(TransferList, SkipsEntriesThatAreNotAgreedMovesOfPlayersOfTheRead) {
    using Mutate = std::function<void(testkit::SegmentMemory&, std::uint64_t entry)>;
    struct Case {
        const char* name;
        testkit::TransferEntryLayout entry;
        // Runs after the entry is built and before the walk, to damage one pointer in otherwise
        // good data.
        Mutate mutate;
        std::optional<std::uint32_t> current_club;
        bool taken;
    };
    const Mutate none = [](auto&, auto) {};
    // The walk asks only for uid 7, so an entry for uid 8 is dropped. The current club serves to
    // drop moves to the same club, and a player without one has nothing to compare, so his move
    // stands.
    const Case cases[] = {
        {"an agreed move", {7, 900, DATE}, none, 100, true},
        {"a player without a club", {7, 900, DATE}, none, std::nullopt, true},
        {"another kind", {7, 900, DATE, 18}, none, 100, false},
        {"a player not in the read", {8, 900, DATE}, none, 100, false},
        {"club id 0", {7, 0, DATE}, none, 100, false},
        {"a move to his own club", {7, 900, DATE}, none, 900, false},
        {"an implausible date", {7, 900, testkit::transfer_date_word(2027, 367)}, none, 100, false},
        {"person pointer implausible",
         {7, 900, DATE},
         [](auto& m, auto e) { m.write_u64(e + 0x38, 0x1000); },
         100,
         false},
        {"person unreadable",
         {7, 900, DATE},
         [](auto& m, auto e) { m.write_u64(e + 0x38, 0x7FF000000000); },
         100,
         false},
        {"destination link implausible",
         {7, 900, DATE},
         [](auto& m, auto e) { m.write_u64(e + 0x40, 0); },
         100,
         false},
        {"destination club unaligned",
         {7, 900, DATE},
         [](auto& m, auto e) {
             // Follows the entry's link at 0x40 to the club pointer at 0x30 and shifts that by 2,
             // leaving the link itself intact.
             std::uint64_t link = read_u64(m, e + 0x40);
             m.write_u64(link + 0x30, read_u64(m, link + 0x30) + 2);
         },
         100,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        std::uint64_t entry = world.heap.add_entry(c.entry);
        c.mutate(world.memory, entry);
        std::uint64_t manager = world.heap.add_manager({entry});

        auto moves = walk_transfer_list(world.memory, manager, {{7, c.current_club}}, SEASON);
        EXPECT_EQ(moves, (c.taken ? FutureMoves{{7, {900, PACKED}}} : FutureMoves{}));
    }
}

TEST(TransferList, GivesNothingForAnImplausibleManager) {
    World world;
    std::uint64_t manager = world.manager();
    // Proves the list is good first. Without this, the empty results below could come from a
    // broken setup instead of the bad address.
    ASSERT_EQ(walk_transfer_list(world.memory, manager, {{7, 100}}, SEASON).size(), 1u);
    EXPECT_TRUE(walk_transfer_list(world.memory, manager + 2, {{7, 100}}, SEASON).empty());
    EXPECT_TRUE(walk_transfer_list(world.memory, 0x1000, {{7, 100}}, SEASON).empty());
}

TEST(TransferDate, AcceptsDaysOfTheYearAndYearsNearTheSeason) {
    struct Case {
        std::uint32_t word;
        std::uint16_t season;
        std::optional<std::int64_t> packed;
    };
    auto packed = [](std::int64_t year, std::int64_t day) {
        return std::optional(year * 131072 + day * 256);
    };
    using testkit::transfer_date_word;
    // Years run from two before the season to five after it, so 2026 accepts 2024 to 2031. Days
    // run from 1 to 366 whatever the year, so 366 passes in 2027 too. Seasons 1 and 65535 check
    // the ends of the 16-bit range: 1 - 2 and 65535 + 5 must not wrap, or years 0 and 65535 would
    // be refused.
    const Case cases[] = {
        {transfer_date_word(2027, 0), 2026, std::nullopt},
        {transfer_date_word(2027, 1), 2026, packed(2027, 1)},
        {transfer_date_word(2027, 366), 2026, packed(2027, 366)},
        {transfer_date_word(2027, 367), 2026, std::nullopt},
        {transfer_date_word(2023, 100), 2026, std::nullopt},
        {transfer_date_word(2024, 100), 2026, packed(2024, 100)},
        {transfer_date_word(2031, 100), 2026, packed(2031, 100)},
        {transfer_date_word(2032, 100), 2026, std::nullopt},
        // Bits 9 to 15 carry nothing of the date.
        {transfer_date_word(2027, 100) | 0xFE00, 2026, packed(2027, 100)},
        {transfer_date_word(0, 100), 1, packed(0, 100)},
        {transfer_date_word(65535, 100), 65535, packed(65535, 100)},
        {transfer_date_word(65533, 100), 65535, packed(65533, 100)},
        {transfer_date_word(65532, 100), 65535, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.word << " in season " << std::dec << c.season);
        EXPECT_EQ(pack_transfer_date(c.word, c.season), c.packed);
    }
}

// The fields a full read's player record carries for this pass.
struct Player {
    // The cases below fill these fields by position, so their order matters. The names must match
    // what apply_future_transfers reads and writes.
    std::uint32_t uid = 0;
    std::optional<std::uint32_t> club_id;
    std::optional<std::int64_t> loan_buy_fee;
    std::optional<std::int64_t> loan_transfer_date;
    std::optional<std::uint32_t> future_transfer_club_id;
    std::optional<std::int64_t> future_transfer_date;
};

TEST(FutureTransfers, TakesTheListedMoveElseTheLoanBuyElseLeavesThePlayer) {
    struct Case {
        const char* name;
        Player player;
        std::optional<std::uint32_t> club;
        std::optional<std::int64_t> date;
    };
    // Only uid 7 has a listed move, so the cases with uid 8 fall through to the loan. A buy fee is
    // what makes a loan count, and the destination is then the player's present club. Both future
    // fields are replaced together: the earlier 300 and 999 become 100 and no date, not 100 and
    // 999. With neither source they stay as they were.
    const Case cases[] = {
        {"listed move", {7, 100}, 900, PACKED},
        {"listed move wins over a loan buy", {7, 100, 5'000'000, 12345}, 900, PACKED},
        {"loan buy", {8, 100, 5'000'000, 12345}, 100, 12345},
        {"loan buy without a club", {8, std::nullopt, 5'000'000, 12345}, std::nullopt, 12345},
        {"loan buy without a date", {8, 100, 5'000'000, std::nullopt}, 100, std::nullopt},
        {"loan buy over an earlier move", {8, 100, 1, std::nullopt, 300, 999}, 100, std::nullopt},
        {"loan without a buy fee", {8, 100, std::nullopt, 12345}, std::nullopt, std::nullopt},
        {"nothing keeps what he has", {8, 100, std::nullopt, std::nullopt, 300, 999}, 300, 999},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Player> players{c.player};
        // Changes the records in place, so the checks read the same vector.
        apply_future_transfers(players, FutureMoves{{7, {900, PACKED}}});
        EXPECT_EQ(players[0].future_transfer_club_id, c.club);
        EXPECT_EQ(players[0].future_transfer_date, c.date);
    }
}

} // namespace

} // namespace transfer_manager_test
