// The probe's port lines for the oracle's entry into SCORE and its walk.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"
#include "synthetic/gate1_layout.hpp"

namespace memory_probe_oracle_entry_test {

namespace {

using script_layout::BadLine;
using script_layout::Case;
using script_layout::expect_answers;
using script_layout::expect_bad_line;
using script_layout::hex;
using script_layout::MODULE_BASE;
using script_layout::NOWHERE;
using script_layout::ScriptLayout;
namespace synthetic = tessary::testkit::synthetic;
using synthetic::GameWriter;

// Two clubs, each with its first team: the first team of `club` is the club's own, that of `reserve` has no
// club of its own (+0x2f); a person without a nation; and the SCORE object SCORE's checks ask for.
struct EntryLayout {
    // `team` gets a link back to its club at +0x30 and `club` gets its club links, while the
    // reserve side has neither and its team carries byte 0x2f = 1. That is why the same port line
    // answers -2000 on one club and lowest on the other.
    EntryLayout() {
        GameWriter& w = layout.writer();
        const synthetic::BuildRvas rvas = synthetic::reference_rvas();
        const std::uint64_t team = synthetic::lay_out_g1_team(w, {.id = 11});
        club = synthetic::lay_out_g1_club(w, {.id = 5, .teams = {team}});
        w.write_u64(team + 0x30, club);
        synthetic::write_g1_club_links(w, club, {});
        const std::uint64_t reserve_team = synthetic::lay_out_g1_team(w, {.id = 12, .byte_2f = 1});
        reserve = synthetic::lay_out_g1_club(w, {.id = 6, .teams = {reserve_team}});
        person = synthetic::lay_out_g1_person(w, MODULE_BASE, rvas, {.vtordisp = -0x10}).person;
        // Only the object's first 8 bytes are written: they point to a table whose slot 0xd0 holds
        // RVA 0x3752ee0, and the global at RVA 0x581f370 points to the object. Table and global
        // take the same `rvas`, so both are placed for one build.
        const std::uint64_t score_object = w.allocate(0x10);
        w.write_u64(score_object, synthetic::lay_out_vtable(w, MODULE_BASE, rvas, {{0xd0, 0x3752ee0}}));
        synthetic::write_global_u64(w, MODULE_BASE, rvas, 0x581f370, score_object);
    }
    // `on` is the club to evaluate, so one person serves both clubs. The fixed words put the
    // evaluation on day 200 of 2026, and the closing newline lets port lines be appended directly.
    std::string ctx(std::uint64_t on) const {
        return "ctx " + hex(person) + " " + hex(on) + " 0 200 2026 0 4 0\n";
    }

    ScriptLayout layout;
    std::uint64_t club = 0, reserve = 0, person = 0;
};

TEST(MemoryProbeOracleEntry, PortLinesAnswerTheOutcomeOrTheScore) {
    const EntryLayout laid;
    // The second case also shows that one ctx line serves several port lines, and that
    // club_teams_links ends in the same -2000 as person_contract_walk run on its own.
    const Case cases[] = {
        {"a first team without a club of its own ranks the person lowest",
         laid.ctx(laid.reserve) + "port club_teams_links\n", "value lowest\n"},
        {"a person without a nation is scored -2000",
         laid.ctx(laid.club) + "port club_teams_links\nport person_contract_walk\n",
         "value -2000\nvalue -2000\n"},
        {"a person without player part rows passes the rows check",
         laid.ctx(laid.club) + "port player_part_rows_check\n", "value 0\n"},
    };
    for (const auto& c : cases)
        expect_answers(laid.layout, c);
}

TEST(MemoryProbeOracleEntry, PortLinesRefuseWithTheFirstRead) {
    // Both addresses are unreadable, so a routine ends at the first field it reads and the refusal
    // names that field. The cases therefore pin the order of reads: reading the person before the
    // club's teams would change the first answer.
    const std::string ctx = "ctx " + NOWHERE + " " + NOWHERE + " 0 200 2026 0 4 0\n";
    const Case cases[] = {
        {"the entry reads the club's teams first", ctx + "port club_teams_links\n", "refusal club teams\n"},
        {"the walk reads the person's table first", ctx + "port person_contract_walk\n",
         "refusal person vbtable\n"},
        {"the rows check reads the person's table at byte 4 first", ctx + "port player_part_rows_check\n",
         "refusal person vbtable[4]\n"},
    };
    for (const auto& c : cases)
        expect_answers(c);
}

TEST(MemoryProbeOracleEntry, ExtraWordsAreRefused) {
    const BadLine cases[] = {
        {"port club_teams_links 0x10", "unexpected word \"0x10\" after the arguments of club_teams_links"},
    };
    // The good line stands here without a ctx line and its expected answer is a refusal, which is
    // a normal answer and not the error of a malformed line.
    for (const BadLine& c : cases)
        expect_bad_line(c, "port club_teams_links", "refusal club teams\n");
}

} // namespace
} // namespace memory_probe_oracle_entry_test
