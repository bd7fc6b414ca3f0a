#include "synthetic/rules_world.hpp"

#include <array>
#include <utility>

#include "core/panic.hpp"
#include "synthetic/foundation_world.hpp"
#include "synthetic/world.hpp"

namespace tessary::testkit::synthetic {

namespace {
namespace rules_world {

using enum RulesRoutine;

// Game globals (reference RVAs): the default-rules table and the stage rule jump table with its 71 entries.
constexpr std::uint64_t DEFAULT_RULES_RVA = 0x58262c0;
constexpr std::uint64_t RULE_TABLE_RVA = 0x4ec2660;
constexpr std::size_t RULE_TABLE_ENTRIES = 71;
static_assert(RULE_TABLE_RVA >= FM27_RULE_TABLE_PAGE_RVA &&
              RULE_TABLE_RVA + 4 * RULE_TABLE_ENTRIES <= FM27_RULE_TABLE_PAGE_RVA + PAGE);
// The rule targets: the age rule (23, 20, 21) and the rule without effect.
constexpr std::uint64_t AGE_RULE_23 = 0x1c21240;
constexpr std::uint64_t NO_EFFECT_RULE = 0x1c21cd0;
// The rule list's byte 8 is the table's entry 5.
constexpr std::size_t AGE_RULE_ENTRY = 5;
// The stage's word: its byte 1, the rule kind, is 3 (neither one that gives no nor one that lets everyone
// through); a kind that lets everyone through.
constexpr std::uint64_t STAGE_WORD = 0x0300;
constexpr std::uint8_t STAGE_KIND = 3;
constexpr std::uint8_t OPEN_KIND = 19;
// The registration entry's day count below which the registration test answers false.
constexpr std::int64_t REGISTRATION_DAYS = 31;

// The rules entry's game object at G 0x581f368 and the class its slot 0x78 shows; the candidate's class
// (slot 0x1a8).
constexpr std::uint64_t RULES_ENTRY_OBJECT_RVA = 0x581f368;
constexpr std::uint64_t RULES_ENTRY_OBJECT_CLASS = 0x30531d0;
constexpr std::uint64_t CANDIDATE_CLASS = 0xfd0190;
// The object at G 0x581f370 (an earlier share's, its table as long as its slot 0x1e8 needs) and the class its
// slot 0x220 shows to the rules entry; the contract class the rules entry takes (slot 0x90).
constexpr std::uint64_t DATE_TEST_OBJECT_RVA = 0x581f370;
constexpr std::uint64_t DATE_TEST_CLASS = 0x3771fa0;
constexpr std::size_t DATE_TEST_OBJECT_SLOTS = 0x1f0 / 8;
constexpr std::uint64_t RULES_CONTRACT_CLASS = 0x319a60;
// The contract class of kind 0 (slot 0x88) and its byte +0x57 getter (slot 0x120).
constexpr std::uint64_t PLAIN_CONTRACT = 0x319a50;
constexpr std::uint64_t CONTRACT_57_GETTER = 0x319b20;

// Beside the person base (foundation_world.hpp), his relations lie at its + 0x58; the person sub-object S at
// the anchor - 8, its flag byte + 0x18 the anchor + 0x10 and its id + 8 the anchor itself.
constexpr std::uint64_t SUB_FLAGS_ABOVE_ANCHOR = 0x10;

// The ids of the world's rules nations and clubs.
constexpr std::uint32_t RULES_NATION_ID = 7601;
constexpr std::uint32_t BARE_NATION_ID = 7602;
constexpr std::uint32_t OPEN_CLUB_ID = 760001;
constexpr std::uint32_t OWN_NATION_CLUB_ID = 760002;
constexpr std::uint32_t CLOSED_CLUB_ID = 760003;
constexpr std::uint32_t OPENING_CLUB_ID = 760004;
constexpr std::uint32_t WINDOW_OPEN_CLUB_ID = 760005;
constexpr std::uint32_t RULES_CLUB_ID = 760006;
constexpr std::uint32_t BINDING_NATION_ID = 7603;
// The person base's date the registration test counts days from (the anchor + 0x18 + 0xfc).
constexpr std::uint64_t REGISTERED_ABOVE_ANCHOR = BASE_ABOVE_ANCHOR + 0xfc;

// The world's persons by age: well past the age rule's upper limit of 23, or below its lower limit of 20
// whatever his birthday.
enum class Age { Senior, Junior };

class RulesWorld {
public:
    RulesWorld(ImageBuilder& builder, GameWriter& writer, std::span<const reader::NativePlayer> players,
               const std::set<std::uint32_t>& taken, G1StoredDate today)
        : builder_(builder), writer_(writer), base_(builder.module_base()), players_(players), taken_(taken),
          today_(today) {
        for (const auto& p : players)
            if (first_anchor_ == 0 || p.anchor_addr < first_anchor_) first_anchor_ = p.anchor_addr;
    }

    std::vector<RulesCase> lay_out() {
        lay_out_nations();
        const reader::NativePlayer* candidate = pick(Age::Senior);
        const reader::NativePlayer* junior = pick(Age::Junior);
        if (candidate == nullptr) return std::move(cases_);
        const std::uint64_t candidate_person = person_on(*candidate);
        const std::uint64_t junior_person = junior ? person_on(*junior) : 0;
        lay_out_clubs();
        lay_out_exemptions(*candidate, candidate_person);
        lay_out_stage_rules(*candidate, candidate_person, junior, junior_person);
        lay_out_windows(*candidate, candidate_person, junior, junior_person);
        lay_out_rules_entry(*candidate, candidate_person);
        return std::move(cases_);
    }

private:
    void add(RulesRoutine routine, std::string what, std::uint32_t uid, std::vector<std::uint64_t> arguments,
             std::optional<std::uint64_t> value, std::string refusal = {},
             std::vector<std::uint64_t> stage = {}) {
        cases_.push_back({routine, std::move(what), uid, std::move(arguments), value, std::move(refusal),
                          std::move(stage)});
    }

    // The rules nation's own table holds rules for kind 0 only; kind 1 falls back to the default rules, which
    // the table at G 0x58262c0 holds for both kinds. A nation without a table of its own refuses, the switch
    // byte G 0x5820e20 being 1 (Gate 1's share sets it).
    void lay_out_nations() {
        const std::uint64_t defaults = builder_.read_u64(base_ + DEFAULT_RULES_RVA);
        if (defaults == 0) PANIC("the rules share needs the default-rules table at G 0x58262c0");
        default_rules_[0] = lay_out_object(writer_, 0x200);
        default_rules_[1] = lay_out_object(writer_, 0x200);
        writer_.write_u64(defaults + 0x150, default_rules_[0]);
        writer_.write_u64(defaults + 0x158, default_rules_[1]);
        rules_ = lay_out_object(writer_, 0x200);
        nation_ = lay_out_g1_nation(
            writer_, {.id = RULES_NATION_ID, .object_120 = lay_out_rules_table(writer_, 0, rules_)});
        const std::uint64_t bare = lay_out_g1_nation(writer_, {.id = BARE_NATION_ID});
        add(NationDefaultRules, "no nation: the default rules of kind 0", 0, {0, 0}, default_rules_[0]);
        add(NationDefaultRules, "the nation's own rules of kind 0", 0, {nation_, 0}, rules_);
        add(NationDefaultRules, "the nation's table without kind 1: the default rules of kind 1", 0,
            {nation_, 1}, default_rules_[1]);
        add(NationDefaultRules, "a nation without a table of its own", 0, {bare, 0}, std::nullopt,
            "0x1867ba0 @0x1867bfd (0x1f4b020) not executed");
    }

    static int year_gap(const reader::NativePlayer& p, G1StoredDate today) {
        return today.year - p.birth_year;
    }

    // The first player not taken who fits: no player-coach and not the array's first (as the foundation's
    // share picks), a birth date, a contract of a first team and no loan, a nation, the age asked for.
    const reader::NativePlayer* pick(Age age) {
        for (const auto& p : players_) {
            if (p.is_player_coach || p.anchor_addr == first_anchor_ || taken_.contains(p.uid) ||
                mine_.contains(p.uid) || p.birth_month == 0 || !p.club_id || p.parent_club_id ||
                p.loan_buy_fee || p.loan_transfer_date)
                continue;
            if (builder_.read_u64(p.anchor_addr + CONTRACT_ABOVE_ANCHOR) == 0 ||
                builder_.read_u64(p.anchor_addr + NATION_ABOVE_ANCHOR) == 0)
                continue;
            const int gap = year_gap(p, today_);
            if (age == Age::Senior ? gap < 26 : gap > 18 || gap < 15) continue;
            mine_.insert(p.uid);
            return &p;
        }
        return nullptr;
    }

    // The player becomes a person of the layout A family; his contract gets the plain class. Gives the full
    // object.
    std::uint64_t person_on(const reader::NativePlayer& p) {
        const std::uint64_t table =
            builder_.add_table(std::string(PLAYER_CLASS), PLAYER_PERSON_TABLE_OFFSET, CLASS_TABLE_SLOTS);
        const G1Person person = lay_out_g1_person_on_player(writer_, base_, reference_rvas(),
                                                            {.anchor = p.anchor_addr,
                                                             .class_table = table,
                                                             .table_offset = PLAYER_PERSON_TABLE_OFFSET,
                                                             .slots = {{0x1a8, CANDIDATE_CLASS}}});
        const std::uint64_t contract = builder_.read_u64(p.anchor_addr + CONTRACT_ABOVE_ANCHOR);
        writer_.write_u64(contract, lay_out_vtable(writer_, base_, reference_rvas(),
                                                   {{0x88, PLAIN_CONTRACT},
                                                    {0x90, RULES_CONTRACT_CLASS},
                                                    {0x120, CONTRACT_57_GETTER}}));
        // The flag byte of the person sub-object: without bit 2 no entry exempts him.
        if ((builder_.read_u64(p.anchor_addr + SUB_FLAGS_ABOVE_ANCHOR) & 0x4) != 0)
            PANIC("a rules person's sub-object flags have bit 2 set");
        // His relations (the reader's trained statuses) are of the types 1 and 8, none of the type 2 that
        // exempts.
        return person.person;
    }

    // The clubs of the rules nation (kind 0) and their first teams, in one competition whose current season
    // is at its stage 0, with the rule list.
    void lay_out_clubs() {
        std::vector<std::uint64_t> targets(RULE_TABLE_ENTRIES, NO_EFFECT_RULE);
        targets[AGE_RULE_ENTRY] = AGE_RULE_23;
        lay_out_g1_jump_table(writer_, base_, reference_rvas(), RULE_TABLE_RVA, targets);
        competition_ = lay_out_window_stage(
            writer_, base_, reference_rvas(),
            {.word = STAGE_WORD, .rule_list = WORLD_STAGE_RULE_LIST, .season_date = today_});
        excluded_ =
            lay_out_window_stage(writer_, base_, reference_rvas(),
                                 {.word = STAGE_WORD, .rule_list = WORLD_STAGE_RULE_LIST, .season_kind = 9});
        open_team_ = club_with_team(OPEN_CLUB_ID);
        open_club_ = builder_.read_u64(open_team_ + 0x30);
    }

    // A club of the rules nation with its first team in the world's competition; gives the team.
    std::uint64_t club_with_team(std::uint32_t id) {
        const std::uint64_t team =
            lay_out_g1_team(writer_, {.id = id, .competition_50 = competition_.competition});
        const std::uint64_t club =
            lay_out_g1_club(writer_, {.id = id, .teams = {team}, .nation_d8 = nation_});
        writer_.write_u64(team + 0x30, club);
        return team;
    }

    void lay_out_exemptions(const reader::NativePlayer& p, std::uint64_t person) {
        add(RulesExempt, "the candidate of another nation: the club's nation rules bind him", p.uid,
            {person, open_club_}, 0);
        const std::uint64_t own_nation = builder_.read_u64(p.anchor_addr + NATION_ABOVE_ANCHOR);
        const std::uint64_t own_club =
            lay_out_g1_club(writer_, {.id = OWN_NATION_CLUB_ID, .nation_d8 = own_nation});
        add(RulesExempt, "a club of the candidate's own nation", p.uid, {person, own_club}, 1);
    }

    void lay_out_stage_rules(const reader::NativePlayer& candidate, std::uint64_t candidate_person,
                             const reader::NativePlayer* junior, std::uint64_t junior_person) {
        const std::uint64_t c = competition_.competition;
        add(TeamCompetitionRules, "the stage's rules with its rule list", 0, {open_team_, c, 1}, 1, {},
            {0, STAGE_WORD, WORLD_STAGE_RULE_LIST});
        add(TeamCompetitionRules, "the stage's rules without the list", 0, {open_team_, c, 0}, 1, {},
            {0, STAGE_WORD, 0});
        add(TeamCompetitionRules, "a season of kind 9 gives no", 0, {open_team_, excluded_.competition, 1},
            0);
        add(StageRuleList, "the candidate is past the age rule's 23", candidate.uid,
            {today_.day, today_.year, candidate_person, open_team_, WORLD_STAGE_RULE_LIST, c}, 1);
        if (junior)
            add(StageRuleList, "a player of 18 or younger is below the age rule's 20", junior->uid,
                {today_.day, today_.year, junior_person, open_team_, WORLD_STAGE_RULE_LIST, c}, 0);
    }

    // The rules entry at the open club: the nation's own rules hold no object at +0x1a0, so they apply to no
    // candidate and bind nobody, once the game object at G 0x581f368, the club's teams, the candidate and the
    // filter byte G 0x581c39a (1, from Gate 1's share) have been read.
    void lay_out_rules_entry(const reader::NativePlayer& p, std::uint64_t person) {
        if (builder_.read_u64(base_ + RULES_ENTRY_OBJECT_RVA) != 0)
            PANIC("the rules share's object at G 0x581f368 is taken");
        write_global_u64(writer_, base_, reference_rvas(), RULES_ENTRY_OBJECT_RVA,
                         lay_out_object(writer_, 0x20,
                                        lay_out_vtable(writer_, base_, reference_rvas(),
                                                       {{0x78, RULES_ENTRY_OBJECT_CLASS}})));
        add(RulesEntry, "no club: false", p.uid, {person, 0, today_.day, today_.year}, 0);
        add(RulesEntry, "the nation's rules without a nation object bind nobody", p.uid,
            {person, open_club_, today_.day, today_.year}, 0);
        lay_out_binding_rules(p, person);
    }

    // A club of the rules nation without teams takes the default rules of kind 0, which name a nation with a
    // club entry and hold an item of kind 3: they apply to the candidate, whose nation and player list pass
    // that nation's (empty) rule lists and who holds none of its dated entries; he is not exempt, and his
    // contract is with the club (its team, in place of the reader's owning-club entity, carries that entity's
    // id at +0xc, all the reader reads of it) and of the class the rules entry takes: the rules bind him.
    void lay_out_binding_rules(const reader::NativePlayer& p, std::uint64_t person) {
        const std::uint64_t binding_nation =
            lay_out_g1_nation(writer_, {.id = BINDING_NATION_ID, .entries = {lay_out_object(writer_, 0x20)}});
        const std::uint64_t a = writer_.allocate(0x230);
        const std::uint64_t b = writer_.allocate(0x20);
        writer_.write_u64(b + 0x18, binding_nation);
        writer_.write_u64(a + 0x1e8, b);
        writer_.write_u8(a + 0x22e, 0);
        const std::uint64_t rules = default_rules_[0];
        writer_.write_u64(rules + 0x1a0, a);
        writer_.write_u8(rules + 0x1f1, 1);
        const std::uint64_t items = writer_.allocate(2 * 20);
        writer_.write_u8(items + 0xc, 1);
        writer_.write_u8(items + 20 + 0xc, 3);
        writer_.write_u64(rules + 0x30, items);
        writer_.write_u64(rules + 0x38, items + 2 * 20);

        // The date test's object keeps its slots and gains the slot 0x220.
        const std::uint64_t guard = builder_.read_u64(base_ + DATE_TEST_OBJECT_RVA);
        if (guard == 0) PANIC("the rules share needs the object at G 0x581f370");
        const std::uint64_t old_table = builder_.read_u64(guard);
        const std::uint64_t table = writer_.allocate(0x228);
        for (std::size_t i = 0; i < DATE_TEST_OBJECT_SLOTS; ++i)
            writer_.write_u64(table + 8 * i, builder_.read_u64(old_table + 8 * i));
        writer_.write_u64(table + 0x220, base_ + reference_rvas()(DATE_TEST_CLASS));
        writer_.write_u64(guard, table);

        const std::uint64_t club = lay_out_g1_club(writer_, {.id = RULES_CLUB_ID, .nation_d8 = nation_});
        const std::uint64_t contract = builder_.read_u64(p.anchor_addr + CONTRACT_ABOVE_ANCHOR);
        const std::uint64_t entity = builder_.read_u64(contract + 0x10);
        if (entity == 0) {
            add(RulesEntry, "a contract without a team", p.uid, {person, club, today_.day, today_.year},
                std::nullopt, "0x1960ab0 @0x1960b99 (later contract slots) not ported");
            return;
        }
        const auto entity_id = static_cast<std::uint32_t>(builder_.read_u64(entity + 8) >> 32);
        if (builder_.read_u64(entity) != 0 || (builder_.read_u64(entity + 8) & 0xffffffff) != 0)
            PANIC("the reader's owning-club entity holds more than its id");
        writer_.write_u64(contract + 0x10, lay_out_g1_team(writer_, {.id = entity_id, .club = club}));
        add(RulesEntry, "the default rules bind the candidate at a club without teams", p.uid,
            {person, club, today_.day, today_.year}, 1);
    }

    std::uint32_t person_id(const reader::NativePlayer& p) const {
        // The person sub-object's id at + 8 is the player's index at his anchor.
        return static_cast<std::uint32_t>(builder_.read_u64(p.anchor_addr));
    }
    std::uint16_t today_day() const { return today_.day & 0x1ff; }
    G1StoredDate days_from_today(int days) const {
        return {static_cast<std::uint16_t>(today_day() + days), today_.year};
    }

    // A club of the rules nation whose registration window runs `from` to `to` days from today and whose
    // holder lists `entries`; gives the club.
    std::uint64_t windowed_club(std::uint32_t id, int from, int to,
                                std::span<const RegistrationEntryLayout> entries) {
        const std::uint64_t club = builder_.read_u64(club_with_team(id) + 0x30);
        std::vector<std::uint64_t> laid;
        for (const RegistrationEntryLayout& entry : entries)
            laid.push_back(lay_out_registration_entry(writer_, entry));
        write_club_registration(
            writer_, club, lay_out_registration_window(writer_, {days_from_today(from), days_from_today(to)}),
            lay_out_registration_holder(writer_, laid));
        return club;
    }

    // The open club's window runs from 20 days back to 20 days on and holds an entry of the junior marked at
    // +0x20 (taken on the second pass); the closed club's ended yesterday and the opening club's starts
    // tomorrow, each holding a plain entry of the candidate (taken on the first pass).
    void lay_out_windows(const reader::NativePlayer& candidate, std::uint64_t candidate_person,
                         const reader::NativePlayer* junior, std::uint64_t junior_person) {
        if (today_day() <= 40 || today_day() + 40 > 365)
            PANIC("the world's windows would leave today's year");
        std::vector<RegistrationEntryLayout> open_entries;
        if (junior)
            open_entries.push_back(
                {.pointer_20 = lay_out_object(writer_, 0x20), .person_id = person_id(*junior)});
        const std::uint64_t open = windowed_club(WINDOW_OPEN_CLUB_ID, -20, 20, open_entries);
        const RegistrationEntryLayout candidate_entry{.person_id = person_id(candidate)};
        const std::uint64_t closed = windowed_club(CLOSED_CLUB_ID, -40, -1, std::span(&candidate_entry, 1));
        const std::uint64_t opening = windowed_club(OPENING_CLUB_ID, 1, 40, std::span(&candidate_entry, 1));

        add(TransferWindowToday, "a club without a registration holder: no", candidate.uid,
            {open_club_, candidate_person}, 0);
        add(TransferWindowToday,
            "the window open today, the candidate without an entry: the stage's rules pass him",
            candidate.uid, {open, candidate_person}, 1);
        add(TransferWindowToday, "the window closed yesterday, the candidate's entry: no", candidate.uid,
            {closed, candidate_person}, 0);
        add(TransferWindowToday, "the window opening tomorrow, the candidate's entry: no", candidate.uid,
            {opening, candidate_person}, 0);
        const std::uint64_t c = competition_.competition;
        add(WindowClubRules, "the stage's rules let the candidate through", candidate.uid,
            {today_.day, today_.year, candidate_person, open_team_, WORLD_STAGE_RULE_LIST, STAGE_KIND, 0, c},
            1);
        if (!junior) return;
        add(WindowClubRules, "the stage's age rule keeps the junior out", junior->uid,
            {today_.day, today_.year, junior_person, open_team_, WORLD_STAGE_RULE_LIST, STAGE_KIND, 0, c}, 0);
        add(WindowClubRules, "a rule kind that lets everyone through", junior->uid,
            {today_.day, today_.year, junior_person, open_team_, WORLD_STAGE_RULE_LIST, OPEN_KIND, 0, c}, 1);
        add(TransferWindowToday,
            "no entry of the junior at the closed club: the stage's age rule keeps him out", junior->uid,
            {closed, junior_person}, 0);
        // The junior's entry in the open window: counted from the person base's date, a recent one answers
        // no, an older one reaches the registration test the game runs on.
        const std::uint64_t registered = builder_.read_u64(junior->anchor_addr + REGISTERED_ABOVE_ANCHOR);
        const std::int64_t days =
            std::int64_t{365} * (today_.year - static_cast<std::uint16_t>(registered >> 16)) +
            (today_day() - static_cast<int>(registered & 0x1ff));
        if (days < REGISTRATION_DAYS)
            add(TransferWindowToday, "the junior's recent entry in the open window", junior->uid,
                {open, junior_person}, 0);
        else
            add(TransferWindowToday, "the junior's entry in the open window reaches the registration test",
                junior->uid, {open, junior_person}, std::nullopt,
                "0x27b3e60 @0x27b445a: 0x1664190 not transcribed (then the protected 0x10f9ea0 @0x27b4473)");
    }

    ImageBuilder& builder_;
    GameWriter& writer_;
    std::uint64_t base_;
    std::span<const reader::NativePlayer> players_;
    const std::set<std::uint32_t>& taken_;
    G1StoredDate today_;
    std::uint64_t first_anchor_ = 0;
    std::set<std::uint32_t> mine_;
    std::array<std::uint64_t, 2> default_rules_{};
    std::uint64_t rules_ = 0;
    std::uint64_t nation_ = 0;
    WindowStage competition_;
    WindowStage excluded_;
    std::uint64_t open_team_ = 0;
    std::uint64_t open_club_ = 0;
    std::vector<RulesCase> cases_;
};

} // namespace rules_world
} // namespace

std::string_view rules_routine_name(RulesRoutine routine) {
    switch (routine) {
    case RulesRoutine::NationDefaultRules:
        return "nation_default_rules";
    case RulesRoutine::RulesExempt:
        return "rules_exempt";
    case RulesRoutine::TeamCompetitionRules:
        return "team_competition_rules";
    case RulesRoutine::StageRuleList:
        return "stage_rule_list";
    case RulesRoutine::TransferWindowToday:
        return "transfer_window_today";
    case RulesRoutine::WindowClubRules:
        return "window_club_rules";
    case RulesRoutine::RulesEntry:
        return "rules_entry";
    }
    return "?";
}

std::vector<RulesCase> lay_out_rules_world(ImageBuilder& builder, GameWriter& writer,
                                           std::span<const reader::NativePlayer> players,
                                           const std::set<std::uint32_t>& taken, G1StoredDate today) {
    return rules_world::RulesWorld(builder, writer, players, taken, today).lay_out();
}

} // namespace tessary::testkit::synthetic
