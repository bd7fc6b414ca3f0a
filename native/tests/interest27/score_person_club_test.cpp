/*
 * Lays out small pieces of game memory by hand and checks what the club and contract lookups
 * answer on them, from reading one contract's class up to finding a person's club. The helpers
 * write clubs, links, teams, contracts and slot holders at fixed offsets. The tests then pass the
 * addresses to the lookups and compare the result as text: the hex address found, "none", or the
 * wording of a refusal. Layout order matters, because a link stores its owner's address and a
 * contract its team's, so the object pointed to has to be laid out first. Later tests reuse the
 * earlier shapes: a person leads to a holder, a holder to contracts, a contract to a team and a
 * team to a club.
 */
#include "interest27/native/score_person_club.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "interest27/native/game_memory.hpp"
#include "score_fixture.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::score_person_club_test {
namespace {

using namespace score_fixture;
using gate1_fixture::build_name;
using gate1_fixture::BUILDS;

// A club (0x180 bytes) with its flag bytes and an empty links vector.
std::uint64_t lay_out_club(ScoreMemory& m) {
    // The walk tests rely on +0xba and +0x163 reading as 0 in a new club; they write these bytes
    // just where a case needs them set.
    std::uint64_t club = m.object(0x180);
    std::uint64_t links = m.object(8);
    // Equal begin and end pointers make a vector without links. set_links later overwrites both.
    m.writer.write_u64(club + 0x118, links);
    m.writer.write_u64(club + 0x120, links);
    return club;
}

// The owner is stored apart from the target because a club's vector may hold links that belong to
// another club, and linked_club passes those over.
std::uint64_t lay_out_link(ScoreMemory& m, std::uint64_t target, std::uint64_t owner, std::uint8_t type) {
    std::uint64_t link = m.object(0x40);
    m.writer.write_u64(link, target);
    m.writer.write_u64(link + 8, owner);
    m.writer.write_u8(link + 0x30, type);
    return link;
}

// Writes a new pointer array and moves both bounds to it, so a second call replaces the club's
// links instead of adding to them. The end is one past the last pointer: three links give begin +
// 24.
void set_links(ScoreMemory& m, std::uint64_t club, const std::vector<std::uint64_t>& links) {
    std::uint64_t begin = m.object(8 * links.size());
    for (std::size_t i = 0; i < links.size(); ++i)
        m.writer.write_u64(begin + 8 * i, links[i]);
    m.writer.write_u64(club + 0x118, begin);
    m.writer.write_u64(club + 0x120, begin + 8 * links.size());
}

// `club` follows a link of type 4 to `parent`.
void link_to(ScoreMemory& m, std::uint64_t club, std::uint64_t parent) {
    // The link is owned by `club` and stands in its vector alone, so it leads one way. A cycle
    // needs a second call with the clubs swapped.
    set_links(m, club, {lay_out_link(m, parent, club, 4)});
}

// A nonzero `non_club` makes person_contract_team answer "none" for a plain contract's team, even
// though the pointer at +0x30 is set.
std::uint64_t lay_out_team(ScoreMemory& m, std::uint64_t club, std::uint8_t non_club = 0) {
    std::uint64_t team = m.object(0x60);
    m.writer.write_u64(team + 0x30, club);
    m.writer.write_u8(team + 0x2f, non_club);
    return team;
}

// A contract of the class `kind` whose team (+0x10 and +0x18) is `team`.
std::uint64_t lay_out_contract(ScoreMemory& m, std::uint64_t kind, std::uint64_t team) {
    // The class is told by the function in slot 0x88 of the contract's table, so `kind` is a
    // function's RVA and not the number contract_kind returns. A `team` of 0 gives a contract
    // without a team.
    std::uint64_t contract = m.kind_object(0x88, kind, 0xd0);
    m.writer.write_u64(contract + 0x10, team);
    m.writer.write_u64(contract + 0x18, team);
    return contract;
}

// A function that is not one of the three is refused, not taken as kind 0. club_link_walk and
// person_contract_team hand on the same refusal text, as their tests below expect.
TEST(ContractKind, KnowsTheThreeClasses) {
    const std::vector<std::pair<std::uint64_t, std::string>> cases = {
        {PLAIN_CONTRACT, "0"},
        {KIND_2_CONTRACT, "2"},
        {KIND_3_CONTRACT, "3"},
        {UNKNOWN_RVA, "contract vt+0x88: untranscribed class"}};
    for (Build build : BUILDS)
        for (const auto& [kind, expected] : cases) {
            ScoreMemory m(build);
            EXPECT_EQ(outcome(contract_kind(m.memory, MODULE, m.kind_object(0x88, kind))), expected)
                << hex(kind) << ", " << build_name(build);
        }
}

// The links are tried in vector order, and one counts when its owner is the club and its type is
// followed. The cases show 4, 6, 8 and 20 followed and 3, 9 and 21 passed over; with types 8 and
// 20 both present, the earlier one wins.
TEST(LinkedClub, TakesTheFirstOwnedLinkOfAFollowedType) {
    struct Case {
        const char* name;
        std::vector<std::pair<bool, std::uint8_t>> links; // (owned by the club, type); targets are numbered
        // The number in "target N" counts the skipped links too: types 3, 9 and 20 give "target
        // 2".
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"no links", {}, "none"},
        {"type 4", {{true, 4}}, "target 0"},
        {"types 8 and 20", {{true, 8}, {true, 20}}, "target 0"},
        {"type 20 after a type 3 and a type 9", {{true, 3}, {true, 9}, {true, 20}}, "target 2"},
        {"a link of another owner first", {{false, 5}, {true, 6}}, "target 1"},
        {"only links of other types or owners", {{true, 21}, {false, 4}}, "none"},
    };
    for (const Case& c : cases) {
        ScoreMemory m(Build::Reference);
        std::uint64_t club = lay_out_club(m);
        std::uint64_t other = lay_out_club(m);
        std::vector<std::uint64_t> links;
        std::vector<std::uint64_t> targets;
        for (const auto& [owned, type] : c.links) {
            targets.push_back(lay_out_club(m));
            links.push_back(lay_out_link(m, targets.back(), owned ? club : other, type));
        }
        set_links(m, club, links);
        std::string expected = c.expected;
        // Addresses are known only after the layout, so the number after the seven characters of
        // "target " is turned into the address here: "target 2" becomes the hex of targets[2].
        if (expected.starts_with("target ")) expected = hex(targets[std::stoul(expected.substr(7))]);
        EXPECT_EQ(outcome(linked_club(m.memory, club)), expected) << c.name;
    }
}

TEST(LinkedClub, AcceptsAHundredThousandLinksAndRefusesMore) {
    ScoreMemory m(Build::Reference);
    std::uint64_t club = lay_out_club(m);
    std::uint64_t parent = lay_out_club(m);
    // Has the same target and type as the followed link and differs in its owner alone, so a scan
    // that ignored owners would stop at the first entry.
    std::uint64_t foreign = lay_out_link(m, parent, lay_out_club(m), 4);
    std::uint64_t followed = lay_out_link(m, parent, club, 4);
    // Room for 100,001 pointers of 8 bytes, one more than the limit. The followed link stands at
    // index 99,999, so the scan has to reach the last allowed entry to find it.
    std::uint64_t begin = m.object(800'008);
    for (std::uint64_t i = 0; i < 100'000; ++i)
        m.writer.write_u64(begin + 8 * i, i == 99'999 ? followed : foreign);
    m.writer.write_u64(begin + 800'000, followed);
    m.writer.write_u64(club + 0x118, begin);
    m.writer.write_u64(club + 0x120, begin + 800'000);
    EXPECT_EQ(outcome(linked_club(m.memory, club)), hex(parent));
    // The vector now spans 800,008 / 8 = 100,001 links. A followed link is still among them, so
    // the refusal comes from the bounds and not from a failed search.
    m.writer.write_u64(club + 0x120, begin + 800'008);
    EXPECT_EQ(outcome(linked_club(m.memory, club)), "club links bounds");
    // Four bytes are no whole number of pointers.
    m.writer.write_u64(club + 0x120, begin + 4);
    EXPECT_EQ(outcome(linked_club(m.memory, club)), "club links bounds");
    // Here the end lies before the begin; an unsigned difference would wrap to a huge size.
    m.writer.write_u64(club + 0x120, begin - 8);
    EXPECT_EQ(outcome(linked_club(m.memory, club)), "club links bounds");
}

// A contract-slot holder O: the first slot at O - 0xa0, the array of four at O - 0x98.
struct Holder {
    std::uint64_t holder = 0;
    std::uint64_t array = 0;
};

Holder lay_out_holder(ScoreMemory& m, std::uint64_t first, const std::vector<std::uint64_t>& array) {
    Holder h;
    // The slots lie below the address the walk is given, so the holder points 0xa0 into its object
    // and O - 0xa0 is the object's first byte.
    h.holder = m.object(0x100) + 0xa0;
    m.writer.write_u64(h.holder - 0xa0, first);
    // An empty list leaves the pointer at O - 0x98 null, which is a different case from an array
    // of null entries. The block has 0x20 bytes, so `array` may hold four entries at most.
    if (!array.empty()) {
        h.array = m.object(0x20);
        for (std::size_t i = 0; i < array.size(); ++i)
            m.writer.write_u64(h.array + 8 * i, array[i]);
        m.writer.write_u64(h.holder - 0x98, h.array);
    }
    return h;
}

TEST(ClubLinkWalk, FindsContractsAtTheClubAndThroughItsParents) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(build_name(build));
        ScoreMemory m(build);
        std::uint64_t club = lay_out_club(m);
        std::uint64_t parent = lay_out_club(m);
        std::uint64_t elsewhere = lay_out_club(m);
        link_to(m, club, parent);
        std::uint64_t at_club = lay_out_contract(m, KIND_2_CONTRACT, lay_out_team(m, club));
        std::uint64_t at_parent = lay_out_contract(m, PLAIN_CONTRACT, lay_out_team(m, parent));
        std::uint64_t at_elsewhere = lay_out_contract(m, KIND_2_CONTRACT, lay_out_team(m, elsewhere));
        std::uint64_t teamless = lay_out_contract(m, PLAIN_CONTRACT, 0);
        auto walk = [&](const Holder& h, std::uint64_t b) {
            return outcome(club_link_walk(m.memory, MODULE, h.holder, b));
        };

        EXPECT_EQ(walk(lay_out_holder(m, at_club, {}), club), hex(at_club));
        EXPECT_EQ(walk(lay_out_holder(m, at_club, {}), 0), "none");
        // Null entries and a contract without a team are passed over and do not end the search:
        // the match is the fourth entry.
        EXPECT_EQ(walk(lay_out_holder(m, 0, {0, teamless, 0, at_club}), club), hex(at_club));
        // Found only when the walk reaches the parent.
        EXPECT_EQ(walk(lay_out_holder(m, at_elsewhere, {at_parent}), club), hex(at_parent));
        // The parent has no links of its own, so the walk ends there without a match.
        EXPECT_EQ(walk(lay_out_holder(m, at_elsewhere, {}), club), "none");
        // A club whose links are not followed, or whose +0xba flag is set, ends after its slots.
        m.writer.write_u8(club + 0x163, 0x10);
        // The contract is at the parent, so one more pass would find it; "none" shows that the
        // link was not followed.
        EXPECT_EQ(walk(lay_out_holder(m, at_parent, {}), club), "none");
        // Cleared first, so that the next result depends on +0xba alone.
        m.writer.write_u8(club + 0x163, 0);
        m.writer.write_u8(club + 0xba, 1);
        EXPECT_EQ(walk(lay_out_holder(m, at_parent, {}), club), "none");
        // With +0xba set contracts match by club alone, whatever their class.
        std::uint64_t unknown = lay_out_contract(m, UNKNOWN_RVA, lay_out_team(m, club));
        EXPECT_EQ(walk(lay_out_holder(m, unknown, {}), club), hex(unknown));
        m.writer.write_u8(club + 0xba, 0);
        // The same contract and club as before: with the flag cleared the contract's class is
        // asked for, and an unknown one ends the walk with a refusal.
        EXPECT_EQ(walk(lay_out_holder(m, unknown, {}), club), "contract vt+0x88: untranscribed class");
    }
}

TEST(ClubLinkWalk, ANullArrayEndsTheSlotsAfterTheFirst) {
    ScoreMemory m(Build::Reference);
    std::uint64_t club = lay_out_club(m);
    Holder h = lay_out_holder(m, 0, {});
    // Cleared after the layout, so that the log holds the reads of this one walk. The comparison
    // below is exact in addresses and order, so a read through the null array pointer would fail
    // it.
    m.memory.clear_read_log();
    ASSERT_EQ(outcome(club_link_walk(m.memory, MODULE, h.holder, club)), "none");
    std::vector<std::uint64_t> addresses;
    for (const auto& read : m.memory.read_log())
        addresses.push_back(read.address);
    // The two slot reads, the club's +0xba and +0x163 and its (empty) links.
    EXPECT_EQ(addresses, (std::vector<std::uint64_t>{h.holder - 0xa0, h.holder - 0x98, club + 0xba,
                                                     club + 0x163, club + 0x118, club + 0x120}));
}

TEST(ClubLinkWalk, MakesAtMostSixtyFourPasses) {
    // A chain of clubs, each linked to the next, with the contract at the last.
    auto chain_walk = [](int clubs) {
        ScoreMemory m(Build::Reference);
        std::vector<std::uint64_t> chain;
        for (int i = 0; i < clubs; ++i)
            chain.push_back(lay_out_club(m));
        for (int i = 0; i + 1 < clubs; ++i)
            link_to(m, chain[i], chain[i + 1]);
        // With the contract at the last club, every earlier pass has to fail and follow a link. A
        // chain of 64 clubs has 63 links and matches on pass 64; a chain of 65 would need one pass
        // more and is refused.
        std::uint64_t contract = lay_out_contract(m, PLAIN_CONTRACT, lay_out_team(m, chain.back()));
        Holder h = lay_out_holder(m, contract, {});
        auto result = outcome(club_link_walk(m.memory, MODULE, h.holder, chain.front()));
        return result == hex(contract) ? std::string("found") : result;
    };
    EXPECT_EQ(chain_walk(64), "found");
    EXPECT_EQ(chain_walk(65), "0x1960ab0: more than 64 club-link restarts");

    // Two clubs linked to each other would keep the walk going forever. The contract is at a third
    // club, so no pass matches and the limit ends the walk.
    ScoreMemory m(Build::Reference);
    std::uint64_t a = lay_out_club(m);
    std::uint64_t b = lay_out_club(m);
    link_to(m, a, b);
    link_to(m, b, a);
    std::uint64_t contract = lay_out_contract(m, PLAIN_CONTRACT, lay_out_team(m, lay_out_club(m)));
    Holder h = lay_out_holder(m, contract, {});
    EXPECT_EQ(outcome(club_link_walk(m.memory, MODULE, h.holder, a)),
              "0x1960ab0: more than 64 club-link restarts");
}

TEST(ClubLinkWalk, AKindThreeContractRestartsAtTheParentItsClubLinksTo) {
    ScoreMemory m(Build::Reference);
    std::uint64_t club = lay_out_club(m);
    std::uint64_t parent = lay_out_club(m);
    std::uint64_t affiliate = lay_out_club(m);
    // Without links at its club, a kind-3 contract is matched by club.
    std::uint64_t plain = lay_out_contract(m, KIND_3_CONTRACT, lay_out_team(m, club));
    // Has to run before the club gets its link below, since this case is about a club without
    // links.
    EXPECT_EQ(outcome(club_link_walk(m.memory, MODULE, lay_out_holder(m, plain, {}).holder, club)),
              hex(plain));
    // A kind-3 contract at an affiliate linked to the walk's parent sends the walk to that parent, where a
    // contract at the parent is found.
    link_to(m, club, parent);
    link_to(m, affiliate, parent);
    std::uint64_t loan = lay_out_contract(m, KIND_3_CONTRACT, lay_out_team(m, affiliate));
    std::uint64_t at_parent = lay_out_contract(m, PLAIN_CONTRACT, lay_out_team(m, parent));
    EXPECT_EQ(outcome(club_link_walk(m.memory, MODULE, lay_out_holder(m, loan, {at_parent}).holder, club)),
              hex(at_parent));
    // The affiliate's links not followed: matched by club only, which fails, and the walk moves on.
    m.writer.write_u8(affiliate + 0x163, 0x10);
    // The holder has the loan alone, and its club is neither the walk's club nor the parent, so no
    // pass can match.
    EXPECT_EQ(outcome(club_link_walk(m.memory, MODULE, lay_out_holder(m, loan, {}).holder, club)), "none");
}

// A person whose sub-object (byte 4 of the table at +8, past +8) has slot 0x3b8 of `family`, and whose
// contract-slot holder, found through that class's offsets, is `holder`.
std::uint64_t lay_out_holder_person(ScoreMemory& m, std::uint64_t family, std::uint64_t holder) {
    std::uint64_t person = m.object(0x800);
    std::uint64_t sub_object = person + 0x500;
    // The displacement counts from the table pointer at person + 8: 0x4f8 leads to person + 0x500.
    m.vbtable(person + 8, 4, static_cast<std::int64_t>(sub_object - 8 - person));
    m.writer.write_u64(sub_object, m.vtable({{0x3b8, family}}));
    const std::int64_t vtordisp = -8;
    m.i32(sub_object - 4, vtordisp);
    // Subtracting the vtordisp of -8 moves the address up: the cast wraps, and the result is
    // sub_object + 8, or person + 0x508.
    const std::uint64_t adjusted = sub_object - static_cast<std::uint64_t>(vtordisp);
    const bool b = family == 0x3b56b80;
    // For 0x3b56b80 this is person + 0x190, for the other family person + 0x288. The holder's base
    // lies 0x120 above it in both. A person laid out with one family's offsets would therefore
    // lead the other family's lookup astray.
    const std::uint64_t vbptr_at = adjusted - (b ? 0x378 : 0x280);
    const std::uint64_t holder_base = adjusted - (b ? 0x258 : 0x160);
    // Stored as a signed difference, because the holder is an object of its own and may lie below
    // the person.
    m.vbtable(vbptr_at, 8, static_cast<std::int64_t>(holder - holder_base));
    return person;
}

TEST(PersonContractAtClub, WalksTheHolderOfEitherFamily) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(build_name(build));
        ScoreMemory m(build);
        std::uint64_t club = lay_out_club(m);
        std::uint64_t parent = lay_out_club(m);
        link_to(m, club, parent);
        std::uint64_t contract = lay_out_contract(m, KIND_2_CONTRACT, lay_out_team(m, parent));
        // The contract is in the array and at the parent, so finding it takes both the right
        // holder address and a walk that follows the club's link.
        Holder h = lay_out_holder(m, 0, {0, contract});
        for (std::uint64_t family : {std::uint64_t{0x166b870}, std::uint64_t{0x3b56b80}})
            EXPECT_EQ(outcome(person_contract_at_club(m.memory, MODULE,
                                                      lay_out_holder_person(m, family, h.holder), club)),
                      hex(contract));
        EXPECT_EQ(outcome(person_contract_at_club(m.memory, MODULE,
                                                  lay_out_holder_person(m, UNKNOWN_RVA, h.holder), club)),
                  "person vt+0x3b8: untranscribed class");
    }
}

// A person for `person_contract_team`: base (byte 8 of the table at +8) with the contract at +0x88 and the
// block at +0x90, base + 0x10 leading to the staff object Q.
struct ClubPerson {
    std::uint64_t person = 0;
    std::uint64_t base = 0;
    StaffObject q;
};

ClubPerson lay_out_club_person(ScoreMemory& m, const StaffSpec& spec, std::uint64_t contract) {
    ClubPerson p;
    p.person = m.object(0x400);
    p.base = p.person + 0x100;
    // This displacement counts from the person himself and not from person + 8: the stored 0x100
    // is exactly base - person. The one at base + 0x10 below counts from its own table pointer.
    m.vbtable(p.person + 8, 8, 0x100);
    m.writer.write_u64(p.base + 0x88, contract);
    p.q = lay_out_staff(m, spec);
    m.vbtable(p.base + 0x10, 4, static_cast<std::int64_t>(p.q.object - (p.base + 0x10)));
    return p;
}

// The cases fix the order of choice. A plain contract decides by its team. A kind-2 contract goes
// to the job, as does a non-null block entry or a missing own team. Otherwise the own team's club
// is the answer. A job that is present ends in a refusal, because its slot 0x50 is not
// transcribed, and no job gives "none".
TEST(PersonContractTeam, FindsTheClubOfTheCurrentTeam) {
    struct Case {
        const char* name;
        std::uint64_t contract_kind = 0; // 0: no contract
        std::uint8_t contract_team_non_club = 0;
        // The default has both an own team and a job, so a case names just what it takes away or
        // changes.
        StaffSpec spec;
        int block_entry = -2; // -2: no block; -1: four null pointers; else that entry set
        std::string expected; // "contract club", "own club", "none" or a refusal
    };
    const std::vector<Case> cases = {
        {"a plain contract", PLAIN_CONTRACT, 0, {}, -2, "contract club"},
        {"a plain contract with a non-club team", PLAIN_CONTRACT, 1, {}, -2, "none"},
        {"an unknown contract", UNKNOWN_RVA, 0, {}, -2, "contract vt+0x88: untranscribed class"},
        {"a kind-2 contract goes to the job", KIND_2_CONTRACT, 0, {.job_class = NO_JOB}, -2, "none"},
        {"no contract: own team", 0, 0, {}, -2, "own club"},
        {"no contract: own team of the second family", 0, 0, {.team_class = CLASS_B_TEAM}, -2, "own club"},
        {"no contract: own team, empty block", 0, 0, {}, -1, "own club"},
        {"no contract: a block entry, no job", 0, 0, {.job_class = NO_JOB}, 3, "none"},
        {"no contract: a block entry, a hybrid's job", 0, 0, {}, 0, "0x1811c30: job vt+0x50 not transcribed"},
        {"no contract: a block entry, a hybrid without job", 0, 0, {.job = false}, 1, "none"},
        {"no own team, a hybrid's job",
         0,
         0,
         {.own_team = false},
         -2,
         "0x1811c30: job vt+0x50 not transcribed"},
        {"an unknown job class", 0, 0, {.job_class = UNKNOWN_RVA}, 2, "person vt+0x3f0: untranscribed class"},
        {"an unknown team class",
         0,
         0,
         {.team_class = UNKNOWN_RVA},
         -2,
         "person vt+0x228: untranscribed class"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            ScoreMemory m(build);
            std::uint64_t contract_club = lay_out_club(m);
            std::uint64_t contract = 0;
            if (c.contract_kind != 0)
                contract = lay_out_contract(m, c.contract_kind,
                                            lay_out_team(m, contract_club, c.contract_team_non_club));
            ClubPerson p = lay_out_club_person(m, c.spec, contract);
            // A club apart from the contract's, so that the address returned tells which of the
            // two teams was used.
            std::uint64_t own_club = lay_out_club(m);
            m.writer.write_u64(p.q.own_team + 0x30, own_club);
            // For -2 the pointer at +0x90 stays null, for -1 it leads to four null pointers, and 3
            // fills the entry at block + 24. The value 0x5 is no object's address: the entry
            // matters by being non-null.
            if (c.block_entry >= -1) {
                std::uint64_t block = m.object(0x20);
                if (c.block_entry >= 0)
                    m.writer.write_u64(block + 8 * static_cast<std::uint64_t>(c.block_entry), 0x5);
                m.writer.write_u64(p.base + 0x90, block);
            }
            // The two club names become the addresses of this layout; "none" and the refusal texts
            // are compared as they stand.
            std::string expected = c.expected == "contract club" ? hex(contract_club)
                                   : c.expected == "own club"    ? hex(own_club)
                                                                 : c.expected;
            EXPECT_EQ(outcome(person_contract_team(m.memory, MODULE, p.person)), expected)
                << c.name << ", " << build_name(build);
        }
}

} // namespace
} // namespace tessary::interest27::native::score_person_club_test
