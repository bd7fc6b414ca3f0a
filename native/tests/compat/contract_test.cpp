/*
 * Tests the data contract, the checks that judge whether a read of players and staff looks like
 * real game data. Most tests take a generated plausible read, damage one aspect of it and watch
 * which verdicts change. For players, build_data_contract compares records with memory and yields
 * an identity sample, player_contract_checks turns sample and players into a report, and
 * report_verdict reduces that to one verdict; staff are checked without a memory sample. The last
 * test covers the contract memo, which is shared by the whole process and therefore cleared before
 * and after use.
 */
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "compat/contract.hpp"
#include "compat/contract_memo.hpp"
#include "plausible_read.hpp"

namespace compat = tessary::compat;
namespace testkit = tessary::testkit;
using compat::ContractVerdict;
using testkit::ContractBreak;

namespace {

// Returns a reference into the report, so the report has to outlive it; callers that pass a
// temporary copy the check within the same statement. An unknown name throws, so a misspelled
// check cannot go unnoticed.
const compat::ContractCheck& check_named(const compat::ContractReport& report, const std::string& name) {
    for (const auto& check : report.checks)
        if (check.name == name) return check;
    throw std::runtime_error("no check " + name);
}

// The sample must come from the same memory and players as the report, or the identity checks
// would compare unrelated data.
compat::ContractReport player_report(const testkit::PlausibleRead& read) {
    return compat::player_contract_checks(read.players,
                                          compat::build_data_contract(read.memory, read.players));
}

// A memory source that records the addresses read.
class RecordingSource final : public tessary::reader::MemorySource {
public:
    // Holds a reference and takes no ownership: the wrapped source must outlive this object.
    explicit RecordingSource(const MemorySource& inner) : inner_(inner) {}
    // The address is recorded before the read is passed on, so a failed read leaves its trace too.
    std::optional<tessary::reader::Bytes> read(std::uint64_t address, std::uint64_t length) const override {
        addresses.push_back(address);
        return inner_.read(address, length);
    }
    std::vector<tessary::reader::MemoryRegion> all_regions() const override { return inner_.all_regions(); }
    std::vector<tessary::reader::MemoryRegion> regions() const override { return inner_.regions(); }
    std::vector<tessary::reader::ModuleEntry> modules() const override { return inner_.modules(); }
    std::uint32_t pid() const override { return inner_.pid(); }
    // Mutable because read is const in the interface. Addresses stay in call order with repeats
    // kept, which the sampling test relies on.
    mutable std::vector<std::uint64_t> addresses;

private:
    const MemorySource& inner_;
};

// The order matters: one test compares it with the report's own order, and the small-read test
// uses positions in this list to decide which checks cannot judge. Inserting a name shifts those
// positions.
const std::vector<std::string> PLAYER_CHECKS{"population",
                                             "record_identity",
                                             "class_identity",
                                             "nation_resolved",
                                             "nation_cardinality",
                                             "natural_position",
                                             "ability_order",
                                             "height",
                                             "strong_foot",
                                             "enum_ranges",
                                             "goalkeeper_handling_lead",
                                             "outfield_finishing_lead",
                                             "ability_link",
                                             "reputation_link",
                                             "value_link",
                                             "club_link"};
// The "staff_" prefix is used below to tell which of the two reports a check belongs to.
const std::vector<std::string> STAFF_CHECKS{"staff_population", "staff_ability_order", "staff_attrs_in_range",
                                            "staff_ability_link", "staff_reputation_link"};

} // namespace

TEST(DataContract, PlausibleReadPassesEveryCheck) {
    // Several seeds show that passing does not hang on one lucky set of generated values.
    for (std::uint64_t seed : {1, 2, 3}) {
        SCOPED_TRACE(seed);
        auto read = testkit::make_plausible_read({.seed = seed});
        auto sample = compat::build_data_contract(read.memory, read.players);
        // The first count is the number of players sampled, the others are the records and classes
        // that matched. Here all 2,000 matched.
        EXPECT_EQ(sample, (compat::IdentitySample{2000, 2000, 2000}));
        auto players = compat::player_contract_checks(read.players, sample);
        auto staff = compat::staff_contract_checks(read.staff);
        std::vector<std::string> names;
        for (const auto& check : players.checks) {
            names.push_back(check.name);
            EXPECT_EQ(check.verdict, ContractVerdict::Passed) << compat::report_text(players);
        }
        // Comparing whole lists also catches a check that is missing, added or moved, which the
        // loop over verdicts would not.
        EXPECT_EQ(names, PLAYER_CHECKS);
        EXPECT_EQ(compat::report_verdict(players), ContractVerdict::Passed);
        names.clear();
        for (const auto& check : staff.checks)
            names.push_back(check.name);
        EXPECT_EQ(names, STAFF_CHECKS);
        EXPECT_EQ(compat::report_verdict(staff), ContractVerdict::Passed) << compat::report_text(staff);
    }
}

TEST(DataContract, EachKnobBreaksItsOwnCheckOnly) {
    struct Case {
        ContractBreak knob;
        std::string check;
    };
    // The knobs for the two populations are absent because they lead to inconclusive verdicts
    // instead of failures; the next test covers them.
    std::vector<Case> cases{
        {ContractBreak::RecordIdentity, "record_identity"},
        {ContractBreak::ClassIdentity, "class_identity"},
        {ContractBreak::NationResolved, "nation_resolved"},
        {ContractBreak::NationCardinality, "nation_cardinality"},
        {ContractBreak::NaturalPosition, "natural_position"},
        {ContractBreak::AbilityOrder, "ability_order"},
        {ContractBreak::Height, "height"},
        {ContractBreak::StrongFoot, "strong_foot"},
        {ContractBreak::EnumRanges, "enum_ranges"},
        {ContractBreak::GoalkeeperHandling, "goalkeeper_handling_lead"},
        {ContractBreak::OutfieldFinishing, "outfield_finishing_lead"},
        {ContractBreak::AbilityLink, "ability_link"},
        {ContractBreak::ReputationLink, "reputation_link"},
        {ContractBreak::ValueLink, "value_link"},
        {ContractBreak::ClubLink, "club_link"},
        {ContractBreak::StaffAbilityOrder, "staff_ability_order"},
        {ContractBreak::StaffAttrsInRange, "staff_attrs_in_range"},
        {ContractBreak::StaffAbilityLink, "staff_ability_link"},
        {ContractBreak::StaffReputationLink, "staff_reputation_link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.check);
        // One knob is turned per read, and both reports are then searched, so a knob that also
        // disturbs a neighbouring check fails here.
        auto read = testkit::make_plausible_read({.seed = 7, .breaks = c.knob});
        auto players = player_report(read);
        auto staff = compat::staff_contract_checks(read.staff);
        for (const auto* report : {&players, &staff})
            for (const auto& check : report->checks)
                EXPECT_EQ(check.verdict,
                          check.name == c.check ? ContractVerdict::Failed : ContractVerdict::Passed)
                    << compat::report_text(*report);
        // The prefix picks the report that must fail. The other must still pass: damaged staff
        // data does not spoil the verdict on players, nor the reverse.
        bool staff_check = c.check.starts_with("staff_");
        EXPECT_EQ(compat::report_verdict(staff_check ? staff : players), ContractVerdict::Failed);
        EXPECT_EQ(compat::report_verdict(staff_check ? players : staff), ContractVerdict::Passed);
    }
}

TEST(DataContract, SmallReadsAreInconclusiveWithTheirKnockOns) {
    auto read = testkit::make_plausible_read({.breaks = ContractBreak::Population});
    auto players = player_report(read);
    // 1,499 is one below the minimum of 1,500, so this sits right at the edge.
    ASSERT_EQ(players.n, 1499u);
    // Below 1,500 players the population and the whole-read checks 4 to 10 cannot judge; the identity
    // sample, the group checks and the correlations still have their own samples.
    for (const auto& check : players.checks) {
        SCOPED_TRACE(check.name);
        // The position counts from zero, so checks 4 to 10 of the comment above are positions 3 to
        // 9, from nation_resolved to enum_ranges. For example, height is at position 7 and must be
        // inconclusive, while ability_link at 12 must pass.
        auto position =
            std::find(PLAYER_CHECKS.begin(), PLAYER_CHECKS.end(), check.name) - PLAYER_CHECKS.begin();
        bool knocked_on = position == 0 || (position >= 3 && position <= 9);
        EXPECT_EQ(check.verdict, knocked_on ? ContractVerdict::Inconclusive : ContractVerdict::Passed);
    }
    // Inconclusive checks without a failed one make the whole report inconclusive, even though
    // other checks passed.
    EXPECT_EQ(compat::report_verdict(players), ContractVerdict::Inconclusive);

    auto staff_read = testkit::make_plausible_read({.breaks = ContractBreak::StaffPopulation});
    auto staff = compat::staff_contract_checks(staff_read.staff);
    // Unlike the players' report, no staff check keeps a verdict of its own when the staff are too
    // few.
    for (const auto& check : staff.checks)
        EXPECT_EQ(check.verdict, ContractVerdict::Inconclusive) << check.name;
    EXPECT_EQ(compat::report_verdict(staff), ContractVerdict::Inconclusive);

    // An empty read is a failure, not merely a small sample: its population check fails outright.
    // The same goes for staff, and for a report without any checks, where finding no failed check
    // must not count as a pass.
    auto empty = compat::player_contract_checks({}, {});
    EXPECT_EQ(empty.checks[0].verdict, ContractVerdict::Failed);
    EXPECT_EQ(compat::report_verdict(empty), ContractVerdict::Failed);
    EXPECT_EQ(compat::report_verdict(compat::staff_contract_checks({})), ContractVerdict::Failed);
    EXPECT_EQ(compat::report_verdict(compat::ContractReport{{}, "players", 0}), ContractVerdict::Failed);
}

TEST(DataContract, RateBoundariesAndCardinalityBand) {
    // 1,500 players is the smallest read that the whole-read checks will judge.
    auto read = testkit::make_plausible_read({.players = 1500, .staff = 0});
    // 1,480 of 1,500 with a natural position: 0.98667 passes.
    int stripped = 0;
    for (auto& p : read.players) {
        if (stripped == 20) break;
        // A first position of 20 marks a goalkeeper. Skipping them leaves the keeper group as it
        // was and strips outfield players only.
        if (p.positions[0] == 20) continue;
        // All the 20s have to go, because a single one left elsewhere in the positions would still
        // count as a natural position.
        std::replace(p.positions.begin(), p.positions.end(), std::uint8_t{20}, std::uint8_t{19});
        ++stripped;
    }
    auto natural = check_named(compat::player_contract_checks(read.players, {}), "natural_position");
    EXPECT_NEAR(natural.value, 1480.0 / 1500.0, 1e-12);
    EXPECT_EQ(natural.verdict, ContractVerdict::Passed);

    struct Case {
        std::uint32_t distinct;
        ContractVerdict expected;
    };
    // The band includes both its ends: 20 and 400 distinct nations pass, 19 and 401 fail.
    for (auto c : {Case{19, ContractVerdict::Failed}, Case{20, ContractVerdict::Passed},
                   Case{400, ContractVerdict::Passed}, Case{401, ContractVerdict::Failed}}) {
        SCOPED_TRACE(c.distinct);
        // The remainder plus one deals out the ids 1 to c.distinct in turn and never 0. With 1,500
        // players each id occurs at least three times, even for 401 nations.
        for (std::size_t i = 0; i < read.players.size(); ++i)
            read.players[i].nation_id = static_cast<std::uint32_t>(i % c.distinct + 1);
        auto check = check_named(compat::player_contract_checks(read.players, {}), "nation_cardinality");
        // For this check n holds the number of distinct nations, not the number of players.
        EXPECT_EQ(check.n, c.distinct);
        EXPECT_EQ(check.verdict, c.expected);
    }
}

TEST(DataContract, GoalkeeperGroupsNeedTheirAttributesAndSizes) {
    auto read = testkit::make_plausible_read({.seed = 3});
    // Holds indices instead of copies, so that the edits below reach the players in the read
    // itself.
    std::vector<std::size_t> keepers;
    for (std::size_t i = 0; i < read.players.size(); ++i)
        if (read.players[i].positions[0] == 20) keepers.push_back(i);
    // More than 100 keepers are needed so that the later step, which keeps 99, really takes some
    // away.
    ASSERT_GT(keepers.size(), 100u);

    // A keeper without Reflexes is left out of the handling mean but still counts for finishing.
    auto before = compat::player_contract_checks(read.players, {});
    auto& odd = read.players[keepers[0]];
    // Erasing the attribute differs from setting it to a low number: the keeper drops out of the
    // mean instead of pulling it down.
    odd.attrs.erase("Reflexes");
    odd.attrs["Finishing"] = 20;
    odd.attrs["Tackling"] = 20;
    auto after = compat::player_contract_checks(read.players, {});
    // The test asks for a changed value and no direction, since losing one keeper can move the
    // mean either way.
    EXPECT_NE(check_named(after, "goalkeeper_handling_lead").value,
              check_named(before, "goalkeeper_handling_lead").value);
    // The finishing check measures outfield players against keepers, so a keeper raised to 20
    // narrows the lead. That shows this keeper is still part of the group.
    EXPECT_LT(check_named(after, "outfield_finishing_lead").value,
              check_named(before, "outfield_finishing_lead").value);
    // The count does not drop for the keeper without Reflexes: n gives the size of the group, not
    // how many entered the mean.
    EXPECT_EQ(check_named(after, "goalkeeper_handling_lead").n,
              check_named(before, "goalkeeper_handling_lead").n);

    // 99 goalkeepers (the rest moved to a first position of 10, in neither group) are too few.
    for (std::size_t k = 99; k < keepers.size(); ++k)
        read.players[keepers[k]].positions[0] = 10;
    auto few = compat::player_contract_checks(read.players, {});
    EXPECT_EQ(check_named(few, "goalkeeper_handling_lead").verdict, ContractVerdict::Inconclusive);
    EXPECT_EQ(check_named(few, "outfield_finishing_lead").verdict, ContractVerdict::Inconclusive);
    // The count reported is that of the keepers, the group that was too small, although this check
    // is named after the outfield players.
    EXPECT_EQ(check_named(few, "outfield_finishing_lead").n, 99u);
}

TEST(DataContract, ConstantAbilityMakesCorrelationsInconclusiveWithValueZero) {
    auto read = testkit::make_plausible_read({});
    // With the same ability for everyone there is no variance, so a correlation with it is
    // undefined.
    for (auto& p : read.players)
        p.ca = 100;
    auto report = compat::player_contract_checks(read.players, {});
    for (const char* name : {"ability_link", "reputation_link", "value_link", "club_link"}) {
        const auto& check = check_named(report, name);
        // The undefined result is reported as a plain 0 and judged inconclusive, not as a link
        // that is too weak.
        EXPECT_EQ(check.value, 0) << name;
        EXPECT_EQ(check.verdict, ContractVerdict::Inconclusive) << name;
    }
    // A single pair gives 0.
    EXPECT_EQ(compat::pearson({{1, 2}}), 0);
    // Two pairs with the same first number give NaN, as the division is zero by zero. The checks
    // above show 0 in such a case, so the NaN does not reach a report.
    EXPECT_TRUE(std::isnan(compat::pearson({{1, 2}, {1, 3}})));
    // The means are 2 and 25/6. The products of the deviations sum to 13/6 + 0 + 14/6 = 4.5, the
    // squares to 2 and 61/6, which gives about 0.998.
    EXPECT_NEAR(compat::pearson({{1, 2}, {2, 4}, {3, 6.5}}), 4.5 / std::sqrt(2.0 * 61.0 / 6.0), 1e-12);
    EXPECT_DOUBLE_EQ(compat::pearson({{1, 3}, {2, 2}, {3, 1}}), -1.0);
}

TEST(DataContract, StaffWithoutPotentialFailsAbilityOrder) {
    auto read = testkit::make_plausible_read({.players = 0, .staff = 200});
    // Mixes zero and negative potentials; neither counts as a known potential, so nobody is left
    // to compare.
    for (auto& s : read.staff)
        s.pa = s.ca % 2 == 0 ? 0 : -5;
    auto check = check_named(compat::staff_contract_checks(read.staff), "staff_ability_order");
    EXPECT_EQ(check.value, 0);
    EXPECT_EQ(check.n, 0u);
    // With no one to compare, this check fails in spite of n being 0. Losing the potential field
    // altogether is thus not excused as a small sample.
    EXPECT_EQ(check.verdict, ContractVerdict::Failed);
}

TEST(IdentitySample, SamplesEvenlyAndStopsAtTwoThousand) {
    struct Case {
        std::size_t players;
        std::uint64_t step;
    };
    // The step is the player count divided by 2,000, rounded down. For 10,000 it is 5, giving the
    // indices 0, 5, up to 9,995; for 3,000 it is 1, so the first 2,000 are taken and the last
    // 1,000 are not looked at.
    for (auto c : {Case{3000, 1}, Case{10000, 5}}) {
        SCOPED_TRACE(c.players);
        auto read = testkit::make_plausible_read({.players = c.players, .staff = 0});
        RecordingSource source(read.memory);
        auto sample = compat::build_data_contract(source, read.players);
        EXPECT_EQ(sample, (compat::IdentitySample{2000, 2000, 2000}));
        std::vector<std::uint64_t> anchors;
        std::set<std::uint64_t> all_anchors;
        for (const auto& p : read.players)
            all_anchors.insert(p.anchor_addr);
        // Sampling reads other addresses as well, so the list is narrowed to the players' anchors,
        // still in the order of reading. Finding exactly 2,000 also shows that no sampled anchor
        // is read twice.
        for (auto address : source.addresses)
            if (all_anchors.contains(address)) anchors.push_back(address);
        ASSERT_EQ(anchors.size(), 2000u);
        for (std::size_t i = 0; i < anchors.size(); ++i)
            ASSERT_EQ(anchors[i], read.players[i * c.step].anchor_addr);
    }
}

TEST(IdentitySample, SkipsUnanchoredPlayersAndCountsFailedReads) {
    auto read = testkit::make_plausible_read({.players = 400, .staff = 0});
    read.players[0].anchor_addr = 0;            // not a candidate
    read.players[1].anchor_addr = 0x7000000000; // unreadable: neither record nor class
    read.players[2].uid += 1;                   // the record no longer matches
    // The class pointer lies 8 bytes before the anchor, so this spoils the class and leaves the
    // record matching.
    read.memory.write_u64(read.players[3].anchor_addr - 8, 0x12345678); // not a class pointer
    auto sample = compat::build_data_contract(read.memory, read.players);
    // Of 400 players one has no anchor, which leaves 399. Records fail for players 1 and 2,
    // classes for players 1 and 3, so both counts come to 397.
    EXPECT_EQ(sample, (compat::IdentitySample{399, 397, 397}));

    // A sample below 200 cannot judge, even when every record matched.
    read.players.resize(200);
    auto small = compat::build_data_contract(read.memory, read.players);
    // Of the 200 players kept, the first still has no anchor, hence 199.
    EXPECT_EQ(small.sampled, 199u);
    // The counts are written by hand as full matches, because the sample just taken still holds
    // the mismatches from above. That leaves the sample size as the one reason for the verdicts.
    auto report = compat::player_contract_checks(read.players, {199, 199, 199});
    EXPECT_EQ(check_named(report, "record_identity").verdict, ContractVerdict::Inconclusive);
    EXPECT_EQ(check_named(report, "class_identity").verdict, ContractVerdict::Inconclusive);
}

TEST(DataContract, ReportTextShowsEveryCheckWithThreeDecimals) {
    // The fields of a check are name, value, threshold, n and verdict, in that order.
    compat::ContractReport report{{{"population", 25000, 1500, 25000, ContractVerdict::Passed},
                                   {"height", 0.5, 0.97, 25000, ContractVerdict::Failed},
                                   {"club_link", 0, 0.4, 12, ContractVerdict::Inconclusive}},
                                  "players",
                                  25000};
    // One failed check outranks an inconclusive one in the headline. Counts and rates share the
    // same format, so a population of 25000 is printed as 25000.000.
    EXPECT_EQ(compat::report_text(report),
              "data contract FAILED on 25000 players: population ok 25000.000 (needs 1500.000, n=25000); "
              "height FAILED 0.500 (needs 0.970, n=25000); club_link INCONCLUSIVE 0.000 (needs 0.400, n=12)");
    // Without the failed height check, a passed and an inconclusive one remain, and the headline
    // drops to INCONCLUSIVE.
    report.checks.erase(report.checks.begin() + 1);
    EXPECT_TRUE(compat::report_text(report).starts_with("data contract INCONCLUSIVE on 25000 players: "));
}

TEST(ContractMemo, MatchesTheStoredProcessAndKeyOnly) {
    // The test's own process is sure to be running, so its start time can be looked up.
    auto self = static_cast<std::uint32_t>(getpid());
    // Removes whatever an earlier test in this process may have stored, since the next line
    // expects an empty memo.
    compat::contract_memo_clear();
    EXPECT_FALSE(compat::contract_memo_matches(self, "27.0.0+2486695"));
    compat::contract_memo_store(self, "27.0.0+2486695");
    EXPECT_TRUE(compat::contract_memo_matches(self, "27.0.0+2486695"));
    // Pid and key must both match: here the key differs, on the next line the pid.
    EXPECT_FALSE(compat::contract_memo_matches(self, "27.0.1+1"));
    EXPECT_FALSE(compat::contract_memo_matches(self + 1, "27.0.0+2486695"));
    compat::contract_memo_clear();
    EXPECT_FALSE(compat::contract_memo_matches(self, "27.0.0+2486695"));

    // A process whose start time cannot be read matches while it still cannot be read.
    constexpr std::uint32_t gone = 0x7FFFFFF0;
    // This pid is far above what Linux hands out, so no process has it and there is no start time
    // to store or compare.
    compat::contract_memo_store(gone, "k");
    EXPECT_TRUE(compat::contract_memo_matches(gone, "k"));
    // Leaves nothing behind for later tests in the same process.
    compat::contract_memo_clear();
}
