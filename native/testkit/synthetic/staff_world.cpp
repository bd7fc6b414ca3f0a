#include "synthetic/staff_world.hpp"

#include <map>
#include <optional>
#include <span>
#include <utility>

#include "core/panic.hpp"

namespace tessary::testkit::synthetic {

namespace {
namespace staff_world {

using enum StaffRoutine;

// Game globals (reference RVAs): the season id the team gate compares, the person table, its switch byte,
// the game settings and the date object.
constexpr std::uint64_t SEASON_RVA = 0x5820e58;
constexpr std::uint64_t PERSON_TABLE_RVA = 0x5820778;
constexpr std::uint64_t TABLE_SWITCH_RVA = 0x5820e20;
constexpr std::uint64_t SETTINGS_RVA = 0x5820770;
constexpr std::uint64_t DATE_OBJECT_RVA = 0x58262c0;
// The season id, unless an earlier share set one.
constexpr std::int32_t WORLD_SEASON = 2027;
// The date object's slot 0x28 as the staff pick reads it.
constexpr std::uint64_t DATE_SLOT_28 = 0xe5a3b0;
// The person slot 0x1a8 that answers true: the rater pick then asks the score pick.
constexpr std::uint64_t SLOT_1A8_TRUE = 0xf6e340;
// The event flag and the event system the manager's event term reads; the event type it looks for and the
// manager's value at +0xd6.
constexpr std::uint64_t EVENT_FLAG_RVA = 0x581c36a;
constexpr std::uint64_t EVENT_SYSTEM_RVA = 0x580eaf0;
constexpr std::int16_t MATCHING_EVENT = 1009;
constexpr std::uint16_t MANAGER_EVENT_VALUE = 40;
// The manager slot 0x1a8 that answers false.
constexpr std::uint64_t ANSWERS_FALSE = 0xfd0190;
// The settings byte whose bit 2 narrows the staff list by job.
constexpr std::uint64_t SETTINGS_NARROWING = 0x5a;

// The jobs: the search job, the rater job, the job of the holders' own contracts, the job of the two staff
// members the score pick weighs and a job the switch gives no parent path.
constexpr std::uint8_t SEARCH_JOB = 162;
constexpr std::uint8_t RATER_JOB = 150;
constexpr std::uint8_t STAFF_JOB = 2;
constexpr std::uint8_t PICKED_JOB = 20;
constexpr std::uint8_t PARENT_LIST_JOB = 151;
// The scores of the two staff members the score pick weighs.
constexpr std::int16_t LOWER_SCORE = 7;
constexpr std::int16_t HIGHER_SCORE = 30;

class StaffWorld {
public:
    StaffWorld(ImageBuilder& builder, GameWriter& writer, G1StoredDate today, std::uint64_t managed_team)
        : builder_(builder), writer_(writer), base_(builder.module_base()), rvas_(reference_rvas()),
          today_(today), managed_team_(managed_team) {}

    std::vector<StaffCase> lay_out() {
        lay_out_globals();
        lay_out_rater_club();
        lay_out_parent_roles();
        lay_out_recent_event();
        return std::move(cases_);
    }

private:
    void add(StaffRoutine routine, std::string what, std::vector<std::uint64_t> arguments,
             std::vector<std::uint64_t> answer, std::string refusal = {}) {
        cases_.push_back(
            {routine, std::move(what), std::move(arguments), std::move(answer), std::move(refusal)});
    }
    std::uint64_t global(std::uint64_t rva) const { return builder_.read_u64(base_ + rvas_(rva)); }

    // The staff selection's switch tables and scoring case; the date object gains a table with its slot 0x28
    // (an earlier share's object without one); the settings object, unless an earlier share's is there.
    void lay_out_globals() {
        season_ = static_cast<std::int32_t>(global(SEASON_RVA) & 0xffffffff);
        if (season_ == 0) {
            season_ = WORLD_SEASON;
            write_global_u32(writer_, base_, rvas_, SEASON_RVA, static_cast<std::uint32_t>(season_));
        }
        if ((global(TABLE_SWITCH_RVA) & 0xff) != 1)
            PANIC("the staff share needs the switch byte G 0x5820e20 set");
        if (global(PERSON_TABLE_RVA) == 0) PANIC("the staff share needs the person table at G 0x5820778");
        const std::uint64_t date = global(DATE_OBJECT_RVA);
        if (date == 0) PANIC("the staff share needs the date object at G 0x58262c0");
        if (builder_.read_u64(date) != 0) PANIC("the date object at G 0x58262c0 has a table already");
        writer_.write_u64(date, lay_out_vtable(writer_, base_, rvas_, {{0x28, DATE_SLOT_28}}));
        const std::uint64_t settings = global(SETTINGS_RVA);
        if (settings == 0)
            lay_out_game_settings(writer_, base_, rvas_, 0);
        else if ((builder_.read_u64(settings + SETTINGS_NARROWING) & 0x4) != 0)
            PANIC("the game settings at G 0x5820770 narrow the staff list by job");
        lay_out_role_holder_tables(writer_, base_, rvas_, {});
        lay_out_staff_job_tables(writer_, base_, rvas_);
        lay_out_staff_score_mode(writer_, base_, rvas_, false);
        gate_ = lay_out_team_gate(writer_, {.competition_id = season_});
    }

    // Adds the persons to the alternative vector of the person table; gives the id of the first.
    std::uint32_t add_persons(std::span<const std::uint64_t> persons) {
        const std::uint64_t table = global(PERSON_TABLE_RVA);
        const std::uint64_t old = builder_.read_u64(table + 0x80);
        std::vector<std::uint64_t> entries;
        if (old != 0)
            for (std::uint64_t at = builder_.read_u64(old); at < builder_.read_u64(old + 8); at += 8)
                entries.push_back(builder_.read_u64(at));
        const auto first = static_cast<std::uint32_t>(entries.size());
        entries.insert(entries.end(), persons.begin(), persons.end());
        writer_.write_u64(table + 0x80, lay_out_pointer_vector(writer_, entries));
        return first;
    }

    std::uint64_t team(std::uint8_t type, std::uint64_t club, std::optional<std::uint64_t> manager = {}) {
        return lay_out_g1_team(
            writer_, {.byte_28 = type, .club = club, .competition_50 = gate_.holder, .manager = manager});
    }

    // A staff member under contract with the club: job `job` for `on` (a team of the club of type 5 when 0).
    StaffMember member(std::uint64_t club, std::uint8_t job,
                       const std::map<std::uint64_t, std::uint64_t>& slots, std::int16_t score,
                       std::uint64_t on = 0) {
        if (on == 0) on = team(5, club);
        const std::uint64_t contract =
            lay_out_staff_job_contract(writer_, base_, rvas_, {.primary_team = on, .primary_job = job});
        return lay_out_staff_member(writer_, base_, rvas_,
                                    {.slots = slots, .contract = contract, .score = score});
    }

    // The rater club, the human manager's: his current team becomes its first team (of type 0, its club at
    // +0x30, the season's competition at +0x50 and a manager at +0x80 beside the reader's class pointer and
    // id), and the cases name the club as the routines reach it from that team. Its role list names the
    // search job's holder and the rater job's, whose slot 0x1a8 answers true, so the rater is the staff
    // member the score pick chooses for the club's senior team (its first team, whose manager answers an
    // object at his slot 0x6a0): of the two on the club's staff list the one of the higher score, listed
    // second.
    void lay_out_rater_club() {
        if (managed_team_ == 0) PANIC("the staff share needs the human manager's current team");
        if (builder_.read_u64(managed_team_ + 0x30) != 0 || builder_.read_u64(managed_team_ + 0x80) != 0)
            PANIC("the human manager's current team belongs to a club already");
        const std::uint64_t manager = lay_out_g1_manager(writer_, base_, rvas_, {}).manager;
        const std::uint64_t first = managed_team_;
        writer_.write_u8(first + 0x28, 0);
        writer_.write_u64(first + 0x30, lay_out_staff_club(writer_, base_, rvas_, {}));
        writer_.write_u64(first + 0x50, gate_.holder);
        writer_.write_u64(first + 0x80, manager);
        const std::uint64_t club = builder_.read_u64(first + 0x30);
        const std::uint64_t second = team(0, club);
        const std::uint64_t teams = writer_.allocate(16);
        writer_.write_u64(teams, first);
        writer_.write_u64(teams + 8, second);
        write_vector_bounds(writer_, club + 0x18, teams, teams + 16);
        const StaffMember searcher = member(club, STAFF_JOB, {}, WORLD_SEARCH_CONTEXT);
        const StaffMember job_holder = member(club, STAFF_JOB, {{0x1a8, SLOT_1A8_TRUE}}, 0);
        const std::uint64_t people[] = {searcher.sub_object, job_holder.sub_object};
        const std::uint32_t id = add_persons(people);
        const RoleItemLayout items[] = {{.id = id, .job = SEARCH_JOB}, {.id = id + 1, .job = RATER_JOB}};
        write_club_role_list(writer_, club, lay_out_role_list(writer_, items));
        const StaffMember lower = member(club, PICKED_JOB, {}, LOWER_SCORE, first);
        const StaffMember higher = member(club, PICKED_JOB, {}, HIGHER_SCORE, first);
        const std::uint64_t staff[] = {lower.staff, higher.staff};
        write_club_staff(writer_, club, staff);

        add(StaffSelectTeamRater, "the first team: the search holder and the score pick's sub-object",
            {first}, {searcher.sub_object, higher.sub_object});
        add(RaterOpsClubRater, "the score pick's staff member of the higher score", {club}, {higher.staff});
        add(RaterOpsFirstTeamManager, "the first team's manager answers an object", {club}, {1});
        add(SearchContext, "the search holder's value and the club's rater",
            {static_cast<std::uint64_t>(today_.day & 0x1ff), today_.year, club},
            {static_cast<std::uint64_t>(WORLD_SEARCH_CONTEXT), higher.staff});
    }

    // A club of the known class without a role list, whose first team's manager answers false at his slot
    // 0x1a8, linked (kind 4) to a parent club whose own list names the holder of job 151 (a job the switch
    // gives no parent path), a staff member under contract with the parent: the walk from the club goes on to
    // the parent, whose first team's manager passes the check, and finds him there.
    void lay_out_parent_roles() {
        const std::uint64_t parent_manager =
            lay_out_g1_manager(writer_, base_, rvas_, {.slot_1a8 = ANSWERS_FALSE}).manager;
        const std::uint64_t parent = lay_out_staff_club(writer_, base_, rvas_, {});
        write_club_teams(parent, team(0, parent, parent_manager));
        const std::uint64_t contract = lay_out_staff_job_contract(
            writer_, base_, rvas_,
            {.primary_team = lay_out_g1_team(writer_, {.club = parent}), .primary_job = STAFF_JOB});
        const StaffMember holder = lay_out_staff_member(writer_, base_, rvas_, {.contract = contract});
        const std::uint64_t people[] = {holder.sub_object};
        const RoleItemLayout item{.id = add_persons(people), .job = PARENT_LIST_JOB};
        write_club_role_list(writer_, parent, lay_out_role_list(writer_, std::span(&item, 1)));

        const std::uint64_t own_manager =
            lay_out_g1_manager(writer_, base_, rvas_, {.slot_1a8 = ANSWERS_FALSE}).manager;
        const std::uint64_t club =
            lay_out_staff_club(writer_, base_, rvas_, {.links = {{.target = parent, .type = 4}}});
        write_club_teams(club, team(0, club, own_manager));
        add(StaffSelectRoleHolder, "a club without a role list: the holder on its parent's",
            {club, PARENT_LIST_JOB, 0, 1, 1}, {holder.sub_object});
        add(StaffSelectRoleHolder, "the parent's own list", {parent, PARENT_LIST_JOB, 0, 1, 1},
            {holder.sub_object});
    }

    // The event flag G 0x581c36a and the event system G 0x580eaf0, which no earlier share sets; a club whose
    // first team's manager holds a value at +0xd6, and a person whose event list (at his VB2 + 0x20) holds an
    // event of ten days back about him and an older one, 40 days back, past the cut-off of 30 days, before
    // it: the walk stops at the older one, and the recent one, of the type the term looks for, leads into
    // the reference resolution; one of another type adds nothing.
    void lay_out_recent_event() {
        if ((global(EVENT_FLAG_RVA) & 0xff) != 0 || global(EVENT_SYSTEM_RVA) != 0)
            PANIC("the staff share's event globals are taken");
        write_global_u8(writer_, base_, rvas_, EVENT_FLAG_RVA, 1);
        write_global_u64(writer_, base_, rvas_, EVENT_SYSTEM_RVA, lay_out_object(writer_, 0x20));
        const G1Manager manager = lay_out_g1_manager(writer_, base_, rvas_, {});
        writer_.write_u16(manager.manager + 0xd6, MANAGER_EVENT_VALUE);
        const std::uint64_t first = lay_out_g1_team(writer_, {.manager = manager.manager});
        const std::uint64_t club = lay_out_g1_club(writer_, {.teams = {first}});
        writer_.write_u64(first + 0x30, club);
        const auto dated = [&](int days_back, std::int16_t type) {
            return lay_out_manager_event(
                writer_, {.date = {static_cast<std::uint16_t>((today_.day & 0x1ff) - days_back), today_.year},
                          .type = type,
                          .refs = {{.target = lay_out_event_target(writer_, 5), .byte_8 = 1, .flags = 1}}});
        };
        if ((today_.day & 0x1ff) <= 40) PANIC("the staff share's events would leave today's year");
        const G1Person about = lay_out_g1_person(writer_, base_, rvas_, {});
        const std::uint64_t older = dated(40, MATCHING_EVENT);
        const std::uint64_t recent = dated(10, MATCHING_EVENT);
        const std::uint64_t events[] = {older, recent};
        lay_out_event_list(writer_, about.vbase2, events);
        const G1Person other = lay_out_g1_person(writer_, base_, rvas_, {});
        const std::uint64_t other_events[] = {dated(10, MATCHING_EVENT + 1)};
        lay_out_event_list(writer_, other.vbase2, other_events);

        add(EventListByDate, "the walk stops at the event older than 30 days", {about.vbase2, 30}, {recent});
        add(ManagerEventTerm, "the manager's recent event about the person", {about.person, club, 500}, {},
            "0xd9bc10 reference resolution (registry) not ported");
        add(ManagerEventTerm, "an event of another type adds nothing", {other.person, club, 500}, {500});
    }

    void write_club_teams(std::uint64_t club, std::uint64_t first) {
        const std::uint64_t teams = writer_.allocate(8);
        writer_.write_u64(teams, first);
        write_vector_bounds(writer_, club + 0x18, teams, teams + 8);
    }

    ImageBuilder& builder_;
    GameWriter& writer_;
    std::uint64_t base_;
    BuildRvas rvas_;
    G1StoredDate today_;
    std::uint64_t managed_team_;
    std::int32_t season_ = 0;
    TeamGate gate_;
    std::vector<StaffCase> cases_;
};

} // namespace staff_world
} // namespace

std::string_view staff_routine_name(StaffRoutine routine) {
    switch (routine) {
    case StaffRoutine::StaffSelectTeamRater:
        return "staff_select_team_rater";
    case StaffRoutine::RaterOpsClubRater:
        return "rater_ops_club_rater";
    case StaffRoutine::RaterOpsFirstTeamManager:
        return "rater_ops_first_team_manager";
    case StaffRoutine::SearchContext:
        return "search_context";
    case StaffRoutine::StaffSelectRoleHolder:
        return "staff_select_role_holder";
    case StaffRoutine::EventListByDate:
        return "event_list_by_date";
    case StaffRoutine::ManagerEventTerm:
        return "manager_event_term";
    }
    return "?";
}

std::vector<StaffCase> lay_out_staff_world(ImageBuilder& builder, GameWriter& writer, G1StoredDate today,
                                           std::uint64_t managed_team) {
    return staff_world::StaffWorld(builder, writer, today, managed_team).lay_out();
}

} // namespace tessary::testkit::synthetic
