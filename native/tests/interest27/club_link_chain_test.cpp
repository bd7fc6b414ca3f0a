/*
 * Checks how a person's contract is found for a club by following links from club to club. A hop
 * compares the person's main contract and then the four slots with the current club through
 * contract_link_match, which rests on contract_kind_entry and club_link_pair. A held contract ends
 * the search, a linked one sends the next hop to the shared link object, and otherwise
 * club_link_to_self supplies the next club. The tests go from these parts up to club_link_chain
 * and person_vbase_path, on memory built by ChainMemory, and count reads to show where a hop
 * stopped.
 */
#include "interest27/native/club_link_chain.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "interest27/native/eval_context.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::club_link_chain_test {
namespace {

using namespace score_fixture;
using gate1_fixture::build_name;
using gate1_fixture::BUILDS;
namespace kit = testkit::synthetic;

// Like the other kind constants, this is the module address that marks a contract's class, and the
// kind is told from it alone.
constexpr std::uint64_t KIND_1_CONTRACT = 0x1d4e270;
constexpr std::uint64_t KIND_5_CONTRACT = 0x319f30;

// Lays out clubs, links, contracts and persons in one game memory. Addresses are known only once
// the objects exist, so the cases below name them by role and turn them into text at run time.
struct ChainMemory : ScoreMemory {
    explicit ChainMemory(Build build) : ScoreMemory(build) {}

    // A nonzero `byte_ba` makes the chain stop at this club, and bit 0x10 of `byte_163` puts it
    // outside club links. The club starts with an empty link vector, so it has no link of its own
    // until own_link is called.
    std::uint64_t club(std::uint8_t byte_ba = 0, std::uint8_t byte_163 = 0) {
        std::uint64_t laid = kit::lay_out_g1_club(writer, {.byte_ba = byte_ba, .byte_163 = byte_163});
        kit::write_g1_club_links(writer, laid, {});
        return laid;
    }
    // `owner`'s own link, of `type`, to the link object `object`, after any links of `others`.
    std::uint64_t own_link(std::uint64_t owner, std::uint64_t object, std::uint8_t type = 4,
                           std::vector<std::uint64_t> others = {}) {
        // The club is the link's owner and the link object its target; only a link owned by the
        // club itself counts as its own.
        std::uint64_t link = kit::lay_out_club_link(writer, {.target = object, .owner = owner, .type = type});
        others.push_back(link);
        // Writes the whole vector anew, so a second call for the same owner replaces the earlier
        // links unless they are passed in `others`.
        kit::write_g1_club_links(writer, owner, others);
        return link;
    }
    std::uint64_t team(std::uint64_t club) { return kit::lay_out_g1_team(writer, {.club = club}); }
    // A contract of the class `kind` with `club`'s team (no team for a club of 0).
    std::uint64_t contract(std::uint64_t kind, std::uint64_t club) {
        return kit::lay_out_g1_contract(writer, MODULE, rvas,
                                        {.kind_rva = kind, .team = club == 0 ? 0 : team(club)});
    }
    // A person of `layout` holding `main` and the four further slots.
    kit::G1Person person(std::uint64_t main, const std::array<std::uint64_t, 4>& slots = {},
                         kit::PersonClass layout = kit::PersonClass::A, bool with_slots = true) {
        // The main contract ends up at +0x80 of the person's second virtual base and the pointer
        // to the slots at +0x88, the two addresses whose reads are counted below. Without slots
        // that pointer is null, which differs from four empty slots.
        return kit::lay_out_g1_person(
            writer, MODULE, rvas,
            {.layout = layout,
             .vtordisp = -0x10,
             .contract = main,
             .field_88 = with_slots ? kit::lay_out_g1_contract_slots(writer, slots) : 0});
    }
    // The chain starts from the person's sub-object and not from the person's own address;
    // person_vbase_path is the entry that takes the latter.
    std::string chain(const kit::G1Person& p, std::uint64_t club) {
        return outcome(club_link_chain(memory, MODULE, p.sub_object, club));
    }
    // How often the 8 bytes at `address` were read since the log was cleared.
    std::size_t reads_of(std::uint64_t address) const {
        std::size_t reads = 0;
        for (const auto& read : memory.read_log())
            reads += read.address == address && read.length == 8 ? 1 : 0;
        return reads;
    }
};

// The object is printed even for an unlinked pair, because two clubs with different link objects
// still report the first club's.
std::string text(const Ported<ClubLinkPair>& pair) {
    if (!pair) return std::string(pair.error().text());
    return (pair->linked ? "true " : "false ") + hex(pair->object);
}

std::string text(const Ported<ContractLinkMatch>& match) {
    if (!match) return std::string(match.error().text());
    switch (match->match) {
    case LinkMatch::Held:
        return "held";
    case LinkMatch::Linked:
        return "linked " + hex(match->object);
    case LinkMatch::Neither:
        return "neither";
    }
    // Reached only by a value outside the three enumerators; it gives the function a return on
    // every path.
    return "?";
}

TEST(ContractKindEntry, TellsTheFiveKindsByTheContractsClass) {
    const std::vector<std::pair<std::uint64_t, std::string>> cases = {
        {PLAIN_CONTRACT, "0"},  {KIND_1_CONTRACT, "1"},
        {KIND_2_CONTRACT, "2"}, {KIND_3_CONTRACT, "3"},
        {KIND_5_CONTRACT, "5"}, {UNKNOWN_RVA, "contract vt+0x88: untranscribed class"}};
    for (Build build : BUILDS)
        for (const auto& [kind, expected] : cases) {
            // The contract has no team here, since the kind must come from its class and not from
            // the club it leads to.
            ChainMemory m(build);
            EvalContext context{.module_base = MODULE};
            EXPECT_EQ(outcome(contract_kind_entry(m.memory, context, m.contract(kind, 0))), expected)
                << hex(kind) << ", " << build_name(build);
        }
}

// The first link that passes both tests wins: the club must own it, and its type must be one the
// chain follows. Types 2, 3, 9 and 21 are passed over, so in the fourth case the answer is index
// 3, the link of type 20.
TEST(ClubLinkToSelf, TakesTheFirstOwnLinkOfAChainType) {
    struct Case {
        const char* name;
        std::vector<std::pair<bool, std::uint8_t>> links; // (owned by the club, type)
        int expected;                                     // the index of the link answered, -1 for none
    };
    const std::vector<Case> cases = {
        {"no links", {}, -1},
        {"type 4", {{true, 4}}, 0},
        {"types 5 to 8 and 20", {{true, 5}, {true, 6}, {true, 7}, {true, 8}, {true, 20}}, 0},
        {"type 20 after types 3, 9 and 21", {{true, 3}, {true, 9}, {true, 21}, {true, 20}}, 3},
        {"a link another club owns first", {{false, 4}, {true, 8}}, 1},
        {"only other owners' links and other types", {{false, 4}, {true, 2}}, -1},
    };
    for (const Case& c : cases) {
        ChainMemory m(Build::Reference);
        std::uint64_t club = m.club();
        std::uint64_t other = m.club();
        std::vector<std::uint64_t> links;
        // Each link gets a target of its own, which shows that the target plays no part in the
        // choice.
        for (const auto& [owned, type] : c.links)
            links.push_back(kit::lay_out_club_link(
                m.writer, {.target = m.club(), .owner = owned ? club : other, .type = type}));
        kit::write_g1_club_links(m.writer, club, links);
        EXPECT_EQ(outcome(club_link_to_self(m.memory, club)),
                  c.expected < 0 ? "none" : hex(links[c.expected]))
            << c.name;
    }
}

// The first vector spans 12 bytes, which is not a whole number of 8-byte items, and the second
// ends before it begins. Both must refuse, since "none" would read as a club that simply has no
// link.
TEST(ClubLinkToSelf, RefusesAVectorOutOfBoundsWithItsLabel) {
    ChainMemory m(Build::Reference);
    std::uint64_t club = m.club();
    std::uint64_t begin = m.object(0x20);
    kit::write_vector_bounds(m.writer, club + 0x118, begin, begin + 12);
    EXPECT_EQ(outcome(club_link_to_self(m.memory, club)), "club links");
    kit::write_vector_bounds(m.writer, club + 0x118, begin + 8, begin);
    EXPECT_EQ(outcome(club_link_to_self(m.memory, club)), "club links");
}

TEST(ClubLinkPair, TiesClubsThatShareTheirLinkObject) {
    // The defaults describe two clubs that share one link object, and each row changes only what
    // it tests.
    struct Case {
        const char* name;
        std::uint8_t flags_a = 0;
        std::uint8_t flags_b = 0;
        bool a_link = true;
        bool b_link = true;
        bool same_object = true;
        bool null_b_object = false;
        bool b_is_a = false;
        std::string expected; // "true oA", "false oA" or "false 0x0"
    };
    // A differing object and a missing one are told apart: two link objects give A's object with
    // false, while a club without a usable link gives false and 0x0. Only bit 0x10 of the flags
    // shuts a club out; 0xef sets all the other bits and changes nothing.
    const std::vector<Case> cases = {
        {.name = "one link object", .expected = "true oA"},
        {.name = "two link objects", .same_object = false, .expected = "false oA"},
        {.name = "the same club", .same_object = false, .b_is_a = true, .expected = "true oA"},
        {.name = "B outside club links", .flags_b = 0x10, .expected = "false 0x0"},
        {.name = "A outside club links", .flags_a = 0x10, .expected = "false 0x0"},
        {.name = "A without its own link", .a_link = false, .expected = "false 0x0"},
        {.name = "B without its own link", .b_link = false, .expected = "false 0x0"},
        {.name = "B's null link object", .null_b_object = true, .expected = "false 0x0"},
        {.name = "other flag bits", .flags_a = 0xef, .flags_b = 0xef, .expected = "true oA"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            ChainMemory m(build);
            std::uint64_t a = m.club(0, c.flags_a);
            std::uint64_t b = c.b_is_a ? a : m.club(0, c.flags_b);
            std::uint64_t object_a = m.club();
            if (c.a_link) m.own_link(a, object_a);
            // When B is A there must be no second call, since it would replace the link just
            // written and A's object would no longer be the expected one.
            if (!c.b_is_a && c.b_link)
                m.own_link(b, c.null_b_object ? 0 : c.same_object ? object_a : m.club());
            std::string expected = c.expected;
            // Swaps the trailing "oA" for the real address, so "false oA" becomes "false "
            // followed by the address of A's link object.
            if (expected.ends_with("oA")) expected = expected.substr(0, expected.size() - 2) + hex(object_a);
            EXPECT_EQ(text(club_link_pair(m.memory, a, b)), expected) << c.name << ", " << build_name(build);
        }
}

TEST(ContractLinkMatch, AnswersHeldLinkedOrNeither) {
    struct Case {
        const char* name;
        std::uint64_t kind;
        // Teamless leaves the club at 0, which gives a contract without a team. Elsewhere is a
        // club with no link of its own, and AtLinkedClub one that shares the target's link object.
        enum { AtTarget, Elsewhere, Teamless, AtLinkedClub } club;
        std::uint8_t target_ba = 0;
        std::uint8_t club_ba = 0;
        std::string expected;
    };
    // Only kind 3 looks at links; the other known kinds are held at the target or do not match. If
    // either side's chain stops, even kind 3 cannot be linked. A target whose chain stops is
    // settled by comparing clubs alone, so there an unknown class answers "held" or "neither"
    // where it would otherwise refuse.
    const std::vector<Case> cases = {
        {"kind 0 at the target", PLAIN_CONTRACT, Case::AtTarget, 0, 0, "held"},
        {"kind 1 at the target", KIND_1_CONTRACT, Case::AtTarget, 0, 0, "held"},
        {"kind 2 at the target", KIND_2_CONTRACT, Case::AtTarget, 0, 0, "held"},
        {"kind 5 at the target", KIND_5_CONTRACT, Case::AtTarget, 0, 0, "held"},
        // A club shares its own link object: a kind-3 contract there is linked, not held.
        {"kind 3 at the target", KIND_3_CONTRACT, Case::AtTarget, 0, 0, "linked L"},
        {"kind 0 elsewhere", PLAIN_CONTRACT, Case::Elsewhere, 0, 0, "neither"},
        {"kind 0 at a linked club", PLAIN_CONTRACT, Case::AtLinkedClub, 0, 0, "neither"},
        {"kind 3 at a linked club", KIND_3_CONTRACT, Case::AtLinkedClub, 0, 0, "linked L"},
        {"kind 3 at an unlinked club", KIND_3_CONTRACT, Case::Elsewhere, 0, 0, "neither"},
        {"kind 3 without a team", KIND_3_CONTRACT, Case::Teamless, 0, 0, "neither"},
        {"kind 3 at a linked club whose chain stops", KIND_3_CONTRACT, Case::AtLinkedClub, 0, 1, "neither"},
        {"kind 3 at a linked club, the target's chain stopping", KIND_3_CONTRACT, Case::AtLinkedClub, 1, 0,
         "neither"},
        {"an unknown class at the target", UNKNOWN_RVA, Case::AtTarget, 0, 0,
         "contract vt+0x88: untranscribed class"},
        {"an unknown class, the target's chain stopping", UNKNOWN_RVA, Case::AtTarget, 1, 0, "held"},
        {"an unknown class elsewhere, the target's chain stopping", UNKNOWN_RVA, Case::Elsewhere, 1, 0,
         "neither"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            ChainMemory m(build);
            std::uint64_t target = m.club(c.target_ba);
            std::uint64_t link_object = m.club();
            m.own_link(target, link_object);
            std::uint64_t club = 0;
            if (c.club == Case::AtTarget) club = target;
            if (c.club == Case::Elsewhere) club = m.club(c.club_ba);
            if (c.club == Case::AtLinkedClub) {
                club = m.club(c.club_ba);
                // Type 20 here against type 4 at the target: two clubs are tied by the object they
                // share, not by links of equal type.
                m.own_link(club, link_object, 20);
            }
            std::string expected = c.expected == "linked L" ? "linked " + hex(link_object) : c.expected;
            EXPECT_EQ(text(contract_link_match(m.memory, MODULE, m.contract(c.kind, club), target)), expected)
                << c.name << ", " << build_name(build);
        }
}

TEST(ContractLinkMatch, ATargetWhoseChainStopsIsMatchedWithoutTheContractsClass) {
    ChainMemory m(Build::Reference);
    std::uint64_t target = m.club(1);
    std::uint64_t contract = m.contract(UNKNOWN_RVA, target);
    m.memory.clear_read_log();
    ASSERT_EQ(text(contract_link_match(m.memory, MODULE, contract, target)), "held");
    // The pointer to the class table is the contract's first 8 bytes, so a count of 0 there proves
    // the class was never asked for.
    EXPECT_EQ(m.reads_of(contract), 0U) << "the contract's table is not read";
}

TEST(ClubLinkChain, FindsThePersonsContractWithTheClub) {
    for (Build build : BUILDS)
        for (kit::PersonClass layout : {kit::PersonClass::A, kit::PersonClass::B}) {
            SCOPED_TRACE(build_name(build) + (layout == kit::PersonClass::A ? ", class A" : ", class B"));
            ChainMemory m(build);
            std::uint64_t club = m.club();
            std::uint64_t elsewhere = m.club();
            std::uint64_t at_club = m.contract(KIND_2_CONTRACT, club);
            std::uint64_t at_elsewhere = m.contract(PLAIN_CONTRACT, elsewhere);

            // The main contract is tried before the slots. A match there has to end the search, so
            // the pointer to the slots must stay unread.
            kit::G1Person main_holds = m.person(at_club, {}, layout);
            m.memory.clear_read_log();
            EXPECT_EQ(m.chain(main_holds, club), hex(at_club));
            EXPECT_EQ(m.reads_of(main_holds.vbase2 + 0x88), 0U)
                << "answered in the first hop, at the main contract";
            // Club 0 gives no contract even though the person holds one, and it is not a refusal.
            EXPECT_EQ(m.chain(main_holds, 0), "0x0");
            // The contract sits in the last slot, behind a main contract that does not match and
            // three empty slots, so an empty slot must not end the scan. The next two lines check
            // a missing main contract and missing slots, both of which end with no contract.
            EXPECT_EQ(m.chain(m.person(at_elsewhere, {0, 0, 0, at_club}, layout), club), hex(at_club));
            EXPECT_EQ(m.chain(m.person(0, {0, at_elsewhere, 0, 0}, layout), club), "0x0");
            EXPECT_EQ(m.chain(m.person(at_elsewhere, {}, layout, false), club), "0x0");
        }
}

TEST(ClubLinkChain, EndsAtAClubOutsideLinksOrWithoutALinkObject) {
    struct Case {
        const char* name;
        std::uint8_t byte_ba = 0;
        std::uint8_t byte_163 = 0;
        bool own_link = true;
        bool null_object = false;
        std::string expected; // "parent": the contract at the club's link object
    };
    // The person has no contract with the club itself, only with the club's link object, so an
    // answer needs a second hop. Whatever prevents that hop gives 0x0, an ordinary answer and not
    // a refusal.
    const std::vector<Case> cases = {
        {.name = "a linked club", .expected = "parent"},
        {.name = "a club whose chain stops", .byte_ba = 1, .expected = "0x0"},
        {.name = "a club outside club links", .byte_163 = 0x10, .expected = "0x0"},
        {.name = "a club without its own link", .own_link = false, .expected = "0x0"},
        {.name = "a link without an object", .null_object = true, .expected = "0x0"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            ChainMemory m(build);
            std::uint64_t club = m.club(c.byte_ba, c.byte_163);
            std::uint64_t parent = m.club();
            if (c.own_link) m.own_link(club, c.null_object ? 0 : parent, 6);
            std::uint64_t at_parent = m.contract(PLAIN_CONTRACT, parent);
            std::string expected = c.expected == "parent" ? hex(at_parent) : c.expected;
            EXPECT_EQ(m.chain(m.person(0, {at_parent}), club), expected)
                << c.name << ", " << build_name(build);
        }
}

// The first hop finds the kind-3 main contract linked to the target and moves on to the shared
// object at once. In the second hop that contract no longer matches, because the object has no
// link of its own, so the slots are read and the plain contract with the object is found. That
// makes two reads of the main contract and one of the slots.
TEST(ClubLinkChain, ALinkedContractSendsTheNextHopToTheLinkObject) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(build_name(build));
        ChainMemory m(build);
        // The target and the affiliate share the link object, a club the person also holds a contract with.
        std::uint64_t target = m.club();
        std::uint64_t affiliate = m.club();
        std::uint64_t object = m.club();
        m.own_link(target, object);
        m.own_link(affiliate, object);
        std::uint64_t linked = m.contract(KIND_3_CONTRACT, affiliate);
        std::uint64_t at_object = m.contract(PLAIN_CONTRACT, object);
        // The linked main contract ends the first hop before the slots are read.
        kit::G1Person p = m.person(linked, {at_object});
        m.memory.clear_read_log();
        EXPECT_EQ(m.chain(p, target), hex(at_object));
        EXPECT_EQ(m.reads_of(p.vbase2 + 0x80), 2U);
        EXPECT_EQ(m.reads_of(p.vbase2 + 0x88), 1U);
    }
}

TEST(ClubLinkChain, RefusesAChainOfMoreThanSixtyFourHops) {
    // Clubs in a row, each linked to the next, and the contract at the last one.
    auto row = [](std::size_t clubs) {
        ChainMemory m(Build::Reference);
        std::vector<std::uint64_t> chain = kit::lay_out_g1_club_chain(m.writer, {.clubs = clubs});
        std::uint64_t contract = m.contract(PLAIN_CONTRACT, chain.back());
        std::string result = m.chain(m.person(contract), chain.front());
        return result == hex(contract) ? std::string("found") : result;
    };
    // A row of 64 clubs needs 64 hops and finds the contract in the last one allowed; the 65th
    // club lies one hop too far and is refused.
    EXPECT_EQ(row(64), "found");
    EXPECT_EQ(row(65), "0x1960ab0: club link chain did not end");

    for (Build build : BUILDS) {
        ChainMemory m(build);
        // The three clubs link back round, and the person's only contract is with an unrelated
        // club, so nothing but the hop limit can end the walk. Its refusal keeps a cycle apart
        // from the 0x0 of a chain that ended without a match.
        std::vector<std::uint64_t> cycle = kit::lay_out_g1_club_chain(m.writer, {.clubs = 3, .closed = true});
        kit::G1Person p = m.person(m.contract(PLAIN_CONTRACT, m.club()));
        m.memory.clear_read_log();
        EXPECT_EQ(m.chain(p, cycle[1]), "0x1960ab0: club link chain did not end") << build_name(build);
        EXPECT_EQ(m.reads_of(p.vbase2 + 0x80), 64U) << "one main contract read per hop";
    }
}

TEST(ClubLinkChain, RefusesAnUnknownPersonClassAndFailedReads) {
    ChainMemory m(Build::Reference);
    std::uint64_t club = m.club();
    kit::G1Person unknown =
        kit::lay_out_g1_person(m.writer, MODULE, m.rvas, {.slots = {{0x3b8, UNKNOWN_RVA}}});
    EXPECT_EQ(m.chain(unknown, club), "person vt+0x3b8: untranscribed class");
    // The person's class is settled before the club is tested, so even club 0, which otherwise
    // gives 0x0, refuses here.
    EXPECT_EQ(m.chain(unknown, 0), "person vt+0x3b8: untranscribed class");
    // A contract of unknown class refuses although it is with another club: skipping it could miss
    // a link that a kind-3 contract would have.
    kit::G1Person p = m.person(m.contract(UNKNOWN_RVA, m.club()));
    EXPECT_EQ(m.chain(p, club), "contract vt+0x88: untranscribed class");
    // A class that cannot be read has the bare label, while one that was read but is not known
    // adds "untranscribed class".
    EXPECT_EQ(outcome(club_link_chain(m.memory, MODULE, 0x10, club)), "person vt+0x3b8");
}

TEST(PersonVbasePath, StartsTheChainAtThePersonsBase) {
    for (Build build : BUILDS) {
        ChainMemory m(build);
        std::uint64_t club = m.club();
        // The club has no link of its own, so this kind-3 contract is held and ends the chain;
        // with a link object it would only be linked.
        std::uint64_t contract = m.contract(KIND_3_CONTRACT, club);
        kit::G1Person p = m.person(0, {0, 0, contract, 0}, kit::PersonClass::B);
        EvalContext context{.person = p.person, .module_base = MODULE};
        EXPECT_EQ(outcome(person_vbase_path(m.memory, context, club)), hex(contract)) << build_name(build);
        // The step from the person to the base goes through the person's vbtable, so an unreadable
        // person fails there with that label, before the chain begins.
        context.person = 0x10;
        EXPECT_EQ(outcome(person_vbase_path(m.memory, context, club)), "person vbtable[4]");
    }
}

} // namespace
} // namespace tessary::interest27::native::club_link_chain_test
