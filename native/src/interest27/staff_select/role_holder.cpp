/*
 * Finds the club whose role list is searched for the holder of a job and hands that list to
 * staff_creation_tail. staff_select_role_holder chooses between role_holder_link_walk, which
 * begins at the club itself, and parent_walk, which begins at a linked parent; both move on
 * through club_link_next until club_role_list gives a non-zero address. A walk that ends without a
 * list answers 0, or a refusal when a holder must be found. Refusals pass up through TRY at once,
 * so the order of the reads decides which one a caller sees.
 */
#include "interest27/staff_select/role_holder.hpp"

#include <optional>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/known_class_call.hpp"
#include "interest27/staff_select/manager_link.hpp"

namespace tessary::interest27::staff_select {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace role_holder {

using native::read_u16;
using native::read_u32;
using native::read_u64;
using native::read_u8;
using native::Refusal;
using native::refuse;

constexpr Refusal MISSING_HOLDER{
    "0x1172d20 staff-creation tail (0x1173dc0 / 0x3377a00 / 0x3378640) not transcribed"};
constexpr Refusal WALK_TOO_LONG{"0x1172d20: club-link walk longer than 64"};
constexpr Refusal CLASS_PATH_NOT_TRANSCRIBED{"club vt+0x150 not transcribed (club vt+0x148 true)"};

// The switch deciding which jobs may take a parent club's role list, and its two cases.
constexpr std::uint64_t PARENT_JOB_TABLE = 0x4fffdd0;
constexpr std::uint64_t PARENT_JOB_CASE = 0x3381e9d;
constexpr std::uint64_t OWN_JOB_CASE = 0x3381e9f;
// The table is indexed by job - 110, so jobs 110 to 190 use entries 0 to 80.
constexpr std::uint8_t PARENT_JOB_FIRST = 110;
constexpr std::uint8_t PARENT_JOB_LAST = 190;

// The one class of a club's slot 0x148 the class path follows.
constexpr std::uint64_t CLUB_SLOT_148 = 0x110bcb0;

// The game's season competition id.
constexpr std::uint64_t SEASON_ID_GLOBAL = 0x5820e58;

constexpr std::uint8_t NO_PARENT_LIST_BIT = 0x10;
constexpr std::uint8_t WHOLE_CLUB_TEAM_TYPE = 44;
// Link kinds 4 to 8 and 20 lead to a parent club.
constexpr std::uint32_t PARENT_LINK_KINDS = 0x1001f0;

// 0 means that there is no holder, which is an answer only when the caller can do without one.
Ported<std::uint64_t> missing_holder(bool must_find) {
    if (must_find) return refuse(MISSING_HOLDER);
    return std::uint64_t{0};
}

// The request a walk answers.
struct Request {
    // This stays the club first asked about, however far a walk moves from it.
    std::uint64_t club = 0;
    std::uint8_t job = 0;
    std::uint64_t team = 0;
    bool must_find = false;
    bool accept = false;
};

// Whether `job` may take the role list of a parent club.
Ported<bool> job_takes_parent_list(const reader::MemorySource& source, std::uint64_t module_base,
                                   std::uint8_t job) {
    // Clearing the lowest bit lets 138 and 139 through together, before the jump table is read for
    // them.
    if ((job & 0xfe) == 0x8a) return true;
    if (job < PARENT_JOB_FIRST || job > PARENT_JOB_LAST) return false;
    const std::uint64_t target =
        TRY(native::jump_table_case(source, module_base, PARENT_JOB_TABLE, job - PARENT_JOB_FIRST));
    if (target == PARENT_JOB_CASE) return true;
    if (target == OWN_JOB_CASE) return false;
    // A target that is neither case is refused, because taking it for yes or no could choose the
    // wrong club's list.
    return refuse("0x3381e80 jump table: unknown target");
}

// The parent club whose role list the request takes, or none.
Ported<std::optional<std::uint64_t>> parent_path(const reader::MemorySource& source,
                                                 std::uint64_t module_base, const Request& request) {
    // Each test that fails answers none, which sends the caller on to class_path, while a refusal
    // ends the whole search. The tests on the club come before its link is read, and the parent
    // must also pass first_team_manager_check.
    const std::optional<std::uint64_t> none;
    if (!TRY(job_takes_parent_list(source, module_base, request.job))) return none;
    if (TRY(first_team_manager_flag(source, module_base, request.club))) return none;
    if (TRY(club_flag_163_bit4(source, request.club))) return none;
    const ParentLink link = TRY(club_parent_link(source, request.club));
    if (!link.found || link.target == 0) return none;
    if (!TRY(first_team_manager_check(source, module_base, link.target))) return none;
    return std::optional<std::uint64_t>(link.target);
}

// The club's own staff is only looked for when its class and its first team's object X are ones the
// port knows.
Ported<void> class_path(const reader::MemorySource& source, std::uint64_t module_base, std::uint64_t club) {
    // This function gives no value: it either lets the search go on or refuses. The slot's target
    // is compared, not called, so a club of another class stops here.
    if (TRY(native::virtual_slot_rva(source, club, 0x148, module_base, "club vt+0x148")) != CLUB_SLOT_148)
        return refuse("club vt+0x148: untranscribed class");
    const std::optional<std::uint64_t> team = TRY(native::read_pair(source, club + 0x18, "club teams"));
    if (!team || *team == 0) return refuse(CLASS_PATH_NOT_TRANSCRIBED);
    const std::uint64_t team_club = TRY(read_u64(source, *team + 0x30, "team +0x30"));
    const std::uint64_t holder = TRY(read_u64(source, *team + 0x50, "team +0x50"));
    if (team_club == 0 || holder == 0) return refuse(CLASS_PATH_NOT_TRANSCRIBED);
    // X is reached through the team's +0x50 and then +0xb0. It is tested for zero first because
    // team_link_gate reads at offsets from it.
    const std::uint64_t x = TRY(read_u64(source, holder + 0xb0, "team+0x50 +0xb0"));
    if (x == 0 || !TRY(team_link_gate(source, module_base, x))) return refuse(CLASS_PATH_NOT_TRANSCRIBED);
    return {};
}

// The walk from `start` over parent links to the first club with a role list, searched by the tail as a
// parent's list of `linked` (with the team type recomputed against it when `recompute` is set); the end of
// the walk is a missing holder.
Ported<std::uint64_t> parent_walk(const reader::MemorySource& source, std::uint64_t module_base,
                                  const Request& request, std::uint64_t start, std::uint64_t linked,
                                  std::uint8_t team_type, bool recompute) {
    std::uint64_t current = start;
    for (int visited = 1;; ++visited) {
        // The count starts at 1, so ROLE_WALK_MAX_CLUBS clubs are looked at before the refusal.
        // The limit also ends a chain of links that leads back to a club already visited.
        if (visited > ROLE_WALK_MAX_CLUBS) return refuse(WALK_TOO_LONG);
        const std::uint64_t list = TRY(club_role_list(source, current));
        if (list != 0) {
            // The team is sought at `linked`, where the walk was told the parent is, and not at
            // `current`, which may be several links further on. Without a team the type handed in
            // is kept.
            if (recompute && request.team != 0)
                team_type = TRY(parent_club_team_search(source, linked, request.team));
            // The request's own club goes along with the list found, so the tail is given both the
            // club that asked and the parent.
            return staff_creation_tail(source, module_base,
                                       {.club = request.club,
                                        .job = request.job,
                                        .team = request.team,
                                        .must_find = request.must_find,
                                        .accept = request.accept,
                                        .role_list = list,
                                        .linked_club = linked,
                                        .team_type = team_type});
        }
        const LinkStep step = TRY(club_link_next(source, module_base, current));
        if (!step.next) break;
        current = step.club;
    }
    // The search of the team at the parent runs for its refusals only.
    if (recompute && request.team != 0) TRY_VOID(parent_club_team_search(source, linked, request.team));
    // Reached only when no club of the walk had a role list.
    return missing_holder(request.must_find);
}

} // namespace role_holder
} // namespace

Ported<std::uint64_t> staff_select_role_holder(const reader::MemorySource& source, std::uint64_t module_base,
                                               std::uint64_t club, std::uint8_t job, std::uint64_t team,
                                               bool must_find, bool accept) {
    using namespace role_holder;
    const Request request{.club = club, .job = job, .team = team, .must_find = must_find, .accept = accept};
    std::optional<std::uint64_t> parent;
    // A non-zero byte at +0xba leaves `parent` empty, so class_path runs for such a club too.
    if (TRY(read_u8(source, club + 0xba, "club +0xba")) == 0)
        parent = TRY(parent_path(source, module_base, request));
    // A club with a parent path skips this check, so its class can be one that class_path would
    // refuse.
    if (!parent) TRY_VOID(class_path(source, module_base, club));

    // Worked out against the club itself and before the walk is chosen, so a refusal of the team
    // search comes first on every road below.
    const std::uint8_t team_type =
        team == 0 ? NO_TEAM_TYPE : TRY(parent_club_team_search(source, club, team));
    // club_link_next stops at the same byte, so for such a club the walk looks at its own list and
    // no other.
    if (TRY(read_u8(source, club + 0xba, "club +0xba")) != 0)
        return role_holder_link_walk(source, module_base, club, job, team, must_find, accept, team_type);
    // The parent is both the start of the walk and the club the team is sought at again, since the
    // type found above belongs to the requesting club.
    if (parent) return parent_walk(source, module_base, request, *parent, *parent, team_type, true);

    // A job without the parent-link case starts at the club's own list and may still move on to a
    // parent. With the flag bit set the walk ends after the club itself, because club_link_next
    // tests that bit as well.
    if (!TRY(job_parent_link_case(source, module_base, job, team_type)) ||
        TRY(club_flag_163_bit4(source, club)))
        return role_holder_link_walk(source, module_base, club, job, team, must_find, accept, team_type);
    const ParentLink link = TRY(club_parent_link(source, club));
    if (!link.found || link.target == 0)
        return role_holder_link_walk(source, module_base, club, job, team, must_find, accept, team_type);
    // The club's own list is passed over here, and the parent is not put to
    // first_team_manager_check as it is in parent_path. The team type found for the club is kept.
    return parent_walk(source, module_base, request, link.target, link.target, team_type, false);
}

Ported<std::uint64_t> role_holder_link_walk(const reader::MemorySource& source, std::uint64_t module_base,
                                            std::uint64_t club, std::uint8_t job, std::uint64_t team,
                                            bool must_find, bool accept, std::uint8_t team_type) {
    using namespace role_holder;
    // Only `current` moves. The tail still gets the first club and own_club set, even when the
    // list comes from a club further along the links.
    std::uint64_t current = club;
    for (int visited = 1;; ++visited) {
        if (visited > ROLE_WALK_MAX_CLUBS) return refuse(WALK_TOO_LONG);
        const std::uint64_t list = TRY(club_role_list(source, current));
        if (list != 0)
            return staff_creation_tail(source, module_base,
                                       {.club = club,
                                        .job = job,
                                        .team = team,
                                        .must_find = must_find,
                                        .accept = accept,
                                        .role_list = list,
                                        .own_club = true,
                                        .team_type = team_type});
        const LinkStep step = TRY(club_link_next(source, module_base, current));
        // A club without a list and without a next link ends the walk, and must_find decides
        // between 0 and a refusal.
        if (!step.next) return missing_holder(must_find);
        current = step.club;
    }
}

Ported<std::uint8_t> parent_club_team_search(const reader::MemorySource& source, std::uint64_t club,
                                             std::uint64_t team) {
    using namespace role_holder;
    // The cheap answers come first: no team, a team of type 44, which gives 0, and a team whose
    // +0x30 is this club, which gives its own type. For a type 3 team of the club the result is 3.
    if (team == 0) return NO_TEAM_TYPE;
    const std::uint8_t type = TRY(read_u8(source, team + 0x28, "team +0x28"));
    if (type == WHOLE_CLUB_TEAM_TYPE) return std::uint8_t{0};
    const std::uint64_t team_club = TRY(read_u64(source, team + 0x30, "team +0x30"));
    if (team_club == club) return type;
    // The club's parent matters only when neither its +0xba byte nor its flag bit is set; a usable
    // parent link then leads to a refusal, not to NO_TEAM_TYPE.
    if (TRY(read_u8(source, club + 0xba, "club +0xba")) == 0 && !TRY(club_flag_163_bit4(source, club))) {
        const ParentLink link = TRY(club_parent_link(source, club));
        if (link.found && link.target != 0)
            return refuse("0x11729b0 parent-club team search (0x4940ed0) not transcribed");
    }
    const std::uint8_t no_club = TRY(read_u8(source, team + 0x2f, "team +0x2f"));
    // The same question is now asked from the side of the team's club. team_club must be tested
    // for zero before its flag and links are read.
    if (team_club != 0 && no_club == 0 && !TRY(club_flag_163_bit4(source, team_club))) {
        const ParentLink link = TRY(club_parent_link(source, team_club));
        if (link.found && link.target != 0) return refuse("0x10eb2a0 (in 0x11729b0) not transcribed");
    }
    return NO_TEAM_TYPE;
}

// Unlike first_team_manager_check, this ignores the team's byte at +0x28 and asks the manager two
// questions. The second, slot 0x698, is asked only when slot 0x1a8 answers yes; a missing team or
// manager is false, not a refusal.
Ported<bool> first_team_manager_flag(const reader::MemorySource& source, std::uint64_t module_base,
                                     std::uint64_t club) {
    using namespace role_holder;
    const std::optional<std::uint64_t> team = TRY(native::read_pair(source, club + 0x18, "club teams"));
    if (!team || *team == 0) return false;
    const std::uint64_t manager = TRY(read_u64(source, *team + 0x80, "team +0x80"));
    if (manager == 0) return false;
    const std::uint64_t base = TRY(native::virtual_base(source, manager, 0, 4, "manager vbtable[4]"));
    if (!TRY(native::person_vcall_1a8(source, module_base, base))) return false;
    return TRY(native::person_vcall_698(source, module_base, base)) != 0;
}

Ported<ParentLink> club_parent_link(const reader::MemorySource& source, std::uint64_t club) {
    using namespace role_holder;
    const native::GameVector links = TRY(native::read_vector(source, club + 0x118, 8, "club links"));
    // The first link that fits decides, even if its target is 0, so callers test `found` and
    // `target` together. Links whose +8 is another club are passed over.
    for (std::uint64_t i = 0; i < links.count; ++i) {
        const std::uint64_t link = TRY(read_u64(source, links.begin + 8 * i, "club link"));
        if (TRY(read_u64(source, link + 8, "club link +8")) != club) continue;
        const std::uint8_t kind = TRY(read_u8(source, link + 0x30, "club link type"));
        // Kind 20 meets a set bit of the mask and kind 9 a clear one. The bound comes first
        // because the byte can be up to 255, and shifting a 32-bit value by 32 or more is
        // undefined.
        if (kind < 21 && ((PARENT_LINK_KINDS >> kind) & 1U) != 0)
            return ParentLink{.found = true, .target = TRY(read_u64(source, link, "club link target"))};
    }
    return ParentLink{};
}

Ported<LinkStep> club_link_next(const reader::MemorySource& source, std::uint64_t module_base,
                                std::uint64_t club) {
    using namespace role_holder;
    // These three tests belong to the club being left; a walk stops there before any link is read.
    if (TRY(read_u8(source, club + 0xba, "club +0xba")) != 0) return LinkStep{};
    if (TRY(first_team_manager_flag(source, module_base, club))) return LinkStep{};
    if (TRY(club_flag_163_bit4(source, club))) return LinkStep{};
    const ParentLink link = TRY(club_parent_link(source, club));
    if (!link.found || link.target == 0) return LinkStep{};
    // `club` is filled in even when the parent fails the check, so it may be used only when `next`
    // is true.
    return LinkStep{.next = TRY(first_team_manager_check(source, module_base, link.target)),
                    .club = link.target};
}

Ported<std::uint64_t> club_role_list(const reader::MemorySource& source, std::uint64_t club) {
    const std::uint64_t roles = TRY(native::read_u64(source, club + 0xb0, "club +0xb0"));
    // A zero here is the walks' sign that this club has no role list and the next one is to be
    // tried.
    return native::read_u64(source, roles + 0x48, "club+0xb0 +0x48");
}

Ported<bool> club_flag_163_bit4(const reader::MemorySource& source, std::uint64_t club) {
    return (TRY(native::read_u8(source, club + 0x163, "club +0x163")) & role_holder::NO_PARENT_LIST_BIT) != 0;
}

// The order of these tests matters: a match with the season id answers true before the reads that
// could answer false. Only a record of kind 1 can reach the refusal at the end.
Ported<bool> team_link_gate(const reader::MemorySource& source, std::uint64_t module_base, std::uint64_t x) {
    using namespace role_holder;
    const auto season = static_cast<std::int32_t>(
        TRY(read_u32(source, module_base + native::to_build_rva(SEASON_ID_GLOBAL), "G 0x5820e58")));
    const std::uint64_t competition = TRY(read_u64(source, x + 0x120, "x +0x120"));
    // Without a competition the id is -1, which is then compared with the season id like any
    // other.
    const std::int32_t id =
        competition == 0
            ? -1
            : static_cast<std::int32_t>(TRY(read_u32(source, competition + 0xc, "x+0x120 +0xc")));
    if (id == season) return true;
    // Either of bits 6 and 17 is enough for false.
    if ((TRY(read_u32(source, x + 0x34, "x +0x34")) & 0x20040U) != 0) return false;
    if (TRY(read_u8(source, x + 0x4a8, "x +0x4a8")) == 3) return false;
    if (TRY(read_u64(source, x + 0x4f8, "x +0x4f8")) != 0) return false;
    const std::uint64_t record = TRY(read_u64(source, x + 0x370, "x +0x370"));
    // Without a record the value at +0x39e decides alone: 0xfffd is false and any other value
    // true.
    if (record == 0) return TRY(read_u16(source, x + 0x39e, "x +0x39e")) != 0xfffd;
    const std::uint8_t kind = TRY(read_u8(source, record + 0x22c, "x+0x370 +0x22c"));
    if (kind == 3) return false;
    if (TRY(read_u16(source, x + 0x39e, "x +0x39e")) == 0xfffd) return false;
    // Kind 3 has already answered false, so kinds other than 1 pass here without a look at +0x3a6.
    if (kind != 1) return true;
    const std::uint8_t u = TRY(read_u8(source, x + 0x3a6, "x +0x3a6"));
    // For kind 1, a byte of 107 or 8 answers false, while 104 goes on to the refusal.
    if ((u >= 105 && u <= 110) || u == 8) return false;
    return refuse("0x3cc490 (in 0x125e8d0) not transcribed");
}

} // namespace tessary::interest27::staff_select
