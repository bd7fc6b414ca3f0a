/*
 * Exercises RunEnv, which answers the choices met while a Machine executes module code. A hooked
 * address goes through the environment, which may record an observation or capture, then return a
 * value, jump, stop or decline so that the module's own code runs. An answer comes either from the
 * prefix, in order, or, when a set of enumerated keys is present, from the first option together
 * with a mark bit; with neither, the run stops and names the key it needs. The cursor, choice log,
 * marked keys and remembered answers belong to one environment, so the tests build a new one for
 * each run. The later tests execute assembled routines, so that the hooks are reached through real
 * calls.
 */
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assembled_routines.hpp"
#include "plausible_read.hpp"
#include "recruit27/env.hpp"

namespace tessary::recruit27::env_test {
namespace {

using native_exec::PageSource;
using native_exec::STACK_BASE;
using Bytes = std::vector<std::uint8_t>;
using Kind = Assumption::Kind;

// Addresses in the facts are RVAs, while hook() takes absolute addresses, so the tests add this
// start to an RVA before calling it.
constexpr std::uint64_t MODULE_START = 0x180000000;
constexpr std::uint64_t MODULE_END = 0x180100000;
constexpr std::uint64_t DATA = 0x180080000;     // two zeroed pages
constexpr std::uint64_t UNMAPPED = 0x180090000; // no byte of it can be read
constexpr std::uint64_t STACK_TOP = STACK_BASE + 0x8000;

// Indices into Machine::regs, in the x86-64 encoding order, which is why RBX comes after RDX and
// RSP is 4.
constexpr std::size_t RAX = 0, RCX = 1, RDX = 2, RBX = 3, RSP = 4, RBP = 5, R8 = 8, R9 = 9;

// The top four bits of an id tell stubs from draws. A call's fingerprint is XORed in below them,
// so a stub key can never equal a draw key.
constexpr std::uint64_t STUB_SPACE = 0x1000000000000000;
constexpr std::uint64_t DRAW_ID = 0x3000000000000000;

const testkit::AssembledRoutine& code() {
    return testkit::assembled_routine("run_env");
}

// Turns the absolute address of a label in the assembled code into an RVA; for example 0x180005000
// would give 0x5000.
std::uint32_t rva_of(std::string_view label) {
    return static_cast<std::uint32_t>(code().symbol(label) - MODULE_START);
}

// Reduces an answer to its value and passes a stop reason through unchanged, so that one case
// table can hold both choose and the operations that return a plain number.
Step<std::uint64_t> value_of(const Step<ChoiceAnswer>& answer) {
    if (!answer) {
        return std::unexpected(answer.error());
    }
    return answer->value;
}

// Builds a stub answered with one of the options. With memo set, its answer is remembered whatever
// the call's arguments are.
StubSpec value_stub(std::uint32_t rva, std::vector<std::uint64_t> options, bool memo = false) {
    StubSpec stub;
    stub.kind = StubSpec::Kind::ValueStub;
    stub.rva = rva;
    stub.options = std::move(options);
    stub.memo = memo;
    return stub;
}

// Gives each test the assembled code, two data pages and blank facts. Tests fill in the facts and
// then create environments, which share them, so facts left over from one case are still there for
// the next unless reset.
class RunEnvTest : public ::testing::Test {
protected:
    RunEnvTest() {
        testkit::place(memory, code());
        memory.write(DATA, Bytes(2 * native_exec::PAGE_SIZE, 0));
    }

    // Builds an environment for one run; the prefix holds the answers it may take, in order.
    // Marking stays off until a test also sets enumerated_keys.
    RunEnv env_for(Kind kind, std::vector<std::uint64_t> prefix = {}) {
        RunEnv env(facts, MODULE_START, std::make_shared<ImportMap>(), 0, std::move(prefix));
        env.assumption.kind = kind;
        // Runs other than plain ones get a template that is empty but not null; a plain run keeps
        // the default.
        if (kind != Kind::Plain) {
            env.tls_template = std::make_shared<const std::vector<std::uint8_t>>();
        }
        return env;
    }

    // The stack as a call to a hooked address leaves it: the return address at RSP.
    static void called_from(Machine& machine, std::uint64_t return_address) {
        machine.regs[RSP] = STACK_TOP;
        ASSERT_TRUE(machine.write_value(STACK_TOP, 8, {return_address, 0}));
    }

    // Must be declared before the page source, whose initialiser takes it.
    testkit::SegmentMemory memory;
    PageSource pages{memory, MODULE_START, MODULE_END};
    std::shared_ptr<ImageFacts> facts = std::make_shared<ImageFacts>();
};

// --- choice operations ---

TEST_F(RunEnvTest, EmptyPrefixWithoutEnumeratedKeysNeedsAtTheFirstChoice) {
    // The return address minus the module start, which an unkeyed choice mixes into its key.
    constexpr std::uint64_t SITE = 0x1234;
    const std::vector<std::uint64_t> options = {4, 5};
    struct Case {
        std::string name;
        std::function<Step<std::uint64_t>(RunEnv&, Machine&)> choice;
        std::uint64_t need;
        std::vector<std::uint64_t> pending;
    };
    const std::vector<Case> cases = {
        {"next_choice", [](RunEnv& env, Machine&) { return env.next_choice(5); }, 5, {}},
        {"choose_memo", [](RunEnv& env, Machine&) { return env.choose_memo(6); }, 6, {}},
        {"keyed choose",
         [&](RunEnv& env, Machine& machine) {
             // The fingerprint's top four bits are dropped before the XOR, so the key is
             // 0x1000000000000020 ^ 0x77 = 0x1000000000000057 and keeps its stub tag.
             return value_of(env.choose(machine, STUB_SPACE | 0x20, options, true, 0xF000000000000077));
         },
         (STUB_SPACE | 0x20) ^ 0x77, options},
        {"unkeyed choose",
         [&](RunEnv& env, Machine& machine) {
             // Without a fingerprint the key is made of the id, the call site shifted left by 16
             // and the occurrence at that site: 0x3000000000000000 ^ 0x12340000 ^ 1 =
             // 0x3000000012340001.
             return value_of(env.choose(machine, DRAW_ID, options, false, 0));
         },
         DRAW_ID ^ (SITE << 16) ^ 1, options},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The non-plain run stops as well: its kind alone does not turn marking on, since
        // enumerated_keys is unset.
        for (const Kind kind : {Kind::Plain, Kind::Initial}) {
            RunEnv env = env_for(kind);
            Machine machine(pages, 0, 0);
            called_from(machine, MODULE_START + SITE);
            auto result = c.choice(env, machine);
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), StopReason::need(c.need));
            // The options of the unanswered choice are left behind with the need, so that a caller
            // can try them; operations without options leave the list empty. Nothing is logged,
            // because no answer was given.
            EXPECT_EQ(env.pending_options, c.pending);
            EXPECT_TRUE(env.choice_log.empty());
        }
    }
}

TEST_F(RunEnvTest, PrefixAnswersAreTakenInOrderAndLogged) {
    RunEnv env = env_for(Kind::Plain, {10, 11, 12});
    Machine machine(pages, 0, 0);
    const std::vector<std::uint64_t> options = {0, 1};
    const std::uint64_t key = (STUB_SPACE | 0x20) ^ 0x77;

    EXPECT_EQ(env.next_choice(5), 10U);
    auto keyed = env.choose(machine, STUB_SPACE | 0x20, options, true, 0x77);
    ASSERT_TRUE(keyed);
    // The answer is 11 although the options are 0 and 1: prefix answers are not checked against
    // the options. The second field is 0 because a prefix answer carries no mark.
    EXPECT_EQ(*keyed, (ChoiceAnswer{11, 0}));
    EXPECT_EQ(env.choose_memo(7), 12U);
    EXPECT_EQ(env.choose_memo(7), 12U); // memoised: nothing more taken or logged
    EXPECT_EQ(env.cursor, 3U);
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> log = {{5, 10}, {key, 11}, {7, 12}};
    EXPECT_EQ(env.choice_log, log);
    // Leads from the mixed key back to the id it was made from.
    EXPECT_EQ(env.key_ids.at(key), STUB_SPACE | 0x20);
    // The three answers are used up, so the fourth choice stops.
    EXPECT_EQ(env.next_choice(8), std::unexpected(StopReason::need(8)));
}

TEST_F(RunEnvTest, EmptyEnumeratedSetMarksSixtyFourKeysThenFallsBackToThePrefix) {
    RunEnv env = env_for(Kind::Initial, {9});
    // An engaged but empty set differs from an unset one: it turns marking on and says that no key
    // is to be enumerated.
    env.enumerated_keys.emplace();
    Machine machine(pages, 0, 0);
    const std::vector<std::uint64_t> options = {3, 4};
    // Key number i receives the first option and bit i; for i = 3 that is key STUB_SPACE ^ 3 with
    // mark 8. A mark is one bit of a 64-bit word, which is where the limit of 64 comes from.
    for (std::uint64_t i = 0; i < 64; ++i) {
        auto answer = env.choose(machine, STUB_SPACE, options, true, i);
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, (ChoiceAnswer{3, std::uint64_t{1} << i})) << i;
    }
    ASSERT_EQ(env.marked_keys.size(), 64U);
    EXPECT_EQ(env.marked_keys.front(), STUB_SPACE);
    EXPECT_EQ(env.marked_keys.back(), STUB_SPACE ^ 63);
    // Marked answers leave the prefix alone, so its 9 is still available.
    EXPECT_EQ(env.cursor, 0U);

    // No bit is left for this key, so it takes the 9 from the prefix with mark 0 and is logged
    // like other prefix answers.
    auto sixty_fifth = env.choose(machine, STUB_SPACE, options, true, 64);
    ASSERT_TRUE(sixty_fifth);
    EXPECT_EQ(*sixty_fifth, (ChoiceAnswer{9, 0}));
    EXPECT_EQ(env.choice_log, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{STUB_SPACE ^ 64, 9}}));
    EXPECT_EQ(env.marked_keys.size(), 64U);

    // Both sources are now exhausted: all the bits are given out and the prefix is used up.
    auto sixty_sixth = env.choose(machine, STUB_SPACE, options, true, 65);
    EXPECT_EQ(sixty_sixth, std::unexpected(StopReason::need(STUB_SPACE ^ 65)));
    EXPECT_EQ(env.pending_options, options);
}

TEST_F(RunEnvTest, EnumeratedKeyIsAnsweredFromThePrefix) {
    RunEnv env = env_for(Kind::Initial, {1});
    // Only the key ending in 5 is enumerated, so it takes the prefix's 1. The key ending in 6 is
    // not in the set and gets the first option with bit 0, the first bit free.
    env.enumerated_keys = std::set<std::uint64_t>{STUB_SPACE ^ 5};
    Machine machine(pages, 0, 0);
    const std::vector<std::uint64_t> options = {0, 1};
    EXPECT_EQ(env.choose(machine, STUB_SPACE, options, true, 5), (ChoiceAnswer{1, 0}));
    EXPECT_EQ(env.choose(machine, STUB_SPACE, options, true, 6), (ChoiceAnswer{0, 1}));
    EXPECT_EQ(env.marked_keys, std::vector<std::uint64_t>{STUB_SPACE ^ 6});
}

TEST_F(RunEnvTest, SameKeyTwiceGivesTheSameAnswerWithoutThePrefix) {
    const std::vector<std::uint64_t> options = {6, 7};
    struct Case {
        std::string name;
        bool enumerate;
        ChoiceAnswer answer;
    };
    // When marking, the first option 6 comes with bit 0; otherwise the prefix's 7 comes with no
    // mark.
    const std::vector<Case> cases = {{"marked", true, {6, 1}}, {"from the prefix", false, {7, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunEnv env = env_for(Kind::Initial, {7, 8});
        if (c.enumerate) {
            env.enumerated_keys.emplace();
        }
        Machine machine(pages, 0, 0);
        EXPECT_EQ(env.choose(machine, STUB_SPACE, options, true, 0x55), c.answer);
        const std::size_t cursor = env.cursor;
        const std::size_t marked = env.marked_keys.size();
        // The repeated key must return the remembered answer with its mark. Had the prefix been
        // asked again, the second case would give 8.
        EXPECT_EQ(env.choose(machine, STUB_SPACE, options, true, 0x55), c.answer);
        EXPECT_EQ(env.cursor, cursor);
        EXPECT_EQ(env.marked_keys.size(), marked);
        // Only prefix answers are logged, so the log has no entry when the answer was marked and
        // one when it came from the prefix.
        EXPECT_EQ(env.choice_log.size(), cursor);
    }
}

TEST_F(RunEnvTest, EmptyOptionListNeverMarks) {
    for (const std::vector<std::uint64_t>& prefix :
         {std::vector<std::uint64_t>{}, std::vector<std::uint64_t>{4}}) {
        SCOPED_TRACE(prefix.size());
        RunEnv env = env_for(Kind::Initial, prefix);
        env.enumerated_keys.emplace();
        // Filled beforehand to show that a stop replaces old pending options even when the new
        // list is empty.
        env.pending_options = {1, 2};
        Machine machine(pages, 0, 0);
        // Marking hands out the first option, and an empty list has none, so the choice turns to
        // the prefix even though marking is on.
        auto answer = env.choose(machine, STUB_SPACE, {}, true, 3);
        if (prefix.empty()) {
            EXPECT_EQ(answer, std::unexpected(StopReason::need(STUB_SPACE ^ 3)));
            EXPECT_TRUE(env.pending_options.empty());
        } else {
            EXPECT_EQ(answer, (ChoiceAnswer{4, 0}));
        }
        EXPECT_TRUE(env.marked_keys.empty());
    }
}

TEST_F(RunEnvTest, UnkeyedChoiceStopsWhenTheReturnAddressCannotBeRead) {
    RunEnv env = env_for(Kind::Initial, {0});
    Machine machine(pages, 0, 0);
    // The key of an unkeyed choice needs the return address at RSP. That read faults here, and it
    // must come before an answer is taken, so the cursor stays at 0.
    machine.regs[RSP] = UNMAPPED;
    const std::vector<std::uint64_t> options = {0};
    auto answer = env.choose(machine, DRAW_ID, options, false, 0);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().kind, StopReason::Kind::Fault);
    EXPECT_EQ(env.cursor, 0U);
}

TEST(CallFingerprintTest, HashesTheStubAndTheFourArgumentRegisters) {
    testkit::SegmentMemory memory;
    PageSource pages{memory, MODULE_START, MODULE_END};
    Machine machine(pages, 0, 0);
    machine.regs[RCX] = 1;
    machine.regs[RDX] = 2;
    machine.regs[R8] = 3;
    machine.regs[R9] = 4;
    // FNV-1a over the 40 little-endian bytes, computed apart from this code.
    EXPECT_EQ(call_fingerprint(0x1234, machine), 0x1c462e5c448a8afULL);

    std::set<std::uint64_t> seen = {call_fingerprint(0x1234, machine)};
    machine.regs[RBX] = 99; // not an argument register
    EXPECT_EQ(call_fingerprint(0x1234, machine), 0x1c462e5c448a8afULL);
    // Fills one argument register at a time with ones and then restores it, so each fingerprint
    // differs from the base in a single argument and must be new to the set.
    for (const std::size_t reg : {RCX, RDX, R8, R9}) {
        const std::uint64_t old = machine.regs[reg];
        machine.regs[reg] = ~std::uint64_t{0};
        const std::uint64_t fingerprint = call_fingerprint(0x1234, machine);
        // Staying below 2^59 leaves the top bits of the id untouched when the fingerprint is XORed
        // in.
        EXPECT_LT(fingerprint, std::uint64_t{1} << 59) << reg;
        EXPECT_TRUE(seen.insert(fingerprint).second) << reg;
        machine.regs[reg] = old;
    }
    EXPECT_NE(call_fingerprint(0x1235, machine), 0x1c462e5c448a8afULL);
}

TEST(InfluencingKeysTest, KeepsTheKeysWhoseBitIsSet) {
    const std::vector<std::uint64_t> keys = {0xA, 0xB, 0xC, 0xD};
    struct Case {
        std::uint64_t marks;
        std::vector<std::uint64_t> kept;
    };
    // Bit i stands for keys[i], so 0b1010 keeps the second and fourth keys. Bits 4 and 5 have no
    // key among these four and are ignored.
    const std::vector<Case> cases = {
        {0, {}}, {0b1, {0xA}}, {0b1010, {0xB, 0xD}}, {0b1111, {0xA, 0xB, 0xC, 0xD}}, {0b110000, {}}};
    for (const auto& c : cases) {
        EXPECT_EQ(influencing_keys(keys, c.marks), c.kept) << c.marks;
    }
    // Uses a full list of 64 to reach the highest bit: bit 63 selects all[63], which is 63 + 100 =
    // 163.
    std::vector<std::uint64_t> all(64);
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = i + 100;
    }
    EXPECT_EQ(influencing_keys(all, std::uint64_t{1} << 63), std::vector<std::uint64_t>{163});
}

TEST_F(RunEnvTest, HookedAddressesInTheirOrder) {
    facts->stubs = {value_stub(0x5000, {1}), value_stub(0x6000, {1})};
    facts->alloc_rva = 0x4000;
    facts->identity_rva = 0x4100;
    facts->never_run = {0x4300, 0x4400};
    ObservationSpec observation;
    observation.address = MODULE_START + 0x7000;
    CaptureSpec capture;
    capture.address = MODULE_START + 0x7100;
    // With draw_rva at 0 the list must contain no entry for it; otherwise the module start itself
    // would be hooked.
    for (const std::uint32_t draw : {0x4200U, 0U}) {
        SCOPED_TRACE(draw);
        facts->draw_rva = draw;
        RunEnv env = env_for(Kind::Initial);
        env.observation_specs = {observation};
        env.capture_specs = {capture};
        // The order is part of the result: stubs, allocation, identity, draw, never-run addresses,
        // observations and captures. Observation and capture addresses are absolute already, while
        // the others get the module start added.
        std::vector<std::uint64_t> expected = {0x5000, 0x6000, 0x4000, 0x4100};
        if (draw != 0) {
            expected.push_back(draw);
        }
        for (const std::uint64_t rva : {0x4300, 0x4400, 0x7000, 0x7100}) {
            expected.push_back(rva);
        }
        for (auto& address : expected) {
            address += MODULE_START;
        }
        EXPECT_EQ(env.hooked_addresses(), expected);
    }
}

// --- hooks inside the module ---

TEST_F(RunEnvTest, ObservationAtAStubIsRecordedBeforeTheStubAnswers) {
    facts->stubs = {value_stub(0x5000, {10, 11})};
    RunEnv env = env_for(Kind::Initial);
    env.enumerated_keys.emplace();
    ObservationSpec spec;
    spec.label = "arg";
    spec.address = MODULE_START + 0x5000;
    spec.reg = RCX;
    env.observation_specs = {spec};
    Machine machine(pages, 0, 0);
    called_from(machine, MODULE_START + 0x1100);
    machine.regs[RCX] = 0x42;
    // One hook does both jobs: it records RCX and then answers with the first option, 10. The
    // answer's mark, bit 0, is passed to the machine in pending_marks.
    const HookOutcome outcome = env.hook(machine, MODULE_START + 0x5000);
    EXPECT_EQ(outcome.kind, HookOutcome::Kind::Return);
    EXPECT_EQ(outcome.value, 10U);
    EXPECT_EQ(machine.pending_marks, 1U);
    EXPECT_EQ(env.observations.at("arg"), std::vector<std::int64_t>{0x42});
}

TEST_F(RunEnvTest, ObservationOverrideAndItsThreshold) {
    struct Case {
        std::string name;
        std::uint64_t reg;
        std::optional<std::int32_t> keep_below;
        std::uint32_t override_value;
        std::int64_t recorded;
        std::uint64_t after;
    };
    // The register's low 32 bits are read as a signed number, recorded, and overridden unless they
    // are below the threshold. 0xFFFFFFFB reads as -5 and is kept, while 0xABCD0000000007D0 reads
    // as 2000 and is replaced.
    const std::vector<Case> cases = {
        {"below the threshold keeps the register", 1999, 2000, 0x7fffffff, 1999, 1999},
        {"at the threshold overrides", 2000, 2000, 0x7fffffff, 2000, 0x7fffffff},
        {"the low half is read signed", 0xFFFFFFFB, 2000, 0x7fffffff, -5, 0xFFFFFFFB},
        {"the high half is not read", 0xABCD0000000007D0, 2000, 0x7fffffff, 2000, 0x7fffffff},
        {"no threshold always overrides", 1999, std::nullopt, 0x7fffffff, 1999, 0x7fffffff},
        {"the override is zero-extended", ~std::uint64_t{0}, std::nullopt, 0x80000000, -1, 0x80000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunEnv env = env_for(Kind::Initial);
        ObservationSpec spec;
        spec.label = "score";
        spec.address = MODULE_START + 0x7000;
        spec.reg = RAX;
        spec.override_value = c.override_value;
        spec.keep_below = c.keep_below;
        env.observation_specs = {spec};
        Machine machine(pages, 0, 0);
        machine.regs[RAX] = c.reg;
        // An observation only looks at or alters the register. Declining lets the module's
        // instruction at that address run afterwards. The recorded number is the one from before
        // the override.
        EXPECT_EQ(env.hook(machine, MODULE_START + 0x7000).kind, HookOutcome::Kind::Decline);
        EXPECT_EQ(env.observations.at("score"), std::vector<std::int64_t>{c.recorded});
        EXPECT_EQ(machine.regs[RAX], c.after);
    }
}

TEST_F(RunEnvTest, FirstOnlyObservationIsRecordedAndAppliedOnce) {
    RunEnv env = env_for(Kind::Initial);
    ObservationSpec once;
    once.label = "thr";
    once.address = MODULE_START + 0x7000;
    once.reg = RBP;
    once.override_value = 0x10;
    once.first_only = true;
    ObservationSpec every;
    every.label = "all";
    every.address = once.address;
    every.reg = RBX;
    // Two specs share an address, so a single hook has to process both, and the spent one must not
    // hold back the other.
    env.observation_specs = {once, every};
    Machine machine(pages, 0, 0);

    machine.regs[RBP] = 100;
    machine.regs[RBX] = 1;
    env.hook(machine, once.address);
    EXPECT_EQ(machine.regs[RBP], 0x10U);

    // The first_only spec has already fired, so RBP keeps 200 and nothing is added under its
    // label, while RBX is recorded a second time.
    machine.regs[RBP] = 200;
    machine.regs[RBX] = 2;
    machine.register_marks[RBP] = 0b100;
    env.hook(machine, once.address);
    EXPECT_EQ(machine.regs[RBP], 200U);
    EXPECT_EQ(env.observations.at("thr"), std::vector<std::int64_t>{100});
    EXPECT_EQ(env.observations.at("all"), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(machine.control_marks, 0b100U); // the watched register's marks count even when not recorded
}

TEST_F(RunEnvTest, CaptureCopiesStackBytesOncePerLabel) {
    RunEnv env = env_for(Kind::Initial);
    CaptureSpec spec;
    spec.label = "frame";
    spec.address = MODULE_START + 0x7100;
    spec.offset = 0x20;
    spec.length = 4;
    env.capture_specs = {spec};
    Machine machine(pages, 0, 0);
    machine.regs[RSP] = STACK_TOP;
    // Written little-endian at RSP + 0x20, so the captured bytes read 11 22 33 44 in memory order.
    ASSERT_TRUE(machine.write_value(STACK_TOP + 0x20, 4, {0x44332211, 0}));
    EXPECT_EQ(env.hook(machine, spec.address).kind, HookOutcome::Kind::Decline);
    // The stack changes between the two hooks; the capture must still hold the first bytes, since
    // a label is filled once.
    ASSERT_TRUE(machine.write_value(STACK_TOP + 0x20, 4, {0x88776655, 0}));
    env.hook(machine, spec.address);
    EXPECT_EQ(env.captures.at("frame"), (reader::Bytes{0x11, 0x22, 0x33, 0x44}));

    RunEnv failing = env_for(Kind::Initial);
    failing.capture_specs = {spec};
    // The capture's source cannot be read now. The run stops with a fault instead of continuing,
    // and no partial entry is stored.
    machine.regs[RSP] = UNMAPPED;
    const HookOutcome outcome = failing.hook(machine, spec.address);
    EXPECT_EQ(outcome.kind, HookOutcome::Kind::Stop);
    EXPECT_EQ(outcome.stop.kind, StopReason::Kind::Fault);
    EXPECT_TRUE(failing.captures.empty());
}

TEST_F(RunEnvTest, AllocationIsClampedToSixteenBytesAndOneMebibyte) {
    facts->alloc_rva = 0x4000;
    struct Case {
        std::uint64_t requested;
        std::uint64_t given;
    };
    // RDX carries the requested size. Zero is raised to 16, and 5,000,000 is cut to 0x100000,
    // which is 1,048,576; a request of exactly that size passes unchanged.
    const std::vector<Case> cases = {{0, 16}, {5'000'000, 0x100000}, {0x100000, 0x100000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requested);
        RunEnv env = env_for(Kind::Plain);
        Machine machine(pages, 0, 0);
        machine.regs[RDX] = c.requested;
        const HookOutcome outcome = env.hook(machine, MODULE_START + 0x4000);
        ASSERT_EQ(outcome.kind, HookOutcome::Kind::Return);
        EXPECT_EQ(outcome.value, native_exec::SCRATCH_BASE);
        // A new machine hands out scratch memory from its base, so the distance to the next free
        // address is the size really reserved.
        EXPECT_EQ(machine.scratch_next() - outcome.value, c.given);
    }
}

TEST_F(RunEnvTest, WallNeverRunAndStubOrder) {
    facts->stubs = {value_stub(0x5000, {1})};
    facts->plain_stubs = {0x5000};
    struct Case {
        std::string name;
        std::uint64_t wall_start, wall_end;
        std::vector<std::uint32_t> never_run;
        HookOutcome::Kind kind;
    };
    // The first case satisfies all three conditions at once and the wall wins. Without the wall
    // the never-run list wins over the stub, and only with both gone does the stub answer.
    const std::vector<Case> cases = {
        {"inside the wall",
         MODULE_START + 0x4000,
         MODULE_START + 0x6000,
         {0x5000},
         HookOutcome::Kind::Decline},
        {"never run before the stub", 0, 0, {0x5000}, HookOutcome::Kind::Stop},
        {"the stub", 0, 0, {}, HookOutcome::Kind::Return},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        facts->never_run = c.never_run;
        RunEnv env = env_for(Kind::Plain, {1});
        Machine machine(pages, c.wall_start, c.wall_end);
        const HookOutcome outcome = env.hook(machine, MODULE_START + 0x5000);
        EXPECT_EQ(outcome.kind, c.kind);
        if (c.kind == HookOutcome::Kind::Stop) {
            EXPECT_EQ(outcome.stop, StopReason::hook("protected stub (never run)"));
        }
    }
}

TEST_F(RunEnvTest, UnlistedAddressInsideTheModuleDeclines) {
    facts->stubs = {value_stub(0x5000, {1})};
    RunEnv env = env_for(Kind::Initial, {1});
    Machine machine(pages, 0, 0);
    // Hooks match the exact address, so one byte past a stub's entry declines and takes nothing
    // from the prefix.
    EXPECT_EQ(env.hook(machine, MODULE_START + 0x5001).kind, HookOutcome::Kind::Decline);
    EXPECT_EQ(env.cursor, 0U);
}

// --- stubs ---

TEST_F(RunEnvTest, ValueStubKeysInANonPlainRun) {
    facts->stubs = {value_stub(0x5000, {10, 11}), value_stub(0x6000, {20, 21}),
                    value_stub(0x7000, {30}, true), value_stub(0x8000, {40}, true)};
    struct Call {
        std::uint32_t rva;
        std::uint64_t rcx, r9;
        std::uint64_t value;
    };
    struct Case {
        std::string name;
        std::vector<Call> calls;
        std::size_t keys;
    };
    // The count of marked keys shows which calls were treated as the same question. An ordinary
    // stub's key depends on its arguments, R9 included, while a memoised stub's key depends on the
    // stub alone.
    const std::vector<Case> cases = {
        {"same arguments, one key", {{0x5000, 1, 2, 10}, {0x5000, 1, 2, 10}}, 1},
        {"only R9 differs, two keys", {{0x5000, 1, 2, 10}, {0x5000, 1, 3, 10}}, 2},
        {"two stubs with the same arguments", {{0x5000, 1, 2, 10}, {0x6000, 1, 2, 20}}, 2},
        {"memoised: one key whatever the arguments", {{0x7000, 1, 2, 30}, {0x7000, 5, 6, 30}}, 1},
        {"two memoised stubs keep their own answers", {{0x7000, 1, 2, 30}, {0x8000, 1, 2, 40}}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunEnv env = env_for(Kind::Initial);
        env.enumerated_keys.emplace();
        Machine machine(pages, 0, 0);
        called_from(machine, MODULE_START + 0x1100);
        for (const Call& call : c.calls) {
            machine.regs[RCX] = call.rcx;
            machine.regs[R9] = call.r9;
            const HookOutcome outcome = env.hook(machine, MODULE_START + call.rva);
            ASSERT_EQ(outcome.kind, HookOutcome::Kind::Return);
            EXPECT_EQ(outcome.value, call.value);
        }
        EXPECT_EQ(env.marked_keys.size(), c.keys);
        for (const auto& [key, id] : env.key_ids) {
            // Each recorded id must carry the stub tag in its top four bits.
            EXPECT_EQ(id & 0xF000000000000000, STUB_SPACE);
        }
    }
}

TEST_F(RunEnvTest, ValueStubInAPlainRun) {
    facts->stubs = {value_stub(0x5000, {10}), value_stub(0x6000, {20}, true), value_stub(0x7000, {30})};
    // In a plain run a value stub is answered only if it is listed here; 0x7000 is left out, so
    // its own code runs.
    facts->plain_stubs = {0x5000, 0x6000};
    struct Case {
        std::string name;
        std::uint32_t rva;
        std::vector<std::uint64_t> values; // of two calls; empty: declined
        std::size_t taken;
    };
    const std::vector<Case> cases = {
        {"each call takes an answer", 0x5000, {5, 6}, 2},
        {"memoised: one answer for both calls", 0x6000, {5, 5}, 1},
        {"not a plain stub", 0x7000, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunEnv env = env_for(Kind::Plain, {5, 6});
        Machine machine(pages, 0, 0);
        for (int call = 0; call < 2; ++call) {
            // The argument differs between the two calls, so the memoised stub's repeated 5 cannot
            // come from matching arguments.
            machine.regs[RCX] = static_cast<std::uint64_t>(call);
            const HookOutcome outcome = env.hook(machine, MODULE_START + c.rva);
            if (c.values.empty()) {
                EXPECT_EQ(outcome.kind, HookOutcome::Kind::Decline);
            } else {
                ASSERT_EQ(outcome.kind, HookOutcome::Kind::Return);
                EXPECT_EQ(outcome.value, c.values[call]);
            }
        }
        EXPECT_EQ(env.cursor, c.taken);
        EXPECT_TRUE(env.marked_keys.empty());
        if (c.taken > 0) {
            // A plain run logs the bare RVA as the key, with no stub tag and no fingerprint.
            EXPECT_EQ(env.choice_log.front().first, c.rva);
        }
    }
}

TEST_F(RunEnvTest, BranchStubJumpsToTakenOnlyForOne) {
    StubSpec branch;
    branch.kind = StubSpec::Kind::BranchStub;
    branch.rva = 0x5000;
    branch.taken = 0x2000;
    branch.fall = 0x3000;
    facts->stubs = {branch};
    facts->plain_stubs = {0x5000};
    struct Case {
        Kind kind;
        std::vector<std::uint64_t> prefix;
        HookOutcome::Kind outcome;
        std::uint64_t target;
    };
    // Only an answer of exactly 1 leads to the taken address; 2 goes to the fall-through like 0.
    // With no answer the run stops and asks for the stub's RVA.
    const std::vector<Case> cases = {
        {Kind::Plain, {1}, HookOutcome::Kind::Jump, MODULE_START + 0x2000},
        {Kind::Plain, {0}, HookOutcome::Kind::Jump, MODULE_START + 0x3000},
        {Kind::Plain, {2}, HookOutcome::Kind::Jump, MODULE_START + 0x3000},
        {Kind::Initial, {1}, HookOutcome::Kind::Jump, MODULE_START + 0x2000},
        {Kind::Plain, {}, HookOutcome::Kind::Stop, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.kind) << " " << c.prefix.size());
        RunEnv env = env_for(c.kind, c.prefix);
        Machine machine(pages, 0, 0);
        const HookOutcome outcome = env.hook(machine, MODULE_START + 0x5000);
        EXPECT_EQ(outcome.kind, c.outcome);
        if (c.outcome == HookOutcome::Kind::Jump) {
            EXPECT_EQ(outcome.value, c.target);
        } else {
            EXPECT_EQ(outcome.stop, StopReason::need(0x5000));
        }
    }
}

TEST_F(RunEnvTest, IntStubCallSitesAndLimit) {
    StubSpec stub;
    stub.kind = StubSpec::Kind::IntStub;
    stub.rva = 0x5000;
    stub.options = {0, 1, 2, 3, 4};
    // Each entry holds a call site, whether its answer is checked, and the highest answer allowed
    // there. Site 0x1100 accepts up to 3; the 0 in the second entry switches the check off, so its
    // limit is not used.
    stub.int_call_sites = {{0x1100, 1, 3}, {0x1200, 0, 0}};
    facts->stubs = {stub};
    facts->plain_stubs = {0x5000};
    struct Case {
        std::string name;
        Kind kind;
        std::uint32_t site;
        std::uint64_t answer;
        HookOutcome::Kind outcome;
        std::string_view text;
    };
    // The limit is inclusive, so 3 passes and 4 stops. The comparison is signed: 0xFFFFFFFF counts
    // as -1 and passes. A site that is not listed stops, because nothing says how its caller uses
    // the number.
    const std::vector<Case> cases = {
        {"at the limit", Kind::Initial, 0x1100, 3, HookOutcome::Kind::Return, {}},
        {"above the limit", Kind::Initial, 0x1100, 4, HookOutcome::Kind::Stop,
         "protected int stub: value used arithmetically"},
        {"negative is below the limit", Kind::Initial, 0x1100, 0xFFFFFFFF, HookOutcome::Kind::Return, {}},
        {"unchecked site", Kind::Initial, 0x1200, 4, HookOutcome::Kind::Return, {}},
        {"unmodelled site", Kind::Initial, 0x1300, 3, HookOutcome::Kind::Stop,
         "protected int stub: unmodelled call site"},
        {"plain run declines", Kind::Plain, 0x1100, 3, HookOutcome::Kind::Decline, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunEnv env = env_for(c.kind, {c.answer});
        Machine machine(pages, 0, 0);
        called_from(machine, MODULE_START + c.site);
        machine.regs[RCX] = 0x1234;
        const HookOutcome outcome = env.hook(machine, MODULE_START + 0x5000);
        EXPECT_EQ(outcome.kind, c.outcome);
        if (c.outcome == HookOutcome::Kind::Return) {
            EXPECT_EQ(outcome.value, c.answer);
        } else if (c.outcome == HookOutcome::Kind::Stop) {
            EXPECT_EQ(outcome.stop, StopReason::hook(c.text));
        } else {
            // Declining must not use up an answer that a later choice in the plain run would need.
            EXPECT_EQ(env.cursor, 0U);
        }
    }
}

TEST_F(RunEnvTest, IntStubsKeyByStubAndObject) {
    StubSpec first;
    first.kind = StubSpec::Kind::IntStub;
    first.rva = 0x5000;
    first.options = {1, 2};
    first.int_call_sites = {{0x1100, 0, 0}};
    // The copy keeps the call site, so both stubs accept the same caller and differ only in
    // address and options.
    StubSpec second = first;
    second.rva = 0x6000;
    second.options = {7, 8};
    facts->stubs = {first, second};
    struct Call {
        std::uint32_t rva;
        std::uint64_t rcx;
        std::uint64_t value;
    };
    struct Case {
        std::string name;
        std::vector<Call> calls;
        std::size_t keys;
    };
    // RCX names the object. The same object under two stubs makes two keys, as do two objects
    // under one stub; only the same pair shares an answer.
    const std::vector<Case> cases = {
        {"one stub, one object", {{0x5000, 0xA0, 1}, {0x5000, 0xA0, 1}}, 1},
        {"one stub, two objects", {{0x5000, 0xA0, 1}, {0x5000, 0xB0, 1}}, 2},
        {"two stubs, one object", {{0x5000, 0xA0, 1}, {0x6000, 0xA0, 7}}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunEnv env = env_for(Kind::Initial);
        env.enumerated_keys.emplace();
        Machine machine(pages, 0, 0);
        called_from(machine, MODULE_START + 0x1100);
        for (const Call& call : c.calls) {
            machine.regs[RCX] = call.rcx;
            const HookOutcome outcome = env.hook(machine, MODULE_START + call.rva);
            ASSERT_EQ(outcome.kind, HookOutcome::Kind::Return);
            EXPECT_EQ(outcome.value, call.value);
        }
        EXPECT_EQ(env.marked_keys.size(), c.keys);
    }
}

// --- game code run through the hooks ---

TEST_F(RunEnvTest, BoolStubRunsOnlyAtItsCallSites) {
    struct Case {
        std::string name;
        Kind kind;
        std::string_view entry;
        bool enumerate;
        bool never_run;
        Step<std::uint64_t> result;
    };
    // The result tells who answered: 0 is the marked first option, 1 the prefix and 7 the
    // routine's own code.
    const std::vector<Case> cases = {
        {"listed site, first option marked", Kind::Initial, "call_bool_stub", true, false, 0},
        {"listed site, from the prefix", Kind::Initial, "call_bool_stub", false, false, 1},
        {"unlisted site", Kind::Initial, "call_bool_stub_elsewhere", false, false,
         std::unexpected(StopReason::hook("protected bool stub: unmodelled call site"))},
        {"plain run: the game's code", Kind::Plain, "call_bool_stub", false, false, 7},
        {"plain run: never run", Kind::Plain, "call_bool_stub", false, true,
         std::unexpected(StopReason::hook("protected stub (never run)"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StubSpec stub;
        stub.kind = StubSpec::Kind::BoolStub;
        stub.rva = rva_of("bool_stub");
        stub.options = {0, 1};
        stub.bool_call_sites = {rva_of("bool_site")};
        facts->stubs = {stub};
        // Being listed as a plain stub makes no difference to a bool stub: the plain run still
        // executes its code, unless the address is also in never_run.
        facts->plain_stubs = {stub.rva};
        facts->never_run.clear();
        if (c.never_run) {
            facts->never_run.push_back(stub.rva);
        }
        RunEnv env = env_for(c.kind, {1});
        if (c.enumerate) {
            env.enumerated_keys.emplace();
        }
        Machine machine(pages, 0, 0);
        EXPECT_EQ(machine.call(code().symbol(c.entry), {}, env), c.result);
        // A marked answer got bit 0, and that bit must have reached control_marks by the end of
        // the call; a prefix answer leaves no trace there.
        EXPECT_EQ(machine.control_marks, c.enumerate ? 1U : 0U);
    }
}

TEST_F(RunEnvTest, WeightedDrawAtOneCallSite) {
    facts->draw_rva = rva_of("weighted_draw");
    const std::uint64_t object = DATA + 0x100;
    // Eleven one-byte weights. Only indices 2 and 4 are above zero, so those two are the options
    // of the draw.
    Bytes positive(11, 0);
    positive[2] = 5;
    positive[4] = 3;
    Bytes negative = positive;
    // As a signed byte 0x80 is -128. One negative weight is enough to leave the whole draw to the
    // game's code, even though the others are usable.
    negative[7] = 0x80;
    struct Case {
        std::string name;
        Bytes weights;
        Kind kind;
        bool enumerate;
        std::vector<std::uint64_t> prefix;
        Step<std::uint64_t> result;
    };
    // The routine draws twice and packs the results into two hex digits, the first draw in the
    // higher one: the prefix 4, 2 gives 0x42, and two marked draws of index 2 give 0x22. 0xFF
    // means that the module's own draw ran both times.
    const std::vector<Case> cases = {
        {"first option marked", positive, Kind::Initial, true, {}, 0x22},
        {"from the prefix", positive, Kind::Initial, false, {4, 2}, 0x42},
        {"zero weights: the game's draw", Bytes(11, 0), Kind::Initial, true, {}, 0xFF},
        {"a negative weight: the game's draw", negative, Kind::Initial, true, {}, 0xFF},
        {"plain run: the game's draw", positive, Kind::Plain, false, {}, 0xFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        memory.write(object + 497, c.weights);
        // A new page source for each case, so that a page read earlier cannot carry the previous
        // case's weights into this one.
        PageSource fresh{memory, MODULE_START, MODULE_END};
        RunEnv env = env_for(c.kind, c.prefix);
        if (c.enumerate) {
            env.enumerated_keys.emplace();
        }
        Machine machine(fresh, 0, 0);
        EXPECT_EQ(machine.call(code().symbol("draw_twice"), std::vector<std::uint64_t>{object}, env),
                  c.result);
        for (const auto& [key, id] : env.key_ids) {
            EXPECT_EQ(id, DRAW_ID);
        }
    }
}

TEST_F(RunEnvTest, TwoDrawsAtOneCallSiteHaveTheirOwnKeysAgainOnARerun) {
    facts->draw_rva = rva_of("weighted_draw");
    const std::uint64_t object = DATA + 0x100;
    Bytes weights(11, 0);
    weights[2] = 5;
    weights[4] = 3;
    memory.write(object + 497, weights);

    std::vector<std::vector<std::uint64_t>> runs;
    // Running the routine twice in new environments shows that the keys depend only on the run
    // itself, which lets a key found in one run be enumerated in the next.
    for (int run = 0; run < 2; ++run) {
        RunEnv env = env_for(Kind::Initial);
        env.enumerated_keys.emplace();
        Machine machine(pages, 0, 0);
        ASSERT_TRUE(machine.call(code().symbol("draw_twice"), std::vector<std::uint64_t>{object}, env));
        runs.push_back(env.marked_keys);
    }
    ASSERT_EQ(runs[0].size(), 2U);
    // Both keys share the draw id and the call site, so XORing them cancels everything but the
    // occurrence numbers: 1 ^ 2 = 3.
    EXPECT_EQ(runs[0][0] ^ runs[0][1], 1U ^ 2U); // occurrences 1 and 2 of one site
    EXPECT_EQ(runs[0], runs[1]);

    // Enumerating the second draw: the first is still marked, the second answered from the prefix.
    RunEnv env = env_for(Kind::Initial);
    env.enumerated_keys = std::set<std::uint64_t>{runs[0][1]};
    Machine machine(pages, 0, 0);
    auto result = machine.call(code().symbol("draw_twice"), std::vector<std::uint64_t>{object}, env);
    // The prefix is empty, so the run stops at the enumerated second draw. Its key matches the
    // earlier run's because the first draw, though marked, still counted as occurrence 1.
    EXPECT_EQ(result, std::unexpected(StopReason::need(runs[0][1])));
    EXPECT_EQ(env.pending_options, (std::vector<std::uint64_t>{2, 4}));
}

TEST_F(RunEnvTest, IdentitySiteSetsRaxAndTheGameCodeRuns) {
    facts->identity_rva = rva_of("identity_site");
    const std::uint64_t record = DATA + 0x200;
    struct Case {
        std::string name;
        Assumption assumption;
        std::vector<std::uint64_t> prefix;
        std::uint64_t v;
        Step<std::uint64_t> result; // the site's RAX plus 0x100
    };
    // Under Value(7) a V of 7 leaves 7 in RAX, a V of 0 leaves 1 and others leave 0. Zero gives 0
    // throughout, and Initial gives 1 only for a V of 0. In a plain run the answer 1 leaves V
    // itself, while the answer 0 leaves 1 if V is 0 and 0 otherwise.
    const std::vector<Case> cases = {
        {"Value(7), V = 7", {Kind::Value, 7}, {}, 7, 0x107},
        {"Value(7), V = 0", {Kind::Value, 7}, {}, 0, 0x101},
        {"Value(7), V = 9", {Kind::Value, 7}, {}, 9, 0x100},
        {"Zero, V = 0", {Kind::Zero, 0}, {}, 0, 0x100},
        {"Zero, V = 5", {Kind::Zero, 0}, {}, 5, 0x100},
        {"Initial, V = 0", {Kind::Initial, 0}, {}, 0, 0x101},
        {"Initial, V = 7", {Kind::Initial, 0}, {}, 7, 0x100},
        {"plain, answer 1", {Kind::Plain, 0}, {1}, 7, 0x107},
        {"plain, answer 0", {Kind::Plain, 0}, {0}, 7, 0x100},
        {"plain, answer 0, V = 0", {Kind::Plain, 0}, {0}, 0, 0x101},
        {"plain, no answer", {Kind::Plain, 0}, {}, 7, std::unexpected(StopReason::need(1))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunEnv env = env_for(c.assumption.kind, c.prefix);
        // Replaces the assumption set by env_for, since the helper passes on only the kind and not
        // the value.
        env.assumption = c.assumption;
        Machine machine(pages, 0, 0);
        // V lies eight bytes into the record whose address the routine receives as its argument.
        ASSERT_TRUE(machine.write_value(record + 8, 8, {c.v, 0}));
        EXPECT_EQ(machine.call(code().symbol("call_identity"), std::vector<std::uint64_t>{record}, env),
                  c.result);
        // A non-plain run notes the V it met at the site; a plain run leaves the set empty, even
        // when it got an answer.
        const std::set<std::uint64_t> met =
            c.assumption.kind == Kind::Plain ? std::set<std::uint64_t>{} : std::set<std::uint64_t>{c.v};
        EXPECT_EQ(env.identity_values, met);
    }
}

} // namespace
} // namespace tessary::recruit27::env_test
