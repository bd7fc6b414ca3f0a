/*
 * Decides whether a person may be paired with a club by stepping through the club's first team,
 * that team's owner and the person's own records. A single Walk object does the work: run fills
 * the shared pointers, then calls the groups of checks in a fixed order, and the first refusal
 * ends the walk. The order matters because first_checks sets the person's full object and settles
 * that it and the owning club are not null, which later groups rely on without testing again. A
 * group that finds nothing simply returns, so passing means reaching the end or one of run's early
 * exits.
 */
#include "interest27/native/gate1_walk.hpp"

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/gate1_checks.hpp"
#include "interest27/native/gate1_clauses.hpp"
#include "interest27/native/gate1_lists.hpp"

namespace tessary::interest27::native {

namespace {
namespace walk_steps {

// The globals the walk consults.
constexpr std::uint64_t FILTER_MODE_RVA = 0x581c39a;
// This byte and the filter byte are only ever tested for being exactly 1.
constexpr std::uint64_t COMPETITION_MODE_RVA = 0x581c353;
// This one is tested against 2 as well as 1, so callers read its raw value instead of using
// global_on.
constexpr std::uint64_t DATE_MODE_RVA = 0x581c351;
// Unlike the three bytes above, this global holds a pointer, so late_checks reads eight bytes and
// maps the RVA itself.
constexpr std::uint64_t CURRENT_COMPETITION_RVA = 0x58234e0;

// run goes on only when the club's virtual slot 0x130 leads to this function; a club of another
// class is refused before its fields are read.
constexpr std::uint64_t CLUB_SLOT = 0x130;
constexpr std::uint64_t CLUB_FUNCTION_RVA = 0x10da260;

// The walk's reads, each with Gate 1's labels; ids are the signed 32-bit values at +0xc.
class Walk {
public:
    // Keeps references to the context and its source, so both must outlive the walk, and
    // context.source must not be null.
    Walk(const Gate1Context& context, std::uint64_t club, std::uint64_t sub_object)
        : context_(context), source_(*context.source), base_(context.module_base), club_(club),
          sub_object_(sub_object) {}

    Ported<std::uint8_t> run();

private:
    Ported<std::uint64_t> u64(std::uint64_t address) const { return read_u64(source_, address, G1_READ); }
    Ported<std::uint8_t> u8(std::uint64_t address) const { return read_u8(source_, address, G1_READ); }
    // Because the id is signed, 0xffffffff reads as -1 and passes the upper-bound tests on club
    // ids.
    Ported<std::int32_t> id(std::uint64_t object) const {
        auto value = read_u32(source_, object + 0xc, G1_READ);
        if (!value) return refuse(value.error());
        return static_cast<std::int32_t>(*value);
    }
    Ported<std::uint8_t> global(std::uint64_t rva) const { return g1_global_u8(source_, base_, rva); }
    // Whether the game global byte is exactly 1.
    Ported<bool> global_on(std::uint64_t rva) const {
        // A byte of 2 or more counts as off here, just as 0 does.
        auto value = global(rva);
        if (!value) return refuse(value.error());
        return *value == 1;
    }
    // The first element of the (begin, end) vector at `record`, or 0 when it is empty.
    Ported<std::uint64_t> first_of(std::uint64_t record) const {
        // A null first element also comes back as 0, so callers cannot tell it from an empty
        // vector.
        std::uint64_t begin = TRY(u64(record));
        std::uint64_t end = TRY(u64(record + 8));
        if (begin == end) return std::uint64_t{0};
        return u64(begin);
    }
    // The nation of team t's owner: +0x170 of the owner for a team that is no club's own, else +0xd8.
    Ported<std::uint64_t> owner_nation(std::uint64_t team, std::uint64_t owner) const {
        // The owner must already be known to be non-null; both callers test it first.
        std::uint8_t non_club = TRY(u8(team + 0x2f));
        return u64(owner + (non_club != 0 ? 0x170 : 0xd8));
    }
    // Needs ct_ to be non-null, which holds once first_checks has passed. The id is read again on
    // each call.
    Ported<std::int32_t> cid() const { return id(ct_); }

    Ported<void> first_checks();
    Ported<void> club_checks();
    Ported<void> league_checks();
    Ported<void> other_club_checks();
    Ported<void> person_team_checks();
    Ported<void> late_checks();

    const Gate1Context& context_;
    const reader::MemorySource& source_;
    std::uint64_t base_;
    std::uint64_t club_;
    std::uint64_t sub_object_;
    // First team of the club being joined; run returns before any check when there is none.
    std::uint64_t team0_ = 0;
    // The first team's +0x30 as run read it. Several checks read that field again instead of using
    // this copy.
    std::uint64_t owner_ = 0;
    // Equals owner_ when the first team's +0x2f byte is 0, and stays 0 otherwise.
    std::uint64_t ct_ = 0;
    // The person's present club; comparing it with club_ decides whether other_club_checks runs.
    std::uint64_t x3_ = 0;
    // Set by first_checks and used by person_team_checks and late_checks, so those two must come
    // later.
    std::uint64_t full_ = 0;
};

constexpr Refusal CLUB_CLASS_UNKNOWN{"G1 club vt 0x130: untranscribed class"};

// Steps 5 to 8: the person's own slots and club against the club joined.
Ported<void> Walk::first_checks() {
    std::uint64_t slot_3e0 = TRY(g1_person_slot_3e0(source_, sub_object_, base_));
    // The person ids matter only when the slot names a team other than the club's first team.
    if (slot_3e0 != team0_) {
        std::uint32_t person_id = TRY(read_u32(source_, sub_object_ + 0xc, G1_READ));
        if (person_id == 27010680 || person_id == 37005632) return refuse("G1 uncovered block 0xbeec3c");
        if (person_id == 55063358) return refuse("G1 uncovered block 0xbeed1d");
    }
    full_ = TRY(g1_person_full_object(source_, sub_object_, base_, 0x680));
    // Both branches refuse a null full_ and a null ct_, each in its own order and with its own
    // labels. Whichever branch is taken, the later groups can read through both pointers.
    if (x3_ != club_ && ct_ != 0) {
        std::uint8_t flags = TRY(u8(ct_ + 0x163));
        if ((flags & 0x10) == 0) return refuse("G1 uncovered block 0xbeed78");
        if (full_ == 0) return refuse("G1 uncovered block 0xbeeff7");
        std::uint64_t full_sub_object = TRY(virtual_base(source_, full_, 8, 4, G1_VBTABLE)) + 8;
        // The owner is read afresh for the slot 0x3b8 lookup, while the test below uses the owner_
        // copy taken by run.
        std::uint64_t owner = TRY(u64(team0_ + 0x30));
        std::uint64_t contracts = TRY(g1_person_slot_3b8(source_, base_, full_sub_object, owner));
        if (contracts != 0) return refuse("G1 uncovered block 0xbeefe8");
        if (owner_ != 0) {
            std::uint64_t first_team = TRY(first_of(owner_ + 0x18));
            // The game reads the owner's field here and does nothing with it; only a failed read counts.
            if (first_team != 0) TRY_VOID(u64(owner_ + 0x150));
        }
    } else {
        if (full_ == 0) return refuse("G1 uncovered block 0xbef4ef");
        if (ct_ == 0) return refuse("G1 uncovered block 0xbef6ee");
    }
    return {};
}

// Steps 9 to 11: the club's id, the id filter and the first team's age limit.
Ported<void> Walk::club_checks() {
    // Ids above this bound are refused, while the bound itself passes.
    if (TRY(cid()) > 2000167900) return refuse("G1 uncovered block 0xbef507");
    std::int32_t id = TRY(cid());
    if (id == 1664 || id == 1665 || id == 102014) return refuse("G1 uncovered block 0xbef515");
    if (TRY(cid()) == 74029466) return refuse("G1 uncovered block 0xbef53d");
    // This flag and the id 14093776 below lead to the same label, with another id tested between
    // them; the order decides which label a club matching several tests gets.
    if ((TRY(u8(ct_ + 0x161)) & 0x40) != 0) return refuse("G1 uncovered block 0xbef590");
    if (TRY(cid()) == 23000064) return refuse("G1 uncovered block 0xbef5bf");
    if (TRY(cid()) == 14093776) return refuse("G1 uncovered block 0xbef590");

    // The filter has to pass whatever the mode is: the mode only chooses the label. With the mode
    // on and the filter passed, the filter runs a second time below.
    if (TRY(global_on(FILTER_MODE_RVA)) && !TRY(g1_club_id_filter(source_, ct_)))
        return refuse("G1 uncovered block 0xbef672");
    if (!TRY(g1_club_id_filter(source_, ct_))) return refuse("G1 uncovered block 0xbef72f");

    // A negative limit means no limit, and the age is then not read at all. With a limit of 21, an
    // age of 21 passes and 22 is refused.
    std::int8_t limit = TRY(g1_team_age_limit(source_, base_, team0_));
    if (limit >= 0) {
        // The game compares the age byte with the limit as signed bytes.
        auto age = static_cast<std::int8_t>(TRY(g1_person_age(context_, sub_object_)));
        if (age > TRY(g1_team_age_limit(source_, base_, team0_)))
            return refuse("G1 uncovered block 0xbef7af");
    }
    return {};
}

// Steps 12 to 16: the first team's competition, its owner's nation and the league rules.
Ported<void> Walk::league_checks() {
    // The competition counts only when the first team has an owner.
    if (TRY(u64(team0_ + 0x30)) != 0) {
        std::uint64_t competition = TRY(u64(team0_ + 0x50));
        if (competition != 0 && TRY(id(competition)) == 5624536) return refuse("G1 uncovered block 0xbef7e4");
    }

    if (TRY(u8(team0_ + 0x2f)) == 0) {
        std::uint64_t owner_again = TRY(u64(team0_ + 0x30));
        if (owner_again != 0) {
            std::uint64_t nation = TRY(u64(owner_again + 0xd8));
            if (nation != 0 && TRY(id(nation)) == 111) return refuse("G1 uncovered block 0xbf001b");
        }
    }

    // With the filter mode on, an owner is required, and the slot object is looked up even if the
    // competition mode turns out to be off, so a refusal from that lookup still ends the walk.
    if (TRY(global_on(FILTER_MODE_RVA))) {
        std::uint64_t first_owner = TRY(u64(team0_ + 0x30));
        if (first_owner == 0) return refuse("G1 uncovered block 0xbf0185");
        std::uint64_t nation = TRY(owner_nation(team0_, first_owner));
        std::uint8_t slot = TRY(u8(first_owner + 0xb9));
        std::uint64_t slot_object = TRY(g1_nation_slot_object(source_, base_, nation, slot));
        if (TRY(u64(team0_ + 0x30)) == 0) return refuse("G1 uncovered block 0xbf01a5");
        std::uint64_t league = TRY(u64(team0_ + 0x50));
        if (TRY(global_on(COMPETITION_MODE_RVA))) {
            // A missing league and a league without a +0xb0 object end in the same label.
            if (league == 0) return refuse("G1 uncovered block 0xbf01f0");
            std::uint64_t level = TRY(u64(league + 0xb0));
            if (level == 0) return refuse("G1 uncovered block 0xbf01f0");
            // A set +0x7a0 field refuses only when the competition check also holds; otherwise the
            // walk goes on to compare the slot object's two pointers, which must be equal.
            if (TRY(g1_competition_check(source_, base_, level))) {
                std::uint64_t level_again = TRY(u64(league + 0xb0));
                if (level_again != 0 && TRY(u64(level_again + 0x7a0)) != 0)
                    return refuse("G1 uncovered block 0xbf01e7");
            }
            if (TRY(u64(slot_object + 0xc0)) != TRY(u64(slot_object + 0xc8)))
                return refuse("G1 uncovered block 0xbf021d");
        }
    }

    if (TRY(global_on(FILTER_MODE_RVA))) {
        // Tighter than the bound in club_checks: with the filter mode on, 23107917 passes and
        // 23107918 is refused. The three ids below lie under this bound, so they need their own
        // test.
        if (TRY(cid()) > 23107917) return refuse("G1 uncovered block 0xbf03c2");
        std::int32_t id = TRY(cid());
        if (id == 1000037 || id == 23042973 || id == 23023888) return refuse("G1 uncovered block 0xbf03c2");
    }

    // Only a date mode of 1 skips this test; a mode of 2 does not, unlike in the two later groups
    // that read the same byte.
    if (TRY(global_on(COMPETITION_MODE_RVA)) && TRY(global(DATE_MODE_RVA)) != 1) {
        std::uint64_t nation = TRY(u64(ct_ + 0xd8));
        if (nation != 0) {
            std::int32_t nation_id = TRY(id(nation));
            if (nation_id == 110 || nation_id == 16) return refuse("G1 uncovered block 0xbf0484");
        }
    }
    return {};
}

// Step 17: a move from another club, seen through the first team's competitions and clauses.
Ported<void> Walk::other_club_checks() {
    // With no such object this first half is skipped, but the second half still looks it up again.
    std::uint64_t p1 = TRY(g1_team_58_or_50(source_, team0_));
    if (p1 != 0) {
        if (TRY(g1_list_c0_nonempty(source_, p1))) return refuse("G1 uncovered block 0xbf02cb");
        std::uint64_t owner = TRY(u64(team0_ + 0x30));
        if (owner != 0) {
            std::uint64_t nation = TRY(owner_nation(team0_, owner));
            // Failing the person rules is not a refusal in itself. It only brings in a second look
            // at the team's object, which must then exist, have an empty list and pass its own
            // check.
            if (nation != 0 && TRY(global_on(FILTER_MODE_RVA)) &&
                !TRY(g1_person_rules(source_, base_, sub_object_, nation))) {
                std::uint64_t p2 = TRY(g1_team_58_or_50(source_, team0_));
                if (p2 == 0) return refuse("G1 uncovered block 0xbf04ef");
                if (TRY(g1_list_c0_nonempty(source_, p2))) return refuse("G1 uncovered block 0xbf0378");
                if (!TRY(g1_team_object_check(source_, base_, p2)))
                    return refuse("G1 uncovered block 0xbf07e8");
            }
        }
    }

    std::uint64_t p3 = TRY(g1_team_58_or_50(source_, team0_));
    if (p3 == 0) return {};
    if (TRY(g1_list_c0_nonempty(source_, p3))) return refuse("G1 uncovered block 0xbf053a");
    std::uint64_t owner = TRY(u64(team0_ + 0x30));
    // Any of these three conditions ends the group without a refusal, so the clauses are consulted
    // only for a team with an owner, a zero +0x2f byte and the filter mode on.
    if (owner == 0 || TRY(u8(team0_ + 0x2f)) != 0 || !TRY(global_on(FILTER_MODE_RVA))) return {};
    // Read by hand instead of through first_of, because an empty vector has its own refusal here
    // while a null first element is passed on to the clauses.
    std::uint64_t begin = TRY(u64(owner + 0x18));
    std::uint64_t end = TRY(u64(owner + 0x20));
    if (begin == end) return refuse("G1 uncovered block 0xbf0586");
    std::uint64_t first_team = TRY(u64(begin));
    // When the clauses do not apply, the group is finished and the competition fields below are
    // not read.
    if (!TRY(gate1_clauses(context_, sub_object_, first_team))) return {};
    if (TRY(u64(team0_ + 0x58)) != 0) return refuse("G1 uncovered block 0xbf05b0");
    std::uint64_t league = TRY(u64(team0_ + 0x50));
    if (league == 0) return refuse("G1 uncovered block 0xbf05e2");
    if (TRY(g1_list_c0_nonempty(source_, league))) return refuse("G1 uncovered block 0xbf05d5");
    std::uint64_t table = TRY(u64(league + 0x60));
    // The null test must come first, since the second read goes through the table.
    if (table == 0 || TRY(u64(table + 0xf0)) == 0) return {};
    std::uint64_t entry = TRY(g1_team_50_entry(source_, league));
    if (entry == 0) return {};
    std::uint64_t kinds = TRY(u64(entry + 0x70));
    // A missing kind list passes; only a list that exists and fails the check is refused.
    if (kinds != 0 && !TRY(g1_jump_kind_list(source_, base_, kinds)))
        return refuse("G1 uncovered block 0xbf0d33");
    return {};
}

// Step 18: the team the person's slot 0x3e0 names, and its competition of id 40.
Ported<void> Walk::person_team_checks() {
    std::uint64_t team = TRY(g1_person_slot_3e0(source_, sub_object_, base_));
    // Read before the team is tested, so an unreadable date mode refuses even for a person without
    // a team.
    std::uint8_t date_mode = TRY(global(DATE_MODE_RVA));
    if (team == 0 || date_mode == 1 || date_mode == 2 || !TRY(global_on(COMPETITION_MODE_RVA))) return {};
    std::uint64_t owner = TRY(u64(team + 0x30));
    std::uint64_t league = TRY(u64(team + 0x50));
    std::uint64_t competition = 0;
    // The +0x50 competition wins when there is an owner and its id is 40. Otherwise +0x58 is
    // preferred, with +0x50 as fallback, and the choice must have id 40. With id 12 at +0x50 and
    // id 40 at +0x58, the second is taken.
    if (owner != 0 && league != 0 && TRY(id(league)) == 40) {
        competition = league;
    } else {
        std::uint64_t other = TRY(u64(team + 0x58));
        competition = other != 0 ? other : league;
        if (competition == 0 || TRY(id(competition)) != 40) return {};
    }
    std::uint64_t stages = TRY(u64(competition + 0x60));
    if (stages == 0) return {};
    std::uint8_t index = TRY(u8(competition + 0xf9));
    // The index picks an eight-byte pointer from an array at +0x108; index 3 reads stages + 0x120.
    std::uint64_t stage = TRY(u64(stages + 8 * std::uint64_t{index} + 0x108));
    // As a signed byte, 0xff is -1 and skips the singleton check.
    auto level = static_cast<std::int8_t>(TRY(u8(stage + 0x566)));
    if (owner != 0 && level >= 0 && TRY(u8(team + 0x2f)) == 0) {
        std::uint64_t base = TRY(virtual_base(source_, full_, 8, 8, G1_VBTABLE));
        if (TRY(g1_singleton_index_check(source_, base_, base + 0x128)))
            return refuse("G1 uncovered block 0xbf0734");
    }
    return {};
}

// Steps 19 to 24: the person's own record, the current competition and the first team's competitions.
Ported<void> Walk::late_checks() {
    std::uint64_t base = TRY(virtual_base(source_, full_, 8, 8, G1_VBTABLE));
    std::uint64_t record = TRY(u64(base + 0x58));
    if (record != 0 && TRY(u8(record + 0x4b)) != 0) return refuse("G1 uncovered block 0xbf0843");

    // A null pointer means there is no competition to check.
    std::uint64_t current = TRY(u64(base_ + to_build_rva(CURRENT_COMPETITION_RVA)));
    if (current != 0 && TRY(g1_competition_check(source_, base_, current)))
        return refuse("G1 uncovered block 0xbf08d6");

    std::uint64_t owner = TRY(u64(team0_ + 0x30));
    std::uint64_t league = TRY(u64(team0_ + 0x50));
    // Zero when the team has no owner, which keeps the league tests further down from running.
    std::uint64_t own_league = owner != 0 ? league : 0;
    std::uint8_t date_mode = TRY(global(DATE_MODE_RVA));
    // The same choice of competition as in person_team_checks, made on the club's first team, but
    // here an id of 40 is refused outright.
    if (TRY(global_on(COMPETITION_MODE_RVA)) && date_mode != 1 && date_mode != 2) {
        if (owner != 0 && league != 0 && TRY(id(league)) == 40) return refuse("G1 uncovered block 0xbf0960");
        std::uint64_t other = TRY(u64(team0_ + 0x58));
        std::uint64_t competition = other != 0 ? other : league;
        if (competition != 0 && TRY(id(competition)) == 40) return refuse("G1 uncovered block 0xbf0960");
    }
    if (own_league != 0) {
        std::int32_t league_id = TRY(id(own_league));
        if (league_id == 20031444 || league_id == 43) return refuse("G1 uncovered block 0xbf099a");
        // In league_checks the +0x7a0 field counts only under both modes and a passed competition
        // check; here it refuses whatever the modes are.
        std::uint64_t level = TRY(u64(own_league + 0xb0));
        if (level != 0 && TRY(u64(level + 0x7a0)) != 0) return refuse("G1 uncovered block 0xbf09fa");
    }

    std::uint64_t person_record = TRY(u64(full_ + 0xe8));
    if (person_record != 0 && TRY(u8(person_record + 0x37)) == 11)
        return refuse("G1 uncovered block 0xbf0a62");
    if (TRY(cid()) == 477560) return refuse("G1 uncovered block 0xbf0cde");
    return {};
}

// Fills the shared pointers, then runs the groups. The result 1 comes only from the slot 0x4d0
// test; every other way through gives 0 or a refusal.
Ported<std::uint8_t> Walk::run() {
    TRY_VOID(
        g1_expect_virtual_target(source_, club_, CLUB_SLOT, base_, CLUB_FUNCTION_RVA, CLUB_CLASS_UNKNOWN));
    if (TRY(u64(club_ + 0xd8)) == 0) return std::uint8_t{0};
    team0_ = TRY(first_of(club_ + 0x18));
    if (team0_ == 0) return std::uint8_t{0};
    x3_ = TRY(g1_person_club(source_, sub_object_, base_));
    owner_ = TRY(u64(team0_ + 0x30));
    ct_ = TRY(u8(team0_ + 0x2f)) == 0 ? owner_ : 0;
    // Comes after the club and owner reads, so a failed read there is reported instead of the
    // rejection.
    if (!TRY(g1_person_slot_4d0(source_, sub_object_, base_))) return std::uint8_t{1};

    TRY_VOID(first_checks());
    TRY_VOID(club_checks());
    TRY_VOID(league_checks());
    // A person already at the club being joined skips this group.
    if (x3_ != club_) TRY_VOID(other_club_checks());
    TRY_VOID(person_team_checks());
    TRY_VOID(late_checks());

    // Looked up with 0x650 instead of the 0x680 used for full_, and kept in a local so that full_
    // is unchanged.
    std::uint64_t full = TRY(g1_person_full_object(source_, sub_object_, base_, 0x650));
    if (full == 0) return std::uint8_t{0};
    std::uint64_t full_again = TRY(g1_person_full_object(source_, sub_object_, base_, 0x650));
    if (TRY(g1_player_slot_430_check(source_, base_, full_again, ct_)))
        return refuse("G1 uncovered block 0xbeebd4");
    return std::uint8_t{0};
}

} // namespace walk_steps
} // namespace

// Each call builds a new Walk, so nothing carries over between pairings.
Ported<std::uint8_t> gate1_walk(const Gate1Context& context, std::uint64_t club, std::uint64_t sub_object) {
    return walk_steps::Walk(context, club, sub_object).run();
}

} // namespace tessary::interest27::native
