/*
 * Translates RVAs between the reference build and the build whose profile is active on the calling
 * thread. The 27.1.0 rows are sorted in both directions and checked during compilation, so a
 * lookup is a binary search over constant data. ScopedBuildProfile changes the thread's active
 * profile, and both translations read it afresh on each call. A profile without a forward table
 * hands addresses back unchanged.
 */
#include "interest27/native/build_profile.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>

#include "interest27/native/build_27_1_0_table.hpp"

namespace tessary::interest27::native {

namespace {
namespace profiles {

constexpr BuildProfile REFERENCE_PROFILE{
    .digest = BUILD_DIGEST_PLACEHOLDER,
    .label = "27.0.1 (Steam 2503222)",
    .forward = nullptr,
    .forward_count = 0,
    .reverse = nullptr,
    .reverse_count = 0,
    .finance_flag_offset = 0x8a5,
    .needs_experimental = false,
};

constexpr std::size_t ROW_COUNT = std::size(build_27_1_0::ROWS);

constexpr std::array<RvaPair, ROW_COUNT> sorted_by_key(std::array<RvaPair, ROW_COUNT> rows) {
    std::ranges::sort(rows, {}, &RvaPair::key);
    return rows;
}

// The rows keep their places, so the result is not yet sorted by its new key. The row {0x1001f0,
// 0xfd410} becomes {0xfd410, 0x1001f0}.
constexpr std::array<RvaPair, ROW_COUNT> swapped(const std::array<RvaPair, ROW_COUNT>& rows) {
    std::array<RvaPair, ROW_COUNT> out{};
    for (std::size_t i = 0; i < ROW_COUNT; ++i)
        out[i] = {.key = rows[i].value, .value = rows[i].key};
    return out;
}

// The test is for >= so that equal neighbours fail too; after sorting, repeated keys stand side by
// side, as in 1, 2, 2.
constexpr bool strictly_ascending(const std::array<RvaPair, ROW_COUNT>& rows) {
    return std::ranges::adjacent_find(
               rows, [](const RvaPair& a, const RvaPair& b) { return a.key >= b.key; }) == rows.end();
}

// The forward table and, from it, the reverse one: its pairs swapped and re-sorted by the new key.
constexpr std::array<RvaPair, ROW_COUNT> FORWARD_27_1_0 = sorted_by_key(std::to_array(build_27_1_0::ROWS));
constexpr std::array<RvaPair, ROW_COUNT> REVERSE_27_1_0 = sorted_by_key(swapped(FORWARD_27_1_0));
static_assert(strictly_ascending(FORWARD_27_1_0), "a reference RVA is repeated in the 27.1.0 table");
static_assert(strictly_ascending(REVERSE_27_1_0), "a 27.1.0 RVA is repeated in the 27.1.0 table");

constexpr BuildProfile BUILD_27_1_0_PROFILE{
    .digest = BUILD_DIGEST_PLACEHOLDER,
    .label = "27.1.0 (Steam 26620374)",
    .forward = FORWARD_27_1_0.data(),
    .forward_count = ROW_COUNT,
    .reverse = REVERSE_27_1_0.data(),
    .reverse_count = ROW_COUNT,
    .finance_flag_offset = 0x8a9,
    .needs_experimental = false,
};

constexpr const BuildProfile* COMPILED_IN[] = {&REFERENCE_PROFILE, &BUILD_27_1_0_PROFILE};

} // namespace profiles
} // namespace

const BuildProfile& reference_build_profile() {
    return profiles::REFERENCE_PROFILE;
}

const BuildProfile& build_27_1_0_profile() {
    return profiles::BUILD_27_1_0_PROFILE;
}

std::span<const BuildProfile* const> compiled_in_build_profiles() {
    return profiles::COMPILED_IN;
}

ActiveProfileSlot& active_build_profile() {
    thread_local ActiveProfileSlot slot;
    return slot;
}

// The previous profile is taken before the new one is set, so nested scopes must end in reverse
// order to get back to it.
ScopedBuildProfile::ScopedBuildProfile(const BuildProfile& profile)
    : slot_(active_build_profile()), previous_(slot_.get()) {
    slot_.set(profile);
}

ScopedBuildProfile::~ScopedBuildProfile() {
    slot_.set(previous_);
}

// Holds the reference RVAs to_build_rva found no row for; read it on the thread that translated,
// since each thread has its own.
FirstNoted& rva_diagnostics() {
    thread_local FirstNoted record;
    return record;
}

FirstNoted& target_diagnostics() {
    thread_local FirstNoted record;
    return record;
}

FirstNoted* target_diagnostics_slot() {
    return &target_diagnostics();
}

// Needs rows in ascending key order. base moves up only to a row whose key is at most the wanted
// one, so the loop ends on the last such row, or on row 0 when there is none, and the final
// comparison decides.
const RvaPair* find_rva_pair(const RvaPair* table, std::uint64_t count, std::uint64_t wanted) {
    if (table == nullptr || count == 0) return nullptr;
    std::uint64_t base = 0;
    std::uint64_t size = count;
    // With the 13 rows of 27.1.0, size goes 13, 7, 4, 2, 1. For 0xfa79b0, row 6 is too high, row 3
    // is taken, rows 5 and 4 are too high, and row 3 matches.
    while (size > 1) {
        std::uint64_t half = size / 2;
        if (table[base + half].key <= wanted) base += half;
        size -= half;
    }
    return table[base].key == wanted ? &table[base] : nullptr;
}

std::uint64_t to_build_rva(std::uint64_t reference_rva) {
    const BuildProfile& profile = active_build_profile().get();
    if (profile.forward == nullptr) return reference_rva;
    // Only an exact key matches: under 27.1.0, 0x57ca3b8 gives 0x58268e0, but 0x57ca3b9 has no row
    // and is not worked out from its neighbour.
    if (const RvaPair* pair = find_rva_pair(profile.forward, profile.forward_count, reference_rva)) {
        return pair->value;
    }
    rva_diagnostics().note(reference_rva);
    return UNTRANSLATED_BUILD_RVA;
}

std::uint64_t to_reference_rva(std::uint64_t build_rva) {
    const BuildProfile& profile = active_build_profile().get();
    // Whether a profile translates is the forward table's presence alone.
    if (profile.forward == nullptr) return build_rva;
    if (const RvaPair* pair = find_rva_pair(profile.reverse, profile.reverse_count, build_rva)) {
        return pair->value;
    }
    // Unlike the forward direction, a miss is not noted here, so this value is the caller's only
    // sign of it.
    return UNTRANSLATED_REFERENCE_RVA;
}

} // namespace tessary::interest27::native
