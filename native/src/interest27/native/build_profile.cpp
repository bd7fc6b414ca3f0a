#include "interest27/native/build_profile.hpp"

namespace tessary::interest27::native {

namespace {

// The reference build's module digest is not known to this build; the placeholder is well formed and
// matches no real file.
constexpr BuildProfile REFERENCE_PROFILE{
    .digest = "0000000000000000000000000000000000000000000000000000000000000000",
    .label = "27.0.1 (Steam 2503222)",
    .forward = nullptr,
    .forward_count = 0,
    .reverse = nullptr,
    .reverse_count = 0,
    .finance_flag_offset = 0x8a5,
    .needs_experimental = false,
};

} // namespace

const BuildProfile& reference_build_profile() {
    return REFERENCE_PROFILE;
}

ActiveProfileSlot& active_build_profile() {
    thread_local ActiveProfileSlot slot;
    return slot;
}

ScopedBuildProfile::ScopedBuildProfile(const BuildProfile& profile)
    : slot_(active_build_profile()), previous_(slot_.get()) {
    slot_.set(profile);
}

ScopedBuildProfile::~ScopedBuildProfile() {
    slot_.set(previous_);
}

FirstNoted& rva_diagnostics() {
    thread_local FirstNoted record;
    return record;
}

FirstNoted& target_diagnostics() {
    thread_local FirstNoted record;
    return record;
}

const RvaPair* find_rva_pair(const RvaPair* table, std::uint64_t count, std::uint64_t wanted) {
    if (table == nullptr || count == 0) return nullptr;
    std::uint64_t base = 0;
    std::uint64_t size = count;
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
    return UNTRANSLATED_REFERENCE_RVA;
}

} // namespace tessary::interest27::native
