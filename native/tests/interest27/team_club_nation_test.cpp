/*
 * Checks which nation entry team_club_nation finds for a person and in what order it tries the
 * sources: the team's club, the contract's club, the club of slot 0x230, then the person's own
 * nation. One table of cases runs on each build. For each case the test lays out three clubs with
 * an entry apiece, links to the person those the case asks for, and calls the function. Since
 * entries are plain addresses, a map turns the answer back into the name of its source, and a
 * refusal or a null is compared as it is.
 */
#include "interest27/native/team_club_nation.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::team_club_nation_test {
namespace {

using score_fixture::Build;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::ScoreMemory;
using score_fixture::UNKNOWN_RVA;

constexpr std::uint64_t NATION_MODE = 0x581c392;

// OtherKind still has the club attached but sets the team's +0x2f byte to 1, so that the club's
// +0xd8 nation is not used.
enum class Team { None, Club, OtherKind };
// Each value stands for a combination of the bytes at the contract's +0x26 and +0xc2 and its slot
// 0x68, chosen where the contract is laid out.
enum class Contract { None, Kind2, Kind1Open, Kind1Closed, Kind0UnknownSlot };

// The defaults describe a person with no team, no contract and no slot-0x230 club but with a
// nation, so a case names just what differs. Left alone, they lead to "own 108".
struct Case {
    const char* name;
    Team team = Team::None;
    Contract contract = Contract::None;
    // A class is given as an rva, and one the port does not know must end in a refusal. This holds
    // even without a contract, as the unknown-class case has none.
    std::uint64_t contract_class = 0x166b8a0;
    std::uint64_t nation_class = 0x5ff4b0;
    bool slot_230_club = false;
    bool own_nation = true;
    std::uint8_t mode = 0;
    // The +0x110 entry needs both this field's bit 0x1000 and mode 1; either one alone leaves the
    // answer at +0x108.
    std::uint32_t flags = 0;
    // "team entry", "contract entry", "230 entry", "own 108", "own 110", "0x0" or a refusal.
    const char* expected;
};

// A club whose nation holds an entry at the club's index 2.
std::uint64_t club_with_entry(ScoreMemory& m, std::uint64_t& entry) {
    const std::uint64_t nation = m.object(0x200);
    // The entry goes out through the reference, because the caller needs its address to name the
    // answer while the club is the return value.
    entry = m.object(0x200);
    m.writer.write_u64(nation + 0x108 + 8 * 2, entry);
    // The club's index byte must match the slot filled above, 0x108 + 8 * 2 = 0x118.
    return testkit::synthetic::lay_out_g1_club(m.writer, {.byte_b9 = 2, .nation_d8 = nation});
}

TEST(TeamClubNation, TeamContractThenThePersonsNation) {
    // The order of the sources shows in the cases that fall through: a team that yields no entry
    // goes on to the contract, and a closed kind-1 contract goes on to the person's own nation.
    // With neither club nor nation the answer is a null address and not a refusal.
    const Case cases[] = {
        {.name = "the team's club", .team = Team::Club, .expected = "team entry"},
        {.name = "a team of no club goes on to the contract",
         .team = Team::OtherKind,
         .contract = Contract::Kind2,
         .expected = "contract entry"},
        {.name = "no team, a contract of kind 2", .contract = Contract::Kind2, .expected = "contract entry"},
        {.name = "a kind-1 contract open at +0xc2",
         .contract = Contract::Kind1Open,
         .expected = "contract entry"},
        {.name = "a kind-1 contract closed at +0xc2",
         .contract = Contract::Kind1Closed,
         .expected = "own 108"},
        {.name = "a contract of an unknown slot 0x68",
         .contract = Contract::Kind0UnknownSlot,
         .expected = "contract vt+0x68"},
        {.name = "an unknown contract class",
         .contract_class = UNKNOWN_RVA,
         .expected = "person vt+0x3c0: untranscribed class"},
        {.name = "no contract: the slot-0x230 club", .slot_230_club = true, .expected = "230 entry"},
        {.name = "no club: the person's nation", .expected = "own 108"},
        {.name = "no nation at all", .own_nation = false, .expected = "0x0"},
        {.name = "the second nation entry by flag 0x1000", .mode = 1, .flags = 0x1000, .expected = "own 110"},
        {.name = "mode 1 without the flag", .mode = 1, .flags = 0x800, .expected = "own 108"},
        {.name = "the flag without mode 1", .mode = 2, .flags = 0x1000, .expected = "own 108"},
        {.name = "the player-staff class",
         .nation_class = 0x18302f0,
         .expected = "0xfa37c0 player-staff path (vt+0x660) not ported"},
        {.name = "an unknown nation class",
         .nation_class = UNKNOWN_RVA,
         .expected = "person vt+0x4d8: untranscribed class"},
    };
    for (Build build : gate1_fixture::BUILDS) {
        for (const Case& c : cases) {
            // Fresh memory for each case, so the mode byte and the classes written for one case
            // cannot reach the next.
            ScoreMemory m(build);
            // Maps an address, in the form outcome prints it, to the name of the source it came
            // from.
            std::map<std::string, std::string> names;
            std::uint64_t entry = 0;
            const std::uint64_t club = club_with_entry(m, entry);
            names[score_fixture::hex(entry)] = "team entry";
            std::uint64_t contract_entry = 0;
            const std::uint64_t contract_club = club_with_entry(m, contract_entry);
            names[score_fixture::hex(contract_entry)] = "contract entry";
            std::uint64_t entry_230 = 0;
            const std::uint64_t club_230 = club_with_entry(m, entry_230);
            names[score_fixture::hex(entry_230)] = "230 entry";

            testkit::synthetic::NationPersonLayout person{
                .contract_class = c.contract_class, .nation_class = c.nation_class, .flags_18 = c.flags};
            if (c.team != Team::None)
                person.team = testkit::synthetic::lay_out_g1_team(
                    m.writer,
                    {.club = club, .byte_2f = static_cast<std::uint8_t>(c.team == Team::OtherKind ? 1 : 0)});
            if (c.contract != Contract::None) {
                // The unknown slot goes with kind 0 alone, whose expected refusal names vt+0x68.
                const std::uint64_t slot_68 =
                    c.contract == Contract::Kind0UnknownSlot ? UNKNOWN_RVA : 0x319a10;
                const std::uint64_t laid = m.kind_object(0x68, slot_68);
                const bool kind_2 = c.contract == Contract::Kind2;
                m.writer.write_u8(laid + 0x26, kind_2 ? 2 : c.contract == Contract::Kind0UnknownSlot ? 0 : 1);
                // 2 means open and 1 closed. A kind-2 contract also gets 1 here and is still
                // expected to answer, so this byte decides for kind 1 but not for kind 2.
                m.writer.write_u8(laid + 0xc2, c.contract == Contract::Kind1Open ? 2 : 1);
                m.writer.write_u64(laid + 0x10,
                                   testkit::synthetic::lay_out_g1_team(m.writer, {.club = contract_club}));
                person.contract = laid;
            }
            if (c.slot_230_club) person.slot_230_club = club_230;
            if (c.own_nation) {
                const std::uint64_t nation = m.object(0x200);
                // Marker values with no object laid out behind them: the expected answer is the
                // stored pointer itself.
                m.writer.write_u64(nation + 0x108, 0x1080);
                m.writer.write_u64(nation + 0x110, 0x1100);
                names["0x1080"] = "own 108";
                names["0x1100"] = "own 110";
                person.slot_1c8_nation = nation;
            }
            m.global_u8(NATION_MODE, c.mode);
            // Laid out last, since the person's fields take the addresses of the team, contract,
            // club and nation made above.
            const std::uint64_t p =
                testkit::synthetic::lay_out_nation_person(m.writer, MODULE, m.rvas, person);
            std::string answer = outcome(team_club_nation(m.memory, p, MODULE));
            // Refusals and "0x0" are not in the map and stay as they are. Asking contains first
            // matters, because operator[] would insert an empty name for them.
            if (names.contains(answer)) answer = names[answer];
            EXPECT_EQ(answer, c.expected) << c.name << " " << gate1_fixture::build_name(build);
        }
    }
}

} // namespace
} // namespace tessary::interest27::native::team_club_nation_test
