#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "interest27/native/eval_context.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// What the tests of the rater routines share: a candidate, a rater with his staff fields, job, team and
// club, and the game's switches, dates and constants, laid out in the memory of one build.
// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::rater_fixture {

using score_fixture::Build;
using score_fixture::MODULE;
using testkit::synthetic::G1CandidateFields;
using testkit::synthetic::G1ListEntry;
using testkit::synthetic::G1Person;
using testkit::synthetic::G1PersonLayout;
using testkit::synthetic::G1StaffFields;
using testkit::synthetic::G1StoredDate;
using testkit::synthetic::PersonClass;

// Globals and constants the rater routines read.
inline constexpr std::uint64_t FORM_SWITCH = 0x581c387;
inline constexpr std::uint64_t FORM_OBJECT = 0x581e9f0;
inline constexpr std::uint64_t PLAIN_ABILITY = 0x581c351; // also the date mode of the evaluators' today
inline constexpr std::uint64_t K_NEAR = 0x4c4c130;
inline constexpr std::uint64_t K_FAR = 0x4d906d8; // also the raise of the rater's view
inline constexpr std::uint64_t K_CA = 0x4d8e68c;
inline constexpr std::uint64_t K_LOWER = 0x4dc5a44;
inline constexpr std::uint64_t K_ATTRIBUTE = 0x4c02c38;
inline constexpr std::uint64_t K_OTHER_CLUB = 0x4c07510;
inline constexpr std::uint64_t K_RELATION = 0x4d90718;

inline constexpr G1StoredDate TODAY{100, 2026};

// A candidate whose fields give round figures: ability 120, second ability 160, stored estimate 140, a
// value of 6000 (120 × 50), every shading attribute 10.
inline G1CandidateFields plain_candidate_fields() {
    G1CandidateFields fields;
    for (std::uint8_t n = 0; n <= 70; ++n)
        fields.attributes[n] = 10;
    fields.ability = 120;
    fields.second_ability = 160;
    fields.estimate = 140;
    fields.value_260 = 6000;
    return fields;
}

struct WorldSpec {
    // The candidate: his age on TODAY (born on day 50), layout, vtordisp, id and fields.
    std::uint8_t age = 22;
    PersonClass candidate_layout = PersonClass::B;
    std::int32_t candidate_vtordisp = 0;
    std::uint32_t candidate_id = 1000;
    G1CandidateFields fields = plain_candidate_fields();
    std::map<std::uint64_t, std::uint64_t> candidate_full_slots; // over candidate_slot_rvas()
    std::map<std::uint64_t, std::uint64_t> candidate_slots;
    bool candidate_in_rater_team = false; // the candidate's own team is the rater's club's first team
    // The rater: layout, vtordisp, id, staff bytes and slots.
    PersonClass rater_layout = PersonClass::A;
    std::int32_t rater_vtordisp = 0;
    std::uint32_t rater_id = 2000;
    G1StaffFields staff{60, 60};
    std::map<std::uint64_t, std::uint64_t> rater_slots;
    // His job (a plain one unless `job_kind_rva` says otherwise; kinds 0 so that the staff's fit is 0),
    // the job's team at +0x10 and +0x18 (the first team of the rater's club unless `job_team` is false),
    // and whether his own team field says he is employed by that club.
    bool job = true;
    std::uint64_t job_kind_rva = 0x319a50;
    std::uint8_t job_type = 0;
    std::uint8_t job_second_type = 0;
    bool job_team = true;
    bool rater_employed = false;
    // The staff's relations (VB2 + 0x50), given the laid-out candidate.
    std::function<std::vector<G1ListEntry>(const G1Person& candidate)> relations;
    // The date object's stamp (one year before TODAY: 365 days).
    G1StoredDate stamp{100, 2025};
};

// Game memory of one build with the rater world laid out.
struct RaterMemory : score_fixture::ScoreMemory {
    RaterMemory(Build build, const WorldSpec& spec = {}) : ScoreMemory(build) {
        using namespace testkit::synthetic;
        global_u8(FORM_SWITCH, 0);
        global_u8(PLAIN_ABILITY, 0);
        write_game_today(writer, MODULE, rvas, TODAY);
        date_object = lay_out_date_object(writer, MODULE, rvas, spec.stamp);
        f32(K_NEAR, 0.5F);
        f32(K_FAR, 0.25F);
        f32(K_CA, 1.0F);
        f32(K_LOWER, -0.5F);
        f32(K_ATTRIBUTE, 0.0078125F);
        f32(K_OTHER_CLUB, 0.015625F);
        f32(K_RELATION, 0.0078125F);

        first_team = lay_out_g1_team(writer, {.id = 77});
        const std::uint64_t teams[] = {first_team};
        club = lay_out_g1_club(writer, {.id = 7, .teams = {teams[0]}});
        writer.write_u64(first_team + 0x30, club);

        G1PersonLayout c;
        c.layout = spec.candidate_layout;
        c.vtordisp = spec.candidate_vtordisp;
        c.id = spec.candidate_id;
        c.birth_day = 50;
        c.birth_year = static_cast<std::uint16_t>(TODAY.year - spec.age);
        c.candidate = spec.fields;
        c.full_object_slots = spec.candidate_full_slots;
        c.slots = spec.candidate_slots;
        if (spec.candidate_in_rater_team) c.team = first_team;
        candidate = lay_out_g1_person(writer, MODULE, rvas, c);

        G1PersonLayout r;
        r.layout = spec.rater_layout;
        r.vtordisp = spec.rater_vtordisp;
        r.id = spec.rater_id;
        r.birth_day = 50;
        r.birth_year = 1980;
        r.staff = spec.staff;
        r.slots = spec.rater_slots;
        if (spec.rater_employed) r.team = first_team;
        if (spec.job) {
            const std::uint64_t team = spec.job_team ? first_team : 0;
            job = lay_out_g1_contract(writer, MODULE, rvas,
                                      {.kind_rva = spec.job_kind_rva,
                                       .team = team,
                                       .field_18 = team,
                                       .type = spec.job_type,
                                       .byte_c2 = spec.job_second_type});
            r.contract = job;
        }
        if (spec.relations) {
            const std::vector<G1ListEntry> entries = spec.relations(candidate);
            r.player_list = lay_out_player_list(writer, entries);
        }
        rater = lay_out_g1_person(writer, MODULE, rvas, r);
    }

    void f32(std::uint64_t rva, float value) {
        testkit::synthetic::write_global_f32(writer, MODULE, rvas, rva, value);
    }

    // The evaluation of the candidate on TODAY.
    EvalContext context() const {
        return {.person = candidate.person, .module_base = MODULE, .day = TODAY.day, .year = TODAY.year};
    }

    // The rater's sub-object R and his staff object S.
    std::uint64_t r() const { return rater.sub_object; }
    std::uint64_t s() const { return rater.slot_660_object; }

    // The candidate's field at +offset, as the read log records it.
    std::uint64_t field(std::uint64_t offset) const { return candidate.person + offset; }

    // The position of the first read at `address` in the log, or the log's length when there is none.
    std::size_t first_read(std::uint64_t address) const {
        const auto log = memory.read_log();
        for (std::size_t i = 0; i < log.size(); ++i)
            if (log[i].address == address) return i;
        return log.size();
    }
    bool was_read(std::uint64_t address) const { return first_read(address) < memory.read_log().size(); }

    G1Person candidate;
    G1Person rater;
    std::uint64_t first_team = 0;
    std::uint64_t club = 0;
    std::uint64_t job = 0;
    std::uint64_t date_object = 0;
};

} // namespace tessary::interest27::native::rater_fixture
