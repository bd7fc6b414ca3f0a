/*
 * Tests the translation of module addresses between the reference build and the build that is
 * running. A profile holds two sorted tables of one pairing, forward for to_build_rva and reverse
 * for to_reference_rva; a profile without tables translates an address to itself. The active
 * profile and the records of first misses belong to the thread, and ScopedBuildProfile installs a
 * profile and puts the previous one back when it goes out of scope. A forward miss gives a
 * sentinel and is recorded, while a reverse miss gives its own sentinel and leaves no record.
 */
#include "interest27/native/build_profile.hpp"

#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "translating_profile.hpp"

namespace tessary::interest27::native {
namespace {

using testkit::TranslatingProfile;

// Translation state is per thread and never cleared, so every test that looks at it runs on a thread of
// its own.
template <class Body> void on_fresh_thread(Body body) {
    // Joining here keeps the locals a body may capture by reference alive until it ends. A failed
    // ASSERT inside a body returns from that body and does not end the calling test.
    std::thread thread(body);
    thread.join();
}

// Rows of the later build's table that the routines depend on, the lowest and highest keys among them.
const std::vector<RvaPair> LATER_BUILD_ROWS = {
    {0x57ca3b8, 0x58268e0}, {0x1001f0, 0xfd410},    {0x3199e0, 0x31e3a0},   {0x58333e0, 0x588ed48},
    {0x166a930, 0x16b37e0}, {0x581c351, 0x5879199}, {0x4c074f4, 0x4c60994}, {0x57ca3ba, 0x58268e2},
};

TEST(BuildProfile, ReferenceProfileTranslatesNothing) {
    const BuildProfile& reference = reference_build_profile();
    EXPECT_EQ(reference.label, "27.0.1 (Steam 2503222)");
    // Null tables mean identity, which is not the same as tables with no rows;
    // EmptyTablesMissEverythingBothWays covers those.
    EXPECT_EQ(reference.forward, nullptr);
    EXPECT_EQ(reference.reverse, nullptr);
    EXPECT_EQ(reference.finance_flag_offset, 0x8a5u);
    EXPECT_FALSE(reference.needs_experimental);
    EXPECT_EQ(reference.digest.size(), 64u);
    EXPECT_EQ(reference.digest.find_first_not_of("0123456789abcdef"), std::string_view::npos);
}

TEST(BuildProfile, ThreadStartsOnTheReferenceProfileAndTranslatesIdentically) {
    on_fresh_thread([] {
        EXPECT_EQ(&active_build_profile().get(), &reference_build_profile());
        // Without tables the sentinels themselves and the largest value pass through unchanged and
        // count as no miss.
        for (std::uint64_t rva : {std::uint64_t{0}, std::uint64_t{0x581c351}, UNTRANSLATED_BUILD_RVA,
                                  UNTRANSLATED_REFERENCE_RVA, ~std::uint64_t{0}}) {
            SCOPED_TRACE(rva);
            EXPECT_EQ(to_build_rva(rva), rva);
            EXPECT_EQ(to_reference_rva(rva), rva);
        }
        EXPECT_FALSE(rva_diagnostics().set);
    });
}

TEST(BuildProfile, TranslatesEveryTableRowBothWays) {
    on_fresh_thread([] {
        // The profile is declared before its installer and so destroyed after it; the thread's
        // active profile refers to this object, not to a copy.
        TranslatingProfile later(LATER_BUILD_ROWS);
        ScopedBuildProfile installed(later.profile());
        for (const RvaPair& row : LATER_BUILD_ROWS) {
            SCOPED_TRACE(row.key);
            EXPECT_EQ(to_build_rva(row.key), row.value);
            EXPECT_EQ(to_reference_rva(row.value), row.key);
        }
        EXPECT_FALSE(rva_diagnostics().set);
    });
}

TEST(BuildProfile, ForwardMissGivesTheUnreachableRvaAndNotesOnlyTheFirstMissOfTheThread) {
    on_fresh_thread([] {
        TranslatingProfile later(LATER_BUILD_ROWS);
        ScopedBuildProfile installed(later.profile());
        // A running-build RVA is not a reference key.
        EXPECT_EQ(to_build_rva(0x58268e0), UNTRANSLATED_BUILD_RVA);
        EXPECT_TRUE(rva_diagnostics().set);
        EXPECT_EQ(rva_diagnostics().value, 0x58268e0u);
        // Neither a second miss nor a later hit changes the record, so it still names the address
        // that went wrong first.
        EXPECT_EQ(to_build_rva(0x1), UNTRANSLATED_BUILD_RVA);
        EXPECT_EQ(to_build_rva(0x57ca3b8), 0x58268e0u);
        EXPECT_EQ(rva_diagnostics().value, 0x58268e0u);
    });
    on_fresh_thread([] {
        // Another thread starts with a clear record.
        EXPECT_FALSE(rva_diagnostics().set);
    });
}

TEST(BuildProfile, ReverseMissGivesTheSentinelAndNotesNothing) {
    on_fresh_thread([] {
        TranslatingProfile later(LATER_BUILD_ROWS);
        ScopedBuildProfile installed(later.profile());
        // A reference RVA is not a running-build key.
        for (std::uint64_t rva : {std::uint64_t{0x57ca3b8}, std::uint64_t{0}, ~std::uint64_t{0}}) {
            SCOPED_TRACE(rva);
            EXPECT_EQ(to_reference_rva(rva), UNTRANSLATED_REFERENCE_RVA);
        }
        EXPECT_FALSE(rva_diagnostics().set);
        EXPECT_FALSE(target_diagnostics().set);
    });
}

TEST(BuildProfile, EmptyTablesMissEverythingBothWays) {
    on_fresh_thread([] {
        TranslatingProfile empty({});
        // A null table would make this profile the identity and turn the misses below into plain
        // answers.
        ASSERT_NE(empty.profile().forward, nullptr);
        ScopedBuildProfile installed(empty.profile());
        // The reverse lookup comes first, while the record is still clear; after the forward miss
        // its silence could not be seen.
        EXPECT_EQ(to_reference_rva(0x1001f0), UNTRANSLATED_REFERENCE_RVA);
        EXPECT_FALSE(rva_diagnostics().set);
        EXPECT_EQ(to_build_rva(0x1001f0), UNTRANSLATED_BUILD_RVA);
        EXPECT_EQ(rva_diagnostics().value, 0x1001f0u);
    });
}

TEST(BuildProfile, ProfileInstalledOnOneThreadLeavesOthersOnTheirOwn) {
    // Installed on the test's own thread, so the new thread shows whether the active profile is
    // shared. The lookups here are hits and leave no record on this thread.
    TranslatingProfile later(LATER_BUILD_ROWS);
    ScopedBuildProfile installed(later.profile());
    on_fresh_thread([] {
        EXPECT_EQ(&active_build_profile().get(), &reference_build_profile());
        EXPECT_EQ(to_build_rva(0x57ca3b8), 0x57ca3b8u);
    });
    EXPECT_EQ(to_build_rva(0x57ca3b8), 0x58268e0u);
}

TEST(BuildProfile, ScopedInstallerRestoresThePreviousProfileOnEveryWayOut) {
    TranslatingProfile outer(LATER_BUILD_ROWS);
    TranslatingProfile inner({{0x57ca3b8, 0x100}});
    // This test runs on a thread shared with other tests, so it compares with what was active
    // before instead of assuming the reference profile.
    const BuildProfile* before = &active_build_profile().get();
    {
        ScopedBuildProfile first(outer.profile());
        {
            ScopedBuildProfile second(inner.profile());
            // The two profiles give the same key different values, 0x58268e0 outside and 0x100
            // inside, which tells which one is active.
            EXPECT_EQ(to_build_rva(0x57ca3b8), 0x100u);
        }
        EXPECT_EQ(&active_build_profile().get(), &outer.profile());
        // Stack unwinding must run the installer's destructor, or the inner profile would stay
        // active after a failed evaluation.
        EXPECT_THROW(
            {
                ScopedBuildProfile failing(inner.profile());
                throw std::runtime_error("evaluation failed half-way");
            },
            std::runtime_error);
        EXPECT_EQ(&active_build_profile().get(), &outer.profile());
        EXPECT_EQ(to_build_rva(0x57ca3b8), 0x58268e0u);
    }
    EXPECT_EQ(&active_build_profile().get(), before);
}

TEST(BuildProfile, TargetDiagnosticsKeepTheFirstTargetNoted) {
    on_fresh_thread([] {
        EXPECT_FALSE(target_diagnostics().set);
        // note keeps the first value and ignores later ones, and this record is separate from that
        // of the forward misses.
        target_diagnostics().note(0x1234);
        target_diagnostics().note(0x5678);
        EXPECT_TRUE(target_diagnostics().set);
        EXPECT_EQ(target_diagnostics().value, 0x1234u);
        EXPECT_FALSE(rva_diagnostics().set);
    });
}

// The rows of build 27.1.0 that the ported routines depend on, and the table's first and last keys.
const std::vector<RvaPair> BUILD_27_1_0_ROWS = {
    {0x1001f0, 0xfd410},    {0x3199e0, 0x31e3a0},   {0x5ff2e0, 0x60baf0},   {0xfa79b0, 0xfde8a0},
    {0x166a930, 0x16b37e0}, {0x3b55a70, 0x3b9c3a0}, {0x4c074f4, 0x4c60994}, {0x504668c, 0x50abf1c},
    {0x57ca3b8, 0x58268e0}, {0x57ca3ba, 0x58268e2}, {0x581c351, 0x5879199}, {0x5820e20, 0x587bec8},
    {0x58333e0, 0x588ed48},
};

bool strictly_ascending(const RvaPair* table, std::uint64_t count) {
    // Starts at 1, so tables of no or one row pass, and a null table with count 0 is not read.
    // Equal neighbours fail as well as descending ones.
    for (std::uint64_t i = 1; i < count; ++i)
        if (table[i - 1].key >= table[i].key) return false;
    return true;
}

TEST(CompiledInProfiles, AreTheReferenceBuildThen27_1_0) {
    const auto profiles = compiled_in_build_profiles();
    ASSERT_EQ(profiles.size(), 2u);
    EXPECT_EQ(profiles[0], &reference_build_profile());
    EXPECT_EQ(profiles[1], &build_27_1_0_profile());
    const BuildProfile& later = build_27_1_0_profile();
    EXPECT_EQ(later.label, "27.1.0 (Steam 26620374)");
    EXPECT_EQ(later.finance_flag_offset, 0x8a9u);
    EXPECT_FALSE(later.needs_experimental);
    // Neither digest is known here: both hold the placeholder, which no real module has.
    for (const BuildProfile* profile : profiles) {
        SCOPED_TRACE(profile->label);
        EXPECT_EQ(profile->digest, BUILD_DIGEST_PLACEHOLDER);
    }
    EXPECT_EQ(BUILD_DIGEST_PLACEHOLDER.size(), 64u);
    EXPECT_EQ(BUILD_DIGEST_PLACEHOLDER.find_first_not_of("0123456789abcdef"), std::string_view::npos);
}

TEST(CompiledInProfiles, The27_1_0TablesAreOnePairingSortedBothWays) {
    const BuildProfile& later = build_27_1_0_profile();
    ASSERT_NE(later.forward, nullptr);
    ASSERT_NE(later.reverse, nullptr);
    // Equal counts and a way back for each forward row prove that the tables hold the same pairs.
    // The forward keys differ, so two rows sharing a value would find one reverse row that can
    // name only one of the keys. With n distinct values among n reverse rows, none is left over.
    ASSERT_EQ(later.forward_count, later.reverse_count);
    EXPECT_TRUE(strictly_ascending(later.forward, later.forward_count));
    EXPECT_TRUE(strictly_ascending(later.reverse, later.reverse_count));
    for (std::uint64_t i = 0; i < later.forward_count; ++i) {
        const RvaPair& pair = later.forward[i];
        const RvaPair* back = find_rva_pair(later.reverse, later.reverse_count, pair.value);
        ASSERT_NE(back, nullptr) << pair.key;
        EXPECT_EQ(back->value, pair.key);
    }
    EXPECT_EQ(later.forward[0], (RvaPair{0x1001f0, 0xfd410}));
    EXPECT_EQ(later.forward[later.forward_count - 1], (RvaPair{0x58333e0, 0x588ed48}));
}

TEST(CompiledInProfiles, The27_1_0ProfileTranslatesItsRowsBothWays) {
    on_fresh_thread([] {
        ScopedBuildProfile installed(build_27_1_0_profile());
        for (const RvaPair& row : BUILD_27_1_0_ROWS) {
            SCOPED_TRACE(row.key);
            EXPECT_EQ(to_build_rva(row.key), row.value);
            EXPECT_EQ(to_reference_rva(row.value), row.key);
        }
        EXPECT_FALSE(rva_diagnostics().set);
        EXPECT_FALSE(target_diagnostics().set);
    });
}

TEST(CompiledInProfiles, The27_1_0MissesGiveTheirValuesAndOnlyTheFirstForwardMissIsKept) {
    on_fresh_thread([] {
        ScopedBuildProfile installed(build_27_1_0_profile());
        // Beside a key, below the first, above the last, and a 27.1.0 RVA taken for a reference one.
        EXPECT_EQ(to_build_rva(0x57ca3b9), UNTRANSLATED_BUILD_RVA);
        EXPECT_EQ(rva_diagnostics().value, 0x57ca3b9u);
        for (std::uint64_t rva :
             {std::uint64_t{0x1001ef}, std::uint64_t{0x58333e1}, std::uint64_t{0x58268e0}}) {
            SCOPED_TRACE(rva);
            EXPECT_EQ(to_build_rva(rva), UNTRANSLATED_BUILD_RVA);
        }
        EXPECT_TRUE(rva_diagnostics().set);
        EXPECT_EQ(rva_diagnostics().value, 0x57ca3b9u);
        // Reverse misses record nothing, in either record.
        for (std::uint64_t rva :
             {std::uint64_t{0x57ca3b8}, std::uint64_t{0xfd40f}, std::uint64_t{0x588ed49}}) {
            // Besides a reference key, these lie one below 0xfd410 and one above 0x588ed48, the
            // running-build ends of the first and last rows.
            SCOPED_TRACE(rva);
            EXPECT_EQ(to_reference_rva(rva), UNTRANSLATED_REFERENCE_RVA);
        }
        EXPECT_EQ(rva_diagnostics().value, 0x57ca3b9u);
        EXPECT_FALSE(target_diagnostics().set);
        // Going back to the reference build neither clears the record nor adds to it.
        active_build_profile().set(reference_build_profile());
        EXPECT_EQ(to_build_rva(0x57ca3b9), 0x57ca3b9u);
        EXPECT_TRUE(rva_diagnostics().set);
        EXPECT_EQ(rva_diagnostics().value, 0x57ca3b9u);
    });
}

TEST(FindRvaPair, FindsEveryKeyAndNothingBetweenOrBeyondForEachTableSize) {
    for (std::uint64_t count = 0; count <= 9; ++count) {
        SCOPED_TRACE(count);
        std::vector<RvaPair> table;
        for (std::uint64_t i = 0; i < count; ++i)
            table.push_back({.key = 10 * (i + 1), .value = 1000 + i});
        // data() of an empty vector need not be null, so the empty table is passed as null
        // explicitly.
        const RvaPair* data = table.empty() ? nullptr : table.data();
        for (std::uint64_t i = 0; i < count; ++i) {
            const RvaPair* found = find_rva_pair(data, count, 10 * (i + 1));
            ASSERT_NE(found, nullptr) << "key " << 10 * (i + 1);
            EXPECT_EQ(found->value, 1000 + i);
        }
        // Steps of 5 reach the keys and the gaps. For a count of 3 the keys are 10, 20 and 30;
        // they are skipped, leaving 0, 5, 15, 25, 35 and 40 as misses below, between and above.
        for (std::uint64_t wanted = 0; wanted <= 10 * (count + 1); wanted += 5) {
            if (wanted % 10 == 0 && wanted >= 10 && wanted <= 10 * count) continue;
            EXPECT_EQ(find_rva_pair(data, count, wanted), nullptr) << "value " << wanted;
        }
        EXPECT_EQ(find_rva_pair(data, count, ~std::uint64_t{0}), nullptr);
    }
}

TEST(FindRvaPair, AbsentTableFindsNothing) {
    EXPECT_EQ(find_rva_pair(nullptr, 0, 0), nullptr);
}

TEST(TranslatingProfile, SortsBothTablesAndRefusesRepeatedKeys) {
    // Keys and values run in opposite directions, so one sort cannot serve both tables: the
    // forward one is ordered by 0x10 to 0x30, the reverse one by 0x1 to 0x3 with each pair
    // swapped.
    TranslatingProfile profile({{0x30, 0x1}, {0x10, 0x3}, {0x20, 0x2}});
    const BuildProfile& built = profile.profile();
    ASSERT_EQ(built.forward_count, 3u);
    ASSERT_EQ(built.reverse_count, 3u);
    EXPECT_EQ(built.forward[0], (RvaPair{0x10, 0x3}));
    EXPECT_EQ(built.forward[2], (RvaPair{0x30, 0x1}));
    EXPECT_EQ(built.reverse[0], (RvaPair{0x1, 0x30}));
    EXPECT_EQ(built.reverse[2], (RvaPair{0x3, 0x10}));
    EXPECT_THROW(TranslatingProfile({{0x10, 0x1}, {0x10, 0x2}}), std::invalid_argument);
    // The keys differ here but the value 0x1 repeats, which would be a repeated key in the reverse
    // table.
    EXPECT_THROW(TranslatingProfile({{0x10, 0x1}, {0x20, 0x1}}), std::invalid_argument);
}

} // namespace
} // namespace tessary::interest27::native
