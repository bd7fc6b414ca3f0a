/*
 * Tests two readers that recover facts from raw game memory. One scans the regions for arrays of
 * 72-byte knowledge entries and gives a tier and percentile for each uid; the other follows
 * pointers from a person's anchor to his further nationalities. The tests lay out objects in a
 * synthetic heap, run the reader and compare. For knowledge, a slow, literal version of the
 * algorithm is also kept here and must agree with the reader on random arrays.
 */
#include "reader/knowledge.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "plausible_read.hpp"
#include "reader/fixed_width.hpp"
#include "synthetic/knowledge_layout.hpp"
#include "synthetic/person_layout.hpp"

namespace tessary::reader::knowledge_test {
namespace {

using testkit::SegmentMemory;
using testkit::synthetic::GameWriter;
using testkit::synthetic::KnowledgeEntryLayout;
using testkit::synthetic::lay_out_knowledge_array;
using testkit::synthetic::lay_out_nation;
using testkit::synthetic::lay_out_nationalities;
using testkit::synthetic::NationalityLayout;

constexpr std::uint64_t HEAP = 0x2000'0000;

// A person object as far as the knowledge reader looks: index at +8, uid twice at +12 and +16.
std::uint64_t person(GameWriter& writer, std::uint32_t uid, std::uint32_t index, std::uint32_t uid_copy) {
    std::uint64_t object = writer.allocate(32);
    writer.write_u32(object + 8, index);
    writer.write_u32(object + 12, uid);
    writer.write_u32(object + 16, uid_copy);
    return object;
}

class Knowledge : public testing::Test {
protected:
    SegmentMemory memory;
    GameWriter writer = testkit::synthetic::segment_writer(memory, HEAP, 1 << 20);

    // The uid doubles as the index, so it has to stay within the range accepted for an index, 1 to
    // 300,000.
    std::uint64_t good(std::uint32_t uid) { return person(writer, uid, uid, uid); }
    // Bad persons still give a usable pointer, so their entries are candidates that fail validation.
    std::uint64_t bad(std::uint32_t uid) { return person(writer, uid, 0, uid); }
    // Arrays laid out by separate calls stay apart: a zero gap ends the run of the one before.
    std::uint64_t array(const std::vector<KnowledgeEntryLayout>& entries) {
        // The slot just after the previous array then starts with zeros, which cannot pass as a
        // person pointer.
        writer.allocate(16);
        return lay_out_knowledge_array(writer, entries);
    }
    // An ordered set lets the tests compare uids without depending on the order in which levels
    // are returned.
    std::set<std::uint32_t> uids() {
        std::set<std::uint32_t> out;
        for (const auto& [uid, level] : read_knowledge_levels(memory))
            out.insert(uid);
        return out;
    }
};

TEST_F(Knowledge, TakeRunsOfEightEntriesButNeverSeven) {
    for (std::size_t length : {7u, 8u}) {
        SCOPED_TRACE(length);
        // A heap for each length keeps the seven entries from joining the eight. All entries are
        // valid, so length alone decides the outcome.
        SegmentMemory fresh;
        GameWriter w = testkit::synthetic::segment_writer(fresh, HEAP, 1 << 16);
        std::vector<KnowledgeEntryLayout> entries;
        for (std::uint32_t i = 1; i <= length; ++i)
            entries.push_back({person(w, 100 + i, i, 100 + i), 3, 40});
        lay_out_knowledge_array(w, entries);
        EXPECT_EQ(read_knowledge_levels(fresh).size(), length == 8 ? 8u : 0u);
    }
}

TEST_F(Knowledge, JudgeEveryRunOnItsOwnSoAnArrayWithABadStartKeepsItsTail) {
    // Three bad entries in ten: the whole (70 %) and the run from the second (7 of 9) fail, the run from the
    // third (7 of 8) passes and brings the last seven.
    std::vector<KnowledgeEntryLayout> entries;
    for (std::uint32_t i = 0; i < 3; ++i)
        entries.push_back({bad(10 + i), 2, 10});
    for (std::uint32_t i = 3; i < 10; ++i)
        entries.push_back({good(10 + i), 2, 10});
    std::uint64_t at = array(entries);
    EXPECT_EQ(uids(), (std::set<std::uint32_t>{13, 14, 15, 16, 17, 18, 19}));

    auto found = find_knowledge_entries(memory);
    ASSERT_EQ(found.size(), 7u);
    // The fourth entry, 216 bytes into the array, is the first to survive. The record carries the
    // address of the entry itself, not that of the person it points to.
    EXPECT_EQ(found.front(), (KnowledgeEntry{at + 3 * 72, 13, 2, 10}));
}

TEST_F(Knowledge, KeepTheHigherTierThenTheHigherPercentileAcrossArrays) {
    // The shared person comes first and seven tier-1 fillers bring the array to the minimum of
    // eight. First uids a hundred apart keep the fillers of different arrays from meeting.
    auto eight = [&](std::uint32_t first_uid, std::uint64_t shared, std::uint8_t tier, std::uint8_t pct) {
        std::vector<KnowledgeEntryLayout> entries{{shared, tier, pct}};
        for (std::uint32_t i = 1; i < 8; ++i)
            entries.push_back({good(first_uid + i), 1, 0});
        return entries;
    };
    // Each of these persons is laid out once and pointed to by several arrays. For uid 7, 5/10
    // beats 3/90 because tier counts before percentile. For uid 4, 4/60 beats 4/40 on percentile
    // and 3/99 on tier.
    std::uint64_t seven = good(7), four = good(4);
    array(eight(100, seven, 3, 90));
    array(eight(200, seven, 5, 10));
    array(eight(300, four, 4, 60));
    array(eight(400, four, 4, 40));
    array(eight(500, four, 3, 99));
    auto levels = read_knowledge_levels(memory);
    EXPECT_EQ(levels.at(7), (KnowledgeLevel{5, 10}));
    EXPECT_EQ(levels.at(4), (KnowledgeLevel{4, 60}));
}

// Inside one array the last entry wins even when it is lower, unlike the comparison across arrays:
// 2/20 replaces 5/90. The run from the second entry is also eight long and holds just the later
// entry, so it gives the same answer.
TEST_F(Knowledge, LetALaterEntryOfTheSameUidWithinOneArrayReplaceAnEarlierOne) {
    std::uint64_t twice = good(42);
    std::vector<KnowledgeEntryLayout> entries{{twice, 5, 90}};
    for (std::uint32_t i = 1; i < 8; ++i)
        entries.push_back({good(50 + i), 1, 0});
    entries.push_back({twice, 2, 20});
    array(entries);
    EXPECT_EQ(read_knowledge_levels(memory).at(42), (KnowledgeLevel{2, 20}));
}

TEST_F(Knowledge, EndARunAtAnEntryWhosePercentileIsOverAHundred) {
    std::vector<KnowledgeEntryLayout> entries;
    // The eighth entry has percentile 101 and is no candidate. That leaves seven entries before
    // it, too few for a run, and eight after it with uids 9 to 16, which are accepted.
    for (std::uint32_t i = 0; i < 16; ++i)
        entries.push_back({good(i + 1), 1, static_cast<std::uint8_t>(i == 7 ? 101 : 50)});
    array(entries);
    EXPECT_EQ(uids(), (std::set<std::uint32_t>{9, 10, 11, 12, 13, 14, 15, 16}));
}

TEST_F(Knowledge, RejectEntriesWhosePersonFailsAnyIdentityCheck) {
    struct Case {
        const char* what;
        std::uint32_t index, uid, copy;
    };
    // Each row breaks a single check and satisfies the others; for uid 0 the two copies even
    // agree. 300,001 is the first index over the limit.
    const Case cases[] = {
        {"index 0", 0, 5, 5},
        {"index above the population", 300'001, 5, 5},
        {"uid 0", 3, 0, 0},
        {"uid copies differ", 3, 5, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SegmentMemory fresh;
        GameWriter w = testkit::synthetic::segment_writer(fresh, HEAP, 1 << 16);
        // Two failing entries in eight leave the array under the 80 % it needs.
        std::vector<KnowledgeEntryLayout> entries{{person(w, c.uid, c.index, c.copy), 1, 0},
                                                  {person(w, c.uid, c.index, c.copy), 1, 0}};
        // Six of eight valid is 75 %. Starting one entry later cannot rescue the array either,
        // since only seven entries would be left.
        for (std::uint32_t i = 2; i < 8; ++i)
            entries.push_back({person(w, 100 + i, i, 100 + i), 1, 0});
        lay_out_knowledge_array(w, entries);
        EXPECT_TRUE(read_knowledge_levels(fresh).empty());
    }
}

// Memory whose tier bytes at given addresses read differently to small reads than to the scan's blocks,
// as when the game changes an entry between the scan and the validation.
class ShiftingTiers final : public MemorySource {
public:
    // The wrapped memory is held by reference and must outlive this object. Each key of later is
    // the absolute address of one byte.
    ShiftingTiers(const MemorySource& inner, std::map<std::uint64_t, std::uint8_t> later)
        : inner_(inner), later_(std::move(later)) {}
    std::optional<Bytes> read(std::uint64_t address, std::uint64_t length) const override {
        auto bytes = inner_.read(address, length);
        // Reads over 4096 bytes count as scan blocks and pass through unchanged, as do failed
        // reads. The changed tier therefore shows only if validation reads the entry again in
        // small pieces.
        if (!bytes || length > 4096) return bytes;
        // A read may cover none, one or several of the changed addresses, so each is tested
        // against the bytes actually returned.
        for (const auto& [at, value] : later_)
            if (at >= address && at < address + bytes->size()) (*bytes)[at - address] = value;
        return bytes;
    }
    std::vector<MemoryRegion> all_regions() const override { return inner_.all_regions(); }
    std::vector<MemoryRegion> regions() const override { return inner_.regions(); }
    std::vector<ModuleEntry> modules() const override { return inner_.modules(); }
    std::uint32_t pid() const override { return inner_.pid(); }

private:
    const MemorySource& inner_;
    std::map<std::uint64_t, std::uint8_t> later_;
};

TEST_F(Knowledge, CountAnEntryWhoseTierTurnedZeroAsValidButListNothingForIt) {
    // good, tier-0, bad, bad, six good: 8 of 10 valid only when the tier-0 entry counts.
    std::vector<KnowledgeEntryLayout> entries{
        {good(1), 3, 30}, {good(2), 3, 30}, {bad(3), 3, 30}, {bad(4), 3, 30}};
    for (std::uint32_t i = 5; i <= 10; ++i)
        entries.push_back({good(i), 3, 30});
    std::uint64_t at = array(entries);
    // One entry on from the start, and 0x40 into it, is the tier byte of uid 2.
    ShiftingTiers shifting(memory, {{at + 72 + 0x40, 0}});
    auto levels = read_knowledge_levels(shifting);
    // Uid 1 can come only from the run that starts at the first entry. With the tier-0 entry
    // counted it reaches 8 of 10, exactly the 80 % needed; uncounted it would be 7 of 10 and fail.
    // The runs from the second entry (7 of 9) and the third (6 of 8) fail in either case.
    EXPECT_TRUE(levels.contains(1));
    EXPECT_FALSE(levels.contains(2));
    // Uid 1 and uids 5 to 10 remain; the two bad persons and the tier-0 entry are not listed.
    EXPECT_EQ(levels.size(), 7u);
}

// The straightforward form of the knowledge read: every candidate's run is a pair, pairs are validated
// longest first with fresh reads, each accepted pair's map appended, then all folded.
KnowledgeLevels literal_knowledge(const MemorySource& memory) {
    // The set keeps addresses in ascending order, drops repeats and answers the lookups that
    // measure the runs.
    std::set<std::uint64_t> candidates;
    for (const MemoryRegion& region : memory.regions()) {
        for (std::uint64_t offset = 0; offset < region.size; offset += 0x400000) {
            auto block =
                memory.read(region.base + offset, std::min<std::uint64_t>(0x400000, region.size - offset));
            // An entry's tier is at 0x40, so 65 bytes are the least that can hold a candidate. A
            // shorter or unreadable block is passed over and the next one is tried.
            if (!block || block->size() < 65) continue;
            for (std::size_t p = 0; p + 65 <= block->size(); p += 8) {
                std::uint8_t tier = (*block)[p + 0x40];
                // The scan asks for a tier of 1 to 5, while the validation further down also lets
                // 0 through. Both of the first two 8-byte words must look like pointers.
                if (tier >= 1 && tier <= 5 && (*block)[p + 0x3F] <= 100 &&
                    is_plausible(load_le<std::uint64_t>(*block, p)) &&
                    is_plausible(load_le<std::uint64_t>(*block, p + 8)))
                    candidates.insert(region.base + offset + p);
            }
        }
    }
    std::vector<std::pair<std::uint64_t, std::size_t>> pairs;
    // Each candidate starts a run of its own, reaching to the end of the chain of 72-byte steps.
    // An array of ten thus gives runs of 10, 9, 8 and so on down to 1, which is how a bad start
    // can be left behind.
    for (std::uint64_t c : candidates) {
        std::size_t length = 0;
        while (candidates.contains(c + 72 * length))
            ++length;
        pairs.emplace_back(c, length);
    }
    // Longest first allows the loop below to stop at the first run shorter than eight. Runs of
    // equal length stay in address order.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<KnowledgeEntry> list;
    for (const auto& [start, length] : pairs) {
        if (length < 8) break;
        std::size_t valid = 0;
        // The entries are held back until the whole run has been judged. Keying them by uid makes
        // a later entry overwrite an earlier one of the same person.
        std::map<std::uint32_t, KnowledgeEntry> own;
        for (std::size_t k = 0; k < length; ++k) {
            std::uint64_t e = start + 72 * k;
            auto pointer = read_le<std::uint64_t>(memory, e);
            auto tier = read_le<std::uint8_t>(memory, e + 0x40);
            auto pct = read_le<std::uint8_t>(memory, e + 0x3F);
            // Tier 0 is not refused here: an entry whose tier has dropped to 0 since the scan
            // still goes on to the person checks.
            if (!pointer || !is_plausible(*pointer) || !tier || !pct || *tier > 5 || *pct > 100) continue;
            auto index = read_le<std::uint32_t>(memory, *pointer + 8);
            auto uid = read_le<std::uint32_t>(memory, *pointer + 12);
            auto copy = read_le<std::uint32_t>(memory, *pointer + 16);
            if (!index || !uid || !copy || *index < 1 || *index > 300000 || *uid == 0 || *copy != *uid)
                continue;
            ++valid;
            // A tier of 0 has already added to valid but is not listed.
            if (*tier >= 1) own[*uid] = {e, *uid, *tier, *pct};
        }
        // Whole-number products avoid rounding: 8 of 10 gives 800 against 800 and passes, while 7
        // of 9 gives 700 against 720 and fails.
        if (valid * 100 >= length * 80)
            for (const auto& [uid, entry] : own)
                list.push_back(entry);
    }
    KnowledgeLevels levels;
    for (const KnowledgeEntry& e : list) {
        // The first entry for a uid is inserted and replaced just by a strictly better one.
        // Overlapping runs of one array bring the same entries again, which changes nothing.
        auto [it, inserted] = levels.try_emplace(e.uid, KnowledgeLevel{e.tier, e.percentile});
        if (!inserted &&
            (e.tier > it->second.tier || (e.tier == it->second.tier && e.percentile > it->second.percentile)))
            it->second = {e.tier, e.percentile};
    }
    return levels;
}

TEST(KnowledgeEquivalence, MatchTheLiteralPairByPairReadingOnRandomArrays) {
    for (std::uint32_t seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE(seed);
        // The seed fixes the arrays, and the trace names it, so a failing case can be run again
        // with the same standard library.
        std::mt19937 rng(seed);
        // Both bounds are inclusive.
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        SegmentMemory memory;
        GameWriter writer = testkit::synthetic::segment_writer(memory, HEAP, 1 << 18);
        // A small pool of uids so that repeats meet within and across arrays.
        std::vector<std::uint64_t> persons;
        for (std::uint32_t uid = 1; uid <= 12; ++uid)
            persons.push_back(person(writer, uid, uid, uid));
        // Index 0 makes these four persons invalid. They are a quarter of the pool, which puts
        // many runs close to the 80 % limit on one side or the other.
        for (std::uint32_t uid = 13; uid <= 16; ++uid)
            persons.push_back(person(writer, uid, 0, uid));
        for (int a = pick(1, 4); a > 0; --a) {
            if (pick(0, 2) > 0) writer.allocate(16 * pick(1, 5)); // sometimes arrays touch and join
            std::vector<KnowledgeEntryLayout> entries;
            // The lengths go from an empty array to 30 entries, on both sides of the minimum of
            // eight.
            for (int n = pick(0, 30); n > 0; --n) {
                KnowledgeEntryLayout e{persons[pick(0, persons.size() - 1)],
                                       static_cast<std::uint8_t>(pick(1, 5)),
                                       static_cast<std::uint8_t>(pick(0, 100))};
                // Three of the 31 outcomes spoil the entry, about one in ten, so long arrays tend
                // to break into several runs.
                int flaw = pick(0, 30);
                if (flaw == 0) e.tier = 0;         // breaks the run
                if (flaw == 1) e.percentile = 101; // breaks the run
                if (flaw == 2) e.person = 0;       // breaks the run
                entries.push_back(e);
            }
            lay_out_knowledge_array(writer, entries);
        }
        EXPECT_EQ(read_knowledge_levels(memory), literal_knowledge(memory));
    }
}

class Nationalities : public testing::Test {
protected:
    SegmentMemory memory;
    GameWriter writer = testkit::synthetic::segment_writer(memory, HEAP, 1 << 18);

    // Each call lays out another nation object, even for an id used before. Repeats and the
    // primary must therefore be recognised by id, not by address.
    std::uint64_t nation(std::int32_t id) {
        testkit::synthetic::NationLayout layout;
        layout.id = id;
        return lay_out_nation(writer, layout);
    }
    // The pointer to the primary nation is at +0x60 from the anchor. With no value given it is
    // left unwritten, which stands for a primary that cannot be read.
    std::uint64_t person_with_primary(std::optional<std::int32_t> primary) {
        std::uint64_t anchor = writer.allocate(256) + 16;
        if (primary) writer.write_u64(anchor + 0x60, nation(*primary));
        return anchor;
    }
};

TEST_F(Nationalities, ListOtherNationsOnceInOrderWithoutThePrimary) {
    struct Case {
        const char* what;
        std::optional<std::int32_t> primary;
        std::vector<std::int32_t> elements; // negative marks an element of another kind (its id negated)
        std::vector<std::int32_t> want;
    };
    const Case cases[] = {
        {"plain", 10, {20, 30}, {20, 30}},
        {"primary and repeat left out", 10, {20, 10, 30, 20}, {20, 30}},
        {"zero id adds nothing", 10, {0, 20}, {20}},
        {"unreadable primary lets its nation through", std::nullopt, {10, 20}, {10, 20}},
        {"unmarked element skipped", 10, {-20, 30}, {30}},
        {"nothing", 10, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint64_t anchor = person_with_primary(c.primary);
        std::vector<NationalityLayout> elements;
        // The sign in the table is a marker, so -20 becomes nation 20 in an unmarked element. A
        // nation whose own id is negative cannot be written this way and has a separate test.
        for (std::int32_t id : c.elements)
            elements.push_back({nation(id < 0 ? -id : id), id >= 0});
        lay_out_nationalities(writer, anchor, elements);
        EXPECT_EQ(read_player_nationalities(memory, anchor), c.want);
    }
}

TEST_F(Nationalities, SkipNegativeIdsAndTheTrainedStatusesSharingTheVector) {
    // Nation -4 is dropped for its id, and 55 and 66 because they are trained statuses and not
    // nationalities. That leaves 44.
    std::uint64_t anchor = person_with_primary(10);
    lay_out_nationalities(writer, anchor, {{nation(-4)}, {nation(44)}},
                          {{"nation", 55, 100, 1}, {"club", 66, 200, 2}});
    EXPECT_EQ(read_player_nationalities(memory, anchor), (std::vector<std::int32_t>{44}));
}

TEST_F(Nationalities, LookAtNoMoreThanSixtyFourElements) {
    std::uint64_t anchor = person_with_primary(1);
    std::vector<NationalityLayout> elements;
    // Seventy ids, 100 to 169, none of them the primary. The first 64 end at 163, which shows that
    // the limit cuts off the tail.
    for (std::int32_t id = 100; id < 170; ++id)
        elements.push_back({nation(id)});
    lay_out_nationalities(writer, anchor, elements);
    auto got = read_player_nationalities(memory, anchor);
    ASSERT_EQ(got.size(), 64u);
    EXPECT_EQ(got.back(), 163);
}

TEST_F(Nationalities, GiveNothingForAVectorWithBrokenBounds) {
    struct Case {
        const char* what;
        std::int64_t end_shift; // added to the correct end
    };
    // Two elements of 16 bytes are laid out. Taking 32 off the end empties the vector, 48 puts the
    // end before the beginning, and 8 leaves 24 bytes, one and a half elements.
    const Case cases[] = {{"end before begin", -48}, {"end equals begin", -32}, {"not whole elements", -8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint64_t anchor = person_with_primary(1);
        lay_out_nationalities(writer, anchor, {{nation(5)}, {nation(6)}});
        // The anchor holds a pointer to the vector at +0x70, and the vector's end pointer is its
        // second word. Moving that word alone breaks the bounds and leaves the elements intact.
        std::uint64_t vector = *read_le<std::uint64_t>(memory, anchor + 0x70);
        std::uint64_t end = *read_le<std::uint64_t>(memory, vector + 8);
        writer.write_u64(vector + 8, end + c.end_shift);
        EXPECT_TRUE(read_player_nationalities(memory, anchor).empty());
    }
}

} // namespace
} // namespace tessary::reader::knowledge_test
