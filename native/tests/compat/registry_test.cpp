/*
 * Checks how the compat registry, a JSON document compiled into the program, is decoded and
 * validated, and how the compat enums and GameIdentity appear in JSON. Most registry tests parse a
 * fresh copy of the built-in document, change one thing in it, and compare the outcome of loading
 * it with an exact string. Decoding faults carry the prefix "compat registry: ", while broken
 * validation rules give their message bare, which shows the stage a document failed at. The edits
 * assume the built-in contents that the first test pins down.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "compat/enums.hpp"
#include "compat/game_identity.hpp"
#include "compat/registry.hpp"
#include "core/panic.hpp"
#include "json/decode.hpp"
#include "json/encode.hpp"

namespace compat = tessary::compat;
using Json = nlohmann::ordered_json;

namespace {

// Parses anew on each call, so a test may alter its copy freely without touching the registry or
// another case.
Json builtin() {
    return Json::parse(compat::builtin_registry_document());
}

// Folds success and failure into one string so that tables can compare both the same way;
// "(loaded)" is this helper's own marker, not a message from the loader.
std::string load_error(const Json& document) {
    auto loaded = compat::load_compat_registry(document.dump());
    return loaded ? std::string("(loaded)") : loaded.error();
}

// Returns a reference into doc, so assigning to it edits the document. A misspelt key does not
// fail here: operator[] adds a null entry, and the mistake surfaces only as an unexpected load
// result.
Json& cap(Json& doc, const char* edition, const char* capability) {
    return doc["editions"][edition]["capabilities"][capability];
}

// Builds an entry that meets the other pin rules, with evidence cited and a non-zero size, so that
// a case can break one rule at a time. Passing nullptr for distribution leaves the key out
// altogether, which the loader treats as no distribution.
Json pinned_build(const std::string& product, const std::string& sha, Json distribution = "steam") {
    Json build = {{"product", product},
                  {"evidence", Json::array({{{"kind", "file"}, {"ref", "x"}}})},
                  {"release", {{"plugin_size", 1000}, {"plugin_sha256", sha}}}};
    if (!distribution.is_null()) build["release"]["distribution"] = distribution;
    return build;
}

// 64 lowercase hex digits pass the form check on a digest. Two different values are needed so that
// a case can add two pins without tripping the rule against a repeated digest.
const std::string SHA_A(64, 'a');
const std::string SHA_B(64, 'b');

} // namespace

TEST(CompatRegistry, BuiltInDocumentLoadsAndValidates) {
    const auto& registry = compat::compat_registry();
    EXPECT_EQ(registry.schema, "fmt.compat.registry/1");
    ASSERT_EQ(registry.editions.size(), 2u);
    const auto& fm26 = registry.editions.at("fm26");
    const auto& fm27 = registry.editions.at("fm27");
    EXPECT_EQ(fm26.major, 26);
    EXPECT_EQ(fm27.label, "Football Manager 27");
    EXPECT_EQ(fm26.capabilities.size(), 11u);
    EXPECT_EQ(fm27.capabilities.size(), 11u);
    // The list is empty but must exist: at() throws on a missing key, and validation rejects an
    // edition without a "save" list.
    EXPECT_TRUE(fm27.file_formats.at("save").empty());
    // Later tests edit recognised_builds[0] of fm27 and name its product, 27.0.0+2486695, in their
    // expected messages. A second build here or another order would mean revising them.
    ASSERT_EQ(fm27.recognised_builds.size(), 1u);
    const auto& pin = fm27.recognised_builds[0].release;
    ASSERT_TRUE(pin.has_value());
    EXPECT_EQ(pin->plugin_size, 433986560u);
    EXPECT_EQ(pin->plugin_sha256, compat::FM27_PLUGIN_SHA256_PLACEHOLDER);
    EXPECT_EQ(pin->distribution, "steam");
    // fm26 is supported by its major number, so its builds carry no pin; validation refuses one,
    // as rule 13 below shows.
    EXPECT_FALSE(fm26.recognised_builds[0].release.has_value());
    EXPECT_EQ(&compat::compat_registry(), &registry); // loaded once
}

TEST(CompatRegistry, DefectiveCompiledInDocumentStopsWithTheBrokenRule) {
    Json doc = builtin();
    doc["schema"] = "fmt.compat.registry/0";
    // The compiled-in loader panics where load_compat_registry would return an error. The panic
    // message is "compiled-in compat registry is valid: " followed by the message of the broken
    // rule, and FAIL() catches the case where nothing is thrown.
    try {
        compat::load_compiled_in_registry(doc.dump());
        FAIL() << "loaded";
    } catch (const tessary::Panic& panic) {
        EXPECT_EQ(panic.message(),
                  "compiled-in compat registry is valid: unexpected schema fmt.compat.registry/0");
    }
}

TEST(CompatRegistry, CapabilityStagesMatchTheCertificationTable) {
    const auto& registry = compat::compat_registry();
    for (auto capability : compat::ALL_CAPABILITIES) {
        SCOPED_TRACE(std::string(compat::json_name(capability)));
        EXPECT_EQ(registry.editions.at("fm26").capabilities.at(capability).stage,
                  compat::Stage::ReleaseAccepted);
        // These three are the fm27 capabilities still at None; on fm26 they are ReleaseAccepted
        // like the others. Moving a capability to another stage in the built-in document has to be
        // matched here.
        bool uncertified = capability == compat::Capability::SaveFileDecode ||
                           capability == compat::Capability::Analysis ||
                           capability == compat::Capability::TervaneMod;
        EXPECT_EQ(registry.editions.at("fm27").capabilities.at(capability).stage,
                  uncertified ? compat::Stage::None : compat::Stage::ReleaseAccepted);
    }
}

TEST(CompatRegistry, LoadsNullAndAbsentReleaseAlikeAndIgnoresUnknownKeys) {
    Json doc = builtin();
    // An explicit null reads as no pin. The stray keys that follow sit at three depths, in a
    // build, in a capability and at the top level, and none of them stops the load.
    doc["editions"]["fm26"]["recognised_builds"][0]["release"] = nullptr;
    doc["editions"]["fm26"]["recognised_builds"][0]["note"] = "ignored";
    doc["editions"]["fm27"]["capabilities"]["analysis"]["extra"] = 1;
    doc["surplus"] = {1, 2};
    auto loaded = compat::load_compat_registry(doc.dump());
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_FALSE(loaded->editions.at("fm26").recognised_builds[0].release.has_value());
}

TEST(CompatRegistry, RepeatedMapKeyReplacesButRepeatedRecordKeyFails) {
    std::string text(compat::builtin_registry_document());
    // A second "fm26" edition replaces the first in the editions map.
    std::string replaced = text;
    // Edits the text because a parsed Json object cannot hold one key twice. The search string is
    // 13 characters long, so the new entry lands just inside the brace, ahead of the built-in
    // fm26. The later entry wins, hence major 26 and not 99. The search depends on the spacing
    // used in the document.
    replaced.replace(
        replaced.find("\"editions\": {") + 13, 0,
        "\"fm26\": {\"major\": 99, \"label\": \"x\", \"recognised_builds\": [], \"file_formats\": {}, "
        "\"capabilities\": {}},");
    auto loaded = compat::load_compat_registry(replaced);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->editions.at("fm26").major, 26);

    std::string twice = text;
    // Both copies say 26, so the repetition itself is the fault and not a conflict of values. Map
    // keys may repeat, but the fields of a record may not.
    twice.replace(twice.find("\"major\": 26,"), 0, "\"major\": 26, ");
    EXPECT_EQ(compat::load_compat_registry(twice).error(), "compat registry: duplicate field `major`");
}

TEST(CompatRegistry, ParseAndTypeFaultsAreRegistryErrors) {
    struct Case {
        const char* label;
        std::function<void(Json&)> mutate;
        std::string expected;
    };
    // These faults stop the load during decoding, before any validation rule runs. Enum texts are
    // matched with their case, so "release_accepted" is not RELEASE_ACCEPTED, and 70000 is refused
    // because a u16 ends at 65535.
    std::vector<Case> cases{
        {"lowercase stage", [](Json& d) { cap(d, "fm26", "analysis")["stage"] = "release_accepted"; },
         "compat registry: unknown variant `release_accepted`, expected one of `NONE`, `RECOGNISED_BUILD`, "
         "`FILE_FORMAT`, `MEMORY_STRUCTURES`, `CAREER_DATA`, `FEATURE_VERIFIED`, `RELEASE_ACCEPTED`"},
        {"unknown capability",
         [](Json& d) { d["editions"]["fm26"]["capabilities"]["telepathy"] = cap(d, "fm26", "analysis"); },
         "compat registry: unknown variant `telepathy`, expected one of `running_game_detection`, "
         "`memory_read`, "
         "`save_file_decode`, `career_mapping`, `player_club_records`, `roles_positions`, `tactic_import`, "
         "`shortlist_import`, `shortlist_export`, `analysis`, `tervane_mod`"},
        {"missing label", [](Json& d) { d["editions"]["fm27"].erase("label"); },
         "compat registry: missing field `label`"},
        {"major out of range", [](Json& d) { d["editions"]["fm27"]["major"] = 70000; },
         "compat registry: invalid value: integer `70000`, expected u16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Json doc = builtin();
        c.mutate(doc);
        EXPECT_EQ(load_error(doc), c.expected);
    }
    // Input that breaks off in the middle is reported as an end-of-input error; only the start of
    // the message is compared, leaving what follows it open.
    auto broken = compat::load_compat_registry("{\"schema\": ");
    ASSERT_FALSE(broken);
    EXPECT_TRUE(broken.error().starts_with("compat registry: EOF while parsing")) << broken.error();
}

TEST(CompatRegistry, EachValidationRuleGivesItsMessage) {
    struct Case {
        const char* rule;
        std::function<void(Json&)> mutate;
        std::string expected;
    };
    // The loader reports a single message, so a case must either break one rule or break the
    // intended one before any other. The numbers in the labels follow the order of the rules.
    std::vector<Case> cases{
        {"1 schema", [](Json& d) { d["schema"] = "fmt.compat.registry/2"; },
         "unexpected schema fmt.compat.registry/2"},
        {"2 stages",
         [](Json& d) {
             // CAREER_DATA is left out here. The stage list must match in full, and the message
             // prints the list it found and then the one it expected.
             d["stages"] = {"NONE",
                            "RECOGNISED_BUILD",
                            "FILE_FORMAT",
                            "MEMORY_STRUCTURES",
                            "FEATURE_VERIFIED",
                            "RELEASE_ACCEPTED"};
         },
         "stage list [\"NONE\", \"RECOGNISED_BUILD\", \"FILE_FORMAT\", \"MEMORY_STRUCTURES\", "
         "\"FEATURE_VERIFIED\", "
         "\"RELEASE_ACCEPTED\"] != [\"NONE\", \"RECOGNISED_BUILD\", \"FILE_FORMAT\", \"MEMORY_STRUCTURES\", "
         "\"CAREER_DATA\", \"FEATURE_VERIFIED\", \"RELEASE_ACCEPTED\"]"},
        {"3 edition missing", [](Json& d) { d["editions"].erase("fm27"); }, "edition fm27 missing"},
        {"4 major", [](Json& d) { d["editions"]["fm26"]["major"] = 25; }, "edition fm26 has major 25"},
        {"5 capability missing",
         [](Json& d) { d["editions"]["fm27"]["capabilities"].erase("roles_positions"); },
         "fm27: capability roles_positions missing"},
        {"6 empty inventory", [](Json& d) { cap(d, "fm26", "memory_read")["inventory"] = Json::array(); },
         "fm26: memory_read names no inventory feature"},
        {"7 no evidence", [](Json& d) { cap(d, "fm27", "analysis")["stage"] = "CAREER_DATA"; },
         "fm27: analysis is at CareerData with no evidence"},
        {"8 accepted without pin",
         [](Json& d) { d["editions"]["fm27"]["recognised_builds"][0].erase("release"); },
         "fm27: running_game_detection is RELEASE_ACCEPTED but major 27 is not supported"},
        {"9 not covered",
         [](Json& d) {
             // analysis.page does belong to the inventory, so the message names only
             // analysis.nothing.
             cap(d, "fm26", "analysis")["not_covered"] = {"analysis.page", "analysis.nothing"};
         },
         "fm26: analysis lists analysis.nothing as not covered, but it is not in its inventory"},
        {"10 digest twice",
         [](Json& d) {
             // The two builds have different products, so the shared digest is the only clash. The
             // message shows just the start of the digest.
             auto& builds = d["editions"]["fm27"]["recognised_builds"];
             builds[0]["release"]["plugin_sha256"] = SHA_A;
             builds.push_back(pinned_build("27.0.1+1", SHA_A));
         },
         "fm27: the plugin sha256 aaaaaaaaaaaaaaaa is pinned twice"},
        {"11 two pins for one distribution",
         [](Json& d) {
             // No distribution counts as a value of its own: two pins of one product that both
             // lack it collide. The digests differ, otherwise the rule against a repeated digest
             // would answer first.
             auto& builds = d["editions"]["fm27"]["recognised_builds"];
             builds.push_back(pinned_build("27.0.1+1", SHA_A, nullptr));
             builds.push_back(pinned_build("27.0.1+1", SHA_B, nullptr));
         },
         "fm27: 27.0.1+1 has two pins for distribution None"},
        {"11 two steam pins",
         [](Json& d) {
             d["editions"]["fm27"]["recognised_builds"].push_back(pinned_build("27.0.0+2486695", SHA_A));
         },
         "fm27: 27.0.0+2486695 has two pins for distribution Some(\"steam\")"},
        {"12 unknown distribution",
         [](Json& d) { d["editions"]["fm27"]["recognised_builds"][0]["release"]["distribution"] = "gog"; },
         "fm27: release build 27.0.0+2486695 names unknown distribution gog"},
        {"13 pin on fm26",
         [](Json& d) {
             // This pin also has a malformed digest, "x", and a product that is not a 26 build.
             // Getting the rule 13 message shows that a pin on a generally supported major is
             // rejected before its contents are examined.
             d["editions"]["fm26"]["recognised_builds"].push_back(pinned_build("not-even-26", "x"));
         },
         "fm26: build not-even-26 carries a release pin on a generally-supported major"},
        {"14 no evidence on pinned build",
         [](Json& d) { d["editions"]["fm27"]["recognised_builds"][0]["evidence"] = Json::array(); },
         "fm27: release build 27.0.0+2486695 cites no evidence"},
        {"15 uppercase digest",
         [](Json& d) {
             // The length is right, so the capital letters alone make the pin malformed.
             d["editions"]["fm27"]["recognised_builds"][0]["release"]["plugin_sha256"] = std::string(64, 'A');
         },
         "fm27: release build 27.0.0+2486695 has a malformed pin"},
        {"15 zero size",
         [](Json& d) { d["editions"]["fm27"]["recognised_builds"][0]["release"]["plugin_size"] = 0; },
         "fm27: release build 27.0.0+2486695 has a malformed pin"},
        {"16 wrong major prefix",
         [](Json& d) { d["editions"]["fm27"]["recognised_builds"][0]["product"] = "28.0.0+1"; },
         "fm27: release build 28.0.0+1 is not a 27 build"},
        {"17 format list missing", [](Json& d) { d["editions"]["fm27"]["file_formats"].erase("save"); },
         "fm27: file format list save missing"},
        {"18 signature version",
         [](Json& d) { d["editions"]["fm26"]["file_formats"]["tactic"][0]["version"] = "2200224"; },
         "fm26: tactic signature version \"2200224\" must be 3–4 bytes of lowercase hex"},
    };
    // In the last case "2200224" has seven hex digits, which is three and a half bytes; the rule
    // takes six or eight, in lowercase.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        Json doc = builtin();
        c.mutate(doc);
        EXPECT_EQ(load_error(doc), c.expected);
    }
}

TEST(CompatRegistry, ValidationBoundariesThatPass) {
    struct Case {
        const char* label;
        std::function<void(Json&)> mutate;
    };
    std::vector<Case> cases{
        {"NONE with no evidence",
         [](Json& d) {
             // Evidence is demanded only above NONE: the same empty list fails in rule 7 above,
             // where the stage is CAREER_DATA.
             cap(d, "fm26",
                 "analysis") = {{"stage", "NONE"}, {"inventory", {"a.b"}}, {"evidence", Json::array()}};
         }},
        {"editions other than fm26 and fm27 load unchecked",
         [](Json& d) {
             // The copy gets major 1 but keeps a 27 build, which would break the rules on major
             // and product prefix if they were applied to it. It also repeats fm27's digest
             // without a complaint.
             d["editions"]["fm99"] = d["editions"]["fm27"];
             d["editions"]["fm99"]["major"] = 1;
         }},
        {"a second pin of the same product for another store",
         [](Json& d) {
             // A pin is unique by product and distribution together, so the steam pin of
             // 27.0.0+2486695 can stand beside an epic one, provided that the digests differ.
             d["editions"]["fm27"]["recognised_builds"].push_back(
                 pinned_build("27.0.0+2486695", SHA_A, "epic"));
         }},
        {"six-digit signature version and unchecked save list",
         [](Json& d) {
             // The signature rule does not reach the "save" list: "zz" is not hex and no evidence
             // is given, yet the document loads.
             d["editions"]["fm27"]["file_formats"]["save"] = {
                 {{"member", "x"}, {"tag", ""}, {"version", "zz"}, {"evidence", Json::array()}}};
         }},
        {"not_covered within inventory",
         [](Json& d) { cap(d, "fm26", "analysis")["not_covered"] = {"analysis.compare"}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Json doc = builtin();
        c.mutate(doc);
        EXPECT_EQ(load_error(doc), "(loaded)");
    }
}

// An enum value has up to two texts: the JSON one, exchanged with documents, and display_name,
// used in messages such as "analysis is at CareerData". JSON spelling differs by enum: snake case
// for most of those here, capitals for Stage, camel case for Kind. Decoding accepts the exact
// spelling only.
TEST(CompatEnums, WriteTheirJsonTextsAndReadThemExactly) {
    EXPECT_EQ(tessary::json::encode(compat::SupportStatus::SupportedNewerPatch), "supported_newer_patch");
    EXPECT_EQ(tessary::json::encode(compat::Stage::ReleaseAccepted), "RELEASE_ACCEPTED");
    EXPECT_EQ(tessary::json::encode(compat::EditionId::Unknown), "unknown");
    EXPECT_EQ(tessary::json::encode(compat::IdentitySource::InstallFolder), "install_folder");
    EXPECT_EQ(tessary::json::encode(compat::UnavailableReason::UnknownBuild), "unknown_build");
    EXPECT_EQ(tessary::json::encode(compat::Capability::TervaneMod), "tervane_mod");
    EXPECT_EQ(compat::display_name(compat::Stage::RecognisedBuild), "RecognisedBuild");
    EXPECT_EQ(compat::display_name(compat::SupportStatus::DetectedNotCertified), "DetectedNotCertified");
    EXPECT_EQ(compat::display_name(compat::ConnState::PluginOutdated), "PluginOutdated");

    EXPECT_EQ(tessary::json::decode<compat::Kind>(Json("staffYouth")).value(), compat::Kind::StaffYouth);
    EXPECT_EQ(tessary::json::decode<compat::Kind>(Json("staff_youth")).error(),
              "unknown variant `staff_youth`, expected one of `loan`, `staffReserves`, `staffYouth`");
    EXPECT_FALSE(tessary::json::decode<compat::Stage>(Json("none")).has_value());
}

TEST(CompatEnums, GameIdentityWritesItsFieldsInOrderWithNullMajor) {
    // major is left unset and must be written as null, not dropped. The dumped text is compared
    // instead of the parsed value, so the order of the keys is tested too.
    compat::GameIdentity identity;
    identity.edition = compat::EditionId::Fm27;
    identity.build = "27.0.0+2486695";
    identity.source = compat::IdentitySource::VersionResource;
    identity.status = compat::SupportStatus::DetectedNotCertified;
    identity.recognised_build = true;
    EXPECT_EQ(tessary::json::encode(identity).dump(),
              R"({"edition":"fm27","major":null,"build":"27.0.0+2486695","source":"version_resource",)"
              R"("status":"detected_not_certified","recognised_build":true})");
}
