#include "synthetic/gate1_world.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "assembled_routines.hpp"
#include "synthetic/gate1_layout.hpp"
#include "synthetic/gate1_pairing_layout.hpp"
#include "synthetic/hook_world.hpp"
#include "synthetic/modifier_world.hpp"
#include "synthetic/rater_world.hpp"
#include "synthetic/score_world.hpp"
#include "synthetic/staff_world.hpp"
#include "synthetic/stage_world.hpp"

namespace tessary::testkit::synthetic {

namespace {

// Game globals (reference RVAs).
constexpr std::uint64_t CACHE_LIMIT_RVA = 0x5820e34; // below 3568: club 1000037 looks up competition 116
constexpr std::uint64_t GAME_SINGLETON_RVA = 0x580ea58;

// The game's jump tables (reference RVAs), their lengths and the targets their entries lead to: the team
// age limit's 21 and 100, the kind list's passing kind and its uncovered block.
constexpr std::uint64_t AGE_LIMIT_TABLE_RVA = 0x4de2f7c;
constexpr std::size_t AGE_LIMIT_ENTRIES = 35;
constexpr std::uint64_t AGE_LIMIT_21 = 0x11af9fd;
constexpr std::uint64_t AGE_LIMIT_100 = 0x11afa39;
constexpr std::uint64_t KIND_LIST_TABLE_RVA = 0x4f050b0;
constexpr std::size_t KIND_LIST_ENTRIES = 475;
constexpr std::uint64_t KIND_LIST_PASSES = 0x2457961;
constexpr std::uint64_t KIND_LIST_UNCOVERED = 0x2457950;
static_assert(AGE_LIMIT_TABLE_RVA >= FM27_AGE_TABLE_PAGE_RVA &&
              AGE_LIMIT_TABLE_RVA + 4 * AGE_LIMIT_ENTRIES <= FM27_AGE_TABLE_PAGE_RVA + 2 * PAGE);
static_assert(KIND_LIST_TABLE_RVA >= FM27_KIND_TABLE_PAGE_RVA &&
              KIND_LIST_TABLE_RVA + 4 * KIND_LIST_ENTRIES <= FM27_KIND_TABLE_PAGE_RVA + PAGE);
// A team band whose age table entry (band - 9) leads to the limit of 21: the youth teams' bands.
constexpr std::uint8_t YOUTH_BAND = 10;
// A team id without an age limit of its own.
constexpr std::uint32_t TABLE_LIMITED_TEAM = 562500;
// The club byte the stand-in Gate 1 routine answers from.
constexpr std::uint64_t STANDIN_ANSWER_BYTE = 0x178;

// The clause type a clause check chooses.
constexpr std::uint8_t CHOSEN_CLAUSE = 0x3a;

constexpr G1StoredDate UNSET{1, 1900};

// Whole years from a birth date to today, for birth days at least two days away from today's day (where
// the game's leap-day shift cannot matter), bounded to 14..100 as the game bounds ages.
std::uint64_t age_on(G1StoredDate birth, std::uint16_t today_day, std::uint16_t today_year) {
    if (birth.day == UNSET.day && birth.year == UNSET.year) return 0;
    int years = today_year - birth.year - (birth.day > today_day ? 1 : 0);
    return static_cast<std::uint64_t>(std::clamp(years, 14, 100));
}

// A date `days` on from (day, year) within the same year, as the clause check's roll gives it when the
// sum stays inside the year.
bool reached(std::uint16_t day, std::int16_t days, std::uint16_t today_day) {
    return days < 0 || day + days <= today_day;
}

class Gate1World {
public:
    Gate1World(GameWriter& writer, std::uint64_t module_base, std::uint16_t today_day,
               std::uint16_t today_year, std::vector<G1Pairing>* person_table)
        : writer_(writer), base_(module_base), day_(today_day), year_(today_year),
          person_table_(person_table) {}

    std::vector<Gate1Case> lay_out();

private:
    // An object with an id and the fields the rule walks read (rule lists, dated entries, +0xf0/+0xf8).
    std::uint64_t nation(G1NationLayout layout) { return lay_out_g1_nation(writer_, layout); }
    std::uint64_t with_id(std::uint32_t id) { return nation({.id = id}); }
    std::uint64_t rule(G1Rule rule) { return lay_out_rule(writer_, rule); }

    G1Person person(PersonClass layout, std::uint32_t id, G1StoredDate birth, std::uint64_t slot_1c8,
                    std::span<const G1ListEntry> list, std::uint64_t contract, G1StoredDate clause_from) {
        G1PersonLayout person;
        person.layout = layout;
        person.vtordisp = layout == PersonClass::A ? 0 : 0x10;
        for (std::uint64_t slot : person_slots())
            person.slots[slot] = person_slot_rva(layout, slot);
        person.id = id;
        person.birth_day = birth.day;
        person.birth_year = birth.year;
        person.date_day = clause_from.day;
        person.date_year = clause_from.year;
        person.slot_1c8_object = slot_1c8;
        person.player_list = lay_out_player_list(writer_, list);
        person.contract = contract;
        return lay_out_g1_person(writer_, base_, reference_rvas(), person);
    }

    // A club of the given id whose nation (its +0xd8) is `owner`, its first team, and a contract with
    // that team holding `clauses`.
    struct Employer {
        std::uint64_t club = 0;
        std::uint64_t team = 0;
        std::uint64_t contract = 0;
    };
    Employer employer(std::uint32_t club_id, std::uint64_t owner, std::vector<G1Clause> clauses) {
        Employer out;
        out.club = lay_out_g1_club(writer_, {.id = club_id, .nation_d8 = owner});
        out.team = lay_out_g1_team(writer_, {.club = out.club});
        G1ContractLayout contract;
        contract.team = out.team;
        contract.clauses = std::move(clauses);
        out.contract = lay_out_g1_contract(writer_, base_, reference_rvas(), contract);
        return out;
    }

    void value(Gate1Routine routine, std::string what, std::vector<std::uint64_t> arguments,
               std::uint64_t answer) {
        cases_.push_back({routine, std::move(what), std::move(arguments), answer, {}});
    }
    void refusal(Gate1Routine routine, std::string what, std::vector<std::uint64_t> arguments,
                 std::string text) {
        cases_.push_back({routine, std::move(what), std::move(arguments), std::nullopt, std::move(text)});
    }
    void age(const G1Person& person, G1StoredDate birth, std::string what) {
        value(Gate1Routine::PersonAge, std::move(what), {person.person, day_, year_},
              age_on(birth, day_, year_));
    }
    void entry(const G1Pairing& pairing, std::string what, std::uint64_t answer) {
        value(Gate1Routine::Gate1Entry, std::move(what), {pairing.person.person, pairing.joined, day_, year_},
              answer);
    }
    // A refused entry, and what the stand-in answers in its place: the club's answer byte set to it.
    void entry_refusal(const G1Pairing& pairing, std::string what, std::string text,
                       std::uint8_t interpreted) {
        writer_.write_u8(pairing.joined + STANDIN_ANSWER_BYTE, interpreted);
        refusal(Gate1Routine::Gate1Entry, std::move(what),
                {pairing.person.person, pairing.joined, day_, year_}, std::move(text));
        cases_.back().interpreted = interpreted;
    }
    G1Pairing pairing(G1PairingLayout layout) {
        layout.today = {day_, year_};
        return lay_out_g1_pairing(writer_, base_, reference_rvas(), layout);
    }
    void lay_out_entry();

    GameWriter& writer_;
    std::uint64_t base_;
    std::uint16_t day_;
    std::uint16_t year_;
    std::vector<G1Pairing>* person_table_;
    std::vector<Gate1Case> cases_;
};

std::vector<Gate1Case> Gate1World::lay_out() {
    const BuildRvas rvas = reference_rvas();
    // Gate 1 switched on, clause dates rolled, today's date from the game's own, the null date (day 1 of
    // 1900), and what the walk reads beside them.
    write_g1_pairing_globals(writer_, base_, rvas);
    write_global_u16(writer_, base_, rvas, CACHE_LIMIT_RVA, 3000);
    const std::uint64_t competition_135 = with_id(135);
    const std::uint64_t competition_769 = with_id(769);
    const std::array<std::uint64_t, 2> cache = {competition_135, competition_769};
    write_competition_cache(writer_, base_, rvas, cache);

    const auto later = static_cast<std::uint16_t>(year_ + 1);
    const auto earlier = static_cast<std::uint16_t>(year_ - 6);
    const G1StoredDate open_date = UNSET;

    // Objects the rules name by id, and the persons' own objects.
    const std::uint64_t own_a = with_id(501); // person A's slot-0x1c8 object
    const std::uint64_t own_b = with_id(502);
    const std::uint64_t listed = with_id(601); // in person A's player list
    const std::uint64_t current_only = with_id(503);
    const std::uint64_t limited = with_id(800);
    const std::uint64_t entry_target = with_id(77);
    const std::uint64_t fallback_target = with_id(78);
    // Objects under test with dated entries: open-ended ones for ids 77 and 78, and one that has ended.
    const std::uint64_t holds_77 = nation({.id = 701, .dated = {{entry_target, open_date, open_date}}});
    const std::uint64_t holds_77_ended = nation(
        {.id = 702, .dated = {{entry_target, open_date, {20, static_cast<std::uint16_t>(year_ - 1)}}}});
    const std::uint64_t holds_78 = nation({.id = 703, .dated = {{fallback_target, open_date, open_date}}});

    // Nations: no rules at all; a rule against the listed object; rules dated in the future, in the past
    // and now; the nation that turns object 800 away, with and without a rule letting it through; a rule
    // looking up id 77 in the object's dated entries; a second rule list looking up id 78.
    const std::uint64_t no_rules = nation({.id = 300});
    const std::uint64_t bars_listed = nation({.id = 301, .rules = {rule({.club = listed})}});
    const std::uint64_t dated_rules = nation(
        {.id = 302,
         .rules = {rule({.club = own_a, .start = {10, later}}), rule({.club = own_b, .end = {5, earlier}}),
                   rule({.club = current_only, .start = {10, earlier}, .end = {10, later}})}});
    const std::uint64_t turns_away = nation({.id = 215446});
    const std::uint64_t lets_through = nation({.id = 215446, .rules = {rule({.let_through = limited})}});
    const std::uint64_t looks_up_77 = nation({.id = 303, .rules = {0, rule({.dated = entry_target})}});
    const std::uint64_t falls_back = nation({.id = 304, .second_rules = {rule({.dated = fallback_target})}});
    const std::uint64_t refused_id = nation({.id = 110});

    using enum Gate1Routine;
    value(Gate1Rules, "no rules let any other object through", {no_rules, own_a}, 1);
    value(Gate1Rules, "an object is never let through by itself", {no_rules, no_rules}, 0);
    value(Gate1Rules, "a rule naming the object turns it away", {bars_listed, listed}, 0);
    value(Gate1Rules, "a rule naming another object does not", {bars_listed, own_a}, 1);
    value(Gate1Rules, "a rule starting after today is passed over", {dated_rules, own_a}, 1);
    value(Gate1Rules, "a rule that ended before today is passed over", {dated_rules, own_b}, 1);
    value(Gate1Rules, "a rule running today applies", {dated_rules, current_only}, 0);
    value(Gate1Rules, "nation 215446 turns object 800 away", {turns_away, limited}, 0);
    value(Gate1Rules, "a rule letting object 800 through wins", {lets_through, limited}, 1);
    value(Gate1Rules, "an open-ended dated entry of the looked-up id turns the object away",
          {looks_up_77, holds_77}, 0);
    refusal(Gate1Rules, "a matching dated entry with an end date is not followed",
            {looks_up_77, holds_77_ended}, "G1 uncovered block 0x11bbebc");
    value(Gate1Rules, "the second rule list finds the object's entry", {falls_back, holds_78}, 0);
    value(Gate1Rules, "the second rule list finds no entry of another object", {falls_back, own_a}, 1);

    // Persons: A with a player list of the listed object (kind 8) and an entry of a type passed over;
    // B with an entry of kind 2, which is not followed.
    const std::array<G1ListEntry, 2> list_a = {{{listed, 8, 9, 0}, {own_b, 8, 5, 0}}};
    const std::array<G1ListEntry, 1> list_b = {{{listed, 2, 9, 0}}};
    const G1StoredDate birth_a{10, 2000}, birth_b{300, 1990},
        birth_young{20, static_cast<std::uint16_t>(year_ - 3)};

    // The clause cases' employers: the clause check goes through the club's nation with the person's
    // player list, then to the clause chosen from the contract.
    const auto clause_from = static_cast<std::uint16_t>(day_ - 100);
    Employer reached_club = employer(7001, no_rules, {{5, 3}, {100, CHOSEN_CLAUSE}});
    Employer pending_club = employer(7002, no_rules, {{150, CHOSEN_CLAUSE}});
    Employer unrolled_club = employer(7003, no_rules, {{-1, CHOSEN_CLAUSE}});
    Employer barred_club = employer(7004, bars_listed, {{150, CHOSEN_CLAUSE}});
    Employer cached_club = employer(23107918, no_rules, {{99, CHOSEN_CLAUSE}});
    Employer uncached_club = employer(407, no_rules, {{99, CHOSEN_CLAUSE}});
    Employer unaligned_club = employer(7005, no_rules, {{1, CHOSEN_CLAUSE}, {2, CHOSEN_CLAUSE}});
    // A clause list of one and a half records.
    const std::uint64_t records = writer_.allocate(16);
    writer_.write_u8(records + 6, CHOSEN_CLAUSE);
    write_vector_bounds(writer_, unaligned_club.contract + 0x68, records, records + 12);

    const G1Person a =
        person(PersonClass::A, 9001, birth_a, own_a, list_a, reached_club.contract, {clause_from, year_});
    const G1Person b = person(PersonClass::B, 9002, birth_b, own_b, list_b, 0, {clause_from, year_});
    const G1Person young =
        person(PersonClass::A, 9003, birth_young, own_a, {}, pending_club.contract, {clause_from, year_});
    const G1Person unset =
        person(PersonClass::B, 9004, UNSET, own_b, {}, unrolled_club.contract, {clause_from, year_});
    const G1Person barred =
        person(PersonClass::A, 9005, birth_a, own_a, list_a, barred_club.contract, {clause_from, year_});
    const G1Person cached =
        person(PersonClass::A, 9006, birth_a, own_a, {}, cached_club.contract, {clause_from, year_});
    const G1Person uncached =
        person(PersonClass::A, 9007, birth_a, own_a, {}, uncached_club.contract, {clause_from, year_});
    const G1Person unaligned =
        person(PersonClass::B, 9008, birth_b, own_b, {}, unaligned_club.contract, {clause_from, year_});

    age(a, birth_a, "layout A, born earlier in the year");
    age(b, birth_b, "layout B, born later in the year");
    age(young, birth_young, "younger than the game's lowest age");
    age(unset, UNSET, "no birth date");

    value(G1PlayerList, "the person, his own object and his list pass a nation without rules",
          {a.sub_object, no_rules}, 1);
    value(G1PlayerList, "an object of his list is turned away", {a.sub_object, bars_listed}, 0);
    value(G1PlayerList, "no nation", {a.sub_object, 0}, 0);
    refusal(G1PlayerList, "nation 110 is not followed", {a.sub_object, refused_id},
            "G1 uncovered block 0xf9f1d9");
    refusal(G1PlayerList, "a list entry of kind 2 is not followed", {b.sub_object, no_rules},
            "G1 uncovered block 0xf9f796");

    value(Gate1Clauses, "no team", {a.sub_object, 0}, 0);
    value(Gate1Clauses, "the chosen clause's date has come", {a.sub_object, reached_club.team},
          reached(clause_from, 100, day_));
    value(Gate1Clauses, "the chosen clause's date is still to come", {young.sub_object, pending_club.team},
          reached(clause_from, 150, day_));
    value(Gate1Clauses, "a negative clause value keeps the null date", {unset.sub_object, unrolled_club.team},
          reached(clause_from, -1, day_));
    value(Gate1Clauses, "the club's nation turns an object of his list away",
          {barred.sub_object, barred_club.team}, 0);
    value(Gate1Clauses, "a team other than his contract's", {a.sub_object, pending_club.team}, 1);
    value(Gate1Clauses, "a club standing for a cached competition", {cached.sub_object, cached_club.team},
          reached(clause_from, 99, day_));
    refusal(Gate1Clauses, "a club standing for a competition the cache lacks",
            {uncached.sub_object, uncached_club.team},
            "G1 0x10e1b90: competition not in the G 0x58333e0 cache (0xd383f0 lookup not ported)");
    refusal(Gate1Clauses, "a clause list of a record and a half", {unaligned.sub_object, unaligned_club.team},
            "G1 0xf9ff50: unaligned clause list");
    lay_out_entry();
    return std::move(cases_);
}

// Gate 1 from its entry: the game singleton, the jump tables, the stand-in routine and the pairings.
void Gate1World::lay_out_entry() {
    const BuildRvas rvas = reference_rvas();
    write_global_u64(writer_, base_, rvas, GAME_SINGLETON_RVA, lay_out_object(writer_, 0x40));
    std::vector<std::uint64_t> ages(AGE_LIMIT_ENTRIES, AGE_LIMIT_100);
    for (std::size_t i = 0; i < 4; ++i) // bands 9 to 12
        ages[i] = AGE_LIMIT_21;
    lay_out_g1_jump_table(writer_, base_, rvas, AGE_LIMIT_TABLE_RVA, ages);
    std::vector<std::uint64_t> kinds(KIND_LIST_ENTRIES, KIND_LIST_PASSES);
    kinds.back() = KIND_LIST_UNCOVERED;
    lay_out_g1_jump_table(writer_, base_, rvas, KIND_LIST_TABLE_RVA, kinds);
    const AssembledRoutine& standin = assembled_routine("gate1_standin");
    writer_.write_bytes(base_ + rvas(FM27_GATE1_RVA), standin.bytes);

    // Born on day 100, before today's day: a person born `age` years back is that old.
    auto born = [&](int age) { return static_cast<std::uint16_t>(year_ - age); };
    // Let through at every step: a first team of a youth band, whose limit of 21 the age table gives, and
    // the person found in the person table.
    const G1Pairing through = pairing({.person_id = 8001,
                                       .club_id = 200010,
                                       .own_club_id = 200011,
                                       .team_id = TABLE_LIMITED_TEAM,
                                       .team_band = YOUTH_BAND,
                                       .birth_year = born(20)});
    // The club's side byte against the person's: rejected before the walk.
    const G1Pairing other_side = pairing({.person_id = 8002, .club_id = 200020, .own_club_id = 200021});
    writer_.write_u8(other_side.joined + 0xb9, 1);
    // A nation the entry does not follow.
    const G1Pairing special_nation = pairing({.layout = PersonClass::B,
                                              .person_id = 8003,
                                              .club_id = 200030,
                                              .own_club_id = 200031,
                                              .nation_id = 791});
    // Older than the age table's limit: the walk does not follow him.
    const G1Pairing too_old = pairing({.person_id = 8004,
                                       .club_id = 200040,
                                       .own_club_id = 200041,
                                       .team_id = TABLE_LIMITED_TEAM,
                                       .team_band = YOUTH_BAND,
                                       .birth_year = born(22)});

    const std::array<G1Pairing, 4> pairings = {through, other_side, special_nation, too_old};
    write_g1_person_table(writer_, base_, rvas, pairings);
    if (person_table_) {
        person_table_->assign(pairings.begin(), pairings.end());
        std::ranges::sort(*person_table_, {}, &G1Pairing::person_id);
    }

    entry(through, "a pairing let through by every step of the entry and the walk", 0);
    entry(other_side, "the person's side differs from the club's", 1);
    entry_refusal(special_nation, "the club's nation 791", "G1 uncovered block 0xb20b52", 1);
    entry_refusal(too_old, "older than the first team's age limit", "G1 uncovered block 0xbef7af", 0);
}

} // namespace

void add_fm27_sections(ImageBuilder& builder) {
    struct Section {
        std::string name;
        std::uint32_t rva;
        std::uint32_t size;
        SectionKind kind;
    };
    const auto page = static_cast<std::uint32_t>(PAGE);
    std::vector<Section> sections = {
        {".text2", FM27_CODE_RVA, FM27_CODE_END - FM27_CODE_RVA, SectionKind::Code},
        {".data2", FM27_DATE_GLOBAL_RVA, page, SectionKind::Data},
        // The age limit's table runs past its first page.
        {".rdata3", FM27_AGE_TABLE_PAGE_RVA, 2 * page, SectionKind::ReadOnlyData},
        {".rdata4", FM27_KIND_TABLE_PAGE_RVA, page, SectionKind::ReadOnlyData},
        {".rdata5", FM27_RULE_TABLE_PAGE_RVA, page, SectionKind::ReadOnlyData},
        {".rdata2", FM27_CONSTANTS_RVA, FM27_CONSTANTS_END - FM27_CONSTANTS_RVA, SectionKind::ReadOnlyData},
        {".data3", FM27_GLOBALS_RVA, FM27_GLOBALS_END - FM27_GLOBALS_RVA, SectionKind::Data},
    };
    for (std::size_t i = 0; i < std::size(FM27_RATER_CONSTANT_PAGES); ++i)
        sections.push_back(
            {".rk" + std::to_string(i), FM27_RATER_CONSTANT_PAGES[i], page, SectionKind::ReadOnlyData});
    for (std::size_t i = 0; i < std::size(FM27_SCORE_CONSTANT_PAGES); ++i)
        sections.push_back(
            {".sk" + std::to_string(i), FM27_SCORE_CONSTANT_PAGES[i], page, SectionKind::ReadOnlyData});
    for (std::size_t i = 0; i < std::size(FM27_MODIFIER_CONSTANT_PAGES); ++i)
        sections.push_back(
            {".mk" + std::to_string(i), FM27_MODIFIER_CONSTANT_PAGES[i], page, SectionKind::ReadOnlyData});
    for (std::size_t i = 0; i < std::size(FM27_HOOK_CONSTANT_PAGES); ++i)
        sections.push_back(
            {".hk" + std::to_string(i), FM27_HOOK_CONSTANT_PAGES[i], page, SectionKind::ReadOnlyData});
    for (std::size_t i = 0; i < std::size(FM27_STAFF_TABLE_PAGES); ++i)
        sections.push_back(
            {".st" + std::to_string(i), FM27_STAFF_TABLE_PAGES[i], page, SectionKind::ReadOnlyData});
    for (std::size_t i = 0; i < std::size(FM27_STAGE_TABLE_PAGES); ++i)
        sections.push_back(
            {".sg" + std::to_string(i), FM27_STAGE_TABLE_PAGES[i], page, SectionKind::ReadOnlyData});
    // The image's sections follow one another.
    std::ranges::sort(sections, {}, &Section::rva);
    for (const Section& section : sections)
        builder.add_section(section.name, section.rva, section.size, section.kind);
}

std::string_view gate1_routine_name(Gate1Routine routine) {
    switch (routine) {
    case Gate1Routine::PersonAge:
        return "person_age";
    case Gate1Routine::Gate1Rules:
        return "gate1_rules";
    case Gate1Routine::G1PlayerList:
        return "g1_player_list";
    case Gate1Routine::Gate1Clauses:
        return "gate1_clauses";
    case Gate1Routine::Gate1Entry:
        return "gate1_entry";
    }
    return "?";
}

std::vector<Gate1Case> lay_out_gate1_world(GameWriter& writer, std::uint64_t module_base,
                                           std::uint16_t today_day, std::uint16_t today_year,
                                           std::vector<G1Pairing>* person_table) {
    return Gate1World(writer, module_base, today_day, today_year, person_table).lay_out();
}

} // namespace tessary::testkit::synthetic
