#include "synthetic/score_world.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/panic.hpp"
#include "synthetic/gate1_layout.hpp"

namespace tessary::testkit::synthetic {

namespace {
namespace score_world {

// Game globals (reference RVAs).
constexpr std::uint64_t CLUB_TABLE_RVA = 0x5820720;
constexpr std::uint64_t CACHE_POOL_GUARD_RVA = 0x5825550;
constexpr std::uint64_t SHARE_TABLE_RVA = 0x580ec28;
// The score cache pool's guard once the game has set the pool up (neither 0 nor 0xffffffff).
constexpr std::uint32_t POOL_READY = 1;

// The contract classes by slot 0x88, the class whose state is its byte +0xc3 (slot 0xd0), and one no
// routine knows.
constexpr std::uint64_t CLUB_CONTRACT = 0x319a50;
constexpr std::uint64_t KIND_2_CONTRACT = 0xc29f40;
constexpr std::uint64_t KIND_3_CONTRACT = 0x38b3f50;
constexpr std::uint64_t STATE_BYTE = 0x319ab0;
constexpr std::uint64_t UNKNOWN_CLASS = 0x1234560;
// A contract state that skips every SCORE level but 3 and 4.
constexpr std::uint8_t SKIPPING_STATE = 3;

// The club flag that keeps the club's links from being followed.
constexpr std::uint8_t LINKS_NOT_FOLLOWED = 0x10;

// An address no process maps.
constexpr std::uint64_t UNMAPPED = 0x10;

constexpr std::uint32_t RATER_ID = 9001;
constexpr std::uint8_t MAX_CLUB_LEVEL = 10;

// What a club level comes to from its two parts, with the bonus of a club whose +0x16a is not 1.
std::uint64_t club_level(std::uint8_t level, std::uint8_t bonus, std::uint8_t byte_16a) {
    const int sum = level + bonus + (byte_16a == 1 ? 0 : 2);
    return static_cast<std::uint64_t>(sum < MAX_CLUB_LEVEL ? sum : MAX_CLUB_LEVEL);
}

class ScoreWorld {
public:
    ScoreWorld(GameWriter& writer, std::uint64_t module_base, std::uint16_t today_day,
               std::uint16_t today_year, std::span<const G1Pairing> person_table)
        : writer_(writer), base_(module_base), day_(today_day), year_(today_year), table_(person_table) {}

    std::vector<ScoreCase> lay_out();

private:
    struct Club {
        std::uint64_t club = 0;
        std::uint64_t team = 0; // its first team, or 0
    };
    // A club of the score cache's id `id` with a first team (room for a manager) unless `teams` is false.
    Club club(std::uint32_t id, G1ClubLayout layout = {}, bool teams = true) {
        layout.id = id;
        layout.id_8 = id;
        Club out;
        if (teams) {
            out.team = lay_out_g1_team(writer_, {.id = id, .manager = 0});
            layout.teams = {out.team};
        }
        out.club = lay_out_g1_club(writer_, layout);
        if (out.team != 0) writer_.write_u64(out.team + 0x30, out.club);
        return out;
    }
    // The club's links, in order: each to its target club, of its type.
    void links(const Club& from, std::initializer_list<std::pair<const Club*, std::uint8_t>> to) {
        std::vector<std::uint64_t> laid;
        for (const auto& [target, type] : to)
            laid.push_back(
                lay_out_club_link(writer_, {.target = target->club, .owner = from.club, .type = type}));
        write_g1_club_links(writer_, from.club, laid);
    }

    std::uint64_t contract(std::uint64_t kind, std::uint64_t team, std::uint8_t state = 0) {
        return lay_out_g1_contract(
            writer_, base_, reference_rvas(),
            {.kind_rva = kind, .team = team, .field_18 = team, .state_rva = STATE_BYTE, .state = state});
    }

    // A person born on day 100 (before today's day), `age` years back.
    G1Person person(G1PersonLayout layout, int age) {
        layout.vtordisp = layout.layout == PersonClass::A ? 0 : 0x10;
        layout.birth_day = 100;
        layout.birth_year = static_cast<std::uint16_t>(year_ - age);
        return lay_out_g1_person(writer_, base_, reference_rvas(), layout);
    }
    void cache(const G1Person& person, G1ScoreCacheEntry entry) {
        writer_.write_u64(person.person + 0x118, lay_out_g1_score_cache_entry(writer_, entry));
    }
    // The person's contract-slot holder: the first slot 0xa0 below it is VB2 + 0x80, the slot array's
    // pointer 0x98 below it VB2 + 0x88.
    static std::uint64_t holder(const G1Person& person) { return person.vbase2 + 0x120; }

    void add(ScoreRoutine routine, std::string what, std::vector<std::uint64_t> arguments,
             std::optional<std::uint64_t> value, std::string refusal = {}) {
        cases_.push_back({routine, std::move(what), std::move(arguments), value, std::move(refusal)});
    }
    void entry(std::string what, const G1Person& person, const Club& at, std::uint64_t rater,
               std::uint64_t value) {
        add(ScoreRoutine::ScoreClubEntry, std::move(what), {person.person, at.club, rater, day_, year_},
            value);
    }
    void entry_refusal(std::string what, const G1Person& person, const Club& at, std::uint64_t rater,
                       std::string text) {
        add(ScoreRoutine::ScoreClubEntry, std::move(what), {person.person, at.club, rater, day_, year_},
            std::nullopt, std::move(text));
    }

    void lay_out_record(const Club& at, std::uint64_t rater);
    void lay_out_levels();

    GameWriter& writer_;
    std::uint64_t base_;
    std::uint16_t day_;
    std::uint16_t year_;
    std::span<const G1Pairing> table_;
    std::vector<ScoreCase> cases_;
};

// The first team's manager of `at` keeps a record of kind 1 about the person of the person table's entry
// 0, dated ten days back: current, since it names his own club (the club table's entry 0) and the object
// linked to him (the person table's entry 1) and is dated after his contract's start. Gate 1's globals set
// the switch byte G 0x5820e20, so both tables are read by id from their alternative vectors: the person
// table's is Gate 1's list of its pairings' persons. Gate 1's person gets the linked object written into
// his base +0xf0, which Gate 1 never reads.
void ScoreWorld::lay_out_record(const Club& at, std::uint64_t rater) {
    if (table_.size() < 2) PANIC("the score world needs two persons in Gate 1's person table");
    const G1Pairing& about = table_[0];
    const std::uint64_t club_table =
        lay_out_g1_object_table(writer_, std::array{about.own_club}, std::array{about.own_club});
    write_global_u64(writer_, base_, reference_rvas(), CLUB_TABLE_RVA, club_table);
    // The linked object is its person-table entry less 0xc0; the person's base +0xf0 is VB2 + 0xe8.
    writer_.write_u64(about.person.vbase2 + 0xe8, table_[1].person.sub_object - 0xc0);

    const std::uint64_t record =
        lay_out_g1_manager_record(writer_, {.linked_id = 1,
                                            .person_id = 0,
                                            .club_id = 0,
                                            .date = {static_cast<std::uint16_t>(day_ - 10), year_},
                                            .kind = 1});
    const G1Manager manager =
        lay_out_g1_manager(writer_, base_, reference_rvas(), {.club_team_records = {record}});
    writer_.write_u64(at.team + 0x80, manager.manager);
    entry("the first team's manager keeps a current record of kind 1 (+0x16a 0: 10 + 3 + 2, capped)",
          about.person, at, rater, club_level(10, 3, 0));
}

// The club level routines' constants (reference RVAs) and their values in this world: exact binary
// fractions but for kind 6's. Kind 3's (K 0x4c074f4) and kind 6's (K 0x4d8b628) are also the rater
// routines' constants, which their share of the world sets to the same values.
constexpr std::uint64_t HIGH_BOUND = 0x4c01c4c;
constexpr std::uint64_t NATION_TABLE = 0x4dde058;
constexpr float HIGH_BOUND_VALUE = 0.5F;
constexpr float KIND_2_5 = 1.5F;        // K 0x4c00150, capped at 30000
constexpr float KIND_3 = 0.5F;          // K 0x4c074f4
constexpr float KIND_4_HIGH = 1.25F;    // K 0x4dde048, capped at 33000
constexpr float KIND_4 = 0.75F;         // K 0x4dde04c, capped at 33000; kind 7 for nation 799
constexpr float KIND_6 = 1.2F;          // K 0x4d8b628, capped at 30000
constexpr float KIND_7_HIGH = 1.375F;   // K 0x4dde050, capped at 33000 (as every kind 7)
constexpr float KIND_7_NONE = 0.625F;   // K 0x4dde054: no nation
constexpr float KIND_7_NATION = 0.875F; // K 0x4dde058: any other nation
constexpr float KIND_7_771 = 0.5625F;   // the float after it: nation 771
constexpr float KIND_8 = 3.0F;          // K 0x4dde060
constexpr float KIND_10 = 0.25F;        // K 0x4c03f70
constexpr std::array<std::pair<std::uint64_t, float>, 12> LEVEL_CONSTANTS = {{
    {HIGH_BOUND, HIGH_BOUND_VALUE},
    {0x4c00150, KIND_2_5},
    {0x4c074f4, KIND_3},
    {0x4dde048, KIND_4_HIGH},
    {0x4dde04c, KIND_4},
    {0x4d8b628, KIND_6},
    {0x4dde050, KIND_7_HIGH},
    {0x4dde054, KIND_7_NONE},
    {NATION_TABLE, KIND_7_NATION},
    {NATION_TABLE + 4, KIND_7_771},
    {0x4dde060, KIND_8},
    {0x4c03f70, KIND_10},
}};

// A level times a constant in single precision, toward zero, under a cap (none: 0).
std::int32_t scaled(std::int32_t level, float k, std::int32_t cap = 0) {
    const auto product = static_cast<std::int32_t>(std::trunc(static_cast<float>(level) * k));
    return cap != 0 && product > cap ? cap : product;
}
std::uint64_t signed_value(std::int32_t value) {
    return static_cast<std::uint64_t>(std::int64_t{value});
}

// The candidates' class functions: the position class the judgement checks (slot 0x340).
constexpr std::uint64_t POSITION_CLASS = 0x160ade0;
// The rater's accuracy, id and attribute list (attribute 99 at 10 keeps a specialist adjustment away).
constexpr std::int8_t RATER_ACCURACY = 30;
constexpr std::uint32_t SCORING_RATER_ID = 7204;
// The candidates' second ability and stored estimate.
constexpr std::int16_t SECOND_ABILITY = 160;
constexpr std::uint8_t STORED_ESTIMATE = 140;

// What the rater's view in mode 1 comes to: the person id the view reads (S + 0x14) is 0, so the ids lie
// 7204 apart; the accuracy 30 gives j = 6 and, with 7204 % 4 = 0, the weight w = 6 - 2 = 4 (below the cap
// of a 21-year-old) of the second ability against the stored estimate.
constexpr std::int32_t MODE_1_VIEW = (4 * SECOND_ABILITY + 16 * STORED_ESTIMATE) / 20; // 144

// Clubs with IDN records, level blocks, first teams and nations, and what the club level routines answer
// for them; young candidates at clubs of their own in the contract state that leaves SCORE levels 4 and 3
// only, judged in mode 1 by a rater of the first of them, and what SCORE answers for them.
void ScoreWorld::lay_out_levels() {
    using enum ScoreRoutine;
    const BuildRvas rvas = reference_rvas();
    for (const auto& [rva, value] : LEVEL_CONSTANTS)
        writer_.write_u32(base_ + rvas(rva), std::bit_cast<std::uint32_t>(value));
    lay_out_position_jump_tables(writer_, base_, rvas);

    struct LevelClub {
        std::optional<G1StoredDate> stamp; // none: no IDN record
        std::int32_t level = 0;
        std::optional<float> block; // the level block's +0x1b4; none: no level block
        std::optional<std::uint32_t> nation;
        std::optional<std::int8_t> stage; // the first team's competition's stage byte; none: no competition
        bool entry = true;                // the nation's entry array holds the club's entry
    };
    const G1StoredDate fresh{day_, year_};
    std::uint32_t next_id = 320001;
    auto level_club = [&](const LevelClub& spec) {
        G1ClubLayout layout{.byte_163 = LINKS_NOT_FOLLOWED};
        if (spec.nation) {
            // The nation's entry array holds one entry, the club's (its +0xb9 index 0).
            std::vector<std::uint64_t> entries;
            if (spec.entry) entries.push_back(lay_out_g1_nation_entry(writer_, *spec.nation * 10, 0));
            layout.nation_d8 = lay_out_g1_nation(writer_, {.id = *spec.nation, .entries = entries});
        }
        if (spec.stamp) layout.idn = lay_out_g1_idn(writer_, *spec.stamp, spec.level);
        if (spec.block) layout.level_block = lay_out_g1_level_block(writer_, {.value_1b4 = *spec.block});
        const Club laid = club(next_id++, layout);
        if (spec.stage) {
            const std::uint64_t competition = lay_out_g1_competition(
                writer_,
                {.id = next_id, .stage_1aa = *spec.stage, .object_b0 = lay_out_object(writer_, 0x10)});
            writer_.write_u64(laid.team + 0x50, competition);
        }
        return laid;
    };
    const Club low = level_club({.stamp = fresh, .level = 1000, .block = 0.25F, .nation = 771});
    const Club high = level_club({.stamp = fresh, .level = 2000, .block = 0.75F});
    const Club bare = level_club({.stamp = fresh, .level = 3000});
    const Club foreign = level_club({.stamp = fresh, .level = 1000, .block = 0.25F, .nation = 100});
    const Club nation_799 = level_club({.stamp = fresh, .level = 1000, .block = 0.25F, .nation = 799});
    const Club null_stamp = level_club({.stamp = G1StoredDate{1, 1900}, .level = 1000, .block = 0.25F});
    const Club late_1900 = level_club({.stamp = G1StoredDate{2, 1900}, .level = 1000, .block = 0.25F});
    const Club zero = level_club({.stamp = fresh, .level = 0, .block = 0.25F});
    const Club no_idn = level_club({.block = 0.25F});
    const Club cup = level_club({.stamp = fresh, .level = 1000, .block = 0.25F, .stage = 2});
    const Club low_stage = level_club({.stamp = fresh, .level = 1000, .block = 0.25F, .stage = -128});

    auto idn = [&](std::string what, const Club& of, std::optional<std::int32_t> level,
                   std::string refusal = {}) {
        std::optional<std::uint64_t> value;
        if (level) value = signed_value(*level);
        add(ClubIdnLevel, std::move(what), {of.club}, value, std::move(refusal));
    };
    idn("a fresh stamp", low, 1000);
    idn("a fresh stamp, another level", high, 2000);
    idn("the null stamp: day 1 of 1900", null_stamp, std::nullopt, "0x10e45b0 (stale level stamp)");
    idn("day 2 of 1900 is a stamp", late_1900, 1000);
    idn("a level of 0", zero, std::nullopt, "0x10e45b0 (level <= 0)");
    idn("no IDN record", no_idn, std::nullopt, "CLUB +0x100 null");

    auto level_case = [&](std::string what, const Club& of, std::uint8_t kind, std::int32_t level,
                          std::optional<std::int32_t> value, std::string refusal = {}) {
        std::optional<std::uint64_t> answer;
        if (value) answer = signed_value(*value);
        add(ClubLevelCase, std::move(what), {of.club, kind, static_cast<std::uint32_t>(level)}, answer,
            std::move(refusal));
    };
    // Every kind on a club whose level block is not high, of nation 771.
    const std::array<std::pair<std::uint8_t, std::int32_t>, 12> low_kinds = {{
        {0, 1000},
        {1, 1000},
        {2, scaled(1000, KIND_2_5)},
        {3, scaled(1000, KIND_3)},
        {4, scaled(1000, KIND_4)},
        {5, scaled(1000, KIND_2_5)},
        {6, scaled(1000, KIND_6)},
        {7, scaled(1000, KIND_7_771)},
        {8, scaled(1000, KIND_8)},
        {9, 1000},
        {10, scaled(1000, KIND_10)},
        {11, 1000},
    }};
    for (const auto& [kind, value] : low_kinds)
        level_case("kind " + std::to_string(kind) + ", not high, nation 771", low, kind, 1000, value);
    level_case("kind 2 capped: 45000 is 30000", low, 2, 30000, 30000);
    level_case("kind 3 has no cap: 45000", low, 3, 90000, scaled(90000, KIND_3));
    level_case("kind 4 capped at 33000", low, 4, 60000, 33000);
    level_case("kind 6 capped at 30000", low, 6, 30000, 30000);
    level_case("kind 4 on a high level block", high, 4, 2000, scaled(2000, KIND_4_HIGH));
    level_case("kind 7 on a high level block", high, 7, 2000, scaled(2000, KIND_7_HIGH));
    level_case("kind 4 without a level block", bare, 4, 3000, scaled(3000, KIND_4));
    level_case("kind 7 without a nation", bare, 7, 3000, scaled(3000, KIND_7_NONE));
    level_case("kind 7, another nation", foreign, 7, 1000, scaled(1000, KIND_7_NATION));
    level_case("kind 7, nation 799", nation_799, 7, 1000, scaled(1000, KIND_4));
    level_case("kind 8 with a first team in a competition of stage 2", cup, 8, 1000, std::nullopt,
               "0x125e8d0 not ported");
    level_case("kind 8, a stage byte of 0x80", low_stage, 8, 1000, scaled(1000, KIND_8));
    level_case("kind 9 of a negative level", low, 9, -5, -5);

    // The rater: a staff member with a club job at the first club's first team and an attribute list.
    const Club sc_4 = level_club({.stamp = fresh, .level = 40000, .block = 0.25F});
    const Club sc_3 = level_club({.stamp = fresh, .level = 41000, .block = 0.25F});
    const Club sc_1 = level_club({.stamp = fresh, .level = 70000, .block = 0.25F});
    const std::uint64_t job = contract(CLUB_CONTRACT, sc_4.team);
    G1PersonLayout rater_layout{
        .id = SCORING_RATER_ID, .birth_day = 100, .birth_year = 1980, .contract = job};
    rater_layout.staff = G1StaffFields{.judgement = 60, .accuracy = RATER_ACCURACY};
    const G1Person rater = lay_out_g1_person(writer_, base_, rvas, rater_layout);
    const std::array<StaffAttribute, 2> attributes = {{{2, 20}, {99, 10}}};
    lay_out_staff_attributes(writer_, rater.rater(), attributes);

    // A candidate of 21 at `at` in the state that skips every level but 4 and 3; `position` rates him at
    // +12 of his position block (attribute 4), his only position.
    auto candidate = [&](const Club& at, std::int8_t position) {
        G1CandidateFields fields;
        fields.second_ability = SECOND_ABILITY;
        fields.estimate = STORED_ESTIMATE;
        if (position != 0) fields.attributes[4] = static_cast<std::uint8_t>(position);
        G1PersonLayout layout{.layout = PersonClass::B,
                              .contract = contract(KIND_2_CONTRACT, at.team, SKIPPING_STATE)};
        layout.full_object_slots = {{0x340, POSITION_CLASS}};
        layout.candidate = fields;
        return person(layout, 21);
    };
    // The judgement is the view × the position weight: 144 × 220 = 31680 without a position, 144 × 209 =
    // 30096 rated 17. Level 4's club value is the level × 0.75 up to 33000, level 3's the level × 0.5.
    static_assert(MODE_1_VIEW == 144);
    auto score = [&](std::string what, const G1Person& of, const Club& at, std::optional<std::uint64_t> level,
                     std::string refusal = {}) {
        add(ScoreCacheLookup, std::move(what), {of.person, at.team, rater.rater(), day_, year_}, level,
            std::move(refusal));
    };
    const G1Person at_4 = candidate(sc_4, 0);
    score("level 4: 31680 reaches 30000", at_4, sc_4, 4);
    const G1Person at_3 = candidate(sc_3, 17);
    score("level 3: rated 17 in his position, 30096 falls short of 30750 and reaches 20500", at_3, sc_3, 3);
    const G1Person at_1 = candidate(sc_1, 0);
    score("level 1: 31680 reaches neither 33000 nor 35000", at_1, sc_1, 1);
    const G1Person at_null = candidate(null_stamp, 0);
    score("a club whose level stamp is the null date", at_null, null_stamp, std::nullopt,
          "0x10e45b0 (level stamp null)");
    // The club level the score entry gives for the first: SCORE 4, its bonus 3 and 2 for +0x16a 0.
    entry("SCORE 4 through the production table (4 + 3 + 2)", at_4, sc_4, rater.rater(), 9);

    // A value adjusted by the club's nation entry for the first candidate: without a nation or an entry at
    // the club's index it stays; with an entry the routine asks for the nation entry of his team's club,
    // whose routine is not ported.
    const Club no_entry =
        level_club({.stamp = fresh, .level = 1000, .block = 0.25F, .nation = 112, .entry = false});
    auto nation_entry = [&](std::string what, const Club& of, std::optional<std::int32_t> value,
                            std::string refusal = {}) {
        std::optional<std::uint64_t> answer;
        if (value) answer = signed_value(*value);
        add(ClubNationEntry, std::move(what), {at_4.person, of.club, 25000}, answer, std::move(refusal));
    };
    nation_entry("a club without a nation", bare, 25000);
    nation_entry("a nation without an entry at the club's index", no_entry, 25000);
    nation_entry("a nation entry: the team's club's nation entry is asked", low, std::nullopt,
                 "person vt+0x4d8: untranscribed class");
}

std::vector<ScoreCase> ScoreWorld::lay_out() {
    using enum ScoreRoutine;
    const BuildRvas rvas = reference_rvas();
    writer_.write_u32(base_ + rvas(CACHE_POOL_GUARD_RVA), POOL_READY);
    const std::array<G1ShareEntry, 2> shares = {{{1, 40, 0}, {1, 60, 1}}};
    write_global_u64(writer_, base_, rvas, SHARE_TABLE_RVA, lay_out_g1_share_table(writer_, shares, 100));
    const std::uint64_t rater = lay_out_g1_cache_rater(writer_, RATER_ID);

    // Clubs: the one SCORE is asked for; the manager's; one without teams; one whose first team is no club
    // team; a chain A -> B -> C (A's first link of a type that is not followed); a cycle X <-> Y; another
    // club Z.
    const Club scored = club(310001, {.byte_163 = LINKS_NOT_FOLLOWED});
    const Club managed = club(310002, {.byte_163 = LINKS_NOT_FOLLOWED});
    const Club no_teams = club(310003, {.byte_163 = LINKS_NOT_FOLLOWED}, false);
    const Club flagged = club(310004, {.byte_163 = LINKS_NOT_FOLLOWED});
    writer_.write_u8(flagged.team + 0x2f, 1);
    const Club a = club(310005);
    const Club b = club(310006);
    const Club c = club(310007);
    const Club x = club(310008);
    const Club y = club(310009);
    const Club z = club(310010, {.byte_163 = LINKS_NOT_FOLLOWED});
    links(a, {{&c, 3}, {&b, 4}});
    links(b, {{&c, 5}});
    links(x, {{&y, 20}});
    links(y, {{&x, 6}});

    // Persons at the scored club, aged 30 unless said: under a kind-2 contract in the state that skips
    // every level but 3 and 4, with a cache entry for the club, the rater and today of level 1 (what
    // SCORE gives him), and another of level 6 whose day differs above its low 9 bits; aged 21 under a
    // kind-3 contract in that state, of the second person class, without a cache entry; under a club
    // contract, whose cache entry is a year old; under a contract of a class no routine knows.
    const std::uint64_t skipping = contract(KIND_2_CONTRACT, scored.team, SKIPPING_STATE);
    const G1Person settled = person({.contract = skipping}, 30);
    cache(settled, {.rater_id = RATER_ID, .club_id = 310001, .date = {day_, year_}, .level = 1});
    const std::uint64_t skipping_too = contract(KIND_2_CONTRACT, scored.team, SKIPPING_STATE);
    const G1Person cached_other = person({.contract = skipping_too}, 30);
    cache(cached_other, {.rater_id = RATER_ID,
                         .club_id = 310001,
                         .date = {static_cast<std::uint16_t>(day_ | 0x400), year_},
                         .level = 6});
    const std::uint64_t young_contract = contract(KIND_3_CONTRACT, scored.team, SKIPPING_STATE);
    const G1Person young = person({.layout = PersonClass::B, .contract = young_contract}, 21);
    const std::uint64_t club_contract = contract(CLUB_CONTRACT, scored.team);
    const G1Person own = person({.contract = club_contract}, 30);
    cache(own, {.rater_id = RATER_ID,
                .club_id = 310001,
                .date = {day_, static_cast<std::uint16_t>(year_ - 1)},
                .level = 1});
    const std::uint64_t unknown_contract = contract(UNKNOWN_CLASS, scored.team);
    const G1Person unknown = person({.contract = unknown_contract}, 30);

    // SCORE is 1 for the 30-year-old under the skipping contract without asking a slot of the rater
    // table: his level parts are 5 and 3.
    entry("SCORE 1 at 30, the cache hit equal to it (+0x16a 0: 5 + 3 + 2)", settled, scored, rater,
          club_level(5, 3, 0));
    entry_refusal("the cache hit differs from SCORE", cached_other, scored, rater,
                  "cache value differs from the computation: depends on the calling thread");
    // At 21 the loop reaches level 4 and asks the production table's judgement, which asks for the rater's
    // view of him: this rater's sub-object has no table of a staff member's.
    entry_refusal("SCORE at 21 asks the rater table's judgement at level 4", young, scored, rater,
                  "rater vt+0x660");
    entry_refusal("no rater: the staff selection is asked for the club's", settled, scored, 0,
                  "staff selection not ported");
    entry_refusal("the person at his own club under a club contract", own, scored, rater,
                  "own-club path (0x1aac0f0, contract vt+0xf8) not ported");
    entry_refusal("a contract of an unknown class at the club", unknown, scored, rater,
                  "contract vt+0x88: untranscribed class");
    entry_refusal("a club without teams", settled, no_teams, rater,
                  "CLUB has no first team: 0x165dbe0 dereferences a null TEAM");
    entry_refusal("a first team whose +0x2f is set", settled, flagged, rater,
                  "TEAM+0x2f set: 0x165dbe0 returns 6 without SCORE");
    entry_refusal("a club whose links are followed", settled, a, rater,
                  "CLUB+0x118 link path (0x19441f0) not ported");
    lay_out_record(managed, rater);
    lay_out_levels();

    // The cache as read for a TEAM's club and a rater.
    const std::uint64_t unreadable = lay_out_object(writer_, 0x120);
    writer_.write_u64(unreadable + 0x118, UNMAPPED);
    auto read = [&](std::string what, std::uint64_t of, std::uint64_t at, std::uint64_t by,
                    std::optional<std::uint64_t> level, std::string refusal = {}) {
        add(ScoreCacheRead, std::move(what), {of, at, by}, level, std::move(refusal));
    };
    read("an entry for the club, the rater and today", settled.person, scored.club, rater, 1);
    read("an entry whose day differs above its low 9 bits", cached_other.person, scored.club, rater, 6);
    read("an entry for another club", settled.person, z.club, rater, std::nullopt);
    read("an entry for a rater, asked without one", settled.person, scored.club, 0, std::nullopt);
    read("no club", settled.person, 0, rater, std::nullopt);
    read("an entry of last year", own.person, scored.club, rater, std::nullopt);
    read("no entry: the pool's static entry is for no club", young.person, scored.club, rater, std::nullopt);
    read("an entry pointer to unmapped memory", unreadable, scored.club, rater, std::nullopt, "cache rater");

    // Which club a person's current team belongs to.
    const G1Person plain = person({.contract = contract(CLUB_CONTRACT, z.team)}, 30);
    const G1Person at_flagged = person({.contract = contract(CLUB_CONTRACT, flagged.team)}, 30);
    const G1Person free_agent = person({.team = z.team}, 30);
    const std::uint64_t block = writer_.allocate(32);
    writer_.write_u64(block + 16, skipping);
    const G1Person blocked = person({.field_88 = block, .team = z.team}, 30);
    auto team_of = [&](std::string what, const G1Person& of, std::optional<std::uint64_t> club_found,
                       std::string refusal = {}) {
        add(PersonContractTeam, std::move(what), {of.person}, club_found, std::move(refusal));
    };
    team_of("a club contract with a club team", plain, z.club);
    team_of("a club contract with a team whose +0x2f is set", at_flagged, std::nullopt);
    team_of("no contract: his own team", free_agent, z.club);
    team_of("no contract and a block at +0x90 holding a pointer: the person has no job", blocked,
            std::nullopt);
    team_of("a kind-2 contract: the person has no job", settled, std::nullopt);
    team_of("a kind-3 contract, the second person class", young, std::nullopt);
    team_of("a contract of an unknown class", unknown, std::nullopt, "contract vt+0x88: untranscribed class");
    team_of("Gate 1's person under his club contract", table_[0].person, table_[0].own_club);

    // The walk of a person's contract slots for a club and, through its links, the clubs above it.
    const std::uint64_t at_top = contract(KIND_2_CONTRACT, c.team);
    const G1Person chained = person({.contract = at_top}, 30);
    const std::uint64_t in_middle = contract(KIND_3_CONTRACT, b.team);
    const G1Person middle = person({.contract = in_middle}, 30);
    const std::uint64_t in_array = contract(KIND_2_CONTRACT, z.team);
    const std::uint64_t slots = writer_.allocate(32);
    writer_.write_u64(slots + 8, in_array);
    const G1Person arrayed = person({.field_88 = slots}, 30);
    auto walk = [&](std::string what, const G1Person& of, const Club& from,
                    std::optional<std::uint64_t> found, std::string refusal = {}) {
        add(ClubLinkWalk, std::move(what), {holder(of), from.club}, found, std::move(refusal));
    };
    walk("a kind-2 contract at the club itself", settled, scored, skipping);
    walk("a kind-3 contract at a club whose links are not followed", young, scored, young_contract);
    walk("a contract two links up the chain", chained, a, at_top);
    walk("a contract one link up the chain", chained, b, at_top);
    walk("a contract at the chain's top, asked from there", chained, c, at_top);
    walk("a contract elsewhere, from a club whose links are not followed", chained, z, std::nullopt);
    walk("a kind-3 contract at a linked club restarts the walk at its parent", middle, b, std::nullopt);
    walk("a contract in the slot array", arrayed, z, in_array);
    walk("clubs whose links form a cycle", chained, x, std::nullopt,
         "0x1960ab0: more than 64 club-link restarts");
    return std::move(cases_);
}

} // namespace score_world
} // namespace

std::string_view score_routine_name(ScoreRoutine routine) {
    switch (routine) {
    case ScoreRoutine::ScoreClubEntry:
        return "score_club_entry";
    case ScoreRoutine::ScoreCacheRead:
        return "score_cache_read";
    case ScoreRoutine::PersonContractTeam:
        return "person_contract_team";
    case ScoreRoutine::ClubLinkWalk:
        return "club_link_walk";
    case ScoreRoutine::ScoreCacheLookup:
        return "score_cache_lookup";
    case ScoreRoutine::ClubIdnLevel:
        return "club_idn_level";
    case ScoreRoutine::ClubLevelCase:
        return "club_level_case";
    case ScoreRoutine::ClubNationEntry:
        return "club_nation_entry";
    }
    return "?";
}

std::vector<ScoreCase> lay_out_score_world(GameWriter& writer, std::uint64_t module_base,
                                           std::uint16_t today_day, std::uint16_t today_year,
                                           std::span<const G1Pairing> person_table) {
    return score_world::ScoreWorld(writer, module_base, today_day, today_year, person_table).lay_out();
}

} // namespace tessary::testkit::synthetic
