/*
 * Checks the reproduced virtual calls on persons, contracts and teams, and the reading of switch
 * tables. A call reads its slot from the object's table, takes the target back to the reference
 * build's RVA and, for a class it knows, gives the field, address or constant that belongs to that
 * class. The tests lay objects out in a fake game memory and compare the text of the outcome,
 * which is the value or the label of the refusal. Many also compare the read log, so the order and
 * number of reads are part of what is kept. Tests that look at the recorded misses run in a thread
 * of their own, because such a record stays with its thread.
 */
#include "interest27/native/known_class_call.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "interest27/native/build_profile.hpp"
#include "plausible_read.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"
#include "translating_profile.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::known_class_call_test {
namespace {

using gate1_fixture::build_name;
using gate1_fixture::BUILDS;
using score_fixture::Build;
using score_fixture::hex;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::ScoreMemory;
using score_fixture::UNKNOWN_RVA;
using testkit::synthetic::KnownClassObject;
using testkit::synthetic::KnownClassObjectLayout;
using ReadRecord = testkit::SegmentMemory::ReadRecord;

// A page-aligned address A of the heap whose page and the next one are both laid out: a field placed just
// below A + 0x1000 is readable while the next page can be made unreadable.
std::uint64_t page_start(ScoreMemory& m) {
    // Rounding up skips at most 0xfff bytes of the 0x3000, which leaves at least 0x2001 and so two
    // whole pages. For example, an object at 0x10010 gives 0x11000, and the pages 0x11000 and
    // 0x12000 both lie inside it.
    return (m.object(0x3000) + 0xfff) & ~std::uint64_t{0xfff};
}

using PersonCall = std::function<std::string(const reader::MemorySource&, std::uint64_t, std::uint64_t)>;

// The routine is a template argument, so calls with different result types become one function
// type that gives outcome's text, and a single table can hold them all.
template <auto Routine> PersonCall person_call() {
    return [](const reader::MemorySource& source, std::uint64_t object, std::uint64_t module) {
        return outcome(Routine(source, object, module));
    };
}

// The person calls that read the vtordisp first, with their slots and labels.
struct VtordispCall {
    const char* name;
    // Byte offset into the object's table; entries are 8 bytes wide.
    std::uint64_t slot;
    PersonCall call;
    // The refusal for a target that the call does not know.
    const char* untranscribed;
    std::uint64_t known; // a class the call knows
};

// Built on first use and shared by the tests that loop over these calls. The known classes are
// reference RVAs, which have to be translated before they stand in a slot of another build.
const std::vector<VtordispCall>& vtordisp_calls() {
    static const std::vector<VtordispCall> calls = {
        {"1c8", 0x1c8, person_call<person_vcall_1c8>(), "person vt+0x1c8: untranscribed class", 0x166a980},
        {"230", 0x230, person_call<person_vcall_230>(), "person vt+0x230: untranscribed class", 0x166ab80},
        {"228", 0x228, person_call<person_vcall_228>(), "person vt+0x228: untranscribed class", 0x166ab70},
        {"5a0", 0x5a0, person_call<person_vcall_5a0>(), "person vt+0x5a0: untranscribed class", 0x166c470},
        {"680", 0x680, person_call<person_vcall_680>(), "person vt+0x680: untranscribed class", 0x166cb30},
    };
    return calls;
}

// ---- Calls through the class's virtual-base table ----

TEST(KnownClassCall, ReadsEachTableClassesFieldThroughItsVirtualBaseTable) {
    // The two distances count down from the adjusted address, which is the sub-object's address
    // less its vtordisp. The first leads to the virtual-base table pointer, the second to the
    // field before the displacement from that table is added.
    struct Case {
        const char* name;
        std::uint64_t slot;
        std::uint64_t rva;
        std::uint64_t table_below;
        std::uint64_t field_below;
        // The field is one byte instead of eight.
        bool byte;
        PersonCall call;
    };
    // The A and B rows of a call differ by 0xf8 in both distances, for example 0x378 - 0x280 and
    // 0x338 - 0x240. A row that mixes the two classes would read the wrong place. The row for the
    // first name expects known_class_call to answer as person_vcall_1c8 does.
    const std::vector<Case> cases = {
        {"1c8 A", 0x1c8, 0x166a980, 0x280, 0x240, false, person_call<person_vcall_1c8>()},
        {"1c8 B", 0x1c8, 0x3b55b40, 0x378, 0x338, false, person_call<person_vcall_1c8>()},
        {"the 1c8 call's first name", 0x1c8, 0x3b55b40, 0x378, 0x338, false, person_call<known_class_call>()},
        {"230 A", 0x230, 0x166ab80, 0x280, 0x1a0, false, person_call<person_vcall_230>()},
        {"230 B", 0x230, 0x3b55d40, 0x378, 0x298, false, person_call<person_vcall_230>()},
        {"5a0 A", 0x5a0, 0x166c470, 0x280, 0x235, true, person_call<person_vcall_5a0>()},
        {"5a0 B", 0x5a0, 0x3b578e0, 0x378, 0x32d, true, person_call<person_vcall_5a0>()},
    };
    // Both numbers come with positive and negative values, so a call that read either as unsigned
    // would miss the field.
    for (Build build : BUILDS)
        for (const Case& c : cases)
            for (std::int32_t vtordisp : {0, 0x10, -0x18})
                for (std::int32_t displacement : {0x40, -0x20}) {
                    ScoreMemory m(build);
                    const KnownClassObject laid =
                        testkit::synthetic::lay_out_known_class_object(m.writer, MODULE, m.rvas,
                                                                       {.vtordisp = vtordisp,
                                                                        .slots = {{c.slot, c.rva}},
                                                                        .table_below = c.table_below,
                                                                        .displacement = displacement});
                    // The displacement is widened as a signed number first, so that a negative one
                    // wraps around and subtracts. For the first row with vtordisp 0x10 and
                    // displacement -0x20 the field is at P - 0x10 - 0x240 - 0x20 = P - 0x270.
                    const std::uint64_t field = laid.adjusted - c.field_below +
                                                static_cast<std::uint64_t>(std::int64_t{displacement});
                    if (c.byte) {
                        // 0xa7 is 167: a byte comes out in decimal, an eight-byte field in hex.
                        m.writer.write_u8(field, 0xa7);
                    } else {
                        m.writer.write_u64(field, 0x51525354);
                    }
                    EXPECT_EQ(c.call(m.memory, laid.sub_object, MODULE), c.byte ? "167" : "0x51525354")
                        << c.name << " " << build_name(build) << " vtordisp " << vtordisp << " D "
                        << displacement;
                }
}

// The two failures have different labels, so a refusal tells whether the table or the field behind
// it could not be read. Only slot 0x5a0 names its result a byte.
TEST(KnownClassCall, TableClassesRefuseWithTheirTableAndResultLabels) {
    struct Case {
        std::uint64_t slot;
        std::uint64_t rva;
        std::uint64_t field_below;
        PersonCall call;
        const char* table_label;
        const char* result_label;
    };
    const std::vector<Case> cases = {
        {0x1c8, 0x166a980, 0x240, person_call<person_vcall_1c8>(), "vt+0x1c8 vbtable",
         "person vt+0x1c8 field"},
        {0x230, 0x166ab80, 0x1a0, person_call<person_vcall_230>(), "vt+0x230 vbtable",
         "person vt+0x230 field"},
        {0x5a0, 0x166c470, 0x235, person_call<person_vcall_5a0>(), "vt+0x5a0 vbtable",
         "person vt+0x5a0 byte"},
    };
    for (const Case& c : cases) {
        // A null table pointer: its entry cannot be read.
        ScoreMemory no_table(Build::Reference);
        const KnownClassObject bare = testkit::synthetic::lay_out_known_class_object(
            no_table.writer, MODULE, no_table.rvas, {.slots = {{c.slot, c.rva}}});
        EXPECT_EQ(c.call(no_table.memory, bare.sub_object, MODULE), c.table_label);

        // A displacement that leads out of game memory.
        ScoreMemory far(Build::Reference);
        // All three rows are classes with their table at 0x280, so one layout serves them. The
        // table entry is readable here, and only the field, almost 2 GiB further up, is not.
        const KnownClassObject laid = testkit::synthetic::lay_out_known_class_object(
            far.writer, MODULE, far.rvas,
            {.slots = {{c.slot, c.rva}}, .table_below = 0x280, .displacement = 0x7ffffff0});
        EXPECT_EQ(c.call(far.memory, laid.sub_object, MODULE), c.result_label);
    }
}

// The reference build, a person whose slot 0x1c8 holds 0x166a980 and whose vtordisp is 0x10: the table at
// P - 0x10 - 0x280, the field at P - 0x10 - 0x240 + D, after the vtordisp, the table pointer and the slot.
TEST(KnownClassCall, TheVtordispExampleReadsInTheGamesOrder) {
    ScoreMemory m(Build::Reference);
    const KnownClassObject laid = testkit::synthetic::lay_out_known_class_object(
        m.writer, MODULE, m.rvas,
        {.vtordisp = 0x10, .slots = {{0x1c8, 0x166a980}}, .table_below = 0x280, .displacement = 0x30});
    const std::uint64_t p = laid.sub_object;
    // That is P - 0x220, the address of the last read expected below.
    m.writer.write_u64(p - 0x10 - 0x240 + 0x30, 0xabc);
    // Leaves only the reads of the call itself in the log.
    m.memory.clear_read_log();
    ASSERT_EQ(outcome(person_vcall_1c8(m.memory, p, MODULE)), "0xabc");
    // Address and size of each read. The vtordisp and the displacement are 4 bytes, the pointers,
    // the slot and the field 8; the displacement is the table's entry at byte 8.
    const std::vector<ReadRecord> expected = {
        {p - 4, 4},
        {p, 8},
        {laid.vtable + 0x1c8, 8},
        {p - 0x10 - 0x280, 8},
        {laid.table + 8, 4},
        {p - 0x10 - 0x240 + 0x30, 8},
    };
    EXPECT_EQ(m.memory.read_log(), expected);
}

// ---- Team and complete-object calls ----

TEST(KnownClassCall, TeamAndCompleteObjectOfEachClass) {
    struct Case {
        std::uint64_t slot;
        std::uint64_t rva;
        // Distance from the adjusted address down to the team field, or to the complete object.
        std::uint64_t below;
        PersonCall call;
        const char* result_label; // none: an address, nothing read
    };
    // As with the table classes, the second class of each slot lies 0xf8 lower: 0x250 - 0x158 and
    // 0x380 - 0x288.
    const std::vector<Case> cases = {
        {0x228, 0x166ab70, 0x158, person_call<person_vcall_228>(), "person team (0x166ab70)"},
        {0x228, 0x3b55d30, 0x250, person_call<person_vcall_228>(), "person team (0x3b55d30)"},
        {0x680, 0x166cb30, 0x288, person_call<person_vcall_680>(), nullptr},
        {0x680, 0x3b58210, 0x380, person_call<person_vcall_680>(), nullptr},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases)
            for (std::int32_t vtordisp : {0, -0x20, 0x28}) {
                ScoreMemory m(build);
                const KnownClassObject laid = testkit::synthetic::lay_out_known_class_object(
                    m.writer, MODULE, m.rvas, {.vtordisp = vtordisp, .slots = {{c.slot, c.rva}}});
                // For vtordisp -0x20 and the first row this is P + 0x20 - 0x158 = P - 0x138. Slot
                // 0x228 gives what is stored there, slot 0x680 the address itself.
                const std::uint64_t at = laid.adjusted - c.below;
                if (c.result_label) m.writer.write_u64(at, 0x7777);
                m.memory.clear_read_log();
                EXPECT_EQ(c.call(m.memory, laid.sub_object, MODULE), c.result_label ? "0x7777" : hex(at))
                    << hex(c.rva) << " " << build_name(build) << " vtordisp " << vtordisp;
                // The vtordisp, the table pointer, the slot, and for a team its field: nothing more.
                std::vector<ReadRecord> expected = {
                    {laid.sub_object - 4, 4}, {laid.sub_object, 8}, {laid.vtable + c.slot, 8}};
                if (c.result_label) expected.push_back({at, 8});
                EXPECT_EQ(m.memory.read_log(), expected) << hex(c.rva);
                // A complete-object call reads nothing at the address it gives, so it has no
                // result read that could be refused.
                if (!c.result_label) continue;

                // A vtordisp that sends the field out of game memory.
                m.i32(laid.sub_object - 4, -0x7fff0000);
                // The vtordisp is subtracted, so the negative value moves the field up by
                // 0x7fff0000. The vtordisp and the slot can still be read, which leaves the
                // field's own label as the refusal.
                EXPECT_EQ(c.call(m.memory, laid.sub_object, MODULE), c.result_label);
            }
}

// ---- What every vtordisp call shares ----

TEST(KnownClassCall, AnUnreadableVtordispRefusesBeforeTheTableIsRead) {
    for (const VtordispCall& c : vtordisp_calls()) {
        ScoreMemory m(Build::Reference);
        // The slot holds the same class for every call. It does not matter which, because the call
        // stops before it reads the slot.
        const KnownClassObject laid = testkit::synthetic::lay_out_known_class_object(
            m.writer, MODULE, m.rvas, {.slots = {{c.slot, 0x166a980}}});
        // The vtordisp lies on the page before P's.
        m.memory.make_unreadable((laid.sub_object - 4) & ~std::uint64_t{0xfff});
        m.memory.clear_read_log();
        EXPECT_EQ(c.call(m.memory, laid.sub_object, MODULE), "vtordisp") << c.name;
        // The failed read is logged too, and being the only entry it shows that the table pointer
        // was not touched.
        EXPECT_EQ(m.memory.read_log(), (std::vector<ReadRecord>{{laid.sub_object - 4, 4}})) << c.name;
    }
}

// The vtordisp is readable here, so the call gets as far as the slot. With the table pointer at
// 0x10, slot 0x1c8 would lie at 0x1d8, where nothing is laid out.
TEST(KnownClassCall, SlotReadsRefuseWithTheSlotLabel) {
    for (const VtordispCall& c : vtordisp_calls()) {
        ScoreMemory m(Build::Reference);
        const KnownClassObject laid =
            testkit::synthetic::lay_out_known_class_object(m.writer, MODULE, m.rvas, {.slots = {}});
        // A table too short for the slot: the slot lies past the table on an unwritten page.
        m.writer.write_u64(laid.sub_object, 0x10);
        EXPECT_EQ(c.call(m.memory, laid.sub_object, MODULE),
                  std::string("person ") + "vt+0x" + fmt::format("{:x}", c.slot))
            << c.name;
    }
}

TEST(KnownClassCall, AnUnknownOrUntranslatableTargetIsAnUntranscribedClassAndIsNotRecorded) {
    for (Build build : BUILDS)
        for (const VtordispCall& c : vtordisp_calls()) {
            // An unknown class in either build; in the translated one also the reference RVA of a known
            // class as it stands, which that build has no function at.
            std::vector<std::uint64_t> targets = {UNKNOWN_RVA};
            if (build == Build::Translated) targets.push_back(c.known);
            // Each target gets a new thread, whose miss records start clear. A record left by an
            // earlier case could otherwise be taken for one of this call. An ASSERT that fails
            // leaves only the lambda, and the loop goes on.
            for (std::uint64_t target : targets)
                std::thread([&] {
                    ScoreMemory m(build);
                    if (target == c.known) {
                        // Holds the premise of the case: the translated build cannot take this
                        // target back.
                        ASSERT_EQ(to_reference_rva(target), UNTRANSLATED_REFERENCE_RVA);
                    }
                    const KnownClassObject laid = testkit::synthetic::lay_out_known_class_object(
                        m.writer, MODULE, m.rvas, {.slots = {}});
                    // The table is built by hand so that the target stands in the slot exactly as
                    // given, without the layout's translation. Its size of slot + 8 makes the slot
                    // the last entry.
                    const std::uint64_t table = m.writer.allocate(c.slot + 8);
                    m.writer.write_u64(table + c.slot, MODULE + target);
                    m.writer.write_u64(laid.sub_object, table);
                    EXPECT_EQ(c.call(m.memory, laid.sub_object, MODULE), c.untranscribed)
                        << c.name << " " << build_name(build) << " " << hex(target);
                    // An unknown class is an ordinary answer, so neither kind of miss is recorded,
                    // even where the translation back failed.
                    EXPECT_FALSE(target_diagnostics().set);
                    EXPECT_FALSE(rva_diagnostics().set);
                }).join();
        }
}

// A translating profile with empty tables takes no target back: every class is unknown to it.
TEST(KnownClassCall, AProfileWithEmptyTablesKnowsNoClass) {
    for (const VtordispCall& c : vtordisp_calls()) {
        ScoreMemory m(Build::Reference);
        const KnownClassObject laid = testkit::synthetic::lay_out_known_class_object(
            m.writer, MODULE, m.rvas, {.slots = {{c.slot, c.known}}});
        // The profile object is declared before the scope that installs it, so it is destroyed
        // after the scope has ended.
        const testkit::TranslatingProfile empty({});
        const ScopedBuildProfile installed(empty.profile());
        // The slot holds a class that the call knows in the reference build, so the refusal comes
        // from the installed profile alone.
        EXPECT_EQ(c.call(m.memory, laid.sub_object, MODULE), c.untranscribed) << c.name;
    }
}

TEST(KnownClassCall, TheTranslatedBuildRecognisesTheRunningBuildsTarget) {
    // The running build has 0x3b55b40 elsewhere; the slot holds that place and is still class B's.
    ScoreMemory m(Build::Translated);
    // Without this difference the test would pass even if no translation took place.
    ASSERT_NE(m.rvas(0x3b55b40), 0x3b55b40U);
    const KnownClassObject laid = testkit::synthetic::lay_out_known_class_object(
        m.writer, MODULE, m.rvas, {.slots = {{0x1c8, 0x3b55b40}}, .table_below = 0x378, .displacement = 8});
    // The layout has no vtordisp, so the field is at P - 0x338 + 8.
    m.writer.write_u64(laid.adjusted - 0x338 + 8, 0x99);
    EXPECT_EQ(outcome(person_vcall_1c8(m.memory, laid.sub_object, MODULE)), "0x99");
    // The slot's target comes back as the reference RVA. The label plays no part in a call that
    // succeeds, so it need not name the slot that is read.
    EXPECT_EQ(outcome(virtual_slot_rva(m.memory, laid.sub_object, 0x1c8, MODULE, "person vt+0x670")),
              "0x3b55b40");
}

// ---- Calls without a vtordisp ----

TEST(KnownClassCall, Slot4d0AnswersTrueForBothClassesWithoutAVtordisp) {
    struct Case {
        std::uint64_t rva;
        std::string expected;
    };
    // The last class is known at slot 0x5a0 but not here: a call knows its targets for its own
    // slot only.
    const std::vector<Case> cases = {
        {0x166c040, "true"},
        {0x3b574b0, "true"},
        {0x166c470, "person vt+0x4d0: untranscribed class"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            ScoreMemory m(build);
            const KnownClassObject laid = testkit::synthetic::lay_out_known_class_object(
                m.writer, MODULE, m.rvas, {.slots = {{0x4d0, c.rva}}});
            // Reading the vtordisp would now refuse, so the expected answers show that this call
            // does without it.
            m.memory.make_unreadable((laid.sub_object - 4) & ~std::uint64_t{0xfff});
            EXPECT_EQ(outcome(person_vcall_4d0(m.memory, laid.sub_object, MODULE)), c.expected) << hex(c.rva);
        }
    ScoreMemory empty(Build::Reference);
    // Nothing is laid out at 0x10, so the first read fails and the refusal carries the slot's
    // label.
    EXPECT_EQ(outcome(person_vcall_4d0(empty.memory, 0x10, MODULE)), "person vt+0x4d0");
}

TEST(KnownClassCall, Slot3f0GivesNoJobOrTheStaffJob) {
    for (Build build : BUILDS) {
        ScoreMemory m(build);
        const auto staff = score_fixture::lay_out_staff(m, {});
        EXPECT_EQ(outcome(person_vcall_3f0(m.memory, staff.object, MODULE)), hex(staff.job_team));
        // A class that stands for no job gives a null address as its answer, while an unknown
        // class below is a refusal.
        const auto idle = score_fixture::lay_out_staff(m, {.job_class = score_fixture::NO_JOB});
        EXPECT_EQ(outcome(person_vcall_3f0(m.memory, idle.object, MODULE)), "0x0");
        const auto other = score_fixture::lay_out_staff(m, {.job_class = UNKNOWN_RVA});
        EXPECT_EQ(outcome(person_vcall_3f0(m.memory, other.object, MODULE)),
                  "person vt+0x3f0: untranscribed class");
        // The class is the usual one, but job kind 1 still gives no team.
        const auto junior = score_fixture::lay_out_staff(m, {.job_kind = 1});
        EXPECT_EQ(outcome(person_vcall_3f0(m.memory, junior.object, MODULE)), "0x0");
    }
    ScoreMemory empty(Build::Reference);
    EXPECT_EQ(outcome(person_vcall_3f0(empty.memory, 0x10, MODULE)), "person vt+0x3f0");
}

TEST(KnownClassCall, ContractSlot88KnowsThePlainContract) {
    struct Case {
        std::uint64_t rva;
        std::string expected;
    };
    // Only the plain contract has an answer. The other kind of contract is refused in the same way
    // as a wholly unknown class, so it cannot be mistaken for false.
    const std::vector<Case> cases = {
        {score_fixture::PLAIN_CONTRACT, "false"},
        {score_fixture::KIND_2_CONTRACT, "contract vt+0x88: untranscribed contract class"},
        {UNKNOWN_RVA, "contract vt+0x88: untranscribed contract class"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            ScoreMemory m(build);
            EXPECT_EQ(outcome(contract_vcall_88(m.memory, m.kind_object(0x88, c.rva), MODULE)), c.expected);
        }
    ScoreMemory empty(Build::Reference);
    EXPECT_EQ(outcome(contract_vcall_88(empty.memory, 0x10, MODULE)), "contract vt+0x88");
}

// ---- The contract slots of a person ----

TEST(ContractVcallSlots, FollowsTheContractOrTheTeamAndJob) {
    struct Case {
        const char* name;
        // The class standing in the contract's slot 0x88.
        std::optional<std::uint64_t> contract_class; // none: no contract
        bool own_team;
        std::optional<std::vector<std::uint64_t>> slots; // none: no slot array
        const char* expected; // "contract team", "own team", "job team" or a refusal
    };
    // The rows follow the order of the decision. A contract decides alone: an untranscribed one is
    // refused, although the person has a team to fall back on. Without a contract and without a
    // team of its own the job's team is the answer. With a team of its own, that team stands
    // unless one of the four slots is set, and the rows with the third and the last slot show that
    // the search does not stop at the first zero.
    const std::vector<Case> cases = {
        {"a plain contract", score_fixture::PLAIN_CONTRACT, true, std::nullopt, "contract team"},
        {"another contract", score_fixture::KIND_3_CONTRACT, true, std::nullopt,
         "contract vt+0x88: untranscribed contract class"},
        {"no contract, no team", std::nullopt, false, std::nullopt, "job team"},
        {"no contract, a team, no slots", std::nullopt, true, std::nullopt, "own team"},
        {"no contract, a team, four empty slots", std::nullopt, true, std::vector<std::uint64_t>{0, 0, 0, 0},
         "own team"},
        {"no contract, a team, a third slot", std::nullopt, true, std::vector<std::uint64_t>{0, 0, 0x1234, 0},
         "job team"},
        {"no contract, a team, a last slot", std::nullopt, true, std::vector<std::uint64_t>{0, 0, 0, 0x1234},
         "job team"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            ScoreMemory m(build);
            const auto staff = score_fixture::lay_out_staff(
                m, {.team_class = score_fixture::CLASS_B_TEAM, .own_team = c.own_team});
            // The person's fields are set relative to this address: the virtual-base table pointer
            // at +8, the contract at +0x80 and the slot array at +0x88.
            const std::uint64_t base = m.object(0x100);
            // P + 8 holds the table whose byte 4 leads to the staff sub-object V.
            m.vbtable(base + 8, 4, static_cast<std::int64_t>(staff.object - (base + 8)));
            const std::uint64_t contract_team = m.object(0x40);
            // A row without a contract leaves the pointer at +0x80 unset, which the call takes as
            // having none.
            if (c.contract_class) {
                const std::uint64_t contract = m.kind_object(0x88, *c.contract_class);
                m.writer.write_u64(contract + 0x18, contract_team);
                m.writer.write_u64(base + 0x80, contract);
            }
            // A row without slots leaves the array pointer null, which must count the same as four
            // empty slots.
            if (c.slots) {
                const std::uint64_t array = m.object(0x20);
                for (std::size_t i = 0; i < c.slots->size(); ++i)
                    m.writer.write_u64(array + 8 * i, (*c.slots)[i]);
                m.writer.write_u64(base + 0x88, array);
            }
            // The addresses differ from case to case, so the row names the team it expects and the
            // name is resolved here. Any other text is a refusal and is compared as it stands.
            const std::string expected = std::string(c.expected) == "contract team" ? hex(contract_team)
                                         : std::string(c.expected) == "own team"    ? hex(staff.own_team)
                                         : std::string(c.expected) == "job team"    ? hex(staff.job_team)
                                                                                    : c.expected;
            EXPECT_EQ(outcome(contract_vcall_slots(m.memory, base, MODULE)), expected)
                << c.name << " " << build_name(build);
        }
}

TEST(ContractVcallSlots, RefusesWithTheLabelsOfItsReads) {
    ScoreMemory empty(Build::Reference);
    EXPECT_EQ(outcome(contract_vcall_slots(empty.memory, 0x10, MODULE)), "person contract");

    ScoreMemory m(Build::Reference);
    const std::uint64_t base = m.object(0x100);
    // The blank object has no contract, so the call goes on to the staff sub-object and fails at
    // the table that should lead to it.
    EXPECT_EQ(outcome(contract_vcall_slots(m.memory, base, MODULE)), "person +0x10 vbtable");

    // The slot array's four entries, read in order up to the first non-zero one.
    const auto staff = score_fixture::lay_out_staff(m, {});
    m.vbtable(base + 8, 4, static_cast<std::int64_t>(staff.object - (base + 8)));
    const std::uint64_t page = page_start(m);
    // The first entry is the last 8 bytes of a readable page and is zero, so the call goes on to
    // the second, which begins the unreadable page.
    const std::uint64_t array = page + 0x1000 - 8;
    m.writer.write_u64(base + 0x88, array);
    m.memory.make_unreadable(page + 0x1000);
    EXPECT_EQ(outcome(contract_vcall_slots(m.memory, base, MODULE)), "contract slot");
}

// ---- A team's club ----

TEST(ReadTeamClub, OnlyATeamWithAClubOfItsOwnHasOne) {
    // The byte at +0x2f is left at zero here, so the pointer at +0x30 is taken as the team's club.
    ScoreMemory m(Build::Reference);
    const std::uint64_t team = m.object(0x40);
    m.writer.write_u64(team + 0x30, 0x4444);
    EXPECT_EQ(outcome(read_team_club(m.memory, team)), "0x4444");

    // With the byte set there is no club, although the pointer at +0x30 still holds 0x4444. The
    // log shows that the pointer is not even read.
    m.writer.write_u8(team + 0x2f, 1);
    m.memory.clear_read_log();
    EXPECT_EQ(outcome(read_team_club(m.memory, team)), "0x0");
    EXPECT_EQ(m.memory.read_log(), (std::vector<ReadRecord>{{team + 0x2f, 1}}));

    m.memory.clear_read_log();
    // A null team has no club and causes no read, so a caller can pass on a missing team.
    EXPECT_EQ(outcome(read_team_club(m.memory, 0)), "0x0");
    EXPECT_TRUE(m.memory.read_log().empty());

    ScoreMemory empty(Build::Reference);
    EXPECT_EQ(outcome(read_team_club(empty.memory, 0x10)), "team +0x2f");
    const std::uint64_t page = page_start(m);
    // Puts the byte at +0x2f last on the readable page, at page + 0xfff, and the club pointer
    // first on the next one, so only the second read fails.
    const std::uint64_t edge = page + 0x1000 - 0x30;
    m.memory.make_unreadable(page + 0x1000);
    EXPECT_EQ(outcome(read_team_club(m.memory, edge)), "team club");
}

// ---- Switch tables ----

TEST(JumpTableCase, GivesTheReferenceRvaOfEachCase) {
    using testkit::synthetic::CLUB_RECORD_TABLE_RVA;
    using testkit::synthetic::KNOWN_CASE_TABLE_RVA;
    using testkit::synthetic::KNOWN_CASE_TARGETS;
    for (Build build : BUILDS) {
        ScoreMemory m(build);
        // The layout places the table and its targets through the build's translation, while the
        // expected answers below are reference RVAs.
        testkit::synthetic::lay_out_g1_jump_table(m.writer, MODULE, m.rvas, KNOWN_CASE_TABLE_RVA,
                                                  KNOWN_CASE_TARGETS);
        // The club record table: its second case leads back before the table, its third nowhere known.
        const std::uint64_t record_targets[] = {KNOWN_CASE_TARGETS[2], KNOWN_CASE_TARGETS[0]};
        testkit::synthetic::lay_out_g1_jump_table(m.writer, MODULE, m.rvas, CLUB_RECORD_TABLE_RVA,
                                                  record_targets);
        const std::uint64_t stray = 0x1a00400;
        // The third entry is written by hand, at 2 * 4 = 8 bytes into the table. An entry is the
        // signed distance from the start of the table to its case, so the build's own place of the
        // table is subtracted from the target.
        m.i32(MODULE + m.rvas(CLUB_RECORD_TABLE_RVA) + 8,
              static_cast<std::int64_t>(stray) - static_cast<std::int64_t>(m.rvas(CLUB_RECORD_TABLE_RVA)));
        for (std::uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(outcome(jump_table_case(m.memory, MODULE, KNOWN_CASE_TABLE_RVA, i)),
                      hex(KNOWN_CASE_TARGETS[i]))
                << build_name(build) << " " << i;
        // The targets were laid out in reverse order, so an answer taken from the other table
        // would show.
        EXPECT_EQ(outcome(club_record_jump_table(m.memory, MODULE, 0)), hex(KNOWN_CASE_TARGETS[2]));
        EXPECT_EQ(outcome(club_record_jump_table(m.memory, MODULE, 1)), hex(KNOWN_CASE_TARGETS[0]));
        // A case target the translated build cannot take back matches no case.
        EXPECT_EQ(outcome(club_record_jump_table(m.memory, MODULE, 2)),
                  build == Build::Translated ? hex(UNTRANSLATED_REFERENCE_RVA) : hex(stray));
        // Past the table's entries lies nothing readable.
        EXPECT_EQ(outcome(jump_table_case(m.memory, MODULE, KNOWN_CASE_TABLE_RVA, 0x40000000)), "jump table");
    }
}

TEST(JumpTableCase, AnUntranslatableTableReadsAtTheMissAndIsRecorded) {
    constexpr std::uint64_t UNKNOWN_TABLE = 0x4e9e000;
    std::thread([&] {
        ScoreMemory m(Build::Translated);
        ASSERT_FALSE(rva_diagnostics().set);
        m.memory.clear_read_log();
        EXPECT_EQ(outcome(jump_table_case(m.memory, MODULE, UNKNOWN_TABLE, 3)), "jump table");
        // The miss does not stop the read. The call reads entry 3 at the address that stands for a
        // missing translation, 4 * 3 bytes on, and refuses because nothing is readable there.
        EXPECT_EQ(m.memory.read_log(),
                  (std::vector<ReadRecord>{{MODULE + UNTRANSLATED_BUILD_RVA + 4 * 3, 4}}));
        EXPECT_TRUE(rva_diagnostics().set);
        // The record keeps the reference RVA that was asked for, not the address that was read.
        EXPECT_EQ(rva_diagnostics().value, UNKNOWN_TABLE);
        // The first miss of the thread stays.
        EXPECT_EQ(outcome(jump_table_case(m.memory, MODULE, UNKNOWN_TABLE + 4, 0)), "jump table");
        EXPECT_EQ(rva_diagnostics().value, UNKNOWN_TABLE);
        // Only the table's own address failed to translate; no target was taken back, so the other
        // record stays clear.
        EXPECT_FALSE(target_diagnostics().set);
    }).join();
}

// The compiled-in 27.1.0 profile: the manager details' switch table (0x504668c, at 0x50abf1c there) and a
// case that leads to 27.1.0's place of 0x3199e0; a person slot 0x3f0 at 27.1.0's place of 0x5ff2e0.
TEST(JumpTableCase, TheCompiledIn2710ProfileTranslatesTableCaseAndSlot) {
    std::thread([] {
        ScoreMemory m(Build::Reference);
        // The memory is laid out for the reference build, but the installed profile decides how
        // RVAs are translated, so every address below is written at its 27.1.0 place.
        const ScopedBuildProfile installed(build_27_1_0_profile());
        // Entry 1 lies 4 bytes into the table. Its target is far below the table, so the distance
        // is negative: 0x31e3a0 - 0x50abf1c = -0x4d8db7c.
        m.i32(MODULE + 0x50abf1c + 4, std::int64_t{0x31e3a0} - 0x50abf1c);
        EXPECT_EQ(outcome(jump_table_case(m.memory, MODULE, 0x504668c, 1)), "0x3199e0");
        // Entry 0 leads 4 bytes before the table, where 27.1.0 has nothing the reference build names.
        m.i32(MODULE + 0x50abf1c, -4);
        EXPECT_EQ(outcome(jump_table_case(m.memory, MODULE, 0x504668c, 0)), hex(UNTRANSLATED_REFERENCE_RVA));

        const std::uint64_t object = m.object(0x10);
        const std::uint64_t table = m.object(0x400);
        // The running build's place of the function is recognised and gives no job.
        m.writer.write_u64(table + 0x3f0, MODULE + 0x60baf0);
        m.writer.write_u64(object, table);
        EXPECT_EQ(outcome(person_vcall_3f0(m.memory, object, MODULE)), "0x0");
        // The reference RVA itself, left untranslated, is no known class under this profile.
        m.writer.write_u64(table + 0x3f0, MODULE + 0x5ff2e0);
        EXPECT_EQ(outcome(person_vcall_3f0(m.memory, object, MODULE)),
                  "person vt+0x3f0: untranscribed class");
        EXPECT_FALSE(rva_diagnostics().set);
        EXPECT_FALSE(target_diagnostics().set);
    }).join();
}

// ---- The calls staff selection meets ----

using ModuleCall = std::function<std::string(const reader::MemorySource&, std::uint64_t, std::uint64_t)>;

// These routines take the module before the object, the reverse of the person calls above. Both
// function types have the same signature, so a call that swaps the two addresses still compiles;
// use module_call for routines in this order and person_call for the others.
template <auto Routine> ModuleCall module_call() {
    return [](const reader::MemorySource& source, std::uint64_t module, std::uint64_t object) {
        return outcome(Routine(source, module, object));
    };
}

TEST(KnownClassCall, StaffSelectionCallsAnswerByClass) {
    struct Case {
        const char* name;
        std::uint64_t slot;
        ModuleCall call;
        std::uint64_t rva;
        std::optional<std::uint64_t> cast; // the K of a cast; none: `expected` as it stands
        std::string expected;
    };
    // Some classes answer with a constant and others with an address K bytes below the adjusted
    // one. The last row reuses 0xf706a0, which slot 0x698 knows and slot 0x6a0 does not.
    const std::vector<Case> cases = {
        {"1a8", 0x1a8, module_call<person_vcall_1a8>(), 0xf6e340, {}, "true"},
        {"1a8", 0x1a8, module_call<person_vcall_1a8>(), 0xfd0190, {}, "false"},
        {"1a8",
         0x1a8,
         module_call<person_vcall_1a8>(),
         UNKNOWN_RVA,
         {},
         "person vt+0x1a8: untranscribed class"},
        {"508", 0x508, module_call<person_vcall_508>(), 0xf6fbb0, {}, "false"},
        {"508", 0x508, module_call<person_vcall_508>(), 0x166c0a0, {}, "false"},
        {"508", 0x508, module_call<person_vcall_508>(), 0x1830350, {}, "false"},
        {"508", 0x508, module_call<person_vcall_508>(), 0x3b57510, {}, "false"},
        {"508",
         0x508,
         module_call<person_vcall_508>(),
         UNKNOWN_RVA,
         {},
         "person vt+0x508: untranscribed class"},
        {"658", 0x658, module_call<person_vcall_658>(), 0xf70640, 0x440, ""},
        {"658", 0x658, module_call<person_vcall_658>(), 0x1830cd0, 0x100, ""},
        {"658", 0x658, module_call<person_vcall_658>(), 0xf70650, {}, "person vt+0x658: untranscribed class"},
        {"698", 0x698, module_call<person_vcall_698>(), 0x5ff810, {}, "0x0"},
        {"698", 0x698, module_call<person_vcall_698>(), 0xf706a0, 0x440, ""},
        {"698",
         0x698,
         module_call<person_vcall_698>(),
         UNKNOWN_RVA,
         {},
         "person vt+0x698: untranscribed class"},
        {"6a0", 0x6a0, module_call<person_vcall_6a0>(), 0x5ff820, {}, "0x0"},
        {"6a0", 0x6a0, module_call<person_vcall_6a0>(), 0xf706b0, 0x440, ""},
        {"6a0", 0x6a0, module_call<person_vcall_6a0>(), 0xf706a0, {}, "person vt+0x6a0: untranscribed class"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases)
            for (std::int32_t vtordisp : {0, 0x18}) {
                ScoreMemory m(build);
                const KnownClassObject laid = testkit::synthetic::lay_out_known_class_object(
                    m.writer, MODULE, m.rvas, {.vtordisp = vtordisp, .slots = {{c.slot, c.rva}}});
                m.memory.clear_read_log();
                // For class 0xf70640 with vtordisp 0x18 this is P - 0x18 - 0x440 = P - 0x458.
                const std::string expected = c.cast ? hex(laid.adjusted - *c.cast) : c.expected;
                EXPECT_EQ(c.call(m.memory, MODULE, laid.sub_object), expected)
                    << c.name << " " << hex(c.rva) << " " << build_name(build);
                // The slot first; the vtordisp only for a class that casts.
                std::vector<ReadRecord> reads = {{laid.sub_object, 8}, {laid.vtable + c.slot, 8}};
                // The order is the reverse of the earlier vtordisp calls, which read the vtordisp
                // before the slot. An answer that needs no cast must not depend on the vtordisp
                // being readable.
                if (c.cast) reads.push_back({laid.sub_object - 4, 4});
                EXPECT_EQ(m.memory.read_log(), reads) << c.name << " " << hex(c.rva);
            }

    // With nothing laid out, each call fails at its first read and names its own slot.
    ScoreMemory empty(Build::Reference);
    EXPECT_EQ(outcome(person_vcall_1a8(empty.memory, MODULE, 0x10)), "person vt+0x1a8");
    EXPECT_EQ(outcome(person_vcall_508(empty.memory, MODULE, 0x10)), "person vt+0x508");
    EXPECT_EQ(outcome(person_vcall_658(empty.memory, MODULE, 0x10)), "person vt+0x658");
    EXPECT_EQ(outcome(person_vcall_698(empty.memory, MODULE, 0x10)), "person vt+0x698");
    EXPECT_EQ(outcome(person_vcall_6a0(empty.memory, MODULE, 0x10)), "person vt+0x6a0");

    // A cast whose vtordisp cannot be read.
    ScoreMemory m(Build::Reference);
    const KnownClassObject laid = testkit::synthetic::lay_out_known_class_object(
        m.writer, MODULE, m.rvas, {.slots = {{0x658, 0xf70640}}});
    m.memory.make_unreadable((laid.sub_object - 4) & ~std::uint64_t{0xfff});
    // The slot is read and the class known before the vtordisp fails, so the refusal names the
    // vtordisp and not the slot.
    EXPECT_EQ(outcome(person_vcall_658(m.memory, MODULE, laid.sub_object)), "vtordisp");
}

TEST(KnownClassCall, ContractFieldsBehindTheirSlots) {
    struct Case {
        const char* name;
        std::uint64_t slot;
        std::uint64_t rva;
        ModuleCall call;
        std::string expected;
        const char* untranscribed;
        // The label of the refusal when the class is known but its field cannot be read.
        const char* field_label;
    };
    // The values repeat the offsets of their fields: 0x26 is 38 and 0xc2 is 194. A call that read
    // the field of another slot would therefore give a visibly different answer.
    const std::vector<Case> cases = {
        {"50", 0x50, 0x3199e0, module_call<contract_vcall_50>(), "38",
         "contract vt+0x50: untranscribed class", "contract +0x26"},
        {"58", 0x58, 0x3199f0, module_call<contract_vcall_58>(), "0xa0a0a0",
         "contract vt+0x58: untranscribed class", "contract +0xa0"},
        {"68", 0x68, 0x319a10, module_call<contract_vcall_68>(), "194",
         "contract vt+0x68: untranscribed class", "contract +0xc2"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            ScoreMemory m(build);
            // The size of 0xd0 takes in the furthest field, the byte at +0xc2.
            const std::uint64_t contract = m.kind_object(c.slot, c.rva, 0xd0);
            m.writer.write_u8(contract + 0x26, 38);
            m.writer.write_u64(contract + 0xa0, 0xa0a0a0);
            m.writer.write_u8(contract + 0xc2, 194);
            EXPECT_EQ(c.call(m.memory, MODULE, contract), c.expected) << c.name << " " << build_name(build);
            // The class is checked before the field: an unknown one gives the class refusal and no
            // value.
            EXPECT_EQ(c.call(m.memory, MODULE, m.kind_object(c.slot, UNKNOWN_RVA)), c.untranscribed)
                << c.name;

            ScoreMemory empty(Build::Reference);
            // The name of a row is its slot in hex, which completes the label.
            EXPECT_EQ(c.call(empty.memory, MODULE, 0x10), std::string("contract vt+0x") + c.name);
            // The field on a page that cannot be read.
            const std::uint64_t page = page_start(m);
            // Only the table pointer's 8 bytes are needed on the readable page. The nearest field,
            // at +0x26, then falls on the next page at page + 0x1016, so the slot is read and the
            // field is not.
            const std::uint64_t edge = page + 0x1000 - 0x10;
            // The table is made separately, because the object has to stand at this exact address.
            m.writer.write_u64(edge, m.vtable({{c.slot, c.rva}}));
            m.memory.make_unreadable(page + 0x1000);
            EXPECT_EQ(c.call(m.memory, MODULE, edge), c.field_label) << c.name;
        }
}

} // namespace
} // namespace tessary::interest27::native::known_class_call_test
