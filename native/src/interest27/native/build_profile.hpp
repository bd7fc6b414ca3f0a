#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// The ported game routines name the game's code and data by RVAs of one reference build of
// game_plugin.dll. A `BuildProfile` says how another build's RVAs relate to those: a sorted forward table
// (reference RVA to running-build RVA) and the same pairs swapped and re-sorted (running-build RVA to
// reference RVA). Each thread evaluates under its own active profile; the reference build's, which
// translates nothing, until someone installs another.
namespace tessary::interest27::native {

struct RvaPair {
    std::uint64_t key = 0;
    std::uint64_t value = 0;
    bool operator==(const RvaPair&) const = default;
};

// Immutable; the tables are sorted by key, strictly ascending, and are both present or both absent. The
// presence of `forward` alone decides whether the profile translates at all.
struct BuildProfile {
    std::string_view digest; // SHA-256 of the build's game_plugin.dll, lower-case hexadecimal
    std::string_view label;
    const RvaPair* forward = nullptr;
    std::uint64_t forward_count = 0;
    const RvaPair* reverse = nullptr;
    std::uint64_t reverse_count = 0;
    std::uint64_t finance_flag_offset = 0; // the finance flag's byte offset in a club's finance object
    bool needs_experimental = false;
};

// A forward miss: an address no read of the game process reaches, so the read built on it fails with
// its own label.
inline constexpr std::uint64_t UNTRANSLATED_BUILD_RVA = 0x7fff000000000000;
// A reverse miss: equal to no function a port knows, so the comparison takes its unknown-class path.
inline constexpr std::uint64_t UNTRANSLATED_REFERENCE_RVA = 0xffffffffffffa5a5;

// Neither build's module digest is known to this program: both compiled-in profiles hold this
// placeholder, which is well formed and matches no real file, so no real game_plugin.dll selects either.
inline constexpr std::string_view BUILD_DIGEST_PLACEHOLDER =
    "0000000000000000000000000000000000000000000000000000000000000000";

// The reference build, game 27.0.1 (Steam 2503222): no tables.
const BuildProfile& reference_build_profile();
// Game 27.1.0 (Steam 26620374), translated through its table.
const BuildProfile& build_27_1_0_profile();
// The compiled-in profiles in the order a running build's digest is compared with theirs: the reference
// build first.
std::span<const BuildProfile* const> compiled_in_build_profiles();

// The calling thread's active-profile slot.
class ActiveProfileSlot {
public:
    const BuildProfile& get() const { return *profile_; }
    void set(const BuildProfile& profile) { profile_ = &profile; }

private:
    const BuildProfile* profile_ = &reference_build_profile();
};

ActiveProfileSlot& active_build_profile();

// Installs a profile on the calling thread for as long as it lives and puts the previous one back when
// the scope is left, however it is left. Create and destroy it on the same thread.
class ScopedBuildProfile {
public:
    explicit ScopedBuildProfile(const BuildProfile& profile);
    ~ScopedBuildProfile();
    ScopedBuildProfile(const ScopedBuildProfile&) = delete;
    ScopedBuildProfile& operator=(const ScopedBuildProfile&) = delete;

private:
    ActiveProfileSlot& slot_;
    const BuildProfile& previous_;
};

// A per-thread record that keeps the first value noted on the thread; it is never cleared.
struct FirstNoted {
    bool set = false;
    std::uint64_t value = 0;

    void note(std::uint64_t first) {
        if (set) return;
        set = true;
        value = first;
    }
};

// The first reference RVA on this thread that had no forward translation.
FirstNoted& rva_diagnostics();
// The first virtual-slot target on this thread (a running-build RVA, untranslated) that matched no
// expected reference function.
FirstNoted& target_diagnostics();
// Where the calling thread's target diagnostics record lives, for routines that fill it themselves (only
// while its flag is clear). Reads no game memory; valid while the thread lives.
FirstNoted* target_diagnostics_slot();

// Reference RVA to the running build's: unchanged when the active profile has no tables; a miss gives
// UNTRANSLATED_BUILD_RVA and is noted in rva_diagnostics. Never fails, never allocates.
std::uint64_t to_build_rva(std::uint64_t reference_rva);
// Running-build RVA to the reference build's: unchanged when the active profile has no tables; a miss
// gives UNTRANSLATED_REFERENCE_RVA and is not noted.
std::uint64_t to_reference_rva(std::uint64_t build_rva);

// The pair whose key is `wanted` in a table sorted by key, or null (also for an empty or absent table).
const RvaPair* find_rva_pair(const RvaPair* table, std::uint64_t count, std::uint64_t wanted);

} // namespace tessary::interest27::native
