// The probe's port lines for the club interest inputs and rule G3's gate.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"
#include "synthetic/gate1_layout.hpp"

namespace memory_probe_interest_inputs_test {

namespace {

using script_layout::BadLine;
using script_layout::Case;
using script_layout::expect_answers;
using script_layout::expect_bad_line;
using script_layout::hex;
using script_layout::MODULE_BASE;
using script_layout::NOWHERE;
using script_layout::ScriptLayout;

// Person and club are both NOWHERE, a non-null address (printed as 0x10 below) with nothing behind
// it. The null checks are therefore passed, and the first read an evaluation needs is what
// refuses, so a case can name that read.
const std::string CTX = "ctx " + NOWHERE + " " + NOWHERE + " 0 200 2026 0 0 0\n";

// The last word is the score and the word before it is the state cell. At -100000 the port answers
// without needing the person, so the cell 1,0 comes back as 1 0 behind the score. One point
// higher, at -99999, it goes on and stops at the person's unreadable table.
TEST(MemoryProbeInterestInputs, TheInterestInputsPrintTheCellAfterTheScore) {
    const Case cases[] = {
        {"a score of -100000 comes back with the cell untouched",
         CTX + "port eval_club_interest_inputs " + NOWHERE + " " + NOWHERE + " 6 0 0 1,0 -100000\n",
         "value -100000 1 0\n"},
        // The nation finance test's refusal is not passed on: the person's table is the first refusal.
        {"at -99999 the person's table is read",
         CTX + "port eval_club_interest_inputs " + NOWHERE + " " + NOWHERE + " 6 0 0 1,0 -99999\n",
         "refusal person vbtable\n"},
    };
    for (const auto& c : cases)
        expect_answers(c);
}

// A null club settles the gate as false even though the person is unreadable, while a null person
// is a refusal for both ports. With nothing readable the two differ: g3_inputs still answers, with
// the failed reads shown as unread, and g3_gate refuses because a branch it reached needs one of
// them.
TEST(MemoryProbeInterestInputs, TheGateAndItsGatherer) {
    const Case cases[] = {
        {"a null club is false", "ctx " + NOWHERE + " 0 0 200 2026 0 0 0\nport g3_gate\n", "value false\n"},
        {"a null person refuses", "ctx 0 " + NOWHERE + " 0 200 2026 0 0 0\nport g3_gate\nport g3_inputs\n",
         "refusal G3: null person\nrefusal G3: null person\n"},
        {"nothing readable: every input unread", CTX + "port g3_inputs\nport g3_gate\n",
         "value sub=unread cur_state=2 cur=0x0 cur_nation=unread club_nation=unread cur_relations=unread "
         "club_relations=unread player_clubs=unread contract_state=3 contract_date=0/0 contract_class=2 "
         "contract_flag=2 c3=unread raw_date=unread club=0x10 today=unread\n"
         "refusal G3 0x1e3a270: an input its reached branch needs is unread\n"},
        {"the readers refuse with their first read",
         CTX + "port person_current_team_club " + NOWHERE + "\nport person_job_team " + NOWHERE +
             "\nport club_relation_list " + NOWHERE + "\n",
         "refusal 0x1955b80: [Q+0x80] contract\nrefusal person vt+0x3f0\nrefusal club relation list\n"},
    };
    for (const auto& c : cases)
        expect_answers(c);
}

TEST(MemoryProbeInterestInputs, TheReadersOnLaidOutObjects) {
    namespace synthetic = tessary::testkit::synthetic;
    ScriptLayout layout;
    synthetic::GameWriter& writer = layout.writer();
    // A club with two relations, and a person sub-object whose slot 0x3f0 says he has no job.
    const std::uint64_t club = writer.allocate(0x100);
    // Two records of 0x10 bytes, each with an 8-byte value at +0 and single bytes from +0xa to
    // +0xd. The first prints as 0x1234:1:5:95:0. The second starts at +0x10, so the byte at +0x1d
    // is its own +0xd and prints as the last field, 79. Bytes not written here are expected to
    // read as zero.
    const std::uint64_t records = writer.allocate(0x20);
    writer.write_u64(records, 0x1234);
    writer.write_u8(records + 0xa, 1);
    writer.write_u8(records + 0xb, 5);
    writer.write_u8(records + 0xc, 95);
    writer.write_u64(records + 0x10, 0x5678);
    writer.write_u8(records + 0x1d, 79);
    // The list runs from the pointer at +0x48 up to, but not including, the one at +0x50: 0x20
    // bytes, hence two records.
    writer.write_u64(club + 0x48, records);
    writer.write_u64(club + 0x50, records + 0x20);
    // Neither list pointer is written for this club, and the port answers empty, where an
    // unreadable club is a refusal.
    const std::uint64_t empty_club = writer.allocate(0x100);
    const std::uint64_t person = writer.allocate(0x40);
    writer.write_u64(person, synthetic::lay_out_vtable(writer, MODULE_BASE, synthetic::reference_rvas(),
                                                       {{0x3f0, 0x5ff2e0}}));
    const Case c{"the relations and the job",
                 CTX + "port club_relation_list " + hex(club) + "\nport club_relation_list " +
                     hex(empty_club) + "\nport person_job_team " + hex(person) + "\n",
                 "value 0x1234:1:5:95:0 0x5678:0:0:0:79\nvalue empty\nvalue 0x0\n"};
    expect_answers(layout, c);
}

TEST(MemoryProbeInterestInputs, LinesWithoutTheirArgumentsAreRefused) {
    // In the first line the cell is the lone word 1, one field where two are needed, because the 0
    // after it is not joined on by a comma.
    const BadLine cases[] = {
        {"port eval_club_interest_inputs 0x10 0x10 6 0 0 1 0",
         "a state cell is 2 fields joined by commas, not 1 (1)"},
        {"port eval_club_interest_inputs 0x10 0x10 6 0 0 1,0", "eval_club_interest_inputs needs a score"},
        {"port person_current_team_club", "person_current_team_club needs a person base Q"},
        {"port person_job_team", "person_job_team needs a person sub-object V"},
        {"port club_relation_list", "club_relation_list needs a club"},
        {"port g3_gate 0x10", "unexpected word \"0x10\" after the arguments of g3_gate"},
    };
    // Club 0 gives a refusal, which is an ordinary answer and not an error of the script, unlike
    // the lines in the table.
    for (const BadLine& c : cases)
        expect_bad_line(c, "port club_relation_list 0", "refusal club relation list\n");
}

} // namespace
} // namespace memory_probe_interest_inputs_test
