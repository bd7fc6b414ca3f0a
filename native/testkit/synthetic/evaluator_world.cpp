#include "synthetic/evaluator_world.hpp"

#include <algorithm>
#include <bit>
#include <climits>
#include <map>
#include <tuple>
#include <utility>

#include "core/panic.hpp"
#include "synthetic/foundation_world.hpp"
#include "synthetic/world.hpp"

namespace tessary::testkit::synthetic {

namespace {
namespace evaluator_world {

using enum EvaluatorRoutine;

// The free agent's previous club above the anchor (the person base + 0xe8).
constexpr std::uint64_t PREV_ABOVE_ANCHOR = BASE_ABOVE_ANCHOR + 0xe8;
// The person class whose negotiation list lies at the person base + 0x78 (slot 0x320), and where that
// list lies above the anchor.
constexpr std::uint64_t NEGOTIATIONS_CLASS = 0x166b2c0;
constexpr std::uint64_t NEGOTIATIONS_ABOVE_ANCHOR = BASE_ABOVE_ANCHOR + 0x78;
// The person's event vector (the person base + 8 + 0xb0) above the anchor, and the game's contract manager.
constexpr std::uint64_t EVENTS_ABOVE_ANCHOR = BASE_ABOVE_ANCHOR + 0xb8;
// The person base's rows (+0x58, the reader's trained statuses).
constexpr std::uint64_t ROWS_ABOVE_ANCHOR = BASE_ABOVE_ANCHOR + 0x58;
constexpr std::uint64_t CONTRACT_MANAGER_RVA = 0x580fc30;

// The free agent's previous club and its nation, and the club's relation value toward that club.
constexpr std::uint32_t PREV_CLUB_ID = 800001;
constexpr std::uint32_t PREV_NATION_ID = 8001;
constexpr std::int8_t FALLEN_OUT = 110;

// The contracted player's current club, the classes of his contract (kind 0, slot 0x88) and of its byte
// +0x57 getter (slot 0x120), and the byte +0x58 that opens the window test at once; the full object's
// getter of C +0x150 (slot 0x348); his loan slot above the anchor.
constexpr std::uint32_t CURRENT_CLUB_ID = 800002;
constexpr std::uint32_t CURRENT_NATION_ID = 8004;
constexpr std::uint64_t PLAIN_CONTRACT = 0x319a50;
constexpr std::uint64_t CONTRACT_57_GETTER = 0x319b20;
constexpr std::uint64_t CONTRACT_C3_GETTER = 0x319ab0;
constexpr std::uint64_t CONTRACT_DATE_GETTER = 0x23ca7e0;
constexpr std::uint64_t CONTRACT_54_GETTER = 0x319ad0;
constexpr std::uint64_t CONTRACT_C2_GETTER = 0x319a10;
constexpr std::uint8_t WINDOW_OPEN_BYTE = 7;
constexpr std::uint64_t ATTRIBUTE_GETTER = 0x1669020;
// The employer club's check in his class's slot 0x238, which the club evaluator's team-club term asks for.
constexpr std::uint64_t EMPLOYER_CHECK = 0xfa31e0;
// The candidate class the club rules entry knows (slot 0x1a8).
constexpr std::uint64_t RULES_CANDIDATE_CLASS = 0xfd0190;
// The team the reader keeps below the anchor (the person's team of slot 0x228), and the nation and entry
// his registered club (that team's club) gains.
constexpr std::uint64_t TEAM_BELOW_ANCHOR = 0x160;
constexpr std::uint32_t REGISTERED_NATION_ID = 8002;
constexpr std::uint32_t REGISTERED_ENTRY_ID = 8003;
// Where the club's interest inputs stop: the rater's estimate needs the search context, which the
// oracle's context does not carry.
constexpr std::string_view NO_SEARCH_CONTEXT = "0x10e5b10 fallback rater not ported";
constexpr std::uint64_t LOAN_ABOVE_ANCHOR = BASE_ABOVE_ANCHOR + 0x90;
// The contract bonus's constants, written when no earlier share wrote them.
constexpr std::uint64_t CONTRACT_SCALE_RVA = 0x4d903e4;
constexpr std::uint64_t ATTRIBUTE_SCALE_RVA = 0x4c0750c;
constexpr float CONTRACT_SCALE = 6.0F;
constexpr float ATTRIBUTE_SCALE = 1.25F;
// The contract-test entry's switches: the game's contract switch, the game mode, the record holder and
// the record cache.
constexpr std::uint64_t CONTRACT_SWITCH_RVA = 0x581c357;
constexpr std::uint64_t GAME_MODE_RVA = 0x581c350;
constexpr std::uint64_t RECORDS_RVA = 0x580ea58;
constexpr std::uint64_t RECORD_CACHE_RVA = 0x581cdf0;
// The entry into SCORE: the SCORE object and its slot, the routine; the guard object and its function; the
// fixed date; the mode jump table and its case that runs the evaluators.
constexpr std::uint64_t SCORE_OBJECT_RVA = 0x581f370;
constexpr std::uint64_t SCORE_SLOT = 0xd0;
constexpr std::uint64_t SCORE_ROUTINE = 0x3752ee0;
constexpr std::uint64_t GUARD_OBJECT_RVA = 0x581f938;
constexpr std::uint64_t GUARD_FUNCTION = 0x253bea0;
constexpr std::uint64_t FIXED_DATE_RVA = 0x4bff83c;
constexpr std::uint64_t SCORE_MODE_TABLE_RVA = 0x5046630;
constexpr std::uint64_t EVALUATORS_CASE = 0x3753a8d;
// The service object of the managers' attributes and its reader (slot 0xa0).
constexpr std::uint64_t ATTRIBUTE_SERVICE_RVA = 0x581f308;
constexpr std::uint64_t ATTRIBUTE_SERVICE = 0x389ece0;
// The rater's constants (the rater share's): his estimate's rise and fall toward fame, an attribute's share
// and a relation point's share.
constexpr std::uint64_t RAISE_RVA = 0x4d906d8;
constexpr std::uint64_t LOWER_RVA = 0x4dc5a44;
constexpr std::uint64_t ATTRIBUTE_SHARE_RVA = 0x4c02c38;
constexpr std::uint64_t RELATION_SHARE_RVA = 0x4d90718;
// The club level figure's floor in the interest inputs.
constexpr std::int32_t LEVEL_FLOOR = 8500;
// The club's level, stamped today.
constexpr std::int32_t CLUB_LEVEL = 100;
// The score the bonus entries are handed.
constexpr std::int32_t SCORE = 1000;

class EvaluatorWorld {
public:
    EvaluatorWorld(ImageBuilder& builder, GameWriter& writer, std::span<const reader::NativePlayer> players,
                   const std::set<std::uint32_t>& taken, G1StoredDate today, std::uint64_t managed_team,
                   std::uint64_t club_rater)
        : builder_(builder), writer_(writer), base_(builder.module_base()), rvas_(reference_rvas()),
          players_(players), taken_(taken), today_(today), managed_team_(managed_team),
          club_rater_(club_rater) {
        for (const auto& p : players)
            if (first_anchor_ == 0 || p.anchor_addr < first_anchor_) first_anchor_ = p.anchor_addr;
    }

    std::vector<EvaluatorCase> lay_out() {
        if (managed_team_ == 0) PANIC("the evaluators' share needs the human manager's current team");
        club_ = builder_.read_u64(managed_team_ + 0x30);
        if (club_ == 0) PANIC("the human manager's current team has no club");
        lay_out_club();
        lay_out_score_entry();
        if (const reader::NativePlayer* free_agent = pick(false)) lay_out_free_agent(*free_agent);
        if (const reader::NativePlayer* contracted = pick(true)) {
            lay_out_contracted(*contracted);
            lay_out_held_enumeration(*contracted);
        }
        return std::move(cases_);
    }

private:
    void add(EvaluatorRoutine routine, std::string what, const reader::NativePlayer& p,
             std::vector<std::uint64_t> arguments, std::optional<std::int64_t> value,
             std::string refusal = {}) {
        cases_.push_back({routine, std::move(what), p.uid, std::move(arguments), value, std::move(refusal)});
    }
    static std::uint64_t signed_word(std::int64_t value) { return static_cast<std::uint64_t>(value); }
    // The base an object's vbtable (at `vbptr`) leads to through its entry at byte `entry`: the object's
    // address plus that signed displacement.
    std::uint64_t virtual_base_of(std::uint64_t object, std::uint64_t vbptr, std::uint64_t entry) const {
        const std::uint64_t table = builder_.read_u64(object + vbptr);
        const auto displacement =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(builder_.read_u64(table + entry)));
        return object + static_cast<std::uint64_t>(std::int64_t{displacement});
    }
    std::uint8_t byte_at(std::uint64_t address) const {
        return static_cast<std::uint8_t>(builder_.read_u64(address));
    }

    // The first player not taken who fits: no player-coach and not the array's first (as the foundation's
    // share picks), a birth date and a nation; a free agent has no club and no contract; a contracted one
    // plays for a first team, is on no loan and is listed for transfer (bit 0 of the contract's listing
    // byte +0x57) and not at his own request (bit 3 clear), with a world reputation below 6000 and a
    // contract bonus.
    const reader::NativePlayer* pick(bool contracted) {
        for (const auto& p : players_) {
            if (p.is_player_coach || p.anchor_addr == first_anchor_ || taken_.contains(p.uid) ||
                mine_.contains(p.uid) || p.birth_month == 0 ||
                builder_.read_u64(p.anchor_addr + NATION_ABOVE_ANCHOR) == 0)
                continue;
            const std::uint64_t contract = builder_.read_u64(p.anchor_addr + CONTRACT_ABOVE_ANCHOR);
            if (contracted) {
                if (!p.club_id || p.parent_club_id || p.loan_buy_fee || p.loan_transfer_date ||
                    contract == 0 || !p.transfer_listed || p.native_listed_by_request ||
                    p.rep_world >= 6000 || contract_bonus(p) == 0)
                    continue;
            } else if (p.club_id || contract != 0) {
                continue;
            }
            mine_.insert(p.uid);
            return &p;
        }
        return nullptr;
    }

    G1Person person_on(const reader::NativePlayer& p, const std::map<std::uint64_t, std::uint64_t>& slots) {
        const std::uint64_t table =
            builder_.add_table(std::string(PLAYER_CLASS), PLAYER_PERSON_TABLE_OFFSET, CLASS_TABLE_SLOTS);
        return lay_out_g1_person_on_player(writer_, base_, rvas_,
                                           {.anchor = p.anchor_addr,
                                            .class_table = table,
                                            .table_offset = PLAYER_PERSON_TABLE_OFFSET,
                                            .slots = slots});
    }

    // The club's relation vector with a record appended (16-byte records: target +0, kind +0xa, type +0xb,
    // value +0xc), the records it held kept in their order.
    void add_club_relation(std::uint64_t club, std::uint64_t target, std::uint8_t kind, std::uint8_t type,
                           std::int8_t value) {
        const std::uint64_t begin = builder_.read_u64(club + 0x48);
        const std::uint64_t end = builder_.read_u64(club + 0x50);
        if (end < begin || (end - begin) % 16 != 0) PANIC("the club's relation vector is not whole records");
        const std::uint64_t count = (end - begin) / 16;
        const std::uint64_t laid = writer_.allocate(16 * (count + 1));
        for (std::uint64_t i = 0; i < 2 * count; ++i)
            writer_.write_u64(laid + 8 * i, builder_.read_u64(begin + 8 * i));
        const std::uint64_t record = laid + 16 * count;
        writer_.write_u64(record, target);
        writer_.write_u8(record + 0xa, kind);
        writer_.write_u8(record + 0xb, type);
        writer_.write_u8(record + 0xc, static_cast<std::uint8_t>(value));
        writer_.write_u64(club + 0x48, laid);
        writer_.write_u64(club + 0x50, laid + 16 * (count + 1));
    }

    // The free agent left his previous club (the person base's +0xe8, the anchor + 0x100, which the reader
    // does not read), a club of its own nation without links, with which the human manager's club has
    // fallen out: its relation toward that club (kind 1, type 5) is of value 110. His class's slot 0x320 is
    // the one whose negotiation list lies at the person base + 0x78 (the anchor + 0x90, empty).
    //
    // person_evaluator, by hand, on the context of flags 0 and mode 4: the club's first team is the human
    // manager's current team, whose club is the club itself; the person holds no contract with it (no main
    // contract, no contract slots), so slot 1 is not asked. His base's byte +0x21 is not negative, no record
    // answers him (slot 2 gives 0), his nation's id is not 390 and he has no status record. The club's
    // relations hold none toward him, and the team veto (slot 3) gives 0. The relations term toward his
    // previous club meets the relation of value 110 (101 or more): -100000, so the rejoin refusal is not
    // reached. Every term whose floor is -99999 gives the score back unread (the finance term leaves at the
    // fifth argument 0 in any case); the previous club has a nation, so the rejoin terms run too, the age
    // term skipped at a score not above -100000. The terms whose floor is -100000 look further: the previous
    // club term finds no link of the previous club to the club; none of the first-team manager's events
    // names the person; the candidate-offer path finds no event of his, his negotiation list empty, the club
    // owning its teams and the contract manager without negotiations; the manager details stop at the game
    // mode G 0x581c350 outside 1 to 3. The answer: -100000.
    void lay_out_free_agent(const reader::NativePlayer& p) {
        const G1Person person = person_on(p, {{0x320, NEGOTIATIONS_CLASS}});
        if (builder_.read_u64(p.anchor_addr + NEGOTIATIONS_ABOVE_ANCHOR) != 0 ||
            builder_.read_u64(p.anchor_addr + EVENTS_ABOVE_ANCHOR) != 0)
            PANIC("the free agent has negotiations or events");
        if (builder_.read_u64(p.anchor_addr + PREV_ABOVE_ANCHOR) != 0)
            PANIC("the free agent has a PREV club");
        const std::uint64_t manager = builder_.read_u64(base_ + rvas_(CONTRACT_MANAGER_RVA));
        if (manager == 0 || builder_.read_u64(manager + 0x90) != builder_.read_u64(manager + 0x98))
            PANIC("the evaluators' share needs a contract manager without negotiations");
        const std::uint8_t mode = byte_at(base_ + rvas_(GAME_MODE_RVA));
        if (mode >= 1 && mode <= 3) PANIC("the game mode G 0x581c350 is {}", mode);
        const std::uint64_t nation = lay_out_g1_nation(writer_, {.id = PREV_NATION_ID});
        const std::uint64_t previous = lay_out_g1_club(writer_, {.id = PREV_CLUB_ID, .nation_d8 = nation});
        writer_.write_u64(p.anchor_addr + PREV_ABOVE_ANCHOR, previous);
        add_club_relation(club_, previous, 1, 5, FALLEN_OUT);
        add(PersonEvaluator, "a free agent whose previous club the club has fallen out with", p,
            {person.person, club_}, -100'000);
        lay_out_free_agent_entry(p, person);
    }

    // The free agent through the entry into SCORE, by hand: the club's first team (the human manager's
    // current team) is a club team of the club itself, and the club takes no part in club links (bit 4 of
    // +0x163); he holds no contract with it, and the SCORE object is the routine's. The walk: he has a
    // nation and no contract, so no current club; with the flags 0 his sub-object's bytes +0x18 and +0x1a
    // (the anchor + 0x10 and + 0x12) hold neither bit the walk stops at, the guard object is of the known
    // class and the fixed date is the null date; his player part lies 8 above his person base, so its rows
    // (+0x50) are the person base's (+0x58, the reader's trained statuses), which hold no row of type 112
    // (nor of type 126, which the walk's own row scan looks for). The release check finds nothing to release
    // (the person base's +0x78 and +0x90 are empty). The league check passes over the first team's
    // competition, whose id is not 40; the first team's manager is no human manager. Mode 4 runs the person
    // evaluator (no current club): -100000, raised to at least -100000. No unknown point is met: one run,
    // Value(-100000).
    void lay_out_free_agent_entry(const reader::NativePlayer& p, const G1Person& person) {
        if ((byte_at(p.anchor_addr + 0x10) & 0x01) != 0 || (byte_at(p.anchor_addr + 0x12) & 0x04) != 0)
            PANIC("the free agent's sub-object bytes stop the walk");
        if (builder_.read_u64(p.anchor_addr + LOAN_ABOVE_ANCHOR) != 0)
            PANIC("the free agent has contract slots");
        const std::uint64_t rows = builder_.read_u64(p.anchor_addr + ROWS_ABOVE_ANCHOR);
        if (rows != 0)
            for (std::uint64_t row = builder_.read_u64(rows); row < builder_.read_u64(rows + 8); row += 16)
                if (byte_at(row + 0xb) == 112 || byte_at(row + 0xb) == 126)
                    PANIC("the free agent has a row of type 112 or 126");
        cases_.push_back({ScoreEnumeration,
                          "a free agent through the entry into SCORE",
                          p.uid,
                          {person.person, club_},
                          std::nullopt,
                          {},
                          {{.prefix = {}, .value = -100'000}}});
    }

    float global_f32(std::uint64_t rva) const {
        return std::bit_cast<float>(static_cast<std::uint32_t>(builder_.read_u64(base_ + rvas_(rva))));
    }
    // The constant at `rva`, written as `value` when no earlier share wrote one.
    float constant(std::uint64_t rva, float value) {
        if (builder_.read_u64(base_ + rvas_(rva)) == 0) write_global_f32(writer_, base_, rvas_, rva, value);
        return global_f32(rva);
    }
    // value × the constant in single precision, converted as the processor converts (NaN or out of the
    // 32-bit range: -2147483648).
    static std::int32_t truncated(std::int32_t value, float factor) {
        const float product = static_cast<float>(value) * factor;
        if (!(product >= -2147483648.0F && product < 2147483648.0F)) return INT32_MIN;
        return static_cast<std::int32_t>(product);
    }

    int age_of(const reader::NativePlayer& p) const {
        const auto [month, day] = reader::month_and_day(today_.day & 0x1ff, today_.year);
        const bool passed = std::tie(p.birth_month, p.birth_day) <= std::tie(month, day);
        return std::clamp(today_.year - p.birth_year - (passed ? 0 : 1), 14, 100);
    }

    // The contract bonus by hand, for the player's contract as the reader lays it out: its listing byte
    // +0x57 has bit 0 (listed for transfer) and not bit 3, its stored date +0x50 is unset (day 0 of year 0,
    // far more than 30 days back), its team +0x18 is his current club's first team, whose competition is
    // none (so his club is not away from the club), and it is of kind 0. C +0x262 (the world reputation)
    // below 6000: H = 2 × C +0x260, scaled by F 0x4d903e4 for the old date; by F 0x4c0750c too when C +0x150
    // (the first position familiarity) is 15 or more. The base l is the club's first-team value +0xa8;
    // q = 2 (h − l) + 8 max(v − l, 0), at least 0; the bonus max(H − q, 0) (32-bit differences).
    std::int32_t contract_bonus(const reader::NativePlayer& p) const {
        const std::int32_t h = p.rep_current;
        const std::int32_t v = p.rep_world;
        const std::int32_t l = l_;
        std::int32_t big_h = truncated(2 * h, f1_);
        if (p.positions.at(0) >= 15) big_h = truncated(big_h, f2_);
        const std::int32_t q = std::max(2 * (h - l) + 8 * std::max(v - l, 0), 0);
        const auto difference =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(big_h) - static_cast<std::uint32_t>(q));
        return std::max(difference, 0);
    }

    // The club owns its teams itself (bit 4 of +0x163: no parent scans, and it is its own owner in the
    // record lookup) and gains a settings object (+0x100, its level stamped today) without a record index;
    // the contract bonus's constants are written where no earlier share wrote them.
    void lay_out_club() {
        writer_.write_u8(club_ + 0x163, byte_at(club_ + 0x163) | 0x10);
        if (builder_.read_u64(club_ + 0x100) != 0) PANIC("the club has a settings object already");
        writer_.write_u64(club_ + 0x100, lay_out_g1_idn(writer_, today_, CLUB_LEVEL));
        f1_ = constant(CONTRACT_SCALE_RVA, CONTRACT_SCALE);
        f2_ = constant(ATTRIBUTE_SCALE_RVA, ATTRIBUTE_SCALE);
        l_ = static_cast<std::int16_t>(builder_.read_u64(managed_team_ + 0xa8));
    }

    // What the entry into the game's SCORE routine checks before the walk hands over to an evaluator: the
    // object at G 0x581f370 has the SCORE routine in its slot 0xd0, the object at G 0x581f938 the known
    // function in its slot 0xc8, the fixed date G 0x4bff83c is the null date, and the SCORE jump table at
    // G 0x5046630 sends mode 4 to the evaluators. What an earlier share laid out stays.
    void lay_out_score_entry() {
        const std::uint64_t score_object = builder_.read_u64(base_ + rvas_(SCORE_OBJECT_RVA));
        if (score_object == 0) PANIC("the evaluators' share needs the object at G 0x581f370");
        const std::uint64_t table = builder_.read_u64(score_object);
        if (builder_.read_u64(table + SCORE_SLOT) == 0)
            writer_.write_u64(table + SCORE_SLOT, base_ + rvas_(SCORE_ROUTINE));
        if (builder_.read_u64(base_ + rvas_(GUARD_OBJECT_RVA)) == 0)
            write_global_u64(writer_, base_, rvas_, GUARD_OBJECT_RVA,
                             lay_out_object(writer_, 0x20,
                                            lay_out_vtable(writer_, base_, rvas_, {{0xc8, GUARD_FUNCTION}})));
        if (builder_.read_u64(base_ + rvas_(FIXED_DATE_RVA)) == 0) {
            write_global_u16(writer_, base_, rvas_, FIXED_DATE_RVA, 1);
            write_global_u16(writer_, base_, rvas_, FIXED_DATE_RVA + 2, 1900);
        }
        // The service the club's manager attributes are read through.
        if (builder_.read_u64(base_ + rvas_(ATTRIBUTE_SERVICE_RVA)) == 0)
            write_global_u64(
                writer_, base_, rvas_, ATTRIBUTE_SERVICE_RVA,
                lay_out_object(writer_, 0x20,
                               lay_out_vtable(writer_, base_, rvas_, {{0xa0, ATTRIBUTE_SERVICE}})));
        // The league check of the walk passes over a first team whose competition is not of id 40.
        const std::uint64_t league = builder_.read_u64(managed_team_ + 0x50);
        const std::uint64_t second = builder_.read_u64(managed_team_ + 0x58);
        for (const std::uint64_t competition : {league, second != 0 ? second : league})
            if (competition != 0 && static_cast<std::uint32_t>(builder_.read_u64(competition + 0xc)) == 40)
                PANIC("the first team's competition is of id 40");
        const std::uint64_t entry = SCORE_MODE_TABLE_RVA + 4 * (EVALUATOR_WORLD_MODE - 1);
        if ((builder_.read_u64(base_ + rvas_(entry)) & 0xffffffff) == 0)
            write_global_u32(writer_, base_, rvas_, entry,
                             static_cast<std::uint32_t>(static_cast<std::int64_t>(EVALUATORS_CASE) -
                                                        static_cast<std::int64_t>(SCORE_MODE_TABLE_RVA)));
    }

    // A player under contract, listed for transfer, evaluated against the club. His full object gains a
    // table whose slot 0x348 is the attribute getter; his contract the plain class (slot 0x88) and the
    // listing byte's getter (slot 0x120), its byte +0x58 (which the reader does not read) 7, and its team
    // the first team of a club of his own without a manager (his current club).
    //
    // By hand:
    // - contract_bonus_entry: as contract_bonus above, on a score of SCORE;
    // - cur_club_bonus_entry: he is on no loan (the person base's +0x90 is empty); his current club's first
    //   team has no manager; the window test answers true at once for a contract of kind 0 whose +0x57 has
    //   bit 0 and whose +0x58 is 7: the score + C +0x260, halved (toward zero) below the age of 23;
    // - contract_inputs_bonus_entry: the game's contract switch G 0x581c357 is 1, the game mode G 0x581c350
    //   is none of 1 to 3, the club has a first team, the game's record cache (G 0x581cdf0) is empty, the
    //   record table (G 0x580ea58 +0x18) holds no record of him for the first team, and its flag +0x802 is
    //   1: the score + C +0x260 without the contract test.
    void lay_out_contracted(const reader::NativePlayer& p) {
        const G1Person person = person_on(
            p, {{0x1a8, RULES_CANDIDATE_CLASS}, {0x238, EMPLOYER_CHECK}, {0x320, NEGOTIATIONS_CLASS}});
        held_person_ = person.person;
        if (builder_.read_u64(person.person) != 0) PANIC("the contracted player's full object has a table");
        // The rated candidate's slots: ability, stored estimate, reputation, attribute bytes, lists.
        std::map<std::uint64_t, std::uint64_t> slots = candidate_slot_rvas();
        slots[0x348] = ATTRIBUTE_GETTER;
        writer_.write_u64(person.person, lay_out_vtable(writer_, base_, rvas_, slots));
        const std::uint64_t contract = builder_.read_u64(p.anchor_addr + CONTRACT_ABOVE_ANCHOR);
        if (builder_.read_u64(contract) != 0 || builder_.read_u64(contract + 0x18) != 0 ||
            (builder_.read_u64(contract + 0x50) & 0xffffffff) != 0 || byte_at(contract + 0x58) != 0)
            PANIC("the contracted player's contract holds what the bonus entries read");
        if ((byte_at(contract + 0x57) & 0x09) != 0x01) PANIC("the contract's listing byte is not as picked");
        writer_.write_u64(contract, lay_out_vtable(writer_, base_, rvas_,
                                                   {{0x68, CONTRACT_C2_GETTER},
                                                    {0x88, PLAIN_CONTRACT},
                                                    {0xd0, CONTRACT_C3_GETTER},
                                                    {0xe8, CONTRACT_DATE_GETTER},
                                                    {0xf8, CONTRACT_54_GETTER},
                                                    {0x120, CONTRACT_57_GETTER}}));
        writer_.write_u8(contract + 0x58, WINDOW_OPEN_BYTE);
        if (builder_.read_u64(p.anchor_addr + LOAN_ABOVE_ANCHOR) != 0)
            PANIC("the contracted player is on loan");

        const std::uint64_t current = lay_out_g1_club(writer_, {.id = CURRENT_CLUB_ID});
        // The current club's nation keeps rules of its own for clubs of the current club's kind: rules
        // without a nation of theirs, which hold nobody back.
        const std::uint64_t rules_slots = lay_out_object(writer_, 0x100);
        const std::uint64_t rules_entry = lay_out_object(writer_, 0x1f0);
        const std::uint64_t rules_holder = lay_out_object(writer_, 0x80);
        writer_.write_u64(rules_slots + 0x38 + 8 * std::uint64_t{byte_at(current + 0xb9)}, rules_entry);
        writer_.write_u64(rules_entry + 0x1e0, rules_holder);
        writer_.write_u64(rules_holder + 0x78, lay_out_entry_rules(writer_, {.with_a = false}));
        writer_.write_u64(current + 0xd8,
                          lay_out_g1_nation(writer_, {.id = CURRENT_NATION_ID, .object_120 = rules_slots}));
        current_team_ = lay_out_g1_team(
            writer_, {.id = CURRENT_CLUB_ID, .club = current, .manager = 0, .style_holder = team_holder()});
        const std::uint64_t teams = writer_.allocate(8);
        writer_.write_u64(teams, current_team_);
        write_vector_bounds(writer_, current + 0x18, teams, teams + 8);
        writer_.write_u64(contract + 0x18, current_team_);

        add(ContractBonusEntry, "a transfer-listed player's contract of an old date", p,
            {person.person, club_, contract, signed_word(SCORE)}, SCORE + contract_bonus(p));

        const std::int32_t v = p.rep_current;
        add(CurClubBonusEntry, "a current club without a manager whose window lets him go", p,
            {person.person, club_, current, signed_word(SCORE)}, SCORE + (age_of(p) >= 23 ? v : v / 2));
        add(CurClubBonusEntry, "no current club", p, {person.person, club_, 0, signed_word(SCORE)}, SCORE);

        lay_out_record_switches();
        add(ContractInputsBonusEntry, "the game's switch on and no record of him", p,
            {person.person, club_, signed_word(SCORE)}, SCORE + v);
        add(ContractInputsBonusEntry, "a score below -100000", p,
            {person.person, club_, signed_word(-100'001)}, -100'001);
    }

    // The contracted player through the entry into SCORE against the club: his contract's team is his
    // current club's first team (its +0x2f clear), so the walk's current club is that club, neither null
    // nor the club, and the walk hands him to the club evaluator. The team the reader keeps below his
    // anchor (the person's team of slot 0x228) belongs to the reader's own club object, his registered
    // club; it gains a nation of its own whose entry at its +0xb9 has no second entry (+0x170 empty).
    //
    // score_enumeration, by hand (one run: no unknown point is met): the club's first team is its own and
    // the club owns its links, the person holds no contract with it, the SCORE object and the guard are the
    // known ones; the walk's person checks pass as the free agent's do (no rows, the null fixed date, a
    // player part without rows), the first team's manager is not human and mode 4 reaches the evaluators.
    // The club evaluator: no contract with the club; the base's byte +0x21 is not negative; the contract is
    // of kind 0 and its team gives the current club; the person's team club (slot 0x238 the employer check,
    // slot 0x228 the reader's team) is the registered club, which has no link to the current club; the
    // record table holds nothing of him. The current club's first team is no special team and the
    // nation's test passes over the registered club's entry without a second entry (mode 4, not 9); the
    // current club has no links to the club; the contract history ring, the team contract and the club's
    // relations let him through, and the running score goes on through the relations, dates and finance
    // terms to the club's interest inputs (asked at the flags 0 the walk hands over): their rater's
    // estimate needs the search context, and the oracle's context has none. The
    // evaluator refuses there, the walk passes the refusal on, and no interpreter runs on the thread: the
    // run's refusal is the interest inputs' own.
    void lay_out_held_enumeration(const reader::NativePlayer& p) {
        const std::uint64_t registered =
            builder_.read_u64(builder_.read_u64(p.anchor_addr - TEAM_BELOW_ANCHOR) + 0x30);
        if (registered == 0 || builder_.read_u64(registered + 0xd8) != 0)
            PANIC("the held player's registered club is missing or has a nation");
        const std::uint64_t entry = lay_out_g1_nation_entry(writer_, REGISTERED_ENTRY_ID);
        std::vector<std::uint64_t> entries(std::size_t{byte_at(registered + 0xb9)} + 1, 0);
        entries.back() = entry;
        writer_.write_u64(registered + 0xd8,
                          lay_out_g1_nation(writer_, {.id = REGISTERED_NATION_ID, .entries = entries}));
        cases_.push_back({ScoreEnumeration,
                          "a player held by another club through the entry into SCORE",
                          p.uid,
                          {held_person_, club_},
                          std::nullopt,
                          {},
                          {{.prefix = {}, .refusal = std::string(NO_SEARCH_CONTEXT)}}});
        lay_out_rated_enumeration(p);
    }

    // The rater's view of the held player's current ability in points (the rater's staff path in mode 2, the
    // club check skipped as the interest inputs ask it), by hand from the bytes laid out: V, the ability
    // byte C +0x264; W = C +0x260 and u = W / 50; the error of the rater's judgement byte (his staff object
    // +0x2c), scaled by the ability; the estimate moved toward u by at most the error times K 0x4d906d8
    // (up) or K 0x4dc5a44 (down). The date object's stamp is the rater share's, ten days old: no staff fit.
    // His AP object is his full object, so in units of 220 the attributes 66, 59, 65 and 62 shade it (on
    // 1..20, his scale byte C +0x278 being clear) by K 0x4c02c38 a point, and the rater's relation to him
    // by K 0x4d90718 a point of its value; back in points, half away from zero, 1 to 200.
    std::int32_t rated_points(const reader::NativePlayer& p, std::int8_t relation) const {
        const std::int32_t ca = p.ca;
        const std::int32_t v = ca & 0xff;
        const auto judgement = static_cast<std::int8_t>(byte_at(club_rater_ + 0x2c));
        const std::int32_t j = (judgement + 2) / 5;
        std::int32_t err = j >= 21 ? 0 : 20 - std::max(j, 1);
        if (ca < 61)
            err = err * 205 / 1024;
        else if (ca <= 80)
            err /= 4;
        else if (ca <= 100)
            err = err * 171 / 512;
        else if (ca <= 130)
            err /= 2;
        const std::int32_t diff = p.rep_current / 50 - ca;
        std::int32_t est = v;
        if (diff > 0)
            est = v +
                  std::min(diff, static_cast<std::int32_t>(static_cast<float>(err) * global_f32(RAISE_RVA)));
        if (diff < 0)
            est = v +
                  std::max(diff, static_cast<std::int32_t>(static_cast<float>(err) * global_f32(LOWER_RVA)));
        const auto share = [](std::int32_t f, std::int32_t d, float k) {
            return static_cast<std::int32_t>(static_cast<float>(f) * (static_cast<float>(d) * k));
        };
        std::int32_t d = est * 220;
        for (const std::uint8_t number : {66, 59, 65, 62}) {
            const std::int32_t a = byte_at(held_person_ + 0x150 + number);
            if (a > 14) d += share(a - 14, d, global_f32(ATTRIBUTE_SHARE_RVA));
            if (a <= 5) d -= share(6 - a, d, global_f32(ATTRIBUTE_SHARE_RVA));
        }
        d += share(relation, d, global_f32(RELATION_SHARE_RVA));
        std::int32_t points = d / 220;
        if (d % 220 >= 111) ++points;
        if (d % 220 <= -111) --points;
        return std::clamp(points, 1, 200);
    }

    // The held player again through the entry into SCORE, the context carrying the club's rater (the search
    // context's, as a verdict's does), who thinks little of him: a relation of kind 1 and a negative value
    // toward his person. His full object has the rated candidate's slots, his contract the getters of its
    // kind byte (slot 0xd0), date (0xe8), level byte (0xf8) and second kind (0x68), his class the rules
    // entry's candidate class (0x1a8) and the negotiation list class (0x320); his current club a nation whose
    // own rules (for clubs of its kind) have no nation of theirs, and its first team a holder without manager
    // details. The game's service of the managers' attributes (G 0x581f308) is laid out.
    //
    // score_enumeration, by hand (one run: he has no contract history ring and the club no history block,
    // so no choice point is met): as the case above up to the interest inputs, the score 0 there. The
    // interest inputs: the club's level figure X is case 9 of its level (100), raised to 8500, which the
    // club's nation entry (no nation) and finance step (no record) leave; he is 26 or older, so the estimate
    // is the rater's view of his current ability, not corrected by form (his contract is listed: bits 0 to
    // 3 of +0x57), E = 220 × the points, capped at 36000 (a listed contract whose +0x2b is not negative),
    // or 37000 when his C +0x150 is above 14; D = X - E, above 0, times 4
    // (the manager flag M is 1, but the club's first-team standing is not below the current club's), not
    // doubled (no finance record) nor divided (bit 0 of his flag byte clear), and no youth cap at his age.
    // Then, of the terms that change it: the club-move term's shortfall, -min(4 × C +0x262, 36000), eight
    // times when below -500 (both clubs' team values 0, no gap; the rater boost passes over a listed
    // contract); the contract bonus (contract_bonus); the current-club bonus, C +0x260 (halved below 23);
    // 8 × C +0x260 when bit 1 of his contract's +0x2a is set; the contract-inputs bonus, C +0x260. Every
    // other term gives the score back: no ring entry or penalty (no ring), no nation, league, team
    // competition, relation, link or city term applies, the rules entry lets him through, the manager and
    // youth checks and the finance and objectives terms find nothing, and the human manager's mode term
    // leaves it. The walk raises the answer to at least -100000.
    void lay_out_rated_enumeration(const reader::NativePlayer& p) {
        if (club_rater_ == 0) PANIC("the evaluators' share needs the club's rater");
        // The mildest dislike from -8 on that brings his estimate below the club's level figure (at -16
        // the relation takes the whole estimate away: 1 point).
        std::int8_t relation = -8;
        while (relation > -16 && 220 * rated_points(p, relation) >= LEVEL_FLOOR)
            --relation;
        const std::uint64_t rater_base = virtual_base_of(club_rater_, 0, 8);
        if (builder_.read_u64(rater_base + 0x50) != 0) PANIC("the club's rater has relations already");
        const std::uint64_t container = writer_.allocate(16);
        const std::uint64_t entry = writer_.allocate(16);
        writer_.write_u64(entry, virtual_base_of(held_person_, 8, 4) + 8);
        writer_.write_u8(entry + 11, 1);
        writer_.write_u8(entry + 12, static_cast<std::uint8_t>(relation));
        write_vector_bounds(writer_, container, entry, entry + 16);
        writer_.write_u64(rater_base + 0x50, container);

        // The case is recorded where his figures fall in the ranges worked out below (the test worlds'
        // held player does; the worlds of other sizes may pick another).
        const int age = age_of(p);
        const std::uint64_t contract = builder_.read_u64(p.anchor_addr + CONTRACT_ABOVE_ANCHOR);
        const bool worked_out =
            age >= 26 && l_ == 0 && static_cast<std::int16_t>(builder_.read_u64(current_team_ + 0xa8)) == 0 &&
            builder_.read_u64(club_ + 0x108) == 0 && builder_.read_u64(club_ + 0x150) == 0 &&
            (byte_at(virtual_base_of(held_person_, 8, 4) + 0x20) & 1) == 0 &&
            static_cast<std::int8_t>(byte_at(contract + 0x2b)) >= 0 &&
            (byte_at(held_person_ + 0x278) & 0x80) == 0;
        if (!worked_out) return;
        const std::int32_t v = p.rep_current;
        const std::int32_t estimate =
            std::min(220 * rated_points(p, relation),
                     static_cast<std::int8_t>(p.positions.at(0)) > 14 ? 37'000 : 36'000);
        const std::int32_t inputs = 4 * (LEVEL_FLOOR - estimate);
        if (inputs <= 0) return;
        std::int32_t shortfall = -std::min(4 * std::int32_t{static_cast<std::int16_t>(p.rep_world)}, 36'000);
        if (shortfall < -500) shortfall *= 8;
        const std::int32_t flagged = (byte_at(contract + 0x2a) & 0x02) != 0 ? 8 * v : 0;
        const std::int32_t score =
            inputs + shortfall + contract_bonus(p) + (age >= 23 ? v : v / 2) + flagged + v;
        cases_.push_back({ScoreEnumeration,
                          "a player held by another club, rated by the club's rater",
                          p.uid,
                          {held_person_, club_, club_rater_},
                          std::nullopt,
                          {},
                          {{.prefix = {}, .value = std::max(score, -100'000)}}});
    }

    // A team's holder (+0xa0) with an empty style list (+0xa8) and no manager details (+0xc8).
    std::uint64_t team_holder() {
        const std::uint64_t holder = lay_out_object(writer_, 0xd0);
        writer_.write_u64(holder + 0xa8, lay_out_pointer_vector(writer_, {}));
        return holder;
    }

    // The game's contract switch on, its record cache empty and the record table's flag +0x802 set.
    void lay_out_record_switches() {
        write_global_u8(writer_, base_, rvas_, CONTRACT_SWITCH_RVA, 1);
        const std::uint8_t mode = byte_at(base_ + rvas_(GAME_MODE_RVA));
        if (mode >= 1 && mode <= 3) PANIC("the game mode G 0x581c350 is {}", mode);
        if (builder_.read_u64(base_ + rvas_(RECORD_CACHE_RVA)) != 0) PANIC("the record cache is laid out");
        const std::uint64_t cache = lay_out_object(writer_, 0x40);
        write_global_u64(writer_, base_, rvas_, RECORD_CACHE_RVA, cache);
        const std::uint64_t records = builder_.read_u64(base_ + rvas_(RECORDS_RVA));
        if (records == 0) PANIC("the evaluators' share needs the record holder at G 0x580ea58");
        writer_.write_u8(records + 0x802, 1);
    }

    ImageBuilder& builder_;
    GameWriter& writer_;
    std::uint64_t base_;
    BuildRvas rvas_;
    std::span<const reader::NativePlayer> players_;
    const std::set<std::uint32_t>& taken_;
    G1StoredDate today_;
    std::uint64_t managed_team_;
    std::uint64_t club_rater_;
    std::uint64_t first_anchor_ = 0;
    std::uint64_t club_ = 0;
    std::uint64_t held_person_ = 0;
    std::uint64_t current_team_ = 0;
    float f1_ = 0.0F;
    float f2_ = 0.0F;
    std::int32_t l_ = 0;
    std::set<std::uint32_t> mine_;
    std::vector<EvaluatorCase> cases_;
};

} // namespace evaluator_world
} // namespace

std::string_view evaluator_routine_name(EvaluatorRoutine routine) {
    switch (routine) {
    case EvaluatorRoutine::PersonEvaluator:
        return "person_evaluator";
    case EvaluatorRoutine::ContractBonusEntry:
        return "contract_bonus_entry";
    case EvaluatorRoutine::CurClubBonusEntry:
        return "cur_club_bonus_entry";
    case EvaluatorRoutine::ContractInputsBonusEntry:
        return "contract_inputs_bonus_entry";
    case EvaluatorRoutine::ScoreEnumeration:
        return "score_enumeration";
    }
    return "?";
}

std::vector<EvaluatorCase> lay_out_evaluator_world(ImageBuilder& builder, GameWriter& writer,
                                                   std::span<const reader::NativePlayer> players,
                                                   const std::set<std::uint32_t>& taken, G1StoredDate today,
                                                   std::uint64_t managed_team, std::uint64_t club_rater) {
    return evaluator_world::EvaluatorWorld(builder, writer, players, taken, today, managed_team, club_rater)
        .lay_out();
}

} // namespace tessary::testkit::synthetic
