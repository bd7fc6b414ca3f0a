#pragma once

#include <istream>
#include <ostream>

// The script engine of memory_probe: the interpreter run over memory that a script lays out.
//
// One line each, words separated by blanks; empty lines and lines whose first word begins with `#` are
// ignored. Numbers are decimal (a leading `-` allowed) or `0x` hexadecimal. Lines take effect in order:
//   TYPE ADDRESS VALUE   TYPE one of u8 u16 u32 u64 i8 i16 i32 i64 f32 f64 bytes; ADDRESS a number or
//                        `base+N`; VALUE an integer in the type's range, a decimal number or `nan` (f32,
//                        f64), or an even number of hexadecimal digits (bytes). Stored little-endian.
//   module BASE SIZE     the game module from this line on (before the first: 0x180000000, 0x6000000)
//   call ADDRESS [ARG...] runs the code at ADDRESS on a fresh machine over the memory as it stands and
//                        answers `rax 0x...` or `stop ` and the stop's text form
//   classify NAME        answers `family N`, the imported function's family
//   imports BASE         the import map of the module at BASE (this memory as both the image's readers):
//                        `imports` and ` 0x...:FAMILY` per entry in ascending address order
//   tls BASE             its TLS template: `tls LENGTH HEX`
//                        (both answer `failed ` and the image reader's text on an error)
//   score_args CANDIDATE W0 W1 W2 W3
//                        the score arguments on a fresh machine: `args 0x... 0x... 0x...`
// The run configuration of the enumerate lines that follow (RVAs relative to the module; answers nothing;
// whatever is not given is 0 or empty):
//   facts wall START END | facts alloc|identity|draw|tls_flag RVA | facts never|plain RVA (adds to the list)
//   stub value RVA options O1,O2,... [memo]
//   stub bool RVA options O1,O2,... sites S1,S2,...
//   stub branch RVA TAKEN FALL
//   stub int RVA options O1,O2,... sites RVA:CHECK:LIMIT,...   (stubs in the order given)
//   template LENGTH      a zero TLS template of that length: non-plain runs (plain without one)
//   thread MAIN_ID TLS_INDEX TLS_WORD
//   enumerate ENTRY_RVA [ARG...]
//                        enumerate_paths over the memory as it stands (a fresh page source, the module in
//                        force, its own import map or none when it has no readable import directory, no
//                        time limit, 64 paths and 256 outcomes per pass, no observations or captures) with
//                        the arguments given: `enumeration N complete` (or `truncated`), then ` | ` and each
//                        outcome's result as `call` answers it
// The ported game routines (interest27/native), run on the script's thread, so that the active build
// profile and the thread's diagnostics carry from one port line to the next:
//   ctx PERSON CLUB RATER DAY YEAR FLAGS MODE CLUB_LEVEL
//                        the evaluation context of the port lines that follow (all 0 before the first);
//                        its module base is that of the module in force when a port runs
//   translate R1:B1 R2:B2 ...
//                        installs a build profile whose forward table holds these pairs (reference RVA:
//                        running-build RVA) and whose reverse table their swaps; with no pair both tables
//                        are present and empty. `translate off` installs the reference build's again, the
//                        one in force at the start
//   build 27.1.0 | build reference
//                        installs that compiled-in build profile (27.1.0's, which translates through its
//                        table, or the reference build's, which translates nothing) for the lines that
//                        follow, in place of a translate line's
//   process PID          the memory of that running process, read through the process layer, lies beneath
//                        the script's own bytes, which win byte by byte: a byte a memory line wrote is read
//                        from the script, any other from the process where it maps one, else as the
//                        script's page holds it (zero) or not at all. Every line that reads memory reads it
//                        so. The module is then the process's game_plugin.dll unless a module line came
//                        before (one after replaces it, as always); a process without that module needs
//                        one. A later process line replaces the process
//   interpreter on|off   arms the interpreter on the script's thread for the port and drive lines that
//                        follow (off at the start; interp_port_lines.hpp): each runs under a configuration
//                        made afresh over the memory and module as they stand, with the synthetic module's
//                        image facts; a set-up that fails is the line's error
//   port ROUTINE [ARG...] runs the routine named as the game-memory access layer names it (read_u8 ...
//                        read_u64, read_f32, read_pair, read_vector, virtual_base, virtual_target,
//                        expect_virtual_target, person_vbase4, person_id_e8, resolve_link, person_age,
//                        person_age_in_context), to_build_rva / to_reference_rva, or one of Gate 1's
//                        (gate1_port_lines.hpp: its object calls g1_global_u8 ... g1_team_58_or_50, its
//                        lists g1_player_list, gate1_rules, g1_find_active_entry, g1_rules_fallback,
//                        g1_person_rules, gate1_clauses, g1_date_roll, g1_competition_cache, its checks
//                        g1_club_id_filter ... g1_jump_kind_list, g1_offer_scan, gate1_binary_search,
//                        g1_recent_history_item, g1_person_660_date, gate1_walk and gate1_entry), or one
//                        of the score routines (score_port_lines.hpp: search_context, record_kind_parts,
//                        score_club_entry, score_cache_lookup, score_cache_read, the manager records'
//                        first_team_manager_record, find_person_record, record_is_current,
//                        object_table_entry, the person's club's person_contract_team,
//                        person_contract_at_club, club_link_walk, linked_club, contract_kind,
//                        hybrid_job_team, SCORE's score_main, main_position_code,
//                        team_competition_with_id, competition_nation_flag, contract_state,
//                        position_share_factor, truncating_to_i32, and vtordisp_adjust,
//                        person_main_contract, person_team_or_job, person_team_or_job_at, staff_job), or
//                        one of the rater routines (rater_port_lines.hpp: rater_estimate and the
//                        candidate's readers stored_estimate ... read_today, rater_staff_path,
//                        rater_mode1_estimate and the view's small routines staff_fit_shading ...
//                        ap_condition_byte, rater_judgement, league_rating_mean, read_k_f64,
//                        staff_job_level, staff_specialism, staff_attribute, manager_style_code,
//                        stats_pair_sum, stat_sum, attribute_reader), or one of the club routines
//                        (club_port_lines.hpp: the judgement's rater_modes, best_position_index,
//                        position_rating_by_index, staff_attribute_by_id, position_attribute_adjust, the
//                        rater table's rater_mode_hint, club_level_stamp, non_club_level_stub,
//                        continental_stub, unported_165cad0_stub, team_score_closure, the club level's
//                        club_idn_level, club_level_case, club_level_check, club_nation_entry,
//                        club_team_value_raw, and club_first_team, link_list, team_club_nation), or one
//                        of the modifier routines (modifier_port_lines.hpp: the relation and link
//                        modifiers club_relations_step ... club_person_relations, the club move's
//                        person_c262 and its tests club_team_value ... person_competition_team, the
//                        nation change's club_nation_level, person_links_nation, the nationality's
//                        person_nation_via_league, nationality_factor, nationality_check,
//                        person_team_slot, person_sub_680, manager_flag_6a0, the
//                        contract checks contract_byte_57 ... rater_boost, rule G3's scan_rule_list,
//                        read_club_relation, read_player_club_relation, collect_relations, and
//                        known_class_call, contract_vt88; scan_rule_list takes its
//                        inputs as words), or one of the hook routines (hook_port_lines.hpp: the manager
//                        level path manager_level_path, club_comp_flag, club_comp_flag_fallback,
//                        comp_entry_negative, read_k_tthr, read_k_dbl, person_c150_flag, the club links'
//                        club_parent_link, club_links_entry, jump_table_target, the competition-object
//                        dates object_children_walk, object_first_child, stage_dates_before, the hook
//                        adapters league_stage_dispatch, league_stage_environment, hook_club_links ...
//                        hook_jump_table, the candidate-offer path's candidate_offer_path,
//                        offer_path_hook, events_since, negotiation_guard, the club-evaluator hooks
//                        special_team_ids, special_team_hook ... contract_flag_hook and their readers
//                        person_list_guard ... contract_end_date, club_finance_competition, the
//                        evaluators' walks club_nation_finance, walk_club_teams_objectives,
//                        walk_person_links_nation, eval_person_team_competition, league_stage_entry
//                        (no answers are handed to them: each runs its ported routine), and the ring
//                        hooks ring_find, ring_find_oracle, team_value_guard, team0_value, club_competition,
//                        contract_ring_guard, contract_expiry_guard, date_31_days_before), or one of the
//                        chain routines (chain_port_lines.hpp: the club-link chain's contract_kind_entry ...
//                        club_link_to_self, team_club, block_chain_count, sorted_rows_find,
//                        team_manager_check, rtti_dynamic_cast), or the
//                        thread's translation records (profile_port_lines.hpp: rva_diagnostics, the
//                        first reference RVA that had no translation, and target_diagnostics, the first
//                        slot target that matched no expected function; no arguments), or one of the date
//                        routines (date_port_lines.hpp: the dates and ages read_game_today ...
//                        days_to_today, the evaluators' contract accessors contract_clause_present ...
//                        id_refs_release_check, the contract date and expiry test contract_byte_56 ...
//                        days_since_game_date, and date_year_day_math), or one of the known-class calls
//                        (known_class_port_lines.hpp: person_vcall_1c8 ... person_vcall_3f0,
//                        contract_vcall_88, contract_vcall_slots, vtordisp_back, virtual_slot_rva,
//                        club_record_jump_table, read_team_club, jump_table_case, person_vcall_1a8 ...
//                        person_vcall_6a0, staff_select_ctx_field, contract_vcall_50 ... contract_vcall_68,
//                        staff_select_manager_link, first_team_manager_check), or the oracle's
//                        (oracle_port_lines.hpp: oracle_pending, no arguments, the option count of the
//                        point the last other port line left pending, or `none`, and the contract-history
//                        ring's contract_ring_slots, its slot addresses blank-separated or `none`,
//                        ring_item_undated, contract_ring_clause_check, contract_ring_best_item), or the
//                        profile run (build_run_port_lines.hpp: install_build_profile DIGEST EXPERIMENTAL,
//                        an empty evaluation under the profile chosen for a game module of that digest, the
//                        experimental option 0 or 1, the FMT_INTEREST27_ANY_BUILD test switch read from
//                        the probe's environment; the profile in force before it is again after it), or one
//                        of the relation routines (relation_port_lines.hpp: person_links_relations ...
//                        record_lazy_value), or one of the team accessors and person item lists
//                        (accessor_port_lines.hpp), or one of the contract grade and loan term routines
//                        (grade_port_lines.hpp), or the interpreted SCORE (interp_port_lines.hpp:
//                        interpreted_score), or one of the nation and stage rules, rules exemption and
//                        human-manager routines (rules_port_lines.hpp), or one of the rules entry and
//                        contract clauses routines (rules_entry_port_lines.hpp), or one of the transfer
//                        window and club rules routines (window_port_lines.hpp), or one of the shared
//                        queries, person accessors and person records (query_port_lines.hpp), or one of
//                        the stage queries (stage_port_lines.hpp), or one of the kind refinement and
//                        settings position routines (settings_port_lines.hpp), or one of the stage
//                        position records and team stage position routines (stage_position_port_lines.hpp),
//                        with its
//                        arguments after the memory source, module base and context, in its order; a label is
//                        one word, ids, day counts and estimates may be negative, flags 0 or 1, a float as an
//                        f32 line's value. A routine taking Gate 1's context or today's date gets this
//                        memory, the module in force and the ctx line's day and year; one taking an
//                        evaluation context runs on the ctx line's whole context (score_club_entry then takes
//                        the cache mode, rater_estimate the type, the rater and the two flags,
//                        rater_staff_path R, the mode and the skip flag, club_nation_entry the club and the
//                        value, team_score_closure the team). score_cache_lookup takes PERSON TEAM RATER MODE
//                        (the default option bytes); score_main takes PERSON TEAM CLUB NON_CLUB RATER,
//                        NON_CLUB 1 passing the team as a non-club team; the routines that reach SCORE's
//                        operations use the production table. gate1_entry takes its input as one word,
//                        PERSON,CLUB,MODULE_BASE, SEARCH_CONTEXT,DAY,YEAR,VERDICT_VALUE, and runs at that
//                        module base. rater_modes takes PERSON RATER POSITION_CODE MODE (the option bytes 0).
//                        manager_level_path takes the flag pair as one word VALIDITY,VALUE and the
//                        running value and answers the new value followed by the pair as the routine
//                        left it; ring_find names its predicate (type_6 ... second_code).
//                        The staff selection's routines are those of staff_port_lines.hpp.
//                        The manager details, event lists and manager records: manager_port_lines.hpp.
//                        The league-standing term of a person's interest: links_port_lines.hpp.
//                        The league stage entry's own routines: league_stage_port_lines.hpp.
//                        The competition entry test and the objectives term: objectives_port_lines.hpp.
//                        The home-return term: home_port_lines.hpp. The money term:
//                        finance_term_port_lines.hpp.
//                        The club form and playing-style terms: club_form_port_lines.hpp.
//                        The club and team eligibility tables: eligibility_port_lines.hpp.
//                        The competition season gate and the city and nationality term: city_port_lines.hpp.
//                        The club nation state term and its lookups: club_nation_port_lines.hpp.
//                        The secondary-competition term: secondary_port_lines.hpp.
//                        The club team and contract veto: team_contract_port_lines.hpp.
//                        The club evaluator's own terms: evaluator_terms_port_lines.hpp.
//                        The oracle's contract inputs: contract_inputs_port_lines.hpp.
//                        The club evaluator's bonus entries: bonus_port_lines.hpp.
//                        The person evaluator and its records term: person_eval_port_lines.hpp.
//                        The club evaluator: club_eval_port_lines.hpp.
//                        The oracle's entry into SCORE and its walk: oracle_entry_port_lines.hpp.
//                        The club interest inputs and rule G3's gate: interest_inputs_port_lines.hpp.
//                        The person contract term and its contract level: person_contract_port_lines.hpp.
//                        Answers `value R` or `refusal TEXT`: addresses, pointers and RVAs in hexadecimal
//                        with 0x, other integers in decimal (the typed reads' values too), single floats as
//                        %.9g, booleans true or false, `none` for no value, read_vector's begin then count,
//                        g1_date_roll's year then day, g1_person_660_date's day then year, g1_offer_scan's
//                        found then the offer (none when none was found), search_context's c (signed) then
//                        the rater, record_kind_parts' level then bonus, score_cache_read's `hit` and the
//                        level or `miss`, read_today's day then year, doubles as %.17g (league_rating_mean
//                        `none` without a mean), club_team_value_raw's value signed or `none`, the hook
//                        routines' dates as the day word then the year, their lists blank-separated or
//                        `empty`, a routine that passes as `none`, the translation records' recorded RVA
//                        or `clear` while nothing is recorded, install_build_profile's label of the profile
//                        the evaluation ran under, or `refusal` and the run's code (buildUnsupported,
//                        experimentalOff)
//   choices LIST | choices off
//                        each port line that follows runs, from its start, inside an enumeration of the
//                        oracle whose prefix is LIST (option indexes joined by commas, `-` for the empty
//                        prefix), or outside any (`off`, the start state)
//   drive port ROUTINE [ARG...]
//                        runs that port line's routine under the oracle's driver, whatever the choices
//                        line: `paths N`, then for each completed path in the driver's order ` | `, its
//                        option indexes joined by commas (`-` for none), a blank and the answer as the
//                        port line prints it; no point is pending after it
// Every 4 KiB page a memory line wrote a byte of is readable, zero where nothing was written; every other
// address is unreadable (beneath them all, a process line's process).
namespace tessary::testkit {

// Runs the script: one answer line on `out` for each line that answers. A malformed or unknown line writes
// `error N: ...` (N its line number) on `err` and ends the run; the answer is the exit status, 2 then, else
// 0.
int run_memory_probe_script(std::istream& script, std::ostream& out, std::ostream& err);

} // namespace tessary::testkit
