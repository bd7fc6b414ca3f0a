/*
 * Holds the compatibility registry as one JSON text compiled into the program and hands it out
 * through a single accessor. The compiler sees only a raw string, so a missing comma or a misspelt
 * key still builds and shows up only when something parses the text. Each edition has the same
 * three parts: recognised builds, the container-file signatures per kind of file, and capabilities
 * with a stage, inventory ids and evidence. Both editions name the same eleven capabilities with
 * the same inventory ids and differ in stage and evidence. The raw string ends at the first )json"
 * sequence, so no value may contain it.
 */
#include "compat/registry.hpp"

namespace tessary::compat {

namespace {

// The whole compatibility registry. Changing what the program supports means editing this document and
// building a new program; it is never written or read from disk.
constexpr std::string_view BUILTIN_DOCUMENT = R"json({
  "schema": "fmt.compat.registry/1",
  "description": "Per edition: the recognised game builds (FM27 builds also name their certified distributed copies by release pin), the container-file signatures verified for import and export, and how far each capability is certified. A capability is offered to users only at RELEASE_ACCEPTED; every stage above NONE must cite evidence.",
  "stages": ["NONE", "RECOGNISED_BUILD", "FILE_FORMAT", "MEMORY_STRUCTURES", "CAREER_DATA", "FEATURE_VERIFIED", "RELEASE_ACCEPTED"],
  "editions": {
    "fm26": {
      "major": 26,
      "label": "Football Manager 26",
      "recognised_builds": [
        {
          "product": "26.3.2+2329565",
          "evidence": [{"kind": "file", "ref": "certification/fm26/build-26.3.2.md"}]
        }
      ],
      "file_formats": {
        "tactic": [
          {"member": ".tac", "tag": "cat", "version": "22002242",
           "evidence": [{"kind": "measurement", "ref": "237 of 237 FM26 tactic exports checked"}]}
        ],
        "shortlist_player": [
          {"member": ".slf", "tag": "fls", "version": "020001",
           "evidence": [{"kind": "measurement", "ref": "5 of 5 FM26 player shortlist exports checked"},
                        {"kind": "file", "ref": "certification/fm26/shortlist-format.md"}]}
        ],
        "shortlist_staff": [
          {"member": ".ssf", "tag": "fss", "version": "020001",
           "evidence": [{"kind": "measurement", "ref": "1 of 1 FM26 staff shortlist export checked"},
                        {"kind": "file", "ref": "certification/fm26/shortlist-format.md"}]}
        ],
        "save": [
          {"member": "game_info", "tag": "", "version": "26.0.0+0",
           "evidence": [{"kind": "file", "ref": "certification/fm26/save-summary.md"}]}
        ]
      },
      "capabilities": {
        "running_game_detection": {"stage": "RELEASE_ACCEPTED", "inventory": ["career.build_gate"],
                                   "evidence": [{"kind": "release", "ref": "v1.13.1"}]},
        "memory_read": {"stage": "RELEASE_ACCEPTED",
                        "inventory": ["player.bulk_read", "career.game_date", "player.fast_reload"],
                        "evidence": [{"kind": "release", "ref": "v1.13.1"}]},
        "save_file_decode": {"stage": "RELEASE_ACCEPTED", "inventory": ["career.save_identity"],
                             "evidence": [{"kind": "release", "ref": "v1.13.1"}]},
        "career_mapping": {"stage": "RELEASE_ACCEPTED",
                           "inventory": ["career.manager_scope", "career.save_db_identity", "compat.save_db_schema"],
                           "evidence": [{"kind": "release", "ref": "v1.13.1"}]},
        "player_club_records": {"stage": "RELEASE_ACCEPTED",
                                "inventory": ["player.identity_bio", "attr.visible", "attr.ca_pa_reputation",
                                              "player.squad_membership", "club.directory_profile", "nation.squads",
                                              "staff.read"],
                                "evidence": [{"kind": "release", "ref": "v1.13.1"}]},
        "roles_positions": {"stage": "RELEASE_ACCEPTED",
                            "inventory": ["role.catalog", "attr.position_familiarity", "role.fit_scoring"],
                            "evidence": [{"kind": "release", "ref": "v1.13.1"}]},
        "tactic_import": {"stage": "RELEASE_ACCEPTED", "inventory": ["tactic.import_fmf"],
                          "evidence": [{"kind": "release", "ref": "v1.13.1"}]},
        "shortlist_import": {"stage": "RELEASE_ACCEPTED", "inventory": ["recruit.shortlists_fmf"],
                             "evidence": [{"kind": "release", "ref": "v1.13.1"}]},
        "shortlist_export": {"stage": "RELEASE_ACCEPTED", "inventory": ["recruit.shortlists_fmf"],
                             "evidence": [{"kind": "release", "ref": "v1.13.1"}]},
        "analysis": {"stage": "RELEASE_ACCEPTED",
                     "inventory": ["analysis.page", "analysis.compare", "moneyball.scoring"],
                     "evidence": [{"kind": "release", "ref": "v1.13.1"}]},
        "tervane_mod": {"stage": "RELEASE_ACCEPTED", "inventory": ["tervane.companion"],
                        "evidence": [{"kind": "release", "ref": "v1.6.0"}]}
      }
    },
    "fm27": {
      "major": 27,
      "label": "Football Manager 27",
      "recognised_builds": [
        {
          "product": "27.0.0+2486695",
          "evidence": [{"kind": "file", "ref": "certification/fm27/build-27.0.0.md"},
                       {"kind": "file", "ref": "certification/fm27/memory-layout-27.0.0.md"},
                       {"kind": "file", "ref": "placeholder: the Steam copy's game_plugin.dll digest is not yet recorded; the pin's all-zero sha256 matches no real file"}],
          "release": {"plugin_size": 433986560,
                      "plugin_sha256": "0000000000000000000000000000000000000000000000000000000000000000",
                      "distribution": "steam"}
        }
      ],
      "file_formats": {
        "tactic": [
          {"member": ".tac", "tag": "cat", "version": "22002244",
           "evidence": [{"kind": "file", "ref": "certification/fm27/tactic-format.md"},
                        {"kind": "file", "ref": "certification/fm27/tactic-samples.md"}]}
        ],
        "shortlist_player": [
          {"member": ".slf", "tag": "fls", "version": "020001",
           "evidence": [{"kind": "file", "ref": "certification/fm27/shortlist-format.md"},
                        {"kind": "file", "ref": "certification/fm27/shortlist-samples.md"}]}
        ],
        "shortlist_staff": [
          {"member": ".ssf", "tag": "fss", "version": "020001",
           "evidence": [{"kind": "file", "ref": "certification/fm27/shortlist-format.md"},
                        {"kind": "file", "ref": "certification/fm27/shortlist-samples.md"}]}
        ],
        "save": []
      },
      "capabilities": {
        "running_game_detection": {"stage": "RELEASE_ACCEPTED", "inventory": ["career.build_gate"],
                                   "evidence": [{"kind": "file", "ref": "certification/fm27/build-gate.md"},
                                                {"kind": "file", "ref": "certification/fm27/build-27.0.0.md"}]},
        "memory_read": {"stage": "RELEASE_ACCEPTED",
                        "inventory": ["player.bulk_read", "career.game_date", "player.fast_reload"],
                        "evidence": [{"kind": "file", "ref": "certification/fm27/player-read.md"},
                                     {"kind": "file", "ref": "certification/fm27/game-date.md"},
                                     {"kind": "file", "ref": "certification/fm27/fast-reload.md"}]},
        "save_file_decode": {"stage": "NONE", "inventory": ["career.save_identity"], "evidence": []},
        "career_mapping": {"stage": "RELEASE_ACCEPTED",
                           "inventory": ["career.manager_scope", "career.save_db_identity", "compat.save_db_schema"],
                           "evidence": [{"kind": "file", "ref": "certification/fm27/manager-scope.md"},
                                        {"kind": "file", "ref": "certification/fm27/save-db-identity.md"}]},
        "player_club_records": {"stage": "RELEASE_ACCEPTED",
                                "inventory": ["player.identity_bio", "attr.visible", "attr.ca_pa_reputation",
                                              "player.squad_membership", "club.directory_profile", "nation.squads",
                                              "staff.read"],
                                "evidence": [{"kind": "file", "ref": "certification/fm27/player-records.md"},
                                             {"kind": "file", "ref": "certification/fm27/club-records.md"},
                                             {"kind": "file", "ref": "certification/fm27/staff-records.md"}]},
        "roles_positions": {"stage": "RELEASE_ACCEPTED",
                            "inventory": ["role.catalog", "attr.position_familiarity", "role.fit_scoring"],
                            "evidence": [{"kind": "file", "ref": "certification/fm27/role-catalog.md"},
                                         {"kind": "file", "ref": "certification/fm27/positions.md"}]},
        "tactic_import": {"stage": "RELEASE_ACCEPTED", "inventory": ["tactic.import_fmf"],
                          "evidence": [{"kind": "file", "ref": "certification/fm27/tactic-format.md"}]},
        "shortlist_import": {"stage": "RELEASE_ACCEPTED", "inventory": ["recruit.shortlists_fmf"],
                             "evidence": [{"kind": "file", "ref": "certification/fm27/shortlist-format.md"}]},
        "shortlist_export": {"stage": "RELEASE_ACCEPTED", "inventory": ["recruit.shortlists_fmf"],
                             "evidence": [{"kind": "file", "ref": "certification/fm27/shortlist-format.md"}]},
        "analysis": {"stage": "NONE", "inventory": ["analysis.page", "analysis.compare", "moneyball.scoring"],
                     "evidence": []},
        "tervane_mod": {"stage": "NONE", "inventory": ["tervane.companion"], "evidence": []}
      }
    }
  }
})json";

} // namespace

// Returns the text unparsed, so a caller has to parse it before it can look up an edition or a
// stage. Signature versions are quoted because they are texts with significant zeros: "020001" as
// a JSON number would be malformed. Entries are separate per edition even where they agree: both
// editions give "020001" for player shortlists, while tactics differ, "22002242" for fm26 and
// "22002244" for fm27. An empty array is a valid entry too: fm27 has no "save" signature, and its
// three capabilities at NONE carry empty evidence, so a reader must accept lists without elements.
std::string_view builtin_registry_document() {
    // The view points into a string literal with static storage, so it stays valid until the
    // program ends, costs no copy and may be kept or shared between threads, which can only read
    // it. It is also a constant initialised at compile time, so a call during the start-up of
    // other static objects already sees the full text. Its first character is the opening brace
    // and its last the closing one, because the raw string begins and ends right at them; the
    // length leaves out the literal's terminating zero.
    return BUILTIN_DOCUMENT;
}

} // namespace tessary::compat
