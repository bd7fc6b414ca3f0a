/*
 * Tests the rules that decide what may be done with a detected game. An identity (edition, source,
 * status, build text) and a capability go in, and either yes comes out or a reason with a stage.
 * The gate answers the simpler question for an edition alone, with no game running. Both rest on a
 * registry of editions and pinned builds, which some tests copy and alter to show which entry an
 * answer depends on. The JSON and error text forms are checked as exact strings.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "compat/availability.hpp"
#include "compat/compat_error.hpp"

namespace compat = tessary::compat;
using compat::Availability;
using compat::Capability;
using compat::EditionId;
using compat::IdentitySource;
using compat::Stage;
using compat::SupportStatus;
using compat::UnavailableReason;

namespace {

// A build text that the registry pins for FM27. It is compared as a whole, so one trailing space
// is enough to miss it.
constexpr const char* PINNED_FM27 = "27.0.0+2486695";

// The major is 26 for FM26 and 27 for the others, Unknown included, so the unknown edition case
// carries a known major and is still refused.
compat::GameIdentity identity(EditionId edition, IdentitySource source, SupportStatus status,
                              std::optional<std::string> build) {
    compat::GameIdentity id;
    id.edition = edition;
    id.major = edition == EditionId::Fm26 ? 26 : 27;
    id.build = std::move(build);
    id.source = source;
    id.status = status;
    return id;
}

Availability unavailable(UnavailableReason reason, Stage stage) {
    return Availability::no(reason, stage);
}

} // namespace

TEST(CapabilityAvailability, FollowsTheIdentityRulesInOrder) {
    struct Case {
        const char* label;
        compat::GameIdentity identity;
        Capability capability;
        Availability expected;
    };
    const auto VR = IdentitySource::VersionResource;
    // The first rows show the order. A refusing status wins over a known edition, and an identity
    // taken from the install folder is refused even when its status is Supported. For FM26 the
    // status then settles it, whatever the build text, or without one. FM27 needs more: either the
    // exact pinned build or a status of VerifiedOnRead, and in both cases a capability that is
    // certified. MemoryRead passes there, while SaveFileDecode and Analysis do not.
    std::vector<Case> cases{
        {"unknown build status", identity(EditionId::Fm26, VR, SupportStatus::UnknownBuild, "26.3.2+2329565"),
         Capability::MemoryRead, unavailable(UnavailableReason::UnknownBuild, Stage::None)},
        {"unsupported version wins even for FM26",
         identity(EditionId::Fm26, VR, SupportStatus::UnsupportedVersion, "26.3.2+2329565"),
         Capability::MemoryRead, unavailable(UnavailableReason::UnsupportedVersion, Stage::None)},
        {"FM26 from the install folder",
         identity(EditionId::Fm26, IdentitySource::InstallFolder, SupportStatus::Supported, std::nullopt),
         Capability::Analysis, unavailable(UnavailableReason::UnknownBuild, Stage::None)},
        {"unknown edition", identity(EditionId::Unknown, VR, SupportStatus::Supported, "28.0.0+1"),
         Capability::MemoryRead, unavailable(UnavailableReason::UnknownBuild, Stage::None)},
        {"FM26 supported, any build text",
         identity(EditionId::Fm26, VR, SupportStatus::Supported, "26.9.9+1"), Capability::TervaneMod,
         Availability::yes()},
        {"FM26 newer patch", identity(EditionId::Fm26, VR, SupportStatus::SupportedNewerPatch, std::nullopt),
         Capability::Analysis, Availability::yes()},
        {"FM27 pinned build, certified capability",
         identity(EditionId::Fm27, VR, SupportStatus::DetectedNotCertified, PINNED_FM27),
         Capability::MemoryRead, Availability::yes()},
        {"FM27 pinned build, uncertified capability reports its stage",
         identity(EditionId::Fm27, VR, SupportStatus::DetectedNotCertified, PINNED_FM27),
         Capability::SaveFileDecode, unavailable(UnavailableReason::NotCertified, Stage::None)},
        {"FM27 other build text",
         identity(EditionId::Fm27, VR, SupportStatus::DetectedNotCertified, "27.0.0+2486695 "),
         Capability::MemoryRead, unavailable(UnavailableReason::NotCertified, Stage::None)},
        {"FM27 verified on read without build text",
         identity(EditionId::Fm27, VR, SupportStatus::VerifiedOnRead, std::nullopt), Capability::MemoryRead,
         Availability::yes()},
        {"FM27 verified on read, uncertified capability",
         identity(EditionId::Fm27, VR, SupportStatus::VerifiedOnRead, std::nullopt), Capability::Analysis,
         unavailable(UnavailableReason::NotCertified, Stage::None)},
    };
    for (const auto& c : cases) {
        // Adds the label to a failure message, since the rows share one assertion.
        SCOPED_TRACE(c.label);
        EXPECT_EQ(compat::capability_availability(c.identity, c.capability), c.expected);
    }
}

TEST(CapabilityAvailability, ReportsTheRegistryStageOfAnUncertifiedPinnedCapability) {
    // A copy, so raising the stage here does not reach the tests that use the built-in registry.
    // at() throws if the edition or capability is absent, where operator[] would add an empty
    // entry.
    compat::Registry registry = compat::compat_registry();
    registry.editions.at("fm27").capabilities.at(Capability::Analysis).stage = Stage::FeatureVerified;
    auto id = identity(EditionId::Fm27, IdentitySource::VersionResource, SupportStatus::DetectedNotCertified,
                       PINNED_FM27);
    // The raised stage is reported but does not make the capability available: FEATURE_VERIFIED is
    // still answered with NotCertified.
    EXPECT_EQ(compat::capability_availability(registry, id, Capability::Analysis),
              unavailable(UnavailableReason::NotCertified, Stage::FeatureVerified));
    // Without a pinned build the registry's stage is not reported.
    id.build = "27.0.1+1";
    EXPECT_EQ(compat::capability_availability(registry, id, Capability::Analysis),
              unavailable(UnavailableReason::NotCertified, Stage::None));
}

TEST(CapabilityAvailability, WritesItsJsonForms) {
    // An available capability has no reason or stage keys at all. The comparison is on the dumped
    // text, so the order of the keys counts too.
    EXPECT_EQ(compat::availability_json(Availability::yes()).dump(), R"({"state":"available"})");
    EXPECT_EQ(compat::availability_json(unavailable(UnavailableReason::NotCertified, Stage::None)).dump(),
              R"({"state":"unavailable","reason":"not_certified","stage":"NONE"})");
    // The writer passes on the reason and stage it is given, also in a pair that the identity
    // rules above do not produce.
    compat::CapabilityAvailability entry{Capability::SaveFileDecode,
                                         unavailable(UnavailableReason::UnknownBuild, Stage::CareerData)};
    EXPECT_EQ(
        compat::capability_availability_json(entry).dump(),
        R"({"capability":"save_file_decode","availability":{"state":"unavailable","reason":"unknown_build","stage":"CAREER_DATA"}})");
}

TEST(CapabilityGate, AnswersPerEditionWithoutARunningGame) {
    EXPECT_TRUE(compat::capability_gate(EditionId::Fm26, Capability::TacticImport));
    EXPECT_FALSE(compat::capability_gate(EditionId::Fm27, Capability::TervaneMod));
    // Import and export pass for both editions, although FM27 is refused TervaneMod just above:
    // the gate looks at the capability as well as the edition.
    for (auto capability :
         {Capability::TacticImport, Capability::ShortlistImport, Capability::ShortlistExport}) {
        EXPECT_TRUE(compat::capability_gate(EditionId::Fm26, capability));
        EXPECT_TRUE(compat::capability_gate(EditionId::Fm27, capability));
    }
    EXPECT_FALSE(compat::capability_gate(EditionId::Unknown, Capability::TacticImport));

    // FM27 needs some pinned build, whichever.
    compat::Registry registry = compat::compat_registry();
    // Takes the release off the first recognised build, which leaves FM27 without a pin and closes
    // its gate. FM26 has no such condition and stays open.
    registry.editions.at("fm27").recognised_builds[0].release.reset();
    EXPECT_FALSE(compat::capability_gate(registry, EditionId::Fm27, Capability::TacticImport));
    EXPECT_TRUE(compat::capability_gate(registry, EditionId::Fm26, Capability::TacticImport));
}

TEST(ReleasePins, MatchTheProductTextExactly) {
    auto pins = compat::release_pins_for(EditionId::Fm27, PINNED_FM27);
    // Stops the test if there is no pin, since pins[0] is read next.
    ASSERT_EQ(pins.size(), 1u);
    EXPECT_EQ(pins[0].plugin_size, 433986560u);
    EXPECT_TRUE(compat::has_pinned_build(EditionId::Fm27, PINNED_FM27));
    EXPECT_TRUE(compat::release_pins_for(EditionId::Fm27, "27.0.0+2486695 ").empty());
    // No pins are listed for this FM26 build. That does not stop FM26 from being supported,
    // because its rules do not ask for a pin.
    EXPECT_TRUE(compat::release_pins_for(EditionId::Fm26, "26.3.2+2329565").empty());
    EXPECT_FALSE(compat::has_pinned_build(EditionId::Fm26, "26.3.2+2329565"));

    // An injected registry with two pins of one build lists them in build order.
    compat::Registry registry = compat::compat_registry();
    // A full copy of the entry, changed before it is added. It keeps the build text and differs in
    // digest and distribution, so both entries match the same query.
    auto extra = registry.editions.at("fm27").recognised_builds[0];
    extra.release->plugin_sha256 = std::string(64, 'c');
    extra.release->distribution = "epic";
    registry.editions.at("fm27").recognised_builds.push_back(extra);
    auto both = compat::release_pins_for(registry, EditionId::Fm27, PINNED_FM27);
    ASSERT_EQ(both.size(), 2u);
    // The added entry comes second because it was appended last.
    EXPECT_EQ(both[1].distribution, "epic");
}

TEST(CompatError, TextFormsFollowTheCodeSubjectDetailShape) {
    using E = compat::CompatError;
    struct Case {
        E error;
        std::string expected;
    };
    // The text is compat, the code, the subject and the detail, joined by colons. Suspended has no
    // detail but keeps the last colon, so the number of parts stays the same. A detail may contain
    // spaces. Other is the exception: its message is given as it is, without the prefix.
    std::vector<Case> cases{
        {E{E::FileUnverified{"tactic", "cat 22002299"}}, "compat:file_unverified:tactic:cat 22002299"},
        {E{E::FileUnverified{"shortlist_staff", "no header"}},
         "compat:file_unverified:shortlist_staff:no header"},
        {E{E::WrongEdition{EditionId::Unknown, EditionId::Fm27}}, "compat:wrong_edition:unknown:fm27"},
        {E{E::NotCertified{Capability::Analysis, EditionId::Fm27}}, "compat:not_certified:analysis:fm27"},
        {E{E::Suspended{Capability::TervaneMod}}, "compat:suspended:tervane_mod:"},
        {E{E::Other{"unexpected end of file"}}, "unexpected end of file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.error.text(), c.expected);
    }
}
