/*
 * Builds a small in-memory world of clubs, persons, contracts, competitions and rings, and records
 * for each hook routine the arguments to call it with and the answer expected. One HookWorld does
 * the work: its lay_out runs a group of cases per theme, each group writing objects through the
 * shared GameWriter and appending to one list of cases. Expected answers are constants or sums
 * worked out from the layout, not results of running the routines. A case holds a value, a refusal
 * text, or neither when the routine gives none; ring cases may instead hold one answer per path.
 * Many cases come in pairs that differ in one field or by one unit, so changing a shared helper
 * can move several expected answers at once.
 */
#include "synthetic/hook_world.hpp"

#include <array>
#include <utility>

#include "synthetic/gate1_layout.hpp"

namespace tessary::testkit::synthetic {

namespace {
namespace hook_world {

// The score the cases start from.
constexpr std::int32_t START = 1000;

constexpr std::uint64_t PLAIN_CONTRACT = 0x319a50;
// Given as a contract's class to show the branches that turn away a contract that is not plain:
// the flag hook then answers 0 and the expiry guard refuses.
constexpr std::uint64_t KIND_2_CONTRACT = 0xc29f40;
// The classes of the person sub-object's slot 0x320 and of the candidate's list guards.
constexpr std::uint64_t NEGOTIATION_CLASS_A = 0x166b2c0;
// Placed in slots 0x2a0 and 0x2b8 of the full object's own table, not in the sub-object's, which
// holds slot 0x320.
constexpr std::uint64_t LIST_GUARD_2A0 = 0x15fe840;
constexpr std::uint64_t LIST_GUARD_2B8 = 0x15fe7d0;
// The game's event jump table.
constexpr std::uint64_t EVENT_TABLE = 0x5046934;

// Equal to packed(1, 1900): 1900 is 0x076c in the high half and day 1 is in the low half.
constexpr std::uint32_t UNSET = 0x076c'0001;
// The most first children the date walks descend through (the sub-stage walk's rounds include the last
// object's own).
constexpr int MAX_DESCENTS = 64;
// The same day and year as UNSET, as a stored pair. Ring items bearing it count as undated,
// whereas an event bearing it still counts; for events day 0 of 1900 is the date that is passed
// over.
constexpr G1StoredDate UNDATED{1, 1900};

// The club ids the finance exemption answers at once: exempt, and not.
constexpr std::uint32_t EXEMPT_CLUB = 630;
// Has no exemption, so it serves wherever a case must get past the id test and be judged on its
// teams' values.
constexpr std::uint32_t PLAIN_CLUB = 826;
// Base for the ids of clubs that the finance exemption does not answer by id. The groups add small
// offsets to it to keep the clubs they compare apart.
constexpr std::uint32_t OTHER_CLUB = 720100;

// The game's special team ids, as its list holds them.
constexpr std::array<std::uint32_t, 29> SPECIAL_TEAM_IDS = {
    164040,   31051842, 72006961, 72006962, 72006963, 72006964, 72006965,   72006966,   72006967,  72006968,
    72006970, 72006971, 72006972, 72006973, 72006974, 72023745, 72023748,   72023794,   72037352,  72037354,
    72042356, 72042360, 72047536, 72049317, 72053495, 90086693, 2000034550, 2000034551, 2000153734};

// The refusal texts used by more than one case. They are recorded as the expected answer word for
// word, so a change to a routine's wording has to be made here too.
constexpr const char* SPECIAL_REFUSAL = "0x3758810 @0x37588d6: CLUB vt+0x130 not resolved";
constexpr const char* OUTSIDE = "unknown point outside an enumeration";
constexpr const char* TEAM_VALUE = "0x3758b60 @0x3758f27: 0x27b3e60 not ported";
constexpr const char* TYPE_6 = "0x3758b60 @0x3759122 (type 6 item) not ported";
constexpr const char* TYPE_12 = "0x3758b60 @0x3758ed5 (type 0xc / 0x29 item) not ported";
constexpr const char* NO_CONTRACT_PATH = "0x3783d60 @0x3783daa: person vt+0x228 / vt+0x3f0 path not ported";
constexpr const char* STAGE_GOES_ON = "0x3783d60 @0x378420d: 0x12a8ef0 not ported";

// Year in the high 16 bits, day in the low 16, so packed dates compare as plain numbers in
// calendar order: day 300 of one year stays below day 1 of the next.
constexpr std::uint32_t packed(std::uint16_t day, std::uint16_t year) {
    return static_cast<std::uint32_t>(year) << 16 | day;
}
// Widens through a signed 64-bit value so that a negative score keeps its sign in the argument
// word: -100,000 becomes 0xfffffffffffe7960, not 0x00000000fffe7960.
constexpr std::uint64_t score_of(std::int32_t score) {
    return static_cast<std::uint64_t>(std::int64_t{score});
}

// An undated (or dated) item of a history ring.
struct RingItem {
    // Decides what happens once the scan has found the item: the cases show types 6, 10, 24 and 30
    // refusing with texts of their own, and type 8 passed over.
    std::uint8_t type = 0;
    // Stored as the item's byte +0x18. In the cases an undated item of s = -3 asks nothing, s = -2
    // and 0 ask but are never found, and s = -1 and 1 can be found.
    std::int8_t s = 0;
    // When set, the item gets day 40 of 2025 instead of UNDATED, and the ring scan then asks
    // nothing about it.
    bool dated = false;
    // Left at 0 except for the code-675 cases, where it brings in the comparison of the two clubs'
    // competitions.
    std::uint16_t code = 0;
};

// Holds what the groups of cases share: the writer, the module base, today's date and the growing
// list of cases. The small helpers return addresses in the laid-out world, and 0 stands for an
// absent object throughout.
class HookWorld {
public:
    // The expected answers limit which day can be today. It must be 170 or later, since the stage
    // tree has a child dated day 170 that has to count as before today, and day + 32 must still
    // fall within the year, since the expiry cases add up to 32 days without wrapping.
    HookWorld(GameWriter& writer, std::uint64_t module_base, std::uint16_t today_day,
              std::uint16_t today_year)
        : writer_(writer), base_(module_base), day_(today_day), year_(today_year) {}

    // To be called once per object, because it moves the collected cases out.
    std::vector<HookCase> lay_out();

private:
    // A candidate born on day 100 `age` years back (today's day lies after it), his contract at P + 0x88,
    // the list at P + 0x90, his negotiation list and the list guards' classes in his own table.
    struct PersonSpec {
        // Whole years reached by today. This holds because the birth day, 100, has already passed;
        // with a today before day 100 the candidate of 18 would still be 17 and the age cases
        // would change sides.
        int age = 30;
        // The address of a laid contract, or 0 for a candidate free of contract.
        std::uint64_t contract = 0;
        std::uint64_t list = 0;
        // A pointer vector of his own negotiations, separate from the contract manager's.
        std::uint64_t negotiations = 0;
        std::uint64_t nation = 0;
    };
    // Lays one candidate and gives the addresses of both the full object and its sub-object. Most
    // routines here take the full object; the negotiation guard takes the sub-object, so the two
    // must not be swapped in the arguments.
    G1Person person(const PersonSpec& spec) {
        G1PersonLayout layout;
        layout.vtordisp = 0;
        layout.slots[0x320] = NEGOTIATION_CLASS_A;
        layout.birth_day = 100;
        layout.birth_year = static_cast<std::uint16_t>(year_ - spec.age);
        layout.contract = spec.contract;
        // The field is named after 0x88 but carries the list that the cases find at P + 0x90,
        // while the contract has its own field.
        layout.field_88 = spec.list;
        layout.offers = spec.negotiations;
        layout.slot_1c8_object = spec.nation;
        layout.full_object_slots = {{0x2a0, LIST_GUARD_2A0}, {0x2b8, LIST_GUARD_2B8}};
        return lay_out_g1_person(writer_, base_, reference_rvas(), layout);
    }
    std::uint64_t team(const G1TeamLayout& layout) { return lay_out_g1_team(writer_, layout); }
    // A club of `id` with its first team (which then belongs to it) when one is given.
    std::uint64_t club(std::uint32_t id, std::uint64_t first_team = 0, std::uint8_t byte_163 = 0x10,
                       std::uint64_t finance = 0, std::uint64_t level_block = 0) {
        // byte_163 defaults to 0x10, with which a club's parent links are not followed. The offer
        // path refuses in mode 4 for a club that has 0 there, so cases that want to get further
        // keep the default.
        G1ClubLayout layout{
            .id = id, .byte_163 = byte_163, .level_block = level_block, .object_150 = finance};
        if (first_team != 0) layout.teams = {first_team};
        const std::uint64_t laid = lay_out_g1_club(writer_, layout);
        // The link back from the team can be written only once the club's address is known. It
        // overwrites what the team held, so a team given to two clubs belongs to the later one.
        if (first_team != 0) writer_.write_u64(first_team + 0x30, laid);
        return laid;
    }
    // Each call lays a new contract, so cases can vary one byte without touching another case's
    // contract.
    std::uint64_t contract(const HookContractLayout& layout) {
        return lay_out_hook_contract(writer_, base_, reference_rvas(), layout);
    }
    // A ring of `items` in walk order (the first walked first).
    std::uint64_t ring(const std::vector<RingItem>& items) {
        std::vector<std::uint64_t> slots;
        // The walk runs from the last slot to the first, so the items are stored in reverse: for
        // {A, B} the slots hold B, A and the scan meets A first. Path outcomes depend on this,
        // since the first outcome belongs to the first item met.
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            slots.push_back(
                lay_out_g1_ring_item(writer_, {.date = it->dated ? G1StoredDate{40, 2025} : UNDATED,
                                               .code = it->code,
                                               .byte_18 = it->s,
                                               .type = it->type}));
        // The item count is kept in one byte, so a ring can take at most 255 items here.
        return lay_out_g1_history_ring(writer_, static_cast<std::uint8_t>(slots.size()), 0, slots);
    }
    std::uint64_t competition_object(const CompetitionObjectLayout& layout) {
        return lay_out_competition_object(writer_, layout);
    }

    void add(HookRoutine routine, std::string what, std::vector<std::uint64_t> arguments,
             std::optional<std::int64_t> value, std::string refusal = {}) {
        // The last two members, the enumerated paths and the flag pair left afterwards, stay
        // empty. Cases that need either are pushed onto cases_ directly.
        cases_.push_back({routine, std::move(what), std::move(arguments), value, std::move(refusal), {}, {}});
    }

    void lay_out_club_links();
    void lay_out_switch();
    void lay_out_competition_dates();
    void lay_out_finance();
    void lay_out_offers();
    void lay_out_special_teams();
    void lay_out_nation_veto();
    void lay_out_team_managers();
    void lay_out_candidate_guards();
    void lay_out_ring_guard();
    void lay_out_expiry_guard();
    void lay_out_manager_level();

    // A reference, so the writer must outlive this object. The recorded arguments are addresses in
    // the memory it writes.
    GameWriter& writer_;
    std::uint64_t base_;
    std::uint16_t day_;
    std::uint16_t year_;
    std::vector<HookCase> cases_;
};

// Clubs tied through a parent link (either way round) and through the partner links of a club whose
// parent links are not followed: a link's bit 1 answers unless the link is skipped by its type, its
// +0x15 bit 5 or its +0x1c bit 30.
void HookWorld::lay_out_club_links() {
    using enum HookRoutine;
    // The parent has 0x10 and no links of its own, so both argument orders have to be answered by
    // the one link laid on the child.
    const std::uint64_t parent = lay_out_linked_club(writer_, 0x10);
    const std::uint64_t child = lay_out_linked_club(writer_);
    const std::array<std::uint64_t, 1> to_parent = {
        lay_out_club_link(writer_, {.target = parent, .owner = child, .type = 4})};
    write_g1_club_links(writer_, child, to_parent);
    add(HookClubLinks, "a club and itself", {child, child}, 0);
    add(HookClubLinks, "a club and no club", {child, 0}, 0);
    add(HookClubLinks, "a club's parent link leads to the other", {child, parent}, 1);
    add(HookClubLinks, "the other's parent link leads to the club", {parent, child}, 1);

    // Lays a fresh pair of clubs for each link, both with parent links not followed, so the answer
    // can come only from the link under test. Target and owner are filled in here; callers set
    // just the flags and the type.
    const auto partner = [&](ClubLinkLayout link) {
        const std::uint64_t from = lay_out_linked_club(writer_, 0x10);
        const std::uint64_t to = lay_out_linked_club(writer_, 0x10);
        link.target = to;
        link.owner = from;
        const std::array<std::uint64_t, 1> links = {lay_out_club_link(writer_, link)};
        write_g1_club_links(writer_, from, links);
        return std::pair{from, to};
    };
    const auto tied = partner({.flags_1c = 2});
    add(HookClubLinks, "a partner link whose bit 1 is set", {tied.first, tied.second}, 1);
    const auto untied = partner({.flags_1c = 0});
    add(HookClubLinks, "a partner link whose bit 1 is clear", {untied.first, untied.second}, 0);
    // Bit 1 is set here as well, giving 0x40000002, so the link would answer 1 if it were not
    // skipped. The +0x15, type 17 and type 24 cases keep bit 1 set for the same reason; with it
    // clear they would be 0 either way and show nothing.
    const auto skipped_30 = partner({.flags_1c = 2 | 1U << 30});
    add(HookClubLinks, "a partner link with bit 30 set is skipped", {skipped_30.first, skipped_30.second}, 0);
    const auto skipped_15 = partner({.flags_15 = 0x20, .flags_1c = 2});
    add(HookClubLinks, "a partner link with +0x15 bit 5 set is skipped",
        {skipped_15.first, skipped_15.second}, 0);
    const auto type_17 = partner({.flags_1c = 2, .type = 17});
    add(HookClubLinks, "a link of type 17 is never used", {type_17.first, type_17.second}, 0);
    const auto type_24 = partner({.flags_1c = 2, .type = 24});
    add(HookClubLinks, "a link of type 24 is never used", {type_24.first, type_24.second}, 0);
}

// Every id of the switch's range follows its entry in the module's table; the ids just outside it are false.
void HookWorld::lay_out_switch() {
    // The table has to be in the module for the ids within the range, while the expected answers
    // come from the same list of targets, so the two cannot drift apart.
    lay_out_switch_table(writer_, base_, reference_rvas());
    const auto targets = club_switch_table_targets();
    add(HookRoutine::HookJumpTable, "id 590, below the range", {590}, 0);
    add(HookRoutine::HookJumpTable, "id 795, above the range", {795}, 0);
    // Entry i belongs to id 591 + i, so id 630 reads entry 39. Since 795 is already outside, the
    // last entry, 203, is that of id 794.
    for (std::size_t i = 0; i < targets.size(); ++i) {
        std::string what = "id " + std::to_string(591 + i);
        // An entry that leads to neither the true nor the false case is expected to refuse, since
        // its answer cannot be told from the table alone.
        if (targets[i] == CLUB_SWITCH_TRUE_CASE)
            add(HookRoutine::HookJumpTable, what, {591 + i}, 1);
        else if (targets[i] == CLUB_SWITCH_FALSE_CASE)
            add(HookRoutine::HookJumpTable, what, {591 + i}, 0);
        else
            add(HookRoutine::HookJumpTable, what, {591 + i}, std::nullopt, "0x109f310 jump table target");
    }
}

// Competition objects: a dated leaf, a placeholder, an undated leaf, one with a season record, a tree of
// two children under a dated stage, one whose stamp disagrees, and chains of 64 and 65 first children.
void HookWorld::lay_out_competition_dates() {
    using enum HookRoutine;
    // Queried with days on either side of its date: day 150 counts as before, day 149 does not, so
    // the test includes the day itself. Day 1 of the next year also counts, though 1 is less than
    // 150, which shows that the year weighs more than the day.
    const std::uint64_t leaf = competition_object({.date = packed(150, year_)});
    add(ObjectChildrenWalk, "a dated leaf", {leaf}, packed(150, year_));
    add(StageDatesBefore, "a leaf dated on the day", {leaf, 150, year_}, 1);
    add(StageDatesBefore, "a leaf dated a day later", {leaf, 149, year_}, 0);
    add(StageDatesBefore, "a leaf dated a year earlier", {leaf, 1, static_cast<std::uint64_t>(year_ + 1)}, 1);

    // Has a real date, day 300, which must be ignored: marker -6 makes both walks give UNSET, and
    // a date in 1900 lies before any day asked about.
    const std::uint64_t placeholder = competition_object({.marker = -6, .date = packed(300, year_)});
    add(ObjectChildrenWalk, "a placeholder gives the unset date", {placeholder}, UNSET);
    add(ObjectFirstChild, "a placeholder gives the unset date", {placeholder}, UNSET);
    add(StageDatesBefore, "a placeholder is dated before any day", {placeholder, day_, year_}, 1);

    // Expects no value and no refusal text. That is an answer of its own, "no date", and must be
    // kept apart from a refusal, which carries a text.
    const std::uint64_t undated = competition_object({});
    add(ObjectChildrenWalk, "an undated leaf gives none", {undated}, std::nullopt);
    add(StageDatesBefore, "an undated leaf is not before", {undated, day_, year_}, 0);

    // The two dates differ from each other and from the object's own day 10, so an answer of 120
    // or 130 tells which word of the record was read and that the record wins over the object.
    const std::uint64_t season = lay_out_season_record(writer_, packed(120, year_), packed(130, year_));
    const std::uint64_t in_season = competition_object({.season = season, .date = packed(10, year_)});
    add(ObjectChildrenWalk, "the season record's date at +0x78", {in_season}, packed(120, year_));
    add(ObjectFirstChild, "the season record's date at +0x7c", {in_season}, packed(130, year_));

    // The first child has separate stage and sub-stage dates, 100 and 90, to tell the two walks
    // apart. Its parent is dated 160, so an answer of 100 shows that the walk went down and did
    // not stop at the top.
    const std::uint64_t first =
        competition_object({.date = packed(100, year_), .sub_date = packed(90, year_)});
    const std::uint64_t second = competition_object({.date = packed(170, year_)});
    // For the test against today all three dates, 160, 100 and 170, must have been reached.
    // Against day 150 the first child alone passes, and one later date is enough to make the
    // answer 0.
    const std::uint64_t stage = competition_object({.date = packed(160, year_), .children = {first, second}});
    add(ObjectChildrenWalk, "a tree gives its first child's date", {stage}, packed(100, year_));
    add(ObjectFirstChild, "a tree gives its first child's sub-stage date", {stage}, packed(90, year_));
    add(StageDatesBefore, "a tree whose children are all dated before", {stage, day_, year_}, 1);
    add(StageDatesBefore, "a tree with a child dated after", {stage, 150, year_}, 0);

    // A non-zero check makes the stamp disagree, and the walk then refuses although a date is
    // stored. The sub-stage walk has a separate stamp, set through sub_check.
    const std::uint64_t stamped = competition_object({.date = packed(100, year_), .check = 1});
    add(ObjectChildrenWalk, "a stamp that disagrees", {stamped}, std::nullopt,
        "0x1256f50 @0x12571b8 not ported");
    const std::uint64_t sub_stamped = competition_object({.sub_check = 1});
    add(ObjectFirstChild, "a sub-stage stamp that disagrees", {sub_stamped}, std::nullopt,
        "0x126bd20 @0x126bed0 (sub-stage recompute) not ported");

    // Puts the given number of first-child steps above a leaf dated 50, with sub-stage date 60.
    // The expected date is the leaf's, so it also shows that the walk reached the end.
    const auto chain = [&](int descents) {
        return lay_out_hook_twin_child_chain(
            writer_, competition_object({.date = packed(50, year_), .sub_date = packed(60, year_)}), descents,
            {});
    };
    // Used for both walks because it lies on the border between them: 64 descents are still
    // allowed for the stage date, while the sub-stage walk needs a 65th round for the leaf itself
    // and refuses.
    const std::uint64_t deep = chain(MAX_DESCENTS);
    add(ObjectChildrenWalk, "a chain of 64 first children", {deep}, packed(50, year_));
    add(ObjectFirstChild, "a chain of 63 first children", {chain(MAX_DESCENTS - 1)}, packed(60, year_));
    const std::uint64_t too_deep = chain(MAX_DESCENTS + 1);
    add(ObjectChildrenWalk, "a chain of 65 first children", {too_deep}, std::nullopt,
        "0x1256f50 child chain too deep");
    add(ObjectFirstChild, "a chain of 64 first children", {deep}, std::nullopt,
        "0x126bd20 child chain too deep");
}

// The finance exemption: the clubs answered by id, a restricted finance record in an open competition, and
// the first team's reputation against 9,500 and, in competition 11, against 8,000.
void HookWorld::lay_out_finance() {
    using enum HookRoutine;
    // This club and the next have neither a first team nor a finance record, so their answers can
    // rest only on their ids.
    add(ClubFinanceCompetition, "an exempt club id", {club(EXEMPT_CLUB)}, 1);
    add(ClubFinanceCompetition, "club id 826", {club(PLAIN_CLUB)}, 0);
    // Builds a club that no id rule answers, so that the record, the competition and the
    // reputation decide. The reputation goes into the team's value at +0xa8, and a closed
    // competition is one with a non-zero stage byte.
    const auto with_team = [&](std::int16_t reputation, std::uint32_t competition_id, std::uint8_t kind,
                               std::int8_t closed = 0) {
        const std::uint64_t competition =
            lay_out_g1_competition(writer_, {.id = competition_id, .stage_1aa = closed});
        return club(OTHER_CLUB, team({.id = 1, .competition_50 = competition, .value_a8 = reputation}), 0x10,
                    lay_out_hook_twin_finance(writer_, kind));
    };
    // A reputation of 100 lies far below both limits, so this 1 can come only from the restricted
    // record; closing the competition in the next case turns it to 0.
    add(ClubFinanceCompetition, "a restricted record in an open competition", {with_team(100, 5, 1)}, 1);
    add(ClubFinanceCompetition, "a restricted record in a closed competition", {with_team(100, 5, 1, 1)}, 0);
    // From here the record is kind 0 and reputation alone decides. Each limit is tried at the
    // value and one below it, and 8,000 in competition 11 would fail the general limit of 9,500.
    add(ClubFinanceCompetition, "a first team of 9,500", {with_team(9500, 5, 0)}, 1);
    add(ClubFinanceCompetition, "a first team of 9,499", {with_team(9499, 5, 0)}, 0);
    add(ClubFinanceCompetition, "a first team of 8,000 in competition 11", {with_team(8000, 11, 0)}, 1);
    add(ClubFinanceCompetition, "a first team of 7,999 in competition 11", {with_team(7999, 11, 0)}, 0);
    add(ClubFinanceCompetition, "no first team and no record", {club(OTHER_CLUB)}, 0);
}

// The candidate-offer path over candidates' events and negotiations, and the contract manager: the game's
// (empty) and another that holds a negotiation.
void HookWorld::lay_out_offers() {
    using enum HookRoutine;
    // Laid before any event case, since the handling of an event's code goes through this table.
    lay_out_g1_jump_table(writer_, base_, reference_rvas(), EVENT_TABLE, event_jump_table_targets());
    const std::array<std::uint64_t, 1> held = {lay_out_object(writer_, 0x20)};
    // Laid before the empty manager so that the empty one ends up as the game's. The busy one is
    // then reached only where its address is passed to the negotiation guard; in the other order
    // the plain offer cases would meet its negotiation.
    const std::uint64_t busy_manager = lay_out_g1_contract_manager(writer_, base_, reference_rvas(), held);
    // Laid last: the game's contract manager.
    const std::uint64_t manager = lay_out_g1_contract_manager(writer_, base_, reference_rvas(), {});

    // Of these three clubs, the first and third have byte 0x10 and get past the parent link test;
    // the second has 0 and is refused there in mode 4. Go by the byte rather than by the variable
    // names.
    const std::uint64_t followed = club(OTHER_CLUB + 1, team({.id = 3}), 0x10);
    const std::uint64_t unfollowed = club(OTHER_CLUB + 2, team({.id = 4}), 0);
    const std::uint64_t elsewhere = club(OTHER_CLUB + 3, team({.id = 5}), 0x10);
    const G1StoredDate dated{10, year_};
    // Lays the person first and then his events, because the event vector is written into the
    // person already laid. No events gives an empty vector.
    const auto with_events = [&](std::vector<G1EventLayout> events, std::uint64_t negotiations = 0,
                                 std::uint64_t under_contract = 0) {
        const G1Person laid = person({.contract = under_contract, .negotiations = negotiations});
        std::vector<std::uint64_t> pointers;
        for (const G1EventLayout& event : events)
            pointers.push_back(lay_out_g1_event(writer_, event));
        write_g1_event_vector(writer_, laid, pointers);
        return laid;
    };
    // Records one call of the path: the full person, the evaluated club, the mode, the flags and
    // the starting score. Leaving the result empty means a refusal is expected, with its text.
    const auto offer = [&](std::string what, const G1Person& of, std::uint64_t at, std::uint64_t mode,
                           std::uint64_t flags, std::int32_t score, std::optional<std::int32_t> result,
                           std::string refusal = {}) {
        add(CandidateOfferPath, std::move(what), {of.person, at, mode, flags, score_of(score)},
            result ? std::optional<std::int64_t>{*result} : std::nullopt, std::move(refusal));
    };

    // Each event here is one the path must pass over: by its kind, its object, its flag, its day 0
    // of 1900 or its code. Codes 0x35 and 0x1d refuse when dated, unflagged and of kind 1, as the
    // later cases show, so an event wrongly let through turns this candidate's answer into a
    // refusal.
    const G1Person quiet = with_events({
        {.date = dated, .code = 0x35, .kind = 6},
        {.date = dated, .code = 0x35, .kind = 9},
        {.date = dated, .code = 0x1d, .kind = 7},
        {.date = dated, .code = 0x1d, .kind = 11},
        {.object = followed, .date = dated, .code = 0x35, .kind = 0},
        {.date = dated, .code = 0x1d, .flagged = 1, .kind = 1},
        {.date = {0, 1900}, .code = 0x35, .kind = 1},
        {.date = dated, .code = 0xe2, .kind = 1},
        {.date = dated, .code = 0x40, .kind = 1},
    });
    offer("events that change nothing, the contract manager empty", quiet, followed, 4, 0, START, START);
    // Uses the club that mode 4 refuses for its parent links, so the unchanged score shows that
    // mode 8 leaves out that step too.
    offer("mode 8 skips the contract manager", quiet, unfollowed, 8, 0, START, START);
    // A candidate under contract at another club: his contract is not the path's business.
    const G1Person bound =
        with_events({{.date = dated, .code = 0xe2, .kind = 1}}, 0,
                    contract({.team = lay_out_g1_team(writer_, {.id = 6, .club = elsewhere})}));
    offer("a candidate under contract at another club", bound, followed, 4, 0, START, START);
    offer("a club whose parent links are followed", quiet, unfollowed, 4, 0, START, std::nullopt,
          "0x18a76c2: club +0x118 parent scan not ported");
    offer("flags bit 7", quiet, followed, 4, 0x80, START, std::nullopt,
          "candidate-offer path 0x3765628 (FLAGS bit 7) not ported");
    // Flags bit 7 and this club's parent links would each refuse, yet the score comes back
    // unchanged: the score test comes before both.
    offer("a score below -100,000 passes", quiet, unfollowed, 4, 0x80, -100'001, -100'001);

    // Each of these codes affects the score by a rule that is not ported, so one live event of it
    // has to stop the path rather than let a wrong score through.
    const std::pair<std::uint16_t, const char*> refused[] = {
        {0xdf, "event 0xdf (0x2579850, floor 0) not ported"},
        {0xe0, "event 0xe0 (0x2579850, protected floor 0x1635b90) not ported"},
        {0xe1, "event 0xe1 (0x2579850, cap) not ported"},
        {0xe3, "event 0xe3 (0x2579850, floor 50000) not ported"},
        {0x1d, "event 0x1d (reputation term, reason 0x33) not ported"},
        {0x35, "event 0x35 (loyalty term, reason 0x34) not ported"},
    };
    // The code is written in decimal in the case's name, so 0xdf appears as 223, while the refusal
    // text has it in hexadecimal.
    for (const auto& [code, text] : refused)
        offer("an event of code " + std::to_string(code),
              with_events({{.date = dated, .code = code, .kind = 1}}), followed, 4, 0, START, std::nullopt,
              text);
    offer("an event on the fixed date counts", with_events({{.date = {1, 1900}, .code = 0x35, .kind = 1}}),
          followed, 4, 0, START, std::nullopt, "event 0x35 (loyalty term, reason 0x34) not ported");

    // The candidate's own negotiations, for the evaluated club (whose first team it is) or another.
    const auto negotiating = [&](std::uint64_t with) {
        // One negotiation whose offer link leads to the given club. The vector goes to the
        // candidate's own list and leaves the contract manager empty, so a refusal comes from his
        // own negotiations.
        const std::array<std::uint64_t, 1> items = {
            lay_out_g1_negotiation(writer_, lay_out_g1_offer_link(writer_, with))};
        return with_events({}, lay_out_pointer_vector(writer_, items));
    };
    offer("a negotiation with the evaluated club", negotiating(followed), followed, 4, 0, START, std::nullopt,
          "0x195be80: matching negotiation not ported");
    offer("a negotiation with another club", negotiating(elsewhere), followed, 4, 0, START, START);
    // A negotiation whose holder is missing counts as one of club 0, which a first team without a club has.
    const std::uint64_t clubless =
        lay_out_g1_club(writer_, {.id = OTHER_CLUB + 4, .teams = {team({.id = 7})}, .byte_163 = 0x10});
    // The link is a blank object, so no holder can be found through it and the negotiation counts
    // as one of club 0.
    const std::array<std::uint64_t, 1> unheld = {
        lay_out_g1_negotiation(writer_, lay_out_object(writer_, 0x20))};
    offer("a negotiation without a holder, a first team without a club",
          with_events({}, lay_out_pointer_vector(writer_, unheld)), clubless, 4, 0, START, std::nullopt,
          "0x195be80: matching negotiation not ported");
    // The same club with no negotiation passes, so the refusal just before comes from club 0
    // matching club 0 and not from the missing club itself.
    offer("no negotiation, a first team without a club", quiet, clubless, 4, 0, START, START);

    add(NegotiationGuard, "the game's contract manager, empty", {manager, quiet.sub_object, followed}, 0);
    add(NegotiationGuard, "a contract manager holding a negotiation",
        {busy_manager, quiet.sub_object, followed}, std::nullopt,
        "0x18a7744: contract manager negotiation scan not ported");
    // A missing manager is a refusal, not an empty manager: an empty one answers 0.
    add(NegotiationGuard, "no contract manager", {0, quiet.sub_object, followed}, std::nullopt,
        "null CONTRACT_MANAGER");
    // Uses the manager that holds a negotiation, so the 0 shows that a missing club is answered
    // before the manager is looked at.
    add(NegotiationGuard, "no club", {busy_manager, quiet.sub_object, 0}, 0);
}

// The special team hook for the current club's first team of each special id, against an evaluated club
// without a first team, and around them; and the evaluated club's nation entry.
void HookWorld::lay_out_special_teams() {
    using enum HookRoutine;
    // Has no contract, nation or list, so the outcome depends on the two clubs alone.
    const G1Person candidate = person({});
    const std::uint64_t bare = club(OTHER_CLUB + 10);
    // Tries every id in the list, so an id lost from the routine's own list shows up as an answer
    // of 0 where a refusal is expected.
    for (std::uint32_t id : SPECIAL_TEAM_IDS)
        add(SpecialTeamHook, "special team id " + std::to_string(id),
            {candidate.person, bare, club(OTHER_CLUB + 11, team({.id = id}))}, std::nullopt, SPECIAL_REFUSAL);
    // Ids next to listed ones: one below 164040, the gap between 72006968 and 72006970, both ends
    // of the run from 72006961 to 72006974, and one past the last id. A range test in place of the
    // list would fail at the gap.
    for (std::uint32_t id : {164039U, 72006969U, 72006960U, 72006975U, 2000153735U})
        add(SpecialTeamHook, "team id " + std::to_string(id),
            {candidate.person, bare, club(OTHER_CLUB + 12, team({.id = id}))}, 0);
    add(SpecialTeamHook, "a current club without a first team",
        {candidate.person, bare, club(OTHER_CLUB + 13)}, 0);

    const std::uint64_t special = club(OTHER_CLUB + 14, team({.id = 72006970}));
    // Here the evaluated club has a first team and a competition with an entry, unlike the bare
    // club above. The entry then decides: with -128 the hook refuses as before, with 0 it answers
    // 0 although the current club's team id is special.
    const auto evaluated = [&](std::int8_t standing) {
        const std::uint64_t competition = lay_out_g1_competition(writer_, {.id = 40});
        lay_out_g1_competition_entry(writer_, competition, 2, standing);
        return club(OTHER_CLUB + 15, team({.id = 6, .competition_50 = competition}));
    };
    add(SpecialTeamHook, "the evaluated club's nation entry marked",
        {candidate.person, evaluated(-128), special}, std::nullopt, SPECIAL_REFUSAL);
    add(SpecialTeamHook, "the evaluated club's nation entry unmarked",
        {candidate.person, evaluated(0), special}, 0);
}

// The nation reputation veto of a candidate of another nation whose current club plays in a stronger
// competition than the evaluated club: only in mode 9, not for nations 792 and 776, with the bonus of -10
// for nations of one parent, and the level the evaluated club's competition must reach (3 with a manager).
void HookWorld::lay_out_nation_veto() {
    using enum HookRoutine;
    // Blank objects used only for their addresses: two nations are of one parent when their +0xf8
    // words hold the same one.
    const std::uint64_t parent = lay_out_object(writer_, 0x20);
    const std::uint64_t other_parent = lay_out_object(writer_, 0x20);
    // Nation 300 is used by no club or entry in this group, so the candidate is foreign in every
    // case.
    const std::uint64_t own = lay_out_g1_nation(writer_, {.id = 300});
    const G1Person candidate = person({.nation = own});
    // The candidate's team's nation, through its entry.
    const auto entry_of = [&](std::uint32_t id, std::uint64_t f8) {
        // Gives the entry of a new nation with the chosen parent. Callers choose `parent` for
        // kinship with the evaluated club's nation and `other_parent` for none.
        return lay_out_g1_nation_entry(writer_, id, lay_out_g1_nation(writer_, {.id = id, .object_f8 = f8}));
    };
    const auto competition = [&](std::int16_t reputation, std::int8_t byte_1aa) {
        const std::uint64_t laid = lay_out_g1_reputed_competition(writer_, 70, reputation);
        // The byte is written afterwards, over what the layout left there. It is the level
        // compared with 2, or with 3 when the first team has a manager.
        writer_.write_u8(laid + 0x1aa, static_cast<std::uint8_t>(byte_1aa));
        return laid;
    };
    // The evaluated club of a nation, its first team in a competition, managed or not.
    const auto evaluated = [&](std::uint32_t nation_id, std::int16_t reputation, std::int8_t byte_1aa,
                               bool managed = false) {
        const std::uint64_t nation = lay_out_g1_nation(writer_, {.id = nation_id, .object_f8 = parent});
        G1TeamLayout layout{.id = 70, .competition_50 = competition(reputation, byte_1aa)};
        if (managed) layout.manager = lay_out_g1_manager(writer_, base_, reference_rvas(), {}).manager;
        G1ClubLayout club_layout{.id = OTHER_CLUB + 60, .teams = {team(layout)}, .nation_d8 = nation};
        const std::uint64_t laid = lay_out_g1_club(writer_, club_layout);
        // Done by hand because the club is laid directly, to give it a nation, and the club helper
        // that would write this link takes none.
        writer_.write_u64(club_layout.teams.front() + 0x30, laid);
        return laid;
    };
    const std::uint64_t current_nation = lay_out_g1_nation(writer_, {.id = 400});
    // The club the candidate would leave, in a nation of its own. Its competition's level byte is
    // 0, so only its reputation can bring about a veto.
    const auto current = [&](std::int16_t reputation) {
        const std::uint64_t first = team({.id = 71, .competition_50 = competition(reputation, 0)});
        const std::uint64_t laid =
            lay_out_g1_club(writer_, {.id = OTHER_CLUB + 61, .teams = {first}, .nation_d8 = current_nation});
        writer_.write_u64(first + 0x30, laid);
        return laid;
    };
    const auto veto = [&](std::string what, std::uint64_t at, std::uint64_t from, std::uint8_t mode,
                          std::uint64_t entry, std::int32_t result) {
        // The veto answers with -100,000 or 0, never with a changed score, so these cases pass no
        // score in.
        add(NationReputationVeto, std::move(what), {candidate.person, at, from, mode, entry}, result);
    };
    const std::uint64_t foreign = entry_of(200, other_parent);
    veto("a stronger current competition, mode 9", evaluated(100, 5000, 2), current(5001), 9, foreign,
         -100'000);
    // Same clubs and numbers as the veto before it; the mode alone turns the answer to 0.
    veto("the same in mode 4", evaluated(100, 5000, 2), current(5001), 4, foreign, 0);
    veto("an equal current competition", evaluated(100, 5000, 2), current(5000), 9, foreign, 0);
    veto("nations 792 and 776", evaluated(792, 5000, 2), current(5001), 9, entry_of(776, other_parent), 0);
    veto("nation 792 and another", evaluated(792, 5000, 2), current(5001), 9, foreign, -100'000);
    // With one parent, 10 is taken off the current competition's reputation before the comparison:
    // 5010 gives 5000, not above 5000, so 0; 5011 gives 5001, which vetoes.
    const std::uint64_t kin = entry_of(201, parent);
    veto("nations of one parent: 10 more is not enough", evaluated(100, 5000, 2), current(5010), 9, kin, 0);
    veto("nations of one parent: 11 more vetoes", evaluated(100, 5000, 2), current(5011), 9, kin, -100'000);
    veto("a competition below level 2", evaluated(100, 5000, 1), current(5001), 9, foreign, 0);
    // Level 2 was enough without a manager, so this 0 comes from the raised demand; the next case
    // meets it with level 3.
    veto("a managed first team asks for level 3", evaluated(100, 5000, 2, true), current(5001), 9, foreign,
         0);
    veto("a managed first team at level 3", evaluated(100, 5000, 3, true), current(5001), 9, foreign,
         -100'000);
    veto("no nation entry", evaluated(100, 5000, 2), current(5001), 9, 0, 0);
}

// The managers of first teams: none, the lookup the game makes for a team of byte +0x28, and the classes of
// the manager's slot 0x6a0.
void HookWorld::lay_out_team_managers() {
    using enum HookRoutine;
    // Lays a manager whose slot 0x6a0 holds the given class, since that slot decides how his human
    // object is found.
    const auto managed = [&](std::uint64_t slot_6a0) {
        return lay_out_g1_manager(writer_, base_, reference_rvas(), {.slot_6a0 = slot_6a0});
    };
    add(TeamManager, "a team without a manager", {team({.id = 80})}, 0);
    // The team has no manager set, yet the result is a refusal and not 0: the byte asks for a
    // lookup before absence can be reported.
    add(TeamManager, "a team of byte +0x28", {team({.id = 81, .byte_28 = 1})}, std::nullopt,
        "0x120c4d0 (team manager lookup) not ported");
    // The expected value is the address of the human object just laid, so the answer is compared
    // with this world's own layout and not with a constant.
    const G1Manager human = managed(0xf706b0);
    add(TeamManager, "a manager with his human object", {team({.id = 82, .manager = human.manager})},
        static_cast<std::int64_t>(human.human));
    add(TeamManager, "a manager of class 0x5ff820", {team({.id = 83, .manager = managed(0x5ff820).manager})},
        0);
    add(TeamManager, "a manager of class 0xf706c0", {team({.id = 84, .manager = managed(0xf706c0).manager})},
        0);
    add(TeamManager, "a manager of another class", {team({.id = 85, .manager = managed(0xf706a0).manager})},
        std::nullopt, "manager vt+0x6a0: class not transcribed");

    // A contract's end date: stored, or today's a year on (the day word as the game keeps it, with the
    // flags of its high byte).
    add(ContractEndDate, "the stored end date", {contract({.end = {200, 2028}})}, packed(200, 2028));
    // Bit 3 of byte +0x2b makes the stored day 200 of 2028 irrelevant. The flags stay in the day
    // word: if today were day 200, the expected word would be 0xa0c8 with next year in the high
    // half.
    add(ContractEndDate, "today's date a year on", {contract({.byte_2b = 8, .end = {200, 2028}})},
        packed(static_cast<std::uint16_t>(0xa000 | day_), static_cast<std::uint16_t>(year_ + 1)));
}

// The candidate guards by age, contract and current club: the youth guard at 17 and 18, the club list
// guard at 23 and 24 and over the current club's list record, the contract flag hook over the contract's
// class, its byte +0x2a and the candidate's list.
void HookWorld::lay_out_candidate_guards() {
    using enum HookRoutine;
    const std::uint64_t current = club(OTHER_CLUB + 20, team({.id = 20}));
    const std::uint64_t evaluated = club(OTHER_CLUB + 21, team({.id = 21}));
    // Neighbouring ages on either side of the youth limit. Both are exact because today lies past
    // the birth day.
    const G1Person seventeen = person({.age = 17});
    const G1Person eighteen = person({.age = 18});
    // The score is passed in and is also the answer when the guard has nothing to object, so 1,000
    // in gives 1,000 out.
    const auto youth = [&](std::string what, const G1Person& of, std::int32_t score,
                           std::optional<std::int32_t> result, std::string refusal = {}) {
        add(YouthGuard, std::move(what), {of.person, evaluated, current, score_of(score)}, result,
            std::move(refusal));
    };
    // At 17 the guard refuses with a score of exactly -100,000 and passes -100,001 straight
    // through, so its early exit is strictly below the limit and comes before the age test.
    youth("a candidate of 17", seventeen, START, std::nullopt,
          "0x3763b80 @0x3763c48 (age ≤ 17 path) not ported");
    youth("a candidate of 17 at -100,000", seventeen, -100'000, std::nullopt,
          "0x3763b80 @0x3763c48 (age ≤ 17 path) not ported");
    youth("a candidate of 17 below -100,000", seventeen, -100'001, -100'001);
    youth("a candidate of 18", eighteen, START, START);

    // A current club with a list record of the given date. The date is all that differs between
    // these records.
    const auto listed = [&](std::uint16_t day, std::uint16_t year) {
        const std::uint64_t record = writer_.allocate(0xc0);
        writer_.write_u16(record + 8, day);
        writer_.write_u16(record + 0xa, year);
        // Both of the record's lists begin and end at this address, which makes them empty without
        // being null.
        const std::uint64_t empty = writer_.allocate(8);
        write_vector_bounds(writer_, record + 0x80, empty, empty);
        write_vector_bounds(writer_, record + 0xa0, empty, empty);
        // The record goes in as the club's level block; the 0 before it leaves the club without a
        // finance record.
        return club(OTHER_CLUB + 22, team({.id = 22}), 0x10, 0, record);
    };
    const auto guard = [&](std::string what, const G1Person& of, std::uint64_t at_club,
                           std::optional<std::int64_t> result, std::string refusal = {}) {
        add(ClubListGuard, std::move(what), {of.person, evaluated, at_club}, result, std::move(refusal));
    };
    // Each of these candidates lacks one condition, except `bound`, who meets them all. With a
    // record dated today `bound` refuses, so a 0 for another candidate with the same record comes
    // from the one thing he lacks.
    const G1Person young = person({.age = 23, .contract = contract({.byte_57 = 1})});
    const G1Person free = person({.age = 24});
    const G1Person bound = person({.age = 24, .contract = contract({.byte_57 = 1})});
    const G1Person unflagged = person({.age = 24, .contract = contract({})});
    guard("a candidate of 23", young, listed(day_, year_), 0);
    guard("a candidate of 24 free of contract", free, listed(day_, year_), 0);
    guard("a contract without the +0x57 bits", unflagged, listed(day_, year_), 0);
    guard("a current club without a list record", bound, current, 0);
    // Any difference of year refuses, because the day count across years is not ported. Within
    // today's year the guard can decide: a record dated tomorrow gives 0, one dated today goes on
    // to the next refusal.
    guard("a list record of a later year", bound, listed(day_, static_cast<std::uint16_t>(year_ + 1)),
          std::nullopt, "0x1631f20 @0x163215b (later year, leap-day count) not ported");
    guard("a list record of an earlier year", bound, listed(day_, static_cast<std::uint16_t>(year_ - 1)),
          std::nullopt, "0x1631f20 @0x163217f (earlier year, leap-day count) not ported");
    guard("a list record dated a day after today", bound, listed(static_cast<std::uint16_t>(day_ + 1), year_),
          0);
    guard("a list record dated today", bound, listed(day_, year_), std::nullopt,
          "0x1631f20 @0x1632515: 0x1149ea0 not ported");

    // Passes the full person and both clubs, though of the clubs only the current one varies, and
    // the answer is a flag and not a score.
    const auto flag = [&](std::string what, const G1Person& of, std::uint64_t at_club,
                          std::optional<std::int64_t> result, std::string refusal = {}) {
        add(ContractFlagHook, std::move(what), {of.person, evaluated, at_club}, result, std::move(refusal));
    };
    flag("a candidate free of contract", free, current, 0);
    // Bit 1 is the value 2; the following case sets bit 0 instead, so a test for any non-zero byte
    // would be caught.
    flag("a plain contract with +0x2a bit 1", person({.contract = contract({.byte_2a = 2})}), current, 1);
    flag("a plain contract without +0x2a bit 1", person({.contract = contract({.byte_2a = 1})}), current, 0);
    flag("a contract of kind 2", person({.contract = contract({.kind_rva = KIND_2_CONTRACT, .byte_2a = 2})}),
         current, 0);
    flag("no current club", person({.contract = contract({.byte_2a = 2})}), 0, 0);
    // Eight bytes holding one pointer to a blank object. The flag hook cannot judge such an entry
    // and refuses, although the same contract without a list answers 1.
    const std::uint64_t list = writer_.allocate(8);
    writer_.write_u64(list, lay_out_object(writer_, 0x20));
    flag("a list entry at P +0x90", person({.contract = contract({.byte_2a = 2}), .list = list}), current,
         std::nullopt, "0xb08ee0 @0xb08f44: person list entry virtuals not resolved");
}

// The ring guard over rings of undated items: outside an enumeration, and the paths the oracle's driver runs
// over the points the scan meets; the team values it compares once a type-9 item is found.
void HookWorld::lay_out_ring_guard() {
    using enum HookRoutine;
    // None of these three clubs has a first team. The exempt club and club 826 therefore part at
    // the value comparison only through their ids.
    const std::uint64_t exempt = club(EXEMPT_CLUB);
    const std::uint64_t plain = club(PLAIN_CLUB);
    const std::uint64_t current = club(OTHER_CLUB + 30);
    const G1Person candidate = person({});
    // Runs the guard once, outside an enumeration, so a ring that raises an unknown point must
    // refuse here. Such rings belong in `paths`.
    const auto guard = [&](std::string what, std::uint64_t ring, std::uint64_t at,
                           std::optional<std::int64_t> result, std::string refusal = {}) {
        add(ContractRingGuard, std::move(what), {candidate.person, at, contract({.ring = ring}), current},
            result, std::move(refusal));
    };
    // Records the whole set of paths for a ring. Each path lists the outcomes given to the points
    // in the order met, then the answer they lead to, so a missing or extra path is as much a
    // difference as a wrong answer.
    const auto paths = [&](std::string what, std::uint64_t ring, std::uint64_t at,
                           std::vector<HookPath> run) {
        cases_.push_back({ContractRingPaths,
                          std::move(what),
                          {candidate.person, at, contract({.ring = ring}), current},
                          std::nullopt,
                          {},
                          std::move(run),
                          {}});
    };
    // An explicit 0, needed because an empty optional in a path means a refusal.
    const std::optional<std::int64_t> zero = 0;
    guard("no ring", 0, exempt, 0);
    guard("a ring of no items", lay_out_g1_history_ring(writer_, 0, 0, {}), exempt, 0);
    guard("an undated item of s = 0 outside an enumeration", ring({{.type = 5, .s = 0}}), exempt,
          std::nullopt, OUTSIDE);
    // Used both ways. Asking nothing shows as a plain 0 outside an enumeration, and as a single
    // path without outcomes inside one.
    const std::uint64_t skipped = ring({{.type = 6, .s = 1, .dated = true}, {.type = 6, .s = -3}});
    guard("a dated item and one of s = -3 ask nothing", skipped, exempt, 0);
    paths("a dated item and one of s = -3 ask nothing", skipped, exempt, {{{}, zero, {}}});
    // Two points with two outcomes each give four paths. All answer 0 even with outcome 0,
    // although one item is of type 6, which refuses as soon as it is found.
    paths("items of s = 0 and -2, one of type 6, are never found",
          ring({{.type = 6, .s = 0}, {.type = 5, .s = -2}}), exempt,
          {{{0, 0}, zero, {}}, {{0, 1}, zero, {}}, {{1, 0}, zero, {}}, {{1, 1}, zero, {}}});
    // Outcome 0 means found and outcome 1 not found; the other lists of paths read the same way.
    paths("an item of s = -1 and type 6 is found on outcome 0", ring({{.type = 6, .s = -1}}), exempt,
          {{{0}, std::nullopt, TYPE_6}, {{1}, zero, {}}});
    // Three paths rather than four: after {0} the scan has ended, so the second item is never
    // asked about.
    paths("a found type-6 item first in the walk ends the scan at its point",
          ring({{.type = 6, .s = -1}, {.type = 5, .s = 0}}), exempt,
          {{{0}, std::nullopt, TYPE_6}, {{1, 0}, zero, {}}, {{1, 1}, zero, {}}});
    paths("an item of type 8 is passed over", ring({{.type = 8, .s = 1}}), exempt,
          {{{0}, zero, {}}, {{1}, zero, {}}});
    paths("an item of type 12 with s = 2", ring({{.type = 12, .s = 2}}), exempt,
          {{{0}, std::nullopt, TYPE_12}, {{1}, zero, {}}});
    // With this club and the next neither side has a first team, so the value comparison alone
    // parts them: it passes at the exempt club and refuses at club 826.
    paths("a type-9 item at an exempt club: limit 1,000", ring({{.type = 9, .s = 1}}), exempt,
          {{{0}, zero, {}}, {{1}, zero, {}}});
    paths("a type-9 item at club 826: limit 2,000", ring({{.type = 9, .s = 1}}), plain,
          {{{0}, std::nullopt, TEAM_VALUE}, {{1}, zero, {}}});
    // Neither item ends the scan, so each outcome of the first point is followed by both outcomes
    // of the second.
    paths("two points, each prefix reaching the second", ring({{.type = 5, .s = 0}, {.type = 5, .s = 1}}),
          exempt, {{{0, 0}, zero, {}}, {{0, 1}, zero, {}}, {{1, 0}, zero, {}}, {{1, 1}, zero, {}}});

    // For a single item that refuses when found: outcome 0 gives the text, outcome 1 gives 0.
    const auto found_refuses = [&](std::string what, RingItem item, const char* text) {
        paths(std::move(what), ring({item}), exempt, {{{0}, std::nullopt, text}, {{1}, zero, {}}});
    };
    found_refuses("an item of type 41 with s = 2", {.type = 41, .s = 2}, TYPE_12);
    found_refuses("an item of type 10", {.type = 10, .s = 1},
                  "0x3758b60 @0x37596b8 (type 0xa item) not ported");
    found_refuses("an item of type 24", {.type = 24, .s = 1},
                  "0x3758b60 @0x3759a56 (type 0x18 item) not ported");
    found_refuses("an item of type 30", {.type = 30, .s = 1},
                  "0x3758b60 @0x3759b32 (type 0x1e item) not ported");
    // Type 12 refuses above with s = 2. With s = 1 both outcomes give 0, so type and s are tested
    // together.
    paths("an item of type 12 with s = 1 is no type-12 find", ring({{.type = 12, .s = 1}}), exempt,
          {{{0}, zero, {}}, {{1}, zero, {}}});

    // A code-675 item between clubs of one nation, weighed by their competitions' +0x1aa bytes.
    const std::uint64_t shared = lay_out_g1_nation(writer_, {.id = 500});
    // A club in the shared nation whose first team's competition has the given byte. The current
    // club has 1, so 1 counts as equal and 0 as lower.
    const auto in_nation = [&](std::int8_t byte_1aa) {
        const std::uint64_t first = team(
            {.id = 90, .competition_50 = lay_out_g1_competition(writer_, {.id = 90, .stage_1aa = byte_1aa})});
        const std::uint64_t laid =
            lay_out_g1_club(writer_, {.id = OTHER_CLUB + 31, .teams = {first}, .nation_d8 = shared});
        writer_.write_u64(first + 0x30, laid);
        return laid;
    };
    // The same ring serves both coded cases; only the evaluated club's competition differs.
    const std::uint64_t coded = ring({{.type = 5, .s = 1, .code = 675}});
    const std::uint64_t current_1 = in_nation(1);
    // Separate from `paths` because the current club must share a nation with the evaluated one,
    // and `paths` always passes the club without a team.
    const auto coded_paths = [&](std::string what, std::uint64_t at, std::vector<HookPath> run) {
        cases_.push_back({ContractRingPaths,
                          std::move(what),
                          {candidate.person, at, contract({.ring = coded}), current_1},
                          std::nullopt,
                          {},
                          std::move(run),
                          {}});
    };
    // An equal level is enough to go on to the refusal; the lower level in the next case gives 0
    // on both outcomes.
    coded_paths("a code-675 item, the evaluated club's competition as high", in_nation(1),
                {{{0}, std::nullopt, "0x3758b60 @0x375950c not ported"}, {{1}, zero, {}}});
    coded_paths("a code-675 item, the evaluated club's competition lower", in_nation(0),
                {{{0}, zero, {}}, {{1}, zero, {}}});

    add(TeamValueGuard, "no first teams at an exempt club", {exempt, current}, 0);
    // First teams of club 826 (no exemption) and of the current club, with their competitions' reputations,
    // their values and their +0x98 objects: the current club's value is 1,000.
    const std::uint64_t shared_competition = lay_out_g1_reputed_competition(writer_, 91, 100);
    // Gives a club whose first team has the stated competition, value and, if wanted, +0x98
    // object. Leaving the object out is not the same as giving it a low value, as the 300 off
    // shows.
    const auto valued = [&](std::uint32_t id, std::uint64_t competition, std::int16_t value,
                            std::optional<std::int16_t> object) {
        return club(id, lay_out_hook_twin_value_team(
                            writer_, {.id = 91, .competition_50 = competition, .value_a8 = value}, object));
    };
    // r2 is the reputation of the current club's competition and x1 the evaluated team's value; w1
    // and w2 are the +0x98 values of the evaluated and the current team. The value needed is the
    // current team's 1,000 plus the adjustment, and meeting it exactly passes: with -500, 500
    // passes and 499 refuses.
    const auto compared = [&](std::string what, std::int16_t r2, std::int16_t x1, bool passes,
                              std::optional<std::int16_t> w1 = {}, std::optional<std::int16_t> w2 = {}) {
        const std::uint64_t evaluated = valued(PLAIN_CLUB, shared_competition, x1, w1);
        // At 100 both teams share one competition object, which is what the plus 100 rests on;
        // another object with the same reputation would not make it one competition.
        const std::uint64_t competition =
            r2 == 100 ? shared_competition : lay_out_g1_reputed_competition(writer_, 92, r2);
        const std::uint64_t from = valued(OTHER_CLUB + 32, competition, 1000, w2);
        add(TeamValueGuard, std::move(what), {evaluated, from}, passes ? zero : std::nullopt,
            passes ? std::string{} : std::string{TEAM_VALUE});
    };
    // A gap of 16 points in reputation takes 500 off while a gap of 15 takes nothing off, so the
    // needed value jumps from 500 to 1,000 between 84 and 85.
    compared("reputations 100 and 84: -500, a value of 500 passes", 84, 500, true);
    compared("reputations 100 and 84: -500, a value of 499 refuses", 84, 499, false);
    compared("reputations 100 and 85: 0, a value of 1,000 passes", 85, 1000, true);
    compared("reputations 100 and 85: 0, a value of 999 refuses", 85, 999, false);
    compared("one competition: 100, a value of 1,100 passes", 100, 1100, true);
    compared("one competition: 100, a value of 1,099 refuses", 100, 1099, false);
    // Reputation 85 is used for the object cases because it adds nothing itself: 1,000 less 100
    // needs 900, and 1,000 less 300 needs 700.
    compared("a stronger +0x98 object: 100 off", 85, 900, true, 10, 5);
    compared("a stronger +0x98 object: 100 off, 899 refuses", 85, 899, false, 10, 5);
    compared("a weaker +0x98 object: nothing off", 85, 999, false, 5, 10);
    compared("only the evaluated club's +0x98 object: 300 off", 85, 700, true, 10);
    compared("only the evaluated club's +0x98 object: 300 off, 699 refuses", 85, 699, false, 10);
    // Without teams there are no values to meet the demand, so the guard refuses here, while the
    // exempt club in the same position passes.
    add(TeamValueGuard, "no first teams at club 826", {plain, current}, std::nullopt, TEAM_VALUE);
}

// The expiry guard over the candidate's contract, its end date against today's, and his competition's
// stage and its date.
void HookWorld::lay_out_expiry_guard() {
    using enum HookRoutine;
    const std::uint64_t evaluated = club(OTHER_CLUB + 40, team({.id = 40}));
    // The guard never gives a value: none, or a refusal.
    const auto guard = [&](std::string what, const G1Person& of, std::string refusal = {}) {
        add(ContractExpiryGuard, std::move(what), {of.person, evaluated}, std::nullopt, std::move(refusal));
    };
    // Gives a team that belongs to a club, for use in a contract.
    const auto at_club = [&](std::uint8_t byte_2f = 0) {
        const std::uint64_t first = team({.id = 41, .byte_2f = byte_2f});
        // Called for its effect: it writes the club into the team's +0x30. The club's own address
        // is not needed, but without this call the team would have no club.
        club(OTHER_CLUB + 41, first);
        return first;
    };
    // Today's date a number of days on (within the next year).
    const auto after = [&](int days) {
        // Counts with years of 365 days and wraps at most once: from day 170, 199 days on is 369,
        // so day 4 of the next year.
        const int day = day_ + days;
        return day > 365 ? G1StoredDate{static_cast<std::uint16_t>(day - 365),
                                        static_cast<std::uint16_t>(year_ + 1)}
                         : G1StoredDate{static_cast<std::uint16_t>(day), year_};
    };
    // These two refuse, whereas the cases up to the competition ones end without an answer. An
    // empty refusal text is what marks that difference here.
    guard("a candidate free of contract", person({}), NO_CONTRACT_PATH);
    guard("a contract of kind 2", person({.contract = contract({.kind_rva = KIND_2_CONTRACT})}),
          NO_CONTRACT_PATH);
    guard("a contract without a team", person({.contract = contract({})}));
    guard("a team off its club (+0x2f)", person({.contract = contract({.team = at_club(1)})}));
    guard("a contract whose +0xc3 is not 1", person({.contract = contract({.team = at_club()})}));
    // Day 2 of 1900 is one day past UNDATED, yet it too ends the guard without an answer.
    guard("an end date of day 2 of 1900",
          person({.contract = contract({.team = at_club(), .end = {2, 1900}, .byte_c3 = 1})}));
    // 199 days left ends the guard. The limit is met at 200, which the dated stage cases below use
    // to get past this step; the two cases in between stop at 200 for other reasons.
    guard("an end date 199 days on",
          person({.contract = contract({.team = at_club(), .end = after(199), .byte_c3 = 1})}));
    guard("an end date 200 days on, +0x57 bit 0",
          person({.contract = contract({.team = at_club(), .end = after(200), .byte_57 = 1, .byte_c3 = 1})}));
    guard("an end date 200 days on, no competition",
          person({.contract = contract({.team = at_club(), .end = after(200), .byte_c3 = 1})}));

    // The candidate's competition at C +0x128 +0x50, whose stage object is dated.
    const auto competing = [&](std::uint32_t stage_date, std::uint8_t kind) {
        const std::uint64_t stage = competition_object({.date = stage_date});
        // Written by hand after the layout, like the competition's kind at +0xf8; both have to be
        // in place for the stage cases to reach the date.
        writer_.write_u8(stage + 0x3a6, 6);
        const std::uint64_t competition = lay_out_g1_competition(writer_, {.id = 50, .object_b0 = stage});
        writer_.write_u8(competition + 0xf8, kind);
        const std::uint64_t record = writer_.allocate(0xc0);
        // Ties the record to the evaluated club, the one the guard is called with, and not to the
        // club of his contract.
        writer_.write_u64(record + 0x30, evaluated);
        writer_.write_u64(record + 0x50, competition);
        // The record's own date is day 1 of 1900, the same as UNDATED.
        writer_.write_u16(record + 0xb8, 1);
        writer_.write_u16(record + 0xba, 1900);
        const G1Person laid =
            person({.contract = contract({.team = at_club(), .end = after(200), .byte_c3 = 1})});
        // The record hangs off the full person object, so it can be attached only after the person
        // is laid.
        writer_.write_u64(laid.person + 0x128, record);
        return laid;
    };
    guard("a stage dated before today", competing(packed(static_cast<std::uint16_t>(day_ - 3), year_), 1),
          STAGE_GOES_ON);
    // Same date as the stage that goes on, so the kind alone ends the guard here.
    guard("a stage of kind 16", competing(packed(static_cast<std::uint16_t>(day_ - 3), year_), 16));
    guard("a stage dated 31 days after today and more",
          competing(packed(static_cast<std::uint16_t>(day_ + 32), year_), 1));
    // The limit lies between 30 and 31 days after today: 30 goes on to the refusal, 31 and 32 end
    // without an answer.
    guard("a stage dated 31 days after today",
          competing(packed(static_cast<std::uint16_t>(day_ + 31), year_), 1));
    guard("a stage dated 30 days after today",
          competing(packed(static_cast<std::uint16_t>(day_ + 30), year_), 1), STAGE_GOES_ON);
    // Day 10 is a smaller number than today's day, so comparing days without the year would
    // wrongly take this stage for a past one.
    guard("a stage dated early next year", competing(packed(10, static_cast<std::uint16_t>(year_ + 1)), 1));
}

// The manager level path's first steps: a vetoed u, the candidate's main contract after the flag pair's
// refresh, and the older candidate of a high value at a club whose competition's byte +0x1aa is set.
void HookWorld::lay_out_manager_level() {
    using enum HookRoutine;
    // Its byte +0x1aa is 1, which the last case of this group needs.
    const std::uint64_t competition = lay_out_g1_competition(writer_, {.id = 60, .stage_1aa = 1});
    const std::uint64_t evaluated = club(OTHER_CLUB + 50, team({.id = 50, .competition_50 = competition}));
    // Takes the flag pair as it goes in and as it must be afterwards. The pair after is checked
    // for refused cases too, because the refresh happens before the refusal.
    const auto path = [&](std::string what, const G1Person& of, std::pair<std::int32_t, std::int32_t> flags,
                          std::int32_t u, std::optional<std::int32_t> result, std::string refusal,
                          std::pair<std::int32_t, std::int32_t> after) {
        cases_.push_back(
            {ManagerLevelPath,
             std::move(what),
             {of.person, evaluated, 0, score_of(flags.first), score_of(flags.second), score_of(u)},
             result,
             std::move(refusal),
             {},
             after});
    };
    const G1Person bound = person({.contract = contract({})});
    // Here -100,000 itself passes through, and -99,999 in the next case goes on. The youth guard
    // differs: it lets through only scores below -100,000.
    path("u = -100,000 passes, the pair untouched", bound, {1, 0}, -100'000, -100'000, {}, {1, 0});
    // The refresh replaces the second flag, 0, with the nation finance answer and leaves the first
    // at 1.
    path("the main contract, after the pair's refresh", bound, {1, 0}, -99'999, std::nullopt,
         "person contract: vt+0x88 and the contract branches not ported", {1, HOOK_NATION_FINANCE_ANSWER});
    // With the first flag 0 nothing is refreshed and the pair stays (0, 0), though the path
    // reaches the same refusal.
    path("the main contract, the pair (0, 0) kept", bound, {0, 0}, START, std::nullopt,
         "person contract: vt+0x88 and the contract branches not ported", {0, 0});
    // Past the age test to the club's level (3,000, raised to 8,500) and the finance step, without a rater.
    const auto levelled = [&](std::uint32_t competition_id, std::optional<std::uint8_t> finance) {
        const std::uint64_t first =
            team({.id = 51,
                  .competition_50 = lay_out_g1_competition(writer_, {.id = competition_id, .stage_1aa = 1})});
        // The level block is dated today and holds 3,000, the level from which the path starts.
        G1ClubLayout layout{
            .id = OTHER_CLUB + 51, .teams = {first}, .idn = lay_out_g1_idn(writer_, {day_, year_}, 3000)};
        if (finance) layout.object_150 = lay_out_hook_twin_finance(writer_, *finance);
        const std::uint64_t laid = lay_out_g1_club(writer_, layout);
        writer_.write_u64(first + 0x30, laid);
        return laid;
    };
    // At 25 and without a contract he passes the contract branch and the age test, so the path
    // gets as far as the finance step and the rater.
    const G1Person young = person({.age = 25});
    // The third argument, 0, means no rater. The pair (1, 1) is expected back unchanged.
    const auto unrated = [&](std::string what, std::uint64_t at, std::string refusal) {
        cases_.push_back({ManagerLevelPath,
                          std::move(what),
                          {young.person, at, 0, 1, 1, score_of(START)},
                          std::nullopt,
                          std::move(refusal),
                          {},
                          std::pair{1, 1}});
    };
    unrated("no rater, after the finance step", levelled(60, std::nullopt),
            "0x10e5b10 fallback rater not ported");
    unrated("no rater, a restricted record in competition 16", levelled(16, 1),
            "0x10e5b10 fallback rater not ported");
    // The refusal needs both the restricted record and this competition: competition 16 with the
    // same record, and this competition with an open one, each go on to the rater's refusal.
    unrated("a restricted record in competition 130931 refuses first", levelled(130931, 1),
            "0xf9ff50 not ported");
    unrated("an open record in competition 130931", levelled(130931, 0),
            "0x10e5b10 fallback rater not ported");

    const G1Person veteran = person({.age = 31});
    // Set after the person is laid, on the same object; together with his age of 31 it is what
    // brings on the deduction.
    write_g1_move_person(writer_, veteran, {.value_262 = 6250});
    // From 1,000 the answer is 1,000 - 50,000 = -49,000. It is a value and not a refusal, so the
    // path ends here before it would need a rater.
    path("a candidate of 31 of 6,250 at a club in a competition of +0x1aa 1", veteran, {1, 1}, START,
         START - 50'000, {}, {1, 1});
}

// The order of the calls is the order of the cases in the result. Each group lays the objects it
// needs, so a new group can be added at the end without shifting earlier cases.
std::vector<HookCase> HookWorld::lay_out() {
    lay_out_club_links();
    lay_out_switch();
    lay_out_competition_dates();
    lay_out_finance();
    lay_out_offers();
    lay_out_special_teams();
    lay_out_nation_veto();
    lay_out_team_managers();
    lay_out_candidate_guards();
    lay_out_ring_guard();
    lay_out_expiry_guard();
    lay_out_manager_level();
    // Moves the list, since returning a member would copy it; afterwards cases_ must not be relied
    // on.
    return std::move(cases_);
}

} // namespace hook_world
} // namespace

// Gives the name under which a routine's cases are recorded. The switch has no default, so a
// compiler that warns about unhandled enumerators can point out a routine added without a name.
std::string_view hook_routine_name(HookRoutine routine) {
    switch (routine) {
    case HookRoutine::HookClubLinks:
        return "hook_club_links";
    case HookRoutine::HookJumpTable:
        return "hook_jump_table";
    case HookRoutine::ObjectChildrenWalk:
        return "object_children_walk";
    case HookRoutine::ObjectFirstChild:
        return "object_first_child";
    case HookRoutine::StageDatesBefore:
        return "stage_dates_before";
    case HookRoutine::ClubFinanceCompetition:
        return "club_finance_competition";
    case HookRoutine::CandidateOfferPath:
        return "candidate_offer_path";
    case HookRoutine::NegotiationGuard:
        return "negotiation_guard";
    case HookRoutine::SpecialTeamHook:
        return "special_team_hook";
    case HookRoutine::NationReputationVeto:
        return "nation_reputation_veto";
    case HookRoutine::TeamManager:
        return "team_manager";
    case HookRoutine::ContractEndDate:
        return "contract_end_date";
    case HookRoutine::ClubListGuard:
        return "club_list_guard";
    case HookRoutine::YouthGuard:
        return "youth_guard";
    case HookRoutine::ContractFlagHook:
        return "contract_flag_hook";
    case HookRoutine::TeamValueGuard:
        return "team_value_guard";
    case HookRoutine::ContractRingGuard:
        return "contract_ring_guard";
    // The same routine as the plain ring guard, run over its unknown points, so it keeps that name
    // with a mark to tell the two kinds of case apart.
    case HookRoutine::ContractRingPaths:
        return "contract_ring_guard (enumerated)";
    case HookRoutine::ContractExpiryGuard:
        return "contract_expiry_guard";
    case HookRoutine::ManagerLevelPath:
        return "manager_level_path";
    }
    // Reached only by a value that matches none of the enumerators above.
    return "?";
}

std::vector<HookCase> lay_out_hook_world(GameWriter& writer, std::uint64_t module_base,
                                         std::uint16_t today_day, std::uint16_t today_year) {
    // Uses a temporary, so just the cases outlive the call; their arguments remain addresses in
    // what the writer has laid out.
    return hook_world::HookWorld(writer, module_base, today_day, today_year).lay_out();
}

} // namespace tessary::testkit::synthetic
