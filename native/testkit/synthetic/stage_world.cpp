#include "synthetic/stage_world.hpp"

#include <array>
#include <bit>
#include <map>
#include <optional>
#include <utility>

#include "core/panic.hpp"

namespace tessary::testkit::synthetic {

namespace {
namespace stage_world {

using enum StageRoutine;

// Game globals (reference RVAs): the season id the live test compares, the competition table and its
// switch byte, the date object whose slots 0x318 and 0x320 the team stage position checks, the holder the
// vision check asks at slot 0x78, the club level's date mode, the stage fraction, the constants of the
// objectives walk and the stage kinds' ranks.
constexpr std::uint64_t SEASON_RVA = 0x5820e58;
constexpr std::uint64_t COMPETITION_TABLE_RVA = 0x5820728;
constexpr std::uint64_t TABLE_SWITCH_RVA = 0x5820e20;
constexpr std::uint64_t DATE_OBJECT_RVA = 0x58262c0;
constexpr std::uint64_t VISION_HOLDER_RVA = 0x581f5c8;
constexpr std::uint64_t LEVEL_MODE_RVA = 0x581c351;
constexpr std::uint64_t STAGE_FRACTION_RVA = 0x4d90660;
constexpr std::uint64_t RANK_TABLE_RVA = 0x4df0ea4;
constexpr std::uint64_t CLUB_SHARE_RVA = 0x4d8e68c;
constexpr std::uint64_t LEVEL_10_RVA = 0x4c03f70;
// What the date object's table holds at slot 0x28 (the staff share's), 0x318 and 0x320.
constexpr std::uint64_t DATE_SLOT_28 = 0xe5a3b0;
constexpr std::uint64_t DATE_SLOT_318 = 0xe507c0;
constexpr std::uint64_t DATE_SLOT_320 = 0xe50810;
constexpr std::uint64_t VISION_SLOT_78 = 0x1bcc510;

// The kind of the stage above the league sub-stages: the stage-kind switch answers true for it.
constexpr std::uint8_t UPPER_KIND = 3;
// The stages' own kind (+0x3a6): neither 8, 105 to 110 nor excluded, and one of 0, 1 and 14 without the
// parent scan's refusal of kind 0.
constexpr std::uint8_t STAGE_KIND = 1;
// The stage kinds' ranks (G 0x4df0ea4, kinds 0 to 21).
constexpr std::array<std::uint32_t, 22> STAGE_RANKS = {0, 100, 60, 90, 50, 10, 20, 70, 0, 0, 80,
                                                       5, 30,  0,  0,  40, 15, 15, 0,  0, 0, 0};
// The objective object's stage kind (+0x22) and its place (+0x23).
constexpr std::uint8_t OBJECTIVE_KIND = 3;
constexpr std::int8_t OBJECTIVE_PLACE = 10;
// The clubs' levels: the club's 8000 (case 10: 2000), the lower club's 4000 (1000).
constexpr std::int32_t CLUB_LEVEL = 8000;
constexpr std::int32_t LOWER_CLUB_LEVEL = 4000;
// The moving player's C +0x260 and the score the walks are handed.
constexpr std::int16_t MOVER_VALUE = 1234;
constexpr std::int32_t SCORE = 1000;
// The vision objective's place: the vision check recomputes the middle position at place + 1.
constexpr std::int32_t VISION_PLACE = 15;
// The position refinement's case of the club-link check.
constexpr std::uint64_t CLUB_LINK_CHECK = 0x13d5e20;
// The plain contract class (slot 0x88).
constexpr std::uint64_t PLAIN_CONTRACT = 0x319a50;

// A league: its competition, stage, sub-stage, settings and statistics.
struct League {
    std::uint64_t competition = 0;
    std::uint64_t stage = 0;
    std::uint64_t sub_stage = 0;
    std::uint64_t settings = 0;
    std::uint64_t stats = 0;
};

// A team's table record: the position bytes at +8, +9, +0xa, +0xb, +0xc, +0x10, +0x13, +0x14 and +0x15.
struct TeamRecord {
    std::uint8_t b8 = 0xff;
    std::uint8_t b9 = 0xff;
    std::uint8_t ba = 0xff;
    std::uint8_t bb = 0xff;
    std::uint8_t bc = 0xff;
    std::uint8_t b10 = 0xff;
    std::uint8_t b13 = 0xff;
    std::uint8_t b14 = 0xff;
    std::uint8_t b15 = 0xff;
};

class StageWorld {
public:
    StageWorld(ImageBuilder& builder, GameWriter& writer, G1StoredDate today)
        : builder_(builder), writer_(writer), base_(builder.module_base()), rvas_(reference_rvas()),
          today_(today) {}

    std::vector<StageCase> lay_out() {
        lay_out_globals();
        lay_out_leagues();
        lay_out_positions();
        lay_out_team_positions();
        lay_out_entries();
        lay_out_objectives();
        lay_out_links();
        return std::move(cases_);
    }

private:
    void add(StageRoutine routine, std::string what, std::vector<std::uint64_t> arguments,
             std::vector<std::uint64_t> answer, std::string refusal = {}) {
        cases_.push_back(
            {routine, std::move(what), std::move(arguments), std::move(answer), std::move(refusal)});
    }
    std::uint64_t global(std::uint64_t rva) const { return builder_.read_u64(base_ + rvas_(rva)); }
    float constant(std::uint64_t rva) const {
        return std::bit_cast<float>(static_cast<std::uint32_t>(global(rva) & 0xffffffff));
    }
    std::uint64_t object(std::uint64_t size) { return lay_out_object(writer_, size); }
    std::uint64_t vtable(const std::map<std::uint64_t, std::uint64_t>& slots) {
        return lay_out_vtable(writer_, base_, rvas_, slots);
    }

    // The switches, the competition table, the date object's and the vision holder's tables.
    void lay_out_globals() {
        season_ = static_cast<std::uint32_t>(global(SEASON_RVA) & 0xffffffff);
        if (season_ == 0) PANIC("the stage share needs the season id at G 0x5820e58");
        if ((global(TABLE_SWITCH_RVA) & 0xff) != 1)
            PANIC("the stage share needs the switch byte G 0x5820e20 set");
        if (global(COMPETITION_TABLE_RVA) != 0)
            PANIC("the competition table at G 0x5820728 is laid out already");
        if (global(VISION_HOLDER_RVA) != 0) PANIC("the object at G 0x581f5c8 is laid out already");
        const std::uint8_t mode = global(LEVEL_MODE_RVA) & 0xff;
        if (mode == 1 || mode == 2) PANIC("the club level's date mode G 0x581c351 refuses");
        if (global(STAGE_FRACTION_RVA) != 0) PANIC("the stage fraction at G 0x4d90660 is not 0");
        if (constant(CLUB_SHARE_RVA) != 0.75F || constant(LEVEL_10_RVA) != 0.25F)
            PANIC("the objectives' constants K 0x4d8e68c and K 0x4c03f70 are not 0.75 and 0.25");
        const std::uint64_t date = global(DATE_OBJECT_RVA);
        if (date == 0) PANIC("the stage share needs the date object at G 0x58262c0");
        writer_.write_u64(date,
                          vtable({{0x28, DATE_SLOT_28}, {0x318, DATE_SLOT_318}, {0x320, DATE_SLOT_320}}));
        const std::uint64_t holder = object(0x20);
        writer_.write_u64(holder, vtable({{0x78, VISION_SLOT_78}}));
        write_global_u64(writer_, base_, rvas_, VISION_HOLDER_RVA, holder);
        const std::uint8_t upper[] = {UPPER_KIND};
        lay_out_stage_kind_table(writer_, base_, rvas_, upper);
        // Kind 11 leads to the club-link check, every other kind to the case leaving the record.
        lay_out_position_kind_table(writer_, base_, rvas_, {{11, CLUB_LINK_CHECK}});
        for (std::size_t kind = 0; kind < STAGE_RANKS.size(); ++kind)
            write_global_u32(writer_, base_, rvas_, RANK_TABLE_RVA + 4 * kind, STAGE_RANKS[kind]);
        // The stage above every league sub-stage, reached through its competition (+0x70): no entries.
        const std::uint64_t up = lay_out_upper_stage(writer_, {.kind = UPPER_KIND});
        upper_competition_ = lay_out_stage_competition(writer_, up);
    }

    // A competition of the season with its live stage, a league sub-stage of `places` places, the stage's
    // cache (an entry keyed 2 before the first keyed 0xff, whose one slot caches position 0) and its
    // statistics.
    League league(std::uint8_t places, std::int8_t bottom, std::int8_t above_bottom) {
        League laid;
        laid.competition = lay_out_object(writer_, 0x200, 0, season_);
        writer_.write_u64(laid.competition + 0x60, object(0x20));
        laid.settings = lay_out_league_settings(writer_, {});
        writer_.write_u64(laid.settings, vtable({{0x58, 0x1f00390}}));
        writer_.write_u8(laid.settings + 0x3c, 0xff);
        write_settings_position(
            writer_, laid.settings,
            {.flags_7b = 0x4, .places = places, .count_96 = above_bottom, .count_97 = bottom});
        std::map<std::uint64_t, std::uint64_t> slots = league_stage_position_slots();
        slots[0x2d8] = 0x6f8ae0;
        slots[0xa0] = 0x207ebf0;
        slots[0x180] = 0x1efe2f0;
        laid.sub_stage = lay_out_league_sub_stage(
            writer_, base_, rvas_,
            {.settings = laid.settings, .competition = upper_competition_, .slots = slots});
        laid.stats = lay_out_stage_stats(writer_, laid.competition, 0xff);
        CachedSlotLayout cached;
        cached.first_id = 7;
        cached.kind = 11;
        cached.position = 0;
        PositionStageLayout stage;
        stage.cache = {
            {.count = 5, .key = 2, .built = 1, .slots = {cached}},
            {.count = static_cast<std::int8_t>(places), .key = 0xff, .built = 1, .slots = {cached}}};
        stage.cache[0].slots[0]->kind = 9;
        stage.competition = laid.competition;
        stage.kind = STAGE_KIND;
        stage.stats = laid.stats;
        stage.sub_stages = {laid.sub_stage};
        laid.stage = lay_out_position_stage(writer_, base_, rvas_, stage);
        writer_.write_u64(laid.competition + 0xb0, laid.stage);
        competitions_.push_back(laid.competition);
        return laid;
    }

    // A first team of `club` playing in the league with its table record, its holder's current objective
    // (none: 0); the club gets the team as its first.
    std::uint64_t first_team(std::uint64_t club, const League& in, const TeamRecord& r,
                             std::uint64_t objective) {
        const std::uint64_t team = object(0x100);
        writer_.write_u64(team + 0x30, club);
        writer_.write_u64(team + 0x50, in.competition);
        const std::uint64_t record = object(0x20);
        const std::pair<std::uint64_t, std::uint8_t> bytes[] = {{8, r.b8},     {9, r.b9},     {0xa, r.ba},
                                                                {0xb, r.bb},   {0xc, r.bc},   {0x10, r.b10},
                                                                {0x13, r.b13}, {0x14, r.b14}, {0x15, r.b15}};
        for (const auto& [at, value] : bytes)
            writer_.write_u8(record + at, value);
        // The holder: the competition table (+0x50/+0x58, one 24-byte entry) and the current objective.
        const std::uint64_t holder = object(0x100);
        const std::uint64_t table = object(24);
        writer_.write_u64(table, in.competition);
        writer_.write_u64(table + 8, record);
        writer_.write_u8(table + 0x10, 0xff);
        writer_.write_u64(holder + 0x50, table);
        writer_.write_u64(holder + 0x58, table + 24);
        writer_.write_u64(holder + 0xc8, objective);
        writer_.write_u64(team + 0xa0, holder);
        const std::uint64_t teams = writer_.allocate(8);
        writer_.write_u64(teams, team);
        write_vector_bounds(writer_, club + 0x18, teams, teams + 8);
        return team;
    }
    std::uint64_t club(std::int32_t level) {
        const std::uint64_t idn = object(0x100);
        writer_.write_u16(idn + 0xbc, today_.day);
        writer_.write_u16(idn + 0xbe, today_.year);
        writer_.write_u32(idn + 0xc4, static_cast<std::uint32_t>(level));
        return lay_out_g1_club(writer_, {.idn = idn});
    }

    void lay_out_leagues() {
        top_ = league(20, 3, 1);
        lower_ = league(22, 2, 1);
        // The competition table: the switch byte sends every look-up to the alternative array.
        write_competition_table(writer_, base_, rvas_, {}, competitions_, 1);
        // The club's current objective: kind 1, its vision list (one objective naming the top league's place
        // 15, of type 4 and order 2) and its objective object.
        const std::uint64_t vision = lay_out_vision_objective(
            writer_, base_, rvas_,
            {.competition_id = 0x19000000, .day = today_.day, .year = today_.year, .place = VISION_PLACE});
        const std::uint64_t current = object(0x100);
        writer_.write_u8(current + 0x74, 1);
        writer_.write_u64(current + 0x78,
                          lay_out_pointer_vector(writer_, std::vector<std::uint64_t>{vision}));
        objective_ = object(0x40);
        writer_.write_u8(objective_ + 0x22, OBJECTIVE_KIND);
        writer_.write_u8(objective_ + 0x23, static_cast<std::uint8_t>(OBJECTIVE_PLACE));
        writer_.write_u64(current + 0x80, objective_);
        club_ = club(CLUB_LEVEL);
        team_ = first_team(club_, top_, {.b8 = 3, .b9 = 17, .ba = 19, .bc = 6}, current);
        lower_club_ = club(LOWER_CLUB_LEVEL);
        lower_team_ = first_team(lower_club_, lower_, {.b8 = 5, .b9 = 20, .ba = 21, .bc = 7}, 0);
        // A team without a club, in the top league's table at position 4.
        clubless_ = object(0x100);
    }

    // stage_position_record over the settings of each league; the slot cached at 0.
    void lay_out_positions() {
        const auto position = [&](const League& in, std::string what, std::int8_t index,
                                  std::vector<std::uint64_t> answer, std::uint64_t team) {
            add(StagePositionRecord, std::move(what), {in.stage, static_cast<std::uint8_t>(index), team},
                std::move(answer));
        };
        constexpr std::uint64_t NONE = 0xffffffff;
        // 20 places, 3 at the bottom (kind 5 from 17), one above them (kind 15 from 16), kind 6 from
        // 20 - 20 / 11 - (3 + 1) - 1 = 14, kind 11 below 20 / 4 = 5; every other place kind 12.
        // The slot cached at 0 (kind 11, id 7): the club-link check leaves the first team's record, and lifts
        // the position of a null team's to 1.
        position(top_, "the slot the first entry keyed 0xff caches at 0", 0, {1, 11, 0, 7, 0xff}, team_);
        position(top_, "a null team lifts the cached position 0 to 1", 0, {1, 11, 1, 7, 0xff}, 0);
        position(top_, "a null team leaves kind 11 at 4", 4, {1, 11, 4, NONE, 0xff}, 0);
        position(top_, "one past the cached slots: the settings give kind 11 at 1", 1, {1, 11, 1, NONE, 0xff},
                 team_);
        position(top_, "kind 11 at 4", 4, {1, 11, 4, NONE, 0xff}, team_);
        position(top_, "not at 5", 5, {1, 12, 5, NONE, 0xff}, team_);
        position(top_, "kind 6 from 14", 14, {1, 6, 14, NONE, 0xff}, team_);
        position(top_, "not at 13", 13, {1, 12, 13, NONE, 0xff}, team_);
        position(top_, "kind 15 at 16", 16, {1, 15, 16, NONE, 0xff}, team_);
        position(top_, "kind 5 at 17", 17, {1, 5, 17, NONE, 0xff}, team_);
        position(top_, "kind 5 at the last place", 19, {1, 5, 19, NONE, 0xff}, team_);
        position(top_, "none at the place count", 20, {0, 0xff, 0xff, NONE, 0xff}, team_);
        position(top_, "none at -1", -1, {0, 0xff, 0xff, NONE, 0xff}, team_);
        // 22 places, c 2, d 1: kind 6 from 22 - 2 - 3 - 1 = 16.
        position(lower_, "kind 6 at 16 for n 22, c 2, d 1", 16, {1, 6, 16, NONE, 0xff}, team_);
        position(lower_, "not at 15 for n 22, c 2, d 1", 15, {1, 12, 15, NONE, 0xff}, team_);
        position(lower_, "kind 5 from 20 for n 22, c 2", 20, {1, 5, 20, NONE, 0xff}, team_);
    }

    // stage_team_position: kind 15 takes the id 111; the club's first team in mode 2 has its middle record
    // recomputed at the vision objective's place + 1.
    void lay_out_team_positions() {
        const auto team_position = [&](std::string what, std::uint64_t team, std::int8_t index,
                                       std::uint16_t mode, std::vector<std::uint64_t> answer) {
            add(StageTeamPosition, std::move(what),
                {top_.stage, static_cast<std::uint8_t>(index), team, mode}, std::move(answer));
        };
        team_position("kind 15 at 16 becomes id 111", clubless_, 16, 2, {15, 16, 111});
        team_position("a team without a club answers kind 11 at 4", clubless_, 4, 2, {11, 4, 0xffffffff});
        team_position("kind 5 at 17 in mode 20", team_, 17, 20, {5, 17, 0xffffffff});
        // Kind 11 at 4; the vision objective names place 15: want = min(19, 16) = 16 > 4, and the record at
        // 16 (kind 15, id 111) replaces it.
        team_position("the vision objective moves the first team's record to 16", team_, 4, 2, {15, 16, 111});
    }

    // league_stage_entry for the first teams: mid = (b8 + bc) / 2 with +0x10 absent, the second position
    // at +9.
    void lay_out_entries() {
        // (3 + 6) / 2 = 4: kind 11 at 4, moved to the vision objective's 16 (kind 15, id 111); +9 is 17.
        add(LeagueStageEntry, "the club's first team: its vision objective's place",
            {team_, top_.competition}, {111, 0xffffffff, 0, 17, 15, 16});
        // (5 + 7) / 2 = 6: kind 12 at 6 (the lower club's first team has no objective); +9 is 20 (kind 5).
        add(LeagueStageEntry, "the lower club's first team", {lower_team_, lower_.competition},
            {0xffffffff, 0xffffffff, 0, 20, 12, 6});
        // A team of the top league's competition whose table has no entry: no record in the competition.
        const std::uint64_t unrecorded = object(0x100);
        writer_.write_u64(unrecorded + 0x30, lower_club_);
        writer_.write_u64(unrecorded + 0x50, top_.competition);
        const std::uint64_t holder = object(0x100);
        const std::uint64_t table = object(24);
        write_vector_bounds(writer_, holder + 0x50, table, table);
        writer_.write_u64(unrecorded + 0xa0, holder);
        add(LeagueStageEntry, "a team without a record in the competition", {unrecorded, top_.competition},
            {0xffffffff, 0xffffffff, 0, 0xff, 0xff, 0xff});
        add(LeagueStageEntry, "a null team", {0, top_.competition},
            {0xffffffff, 0xffffffff, 0, 0xff, 0xff, 0xff});
        // competition_entry: the team plays in the top league, not in the lower one.
        add(LeagueStageEntry, "a competition the team does not play in", {team_, lower_.competition},
            {0xffffffff, 0xffffffff, 0, 0xff, 0xff, 0xff});
    }

    // A player under contract with the lower club's first team, of C +0x260 `value`.
    G1Person mover(std::int16_t value) {
        const std::uint64_t contract = object(0x100);
        writer_.write_u64(contract, vtable({{0x88, PLAIN_CONTRACT}}));
        writer_.write_u64(contract + 0x18, lower_team_);
        G1PersonLayout layout;
        layout.birth_day = 100;
        layout.birth_year = static_cast<std::uint16_t>(today_.year - 24);
        layout.contract = contract; // the base (O + entry 8) + 0x88
        layout.nationality = G1NationalityFields{.value_260 = value};
        const G1Person laid = lay_out_g1_person(writer_, base_, rvas_, layout);
        const std::uint64_t flags = laid.sub_object + 0x20;
        writer_.write_u8(flags, static_cast<std::uint8_t>(builder_.read_u64(flags) & 0xfe));
        return laid;
    }

    // The players moving up: C +0x260 1234 and 4000.
    void lay_out_objectives() {
        const G1Person mover_1234 = mover(MOVER_VALUE);
        const G1Person mover_4000 = mover(4000);
        const auto walk = [&](std::string what, const G1Person& of, std::uint8_t level, std::int32_t score,
                              std::vector<std::uint64_t> answer) {
            add(ClubTeamsObjectives, std::move(what),
                {of.person, club_, level, static_cast<std::uint32_t>(score)}, std::move(answer));
        };
        // The club's level 8000 × 0.25 = 2000, × 0.75 = 1500 is not below the lower club's 1000; the lower
        // league's record (kind 12, rank 30) ranks below the objective's kind 3 (rank 90): h = 0. The club's
        // record (kind 15 at 17, rank 40) is not above the objective's place 10 and ranks below kind 3:
        // 2 × 1234.
        walk("a player moving up: twice his C +0x260", mover_1234, 5, SCORE,
             {static_cast<std::uint32_t>(SCORE + 2 * MOVER_VALUE)});
        walk("twice 4000 is clamped to 6000", mover_4000, 5, SCORE,
             {static_cast<std::uint32_t>(SCORE + 6000)});
        walk("a club level byte of 4 leaves the score", mover_1234, 4, SCORE,
             {static_cast<std::uint32_t>(SCORE)});
        walk("a score below -100000 is left", mover_1234, 5, -100001, {static_cast<std::uint32_t>(-100001)});
    }

    // The links walk: a previous club of nation 133 whose record's +0x34 is 1 leaves the score when C +0x262
    // is above 6999.
    void lay_out_links() {
        const std::uint64_t nation = lay_out_object(writer_, 0x40, 0, 133);
        const std::uint64_t record = object(0x40);
        writer_.write_u8(record + 0x34, 1);
        const std::uint64_t previous = lay_out_g1_club(writer_, {.nation_d8 = nation, .object_150 = record});
        G1PersonLayout layout;
        layout.prev_club = previous;
        layout.nationality = G1NationalityFields{.value_262 = 7000};
        const G1Person person = lay_out_g1_person(writer_, base_, rvas_, layout);
        const auto walk = [&](std::string what, std::int32_t score, std::vector<std::uint64_t> answer) {
            add(PersonLinksNation, std::move(what),
                {person.person, club_, previous, 7, static_cast<std::uint32_t>(score)}, std::move(answer));
        };
        walk("a previous club of nation 133 with C +0x262 7000", SCORE, {static_cast<std::uint32_t>(SCORE)});
        walk("a score of -100000 comes back unread", -100000, {static_cast<std::uint32_t>(-100000)});
        // Without a previous club: the club has no nation, the person no links, no contract and no present
        // club; the walk reads the club's first-team competition and leaves the score.
        const G1Person unattached = lay_out_g1_person(writer_, base_, rvas_, {});
        add(PersonLinksNation, "no previous club", {unattached.person, club_, 0, 7, SCORE},
            {static_cast<std::uint32_t>(SCORE)});
    }

    ImageBuilder& builder_;
    GameWriter& writer_;
    std::uint64_t base_;
    BuildRvas rvas_;
    G1StoredDate today_;
    std::uint32_t season_ = 0;
    std::uint64_t upper_competition_ = 0;
    std::vector<std::uint64_t> competitions_;
    League top_;
    League lower_;
    std::uint64_t objective_ = 0;
    std::uint64_t club_ = 0;
    std::uint64_t team_ = 0;
    std::uint64_t lower_club_ = 0;
    std::uint64_t lower_team_ = 0;
    std::uint64_t clubless_ = 0;
    std::vector<StageCase> cases_;
};

} // namespace stage_world
} // namespace

std::string_view stage_routine_name(StageRoutine routine) {
    switch (routine) {
    case StageRoutine::StagePositionRecord:
        return "stage_position_record";
    case StageRoutine::StageTeamPosition:
        return "stage_team_position";
    case StageRoutine::LeagueStageEntry:
        return "league_stage_entry";
    case StageRoutine::ClubTeamsObjectives:
        return "walk_club_teams_objectives";
    case StageRoutine::PersonLinksNation:
        return "walk_person_links_nation";
    }
    return "?";
}

std::vector<StageCase> lay_out_stage_world(ImageBuilder& builder, GameWriter& writer, G1StoredDate today) {
    return stage_world::StageWorld(builder, writer, today).lay_out();
}

} // namespace tessary::testkit::synthetic
