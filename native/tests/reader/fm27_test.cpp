/*
 * Checks the pass that repairs player records read with an older layout, and the contracts that
 * judge the result. Clearing removes values whose place has moved and keeps the stadium; the
 * re-read then goes from a person's address to the club object, the real club and its finance and
 * identity blocks, and fills a new profile. The profile checks and the name comparison work on
 * finished records and name tables and need no memory. Profiles are shared pointers to constant
 * data, so several tests compare pointers to see whether a record kept its old profile or was
 * given a new one.
 */
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reader/fm27_contracts.hpp"
#include "reader/fm27_reoffset.hpp"
#include "synthetic/fm27_layout.hpp"

namespace fm27_test {

using namespace tessary::reader;
using namespace tessary::testkit::synthetic;
using tessary::testkit::SegmentMemory;

namespace {

constexpr std::uint64_t HEAP = 0x2'4000'0000;
constexpr std::uint64_t HEAP_BYTES = 4 << 20;
// Plausible, but nothing is mapped there.
constexpr std::uint64_t UNMAPPED = 0x7'0000'0000;
// Two different dates: a future move on LOAN_DATE can count as derived from the loan, one on
// OTHER_DATE cannot.
const std::int64_t LOAN_DATE = packed_date(2027, 180);
const std::int64_t OTHER_DATE = packed_date(2027, 200);

std::shared_ptr<const NativeClubProfile> stadium_profile(std::string name, std::uint32_t capacity) {
    NativeClubProfile profile;
    profile.stadium_name = std::move(name);
    profile.stadium_capacity = capacity;
    profile.balance = 123; // from the older layout: must not survive
    profile.training_facilities = 9;
    profile.related_club_ids = {5, 6};
    profile.finance_state = 1;
    return std::make_shared<const NativeClubProfile>(std::move(profile));
}

// Counts the reads that start at each address, to see what a pass reads more than once.
class CountingSource final : public MemorySource {
public:
    explicit CountingSource(const MemorySource& inner) : inner_(inner) {}
    std::optional<Bytes> read(std::uint64_t address, std::uint64_t length) const override {
        // Counted before the inner read, so a read that fails counts too. The length is not
        // recorded: a larger read that merely covers an address leaves the count of that address
        // alone.
        ++reads[address];
        return inner_.read(address, length);
    }
    std::vector<MemoryRegion> all_regions() const override { return inner_.all_regions(); }
    std::vector<MemoryRegion> regions() const override { return inner_.regions(); }
    std::vector<ModuleEntry> modules() const override { return inner_.modules(); }
    std::uint32_t pid() const override { return inner_.pid(); }
    mutable std::map<std::uint64_t, int> reads;

private:
    // Held by reference: the wrapped source has to outlive this one.
    const MemorySource& inner_;
};

class Fm27Reoffset : public ::testing::Test {
protected:
    SegmentMemory memory;
    GameWriter writer = segment_writer(memory, HEAP, HEAP_BYTES);

    // A player record as the full read leaves it, at a fresh FM27 person object.
    NativePlayer player(const Fm27PersonLinks& links, std::optional<std::uint32_t> club_id,
                        std::optional<std::uint32_t> competition_id = std::nullopt) {
        NativePlayer p;
        p.anchor_addr = lay_out_fm27_person(writer, links);
        p.club_id = club_id;
        p.competition_id = competition_id;
        return p;
    }
    std::uint64_t club(std::uint32_t id, std::uint64_t real_club, std::uint64_t competition = 0) {
        return lay_out_fm27_club_object(writer, {id, real_club, competition});
    }
    std::uint64_t real_club(const Fm27RealClubLayout& layout) {
        return lay_out_fm27_real_club(writer, layout);
    }
};

Fm27IdentityLayout identity_with(std::uint16_t year_founded, std::uint8_t training = 14) {
    Fm27IdentityLayout identity;
    // With the default training value the byte-sized fields all differ from one another (14 and 3
    // to 8), so reading one field from another's place shows up in the comparison.
    identity.season_ticket_holders = 21'000;
    identity.year_founded = year_founded;
    identity.training_facilities = training;
    identity.club_morale = 3;
    identity.youth_importance = 4;
    identity.ownership_type = 5;
    identity.youth_facilities = 6;
    identity.youth_coaching = 7;
    identity.youth_recruitment = 8;
    return identity;
}

TEST(Fm27Clear, ForgetsMovedFieldsAndKeepsTheStadium) {
    auto shared = stadium_profile("Norvista Park", 40'000);
    auto other = stadium_profile("Lakeside Ground", 9'000);
    std::vector<NativePlayer> records(3);
    // Two records share one profile and the third has another, to show that clearing makes one new
    // profile per old one and not one per record.
    records[0].club_profile = shared;
    records[1].club_profile = shared;
    records[2].club_profile = other;
    for (auto& r : records)
        r.competition_reputation = 5'000;

    fm27_clear_reoffset_fields(records);

    ASSERT_TRUE(records[0].club_profile);
    EXPECT_EQ(records[0].club_profile, records[1].club_profile) << "records that shared a profile share one";
    EXPECT_NE(records[0].club_profile, records[2].club_profile);
    // A default profile plus the stadium: comparing whole profiles also proves that balance,
    // training facilities, related clubs and finance state went back to their defaults.
    NativeClubProfile expected;
    expected.stadium_name = "Norvista Park";
    expected.stadium_capacity = 40'000;
    EXPECT_EQ(*records[0].club_profile, expected);
    EXPECT_EQ(records[2].club_profile->stadium_name, "Lakeside Ground");
    EXPECT_EQ(shared->balance, 123) << "the old profile itself is not changed";
    for (const auto& r : records)
        EXPECT_FALSE(r.competition_reputation);
}

TEST(Fm27Clear, DropsOnlyTheFutureMoveDerivedFromTheLoan) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> fee;
        std::optional<std::uint32_t> club;
        std::optional<std::uint32_t> future_club;
        std::optional<std::int64_t> future_date;
        bool future_kept;
    };
    // A future move counts as derived when a loan fee is known, its club equals the record's club
    // and its date equals the loan date. Two missing clubs compare as equal, so the move in the
    // second row is dropped too. In the last row club and date match, but without a fee the move
    // cannot have come from one, and it stays.
    const Case cases[] = {
        {"derived from the loan", 5'000'000, 77, 77, LOAN_DATE, false},
        {"derived with no club", 5'000'000, std::nullopt, std::nullopt, LOAN_DATE, false},
        {"move to another club", 5'000'000, 77, 88, LOAN_DATE, true},
        {"move on another date", 5'000'000, 77, 77, OTHER_DATE, true},
        {"no loan fee", std::nullopt, 77, 77, LOAN_DATE, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<NativePlayer> records(1);
        auto& r = records[0];
        r.loan_buy_fee = c.fee;
        r.club_id = c.club;
        r.loan_transfer_date = LOAN_DATE;
        r.future_transfer_club_id = c.future_club;
        r.future_transfer_date = c.future_date;

        fm27_clear_reoffset_fields(records);

        EXPECT_FALSE(r.loan_buy_fee);
        EXPECT_EQ(r.loan_transfer_date, LOAN_DATE);
        EXPECT_EQ(r.future_transfer_club_id, c.future_kept ? c.future_club : std::nullopt);
        EXPECT_EQ(r.future_transfer_date, c.future_kept ? c.future_date : std::nullopt);
    }
}

TEST_F(Fm27Reoffset, RereadsTheLoanFee) {
    struct Case {
        const char* name;
        std::optional<std::uint32_t> stored_fee;
        std::optional<std::uint32_t> future_club;
        std::optional<std::int64_t> expected_fee;
        std::optional<std::uint32_t> expected_future_club;
        std::optional<std::int64_t> expected_future_date;
    };
    // A usable fee fills in the future move from the record itself: club 77 and the loan date. If
    // a future club is already known, 88 and its own date stay and just the fee is added. Zero and
    // 0xFFFFFFFF count as no fee, the same as a person without a loan object, and then no move is
    // derived.
    const Case cases[] = {
        {"fee derives the future move", 2'500'000, std::nullopt, 2'500'000, 77, LOAN_DATE},
        {"a known future move stays", 2'500'000, 88, 2'500'000, 88, OTHER_DATE},
        {"zero fee", 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"all-ones fee", 0xFFFF'FFFF, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"no loan object", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The club object address is 0, which shows that the fee is read without any club to
        // follow.
        std::vector<NativePlayer> records{player({0, c.stored_fee}, 77)};
        records[0].loan_transfer_date = LOAN_DATE;
        records[0].future_transfer_club_id = c.future_club;
        if (c.future_club) records[0].future_transfer_date = OTHER_DATE;

        fm27_reoffset_profiles(memory, records);

        EXPECT_EQ(records[0].loan_buy_fee, c.expected_fee);
        EXPECT_EQ(records[0].future_transfer_club_id, c.expected_future_club);
        EXPECT_EQ(records[0].future_transfer_date, c.expected_future_date);
    }
}

TEST_F(Fm27Reoffset, LeavesARecordWithoutAnchorAlone) {
    // A complete person with a matching club and a fee exists in memory, but the record does not
    // hold its address. The pass may not find it by other means, such as the club id.
    std::uint64_t rc = real_club({.club_id = 77, .identity = identity_with(1900)});
    std::uint64_t anchor = lay_out_fm27_person(writer, {club(77, rc), 2'500'000});
    (void)anchor;
    std::vector<NativePlayer> records(1);
    records[0].club_id = 77;
    records[0].competition_id = 3;
    records[0].club_profile = stadium_profile("Norvista Park", 40'000);
    const NativePlayer before = records[0];

    auto counts = fm27_reoffset_profiles(memory, records);

    EXPECT_EQ(records[0].club_profile, before.club_profile);
    EXPECT_FALSE(records[0].loan_buy_fee);
    EXPECT_EQ(counts, (Fm27ReoffsetCounts{0, 0}));
}

TEST_F(Fm27Reoffset, DecodesBothFinanceVariants) {
    struct Case {
        const char* name;
        Fm27FinanceLayout finance;
        NativeClubProfile expected; // finance fields only
    };
    auto expect = [](auto fill) {
        NativeClubProfile p;
        p.finance_state = 1;
        fill(p);
        return p;
    };
    // A revenue percentage up to and including 100 marks variant A; anything above marks variant
    // B, which yields fewer fields. The expected profiles start out empty, so a field that a case
    // does not fill in has to stay empty.
    const Case cases[] = {
        {"variant A at the 100 % limit", fm27_finance_a(-4'000, 100, 9'000'000, 600'000, 50'000, 400'000, 3),
         expect([](NativeClubProfile& p) {
             p.balance = -4'000;
             p.transfer_revenue_pct = 100;
             p.transfer_budget = 9'000'000;
             p.wage_budget = 600'000;
             p.max_wage = 50'000;
             p.wage_bill = 400'000;
             p.corporate_facilities = 3;
         })},
        {"variant A rejects zero wages and garbage money",
         fm27_finance_a(10, 40, 0x3000'0000, 0x3000'0000, 0, 0, 0), expect([](NativeClubProfile& p) {
             // 0x3000'0000 is 805,306,368, too much for either budget, and a maximum wage or wage
             // bill of 0 is refused, so these four fields stay empty. A corporate facilities value
             // of 0 is valid and is kept.
             p.balance = 10;
             p.transfer_revenue_pct = 40;
             p.corporate_facilities = 0;
         })},
        {"variant A lower bounds", fm27_finance_a(0, 0, 0, 0, 10, 10, 1), expect([](NativeClubProfile& p) {
             // Zero is a real value for the percentage and both budgets here, unlike for the two
             // wage figures, where 10 is accepted but the 0 of the case before is not.
             p.balance = 0;
             p.transfer_revenue_pct = 0;
             p.transfer_budget = 0;
             p.wage_budget = 0;
             p.max_wage = 10;
             p.wage_bill = 10;
             p.corporate_facilities = 1;
         })},
        {"variant B", fm27_finance_b(2'000'000, 750'000, 12), expect([](NativeClubProfile& p) {
             // The percentage, transfer budget, maximum wage and wage bill stay empty: they are
             // not reported for this variant.
             p.balance = 2'000'000;
             p.wage_budget = 750'000;
             p.corporate_facilities = 12;
         })},
        {"variant B with a zero wage budget", fm27_finance_b(1, 0, 2), expect([](NativeClubProfile& p) {
             // Unlike in variant A, a wage budget of 0 counts as absent here.
             p.balance = 1;
             p.corporate_facilities = 2;
         })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fm27FinanceLayout finance = c.finance;
        if (finance.revenue_pct > 100) {
            // Values in the variant A slots must not be read for variant B.
            finance.transfer_budget = 1'000;
            finance.max_wage = 1'000;
            finance.wage_bill = 1'000;
        }
        std::uint64_t rc = real_club({.club_id = 77, .finance = finance});
        std::vector<NativePlayer> records{player({club(77, rc)}, 77)};

        auto counts = fm27_reoffset_profiles(memory, records);

        ASSERT_TRUE(records[0].club_profile);
        EXPECT_EQ(*records[0].club_profile, c.expected);
        EXPECT_EQ(counts.clubs, 1u);
    }
}

TEST_F(Fm27Reoffset, ReadsTheIdentityBlockWithItsFoundingYearBounds) {
    struct Case {
        std::uint16_t year;
        std::optional<std::uint16_t> expected;
    };
    // Both ends of 1850 to 2100 are included. A year outside drops the year alone; the rest of the
    // block is still taken, as the expected profile shows.
    const Case cases[] = {{1849, std::nullopt}, {1850, 1850}, {2100, 2100}, {2101, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        std::uint64_t rc =
            real_club({.club_id = 77, .identity = identity_with(c.year), .related_club_ids = {78}});
        std::vector<NativePlayer> records{player({club(77, rc)}, 77)};
        records[0].club_profile = stadium_profile("Norvista Park", 40'000);

        fm27_reoffset_profiles(memory, records);

        // No clearing ran before this pass, so the old balance of 123 and the related clubs 5 and
        // 6 have to be dropped by the re-read itself; just the stadium is carried over.
        NativeClubProfile expected;
        expected.finance_state = 2; // no finance block
        expected.season_ticket_holders = 21'000;
        expected.year_founded = c.expected;
        expected.training_facilities = 14;
        expected.club_morale = 3;
        expected.youth_importance = 4;
        expected.ownership_type = 5;
        expected.youth_facilities = 6;
        expected.youth_coaching = 7;
        expected.youth_recruitment = 8;
        expected.related_club_ids = {78};
        expected.stadium_name = "Norvista Park";
        expected.stadium_capacity = 40'000;
        ASSERT_TRUE(records[0].club_profile);
        EXPECT_EQ(*records[0].club_profile, expected);
    }
}

TEST_F(Fm27Reoffset, TakesCompetitionReputationsInRange) {
    struct Case {
        std::uint16_t stored;
        std::optional<std::uint16_t> expected;
    };
    // Reputations from 1 to 10,000 are accepted, ends included.
    const Case cases[] = {{0, std::nullopt}, {1, 1}, {10'000, 10'000}, {10'001, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        std::uint64_t competition = lay_out_fm27_competition(writer, 3, c.stored);
        std::uint64_t rc = real_club({.club_id = 77, .identity = identity_with(1900)});
        std::uint64_t object = club(77, rc, competition);
        std::vector<NativePlayer> records{player({object}, 77, 3), player({object}, 77, 3)};

        auto counts = fm27_reoffset_profiles(memory, records);

        EXPECT_EQ(records[0].competition_reputation, c.expected);
        EXPECT_EQ(records[1].competition_reputation, c.expected);
        // Two records take the value from the same competition, yet it counts once; a refused
        // value does not count.
        EXPECT_EQ(counts.competitions, c.expected ? 1u : 0u);
    }
}

TEST_F(Fm27Reoffset, SkipsTheClubPartWhenIdsDoNotMatch) {
    std::uint64_t competition = lay_out_fm27_competition(writer, 3, 7'000);
    std::uint64_t rc = real_club({.club_id = 77, .identity = identity_with(1900)});
    std::uint64_t object = club(77, rc, competition);
    // Record 0 has the right competition id but the wrong club id, and the club mismatch costs it
    // the reputation as well. Record 2 shows the reverse: a wrong competition id costs the
    // reputation but not the club profile.
    std::vector<NativePlayer> records{
        player({object}, 78, 3), // club object of another club
        player({}, 77, 3),       // club found by the full read elsewhere: nothing below the anchor
        player({object}, 77, 4), // competition of another id: the club profile is still read
    };
    fm27_clear_reoffset_fields(records);
    // A known pointer is set after clearing, so the comparison below can tell an untouched record
    // from one given a new but equally empty profile.
    auto cleared = std::make_shared<const NativeClubProfile>();
    records[0].club_profile = cleared;
    records[1].club_profile = cleared;

    auto counts = fm27_reoffset_profiles(memory, records);

    EXPECT_EQ(records[0].club_profile, cleared);
    EXPECT_EQ(records[1].club_profile, cleared);
    for (const auto& r : records)
        EXPECT_FALSE(r.competition_reputation);
    ASSERT_TRUE(records[2].club_profile);
    EXPECT_EQ(records[2].club_profile->year_founded, 1900);
    EXPECT_EQ(counts, (Fm27ReoffsetCounts{1, 0}));
}

TEST_F(Fm27Reoffset, CountsAClubResolvedOnlyWhenItsFinanceOrIdentityIsReachable) {
    struct Case {
        const char* name;
        Fm27RealClubLayout layout;
        bool resolved;
    };
    // What counts is whether an address looks usable, not whether the read succeeds. The unmapped
    // finance address passes and yields a new profile with finance state 2 and no balance. 0x1234
    // is refused, and so is UNMAPPED + 4, which is not a multiple of 8; with neither block
    // reachable the club is not resolved and the record keeps its old profile.
    const Case cases[] = {
        {"finance block unreadable at a plausible address",
         {.club_id = 77, .finance_pointer = UNMAPPED},
         true},
        {"finance address implausible, identity implausible",
         {.club_id = 77, .finance_pointer = 0x1234, .identity_pointer = UNMAPPED + 4},
         false},
        {"nothing behind the real club", {.club_id = 77}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto before = stadium_profile("Norvista Park", 40'000);
        std::vector<NativePlayer> records{player({club(77, real_club(c.layout))}, 77)};
        records[0].club_profile = before;

        auto counts = fm27_reoffset_profiles(memory, records);

        EXPECT_EQ(counts.clubs, c.resolved ? 1u : 0u);
        if (c.resolved) {
            ASSERT_NE(records[0].club_profile, before);
            EXPECT_EQ(records[0].club_profile->finance_state, 2);
            EXPECT_FALSE(records[0].club_profile->balance);
            EXPECT_EQ(records[0].club_profile->stadium_name, "Norvista Park");
        } else {
            EXPECT_EQ(records[0].club_profile, before);
        }
    }
}

TEST_F(Fm27Reoffset, MakesOneProfilePerRealClubAndPreviousProfile) {
    std::uint64_t rc = real_club({.club_id = 77,
                                  .finance = fm27_finance_a(500, 20, 1'000, 2'000, 300, 4'000, 2),
                                  .identity = identity_with(1900)});
    // Two club objects with different ids lead to one real club. Its finance data is shared
    // between them, but their previous stadiums differ, so they cannot share a profile.
    std::uint64_t first_team = club(77, rc);
    std::uint64_t reserves = club(1077, rc);
    auto main_ground = stadium_profile("Norvista Park", 40'000);
    auto small_ground = stadium_profile("Norvista Annex", 2'000);
    std::vector<NativePlayer> records{player({first_team}, 77), player({first_team}, 77),
                                      player({reserves}, 1077)};
    records[0].club_profile = main_ground;
    records[1].club_profile = main_ground;
    records[2].club_profile = small_ground;

    CountingSource counting(memory);
    auto counts = fm27_reoffset_profiles(counting, records);

    EXPECT_EQ(counts.clubs, 1u);
    EXPECT_EQ(records[0].club_profile, records[1].club_profile);
    ASSERT_NE(records[0].club_profile, records[2].club_profile);
    EXPECT_EQ(records[0].club_profile->stadium_name, "Norvista Park");
    EXPECT_EQ(records[2].club_profile->stadium_name, "Norvista Annex");
    EXPECT_EQ(records[0].club_profile->balance, 500);
    EXPECT_EQ(records[2].club_profile->balance, 500);
    // The block's address is fetched through the plain memory, past the counter, and copied out
    // with memcpy because raw bytes carry no promise of type or alignment.
    auto finance = memory.read(rc + fm27::REAL_CLUB_FINANCE, 8);
    ASSERT_TRUE(finance);
    std::uint64_t block = 0;
    std::memcpy(&block, finance->data(), 8);
    EXPECT_EQ(counting.reads[block], 1) << "the finance block is read once per run";
}

// Records for the club contract: one per reputation (or one without any), all of a club sharing a profile.
struct ContractClub {
    std::uint32_t id;
    std::int32_t training;
    std::vector<std::uint16_t> reputations;
};

std::vector<NativePlayer> contract_records(const std::vector<ContractClub>& clubs) {
    std::vector<NativePlayer> records;
    for (const auto& club : clubs) {
        NativeClubProfile profile;
        profile.training_facilities = static_cast<std::uint8_t>(club.training);
        auto shared = std::make_shared<const NativeClubProfile>(profile);
        auto add = [&](std::optional<std::uint16_t> reputation) {
            NativePlayer p;
            p.club_id = club.id;
            p.club_profile = shared;
            p.club_reputation = reputation;
            records.push_back(std::move(p));
        };
        // A club without reputations still needs a record, or it would vanish from the club count.
        if (club.reputations.empty()) add(std::nullopt);
        for (auto reputation : club.reputations)
            add(reputation);
    }
    return records;
}

// 60 clubs, 57 with training in 1..20, and 16 clubs with reputations whose correlation with training is
// exactly 0.25 (deviations of ±1 agreeing in 10 of 16 clubs).
std::vector<ContractClub> threshold_clubs() {
    std::vector<ContractClub> clubs;
    // Training is 10 + dy and reputation 100 + dx. dx is +1 for eight clubs and -1 for the other
    // eight; dy agrees with it at indexes 0 to 4 and 8 to 12. Both deviations sum to zero, so r is
    // 10 agreeing minus 6 opposing products, divided by 16: 4 / 16 = 0.25.
    for (std::uint32_t i = 0; i < 16; ++i) {
        int dx = i < 8 ? 1 : -1;
        bool agrees = i < 8 ? i < 5 : i < 13;
        int dy = agrees ? dx : -dx;
        // A zero reputation is no reputation and must not move the mean.
        clubs.push_back({i + 1, 10 + dy, {static_cast<std::uint16_t>(100 + dx), 0}});
    }
    // These 44 clubs carry no reputation and so stay out of the correlation. Indexes 16 and 18 get
    // training 0 and index 17 gets 21, which leaves 57 of 60 in range: exactly 0.95.
    for (std::uint32_t i = 16; i < 60; ++i)
        clubs.push_back({i + 1, i < 19 ? (i == 17 ? 21 : 0) : 10, {}});
    return clubs;
}

TEST(Fm27ProfileChecks, JudgesClubCountTrainingRangeAndCorrelation) {
    struct Case {
        const char* name;
        std::vector<ContractClub> clubs;
        std::vector<NativePlayer> extra;
        const char* line;
    };
    // Reputation is training plus 99, a straight line, so r is 1, and each training value is in
    // range; the club count alone can fail the contract.
    std::vector<ContractClub> strong; // 49 clubs, training rising with reputation
    for (std::uint32_t i = 0; i < 49; ++i)
        strong.push_back(
            {i + 1, static_cast<std::int32_t>(1 + i % 20), {static_cast<std::uint16_t>(100 + i % 20)}});
    // If these were counted, the 49 clubs of the strong list would become 51 and pass the limit of
    // 50.
    std::vector<NativePlayer> ignored(2);
    ignored[0].club_id = 500; // no profile
    ignored[1].club_id = 501; // a profile without training
    ignored[1].club_profile = std::make_shared<const NativeClubProfile>();
    auto below_fraction = threshold_clubs();
    // One more club out of range: 56 of 60 is 0.933.
    below_fraction[30].training = 0;
    auto single = threshold_clubs();
    // Leaves one club with a reputation. A correlation needs at least two points, so r is reported
    // as 0 and not as an undefined number.
    for (std::size_t i = 1; i < 16; ++i)
        single[i].reputations.clear();
    // A later record of a club with another training value does not change the club's value.
    auto later_record = threshold_clubs();
    // Club 1 already has training 11. Were this 0 to replace it, 56 of 60 would be in range and
    // the contract would fail. The case relies on the extra records being appended after the
    // club's own.
    auto later = contract_records({{1, 0, {101}}});

    // The whole line is compared, so its wording and three decimals are part of what is tested.
    // The limits are inclusive: 0.95 and 0.25 pass as they stand.
    const Case cases[] = {
        {"at every threshold",
         threshold_clubs(),
         {},
         "re-offset club contract PASSED: 60 clubs (needs 50), training 1..=20 0.950 (needs 0.95), "
         "training~reputation r 0.250 (needs 0.25)"},
        {"first training value of a club counts", later_record, later,
         "re-offset club contract PASSED: 60 clubs (needs 50), training 1..=20 0.950 (needs 0.95), "
         "training~reputation r 0.250 (needs 0.25)"},
        {"49 clubs", strong, ignored,
         "re-offset club contract FAILED: 49 clubs (needs 50), training 1..=20 1.000 (needs 0.95), "
         "training~reputation r 1.000 (needs 0.25)"},
        {"training out of range",
         below_fraction,
         {},
         "re-offset club contract FAILED: 60 clubs (needs 50), training 1..=20 0.933 (needs 0.95), "
         "training~reputation r 0.250 (needs 0.25)"},
        {"a single club with reputations",
         single,
         {},
         "re-offset club contract FAILED: 60 clubs (needs 50), training 1..=20 0.950 (needs 0.95), "
         "training~reputation r 0.000 (needs 0.25)"},
        {"no clubs",
         {},
         ignored,
         "re-offset club contract FAILED: 0 clubs (needs 50), training 1..=20 0.000 (needs 0.95), "
         "training~reputation r 0.000 (needs 0.25)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto records = contract_records(c.clubs);
        records.insert(records.end(), c.extra.begin(), c.extra.end());
        auto report = fm27_profile_checks(records);
        EXPECT_EQ(report.line, c.line);
        EXPECT_EQ(report.passed, std::string(c.line).find("PASSED") != std::string::npos);
    }
}

TEST(Fm27NameContract, NeedsThirtyClubsAndEightyPercentAgreement) {
    struct Case {
        const char* name;
        int clubs;
        int agreeing;
        const char* line;
    };
    // Both conditions have to hold: 29 clubs fail even at full agreement, and 24 of 30 is exactly
    // 0.8 while 23 of 30 is 0.767. With no clubs the share is given as 0 and the contract fails.
    const Case cases[] = {
        {"29 clubs", 29, 29,
         "club-name contract FAILED: 29 clubs named by both sources (needs 30), agreement 1.000 (needs 0.8)"},
        {"exactly 0.8", 30, 24,
         "club-name contract PASSED: 30 clubs named by both sources (needs 30), agreement 0.800 (needs 0.8)"},
        {"below 0.8", 30, 23,
         "club-name contract FAILED: 30 clubs named by both sources (needs 30), agreement 0.767 (needs 0.8)"},
        {"empty name table", 0, 0,
         "club-name contract FAILED: 0 clubs named by both sources (needs 30), agreement 0.000 (needs 0.8)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClubNameMap table;
        Fm27ClubNames identity;
        for (int i = 0; i < c.clubs; ++i) {
            auto id = static_cast<std::uint32_t>(i + 1);
            table[id] = "Club " + std::to_string(id);
            // The first ids agree; the rest get a name that neither contains the table's name nor
            // is contained in it, since containment counts as agreement.
            identity[id] = {i < c.agreeing ? "Club " + std::to_string(id) : "Elsewhere Rovers", std::nullopt};
        }
        identity[9'999] = {"Only In The Game", std::nullopt}; // named by one source: not counted
        auto report = fm27_verify_read(table, identity);
        EXPECT_EQ(report.line, c.line);
        EXPECT_EQ(report.passed, std::string(c.line).find("PASSED") != std::string::npos);
    }
}

TEST(Fm27NameContract, ComparesNormalisedNamesAlternativesAndContainment) {
    struct Case {
        const char* table_name;
        const char* name;
        std::optional<std::string> alternative;
        bool agrees;
    };
    // Names agree when their normalised forms are equal or one contains the other, and the
    // alternative name can also supply the match. Two characters are too few for containment and
    // three are enough: Nor matches Norvista, FC does not match FC Norvista. N.V. United becomes
    // nvunited, which equals the alternative but not the main name. Names that normalise to
    // nothing do not agree, even with each other.
    const Case cases[] = {
        {"Real Norvista C.F.", "REAL NORVISTA CF", std::nullopt, true},
        {"Norvista", "Real Norvista", std::nullopt, true},
        {"Real Norvista", "Norvista", std::nullopt, true},
        {"FC", "FC Norvista", std::nullopt, false},
        {"FC Norvista", "FC", std::nullopt, false},
        {"Nor", "Norvista", std::nullopt, true},
        {"N.V. United", "Norvista Valley", "NV United", true},
        {"N.V. United", "Norvista Valley", std::nullopt, false},
        {"...", "...", std::nullopt, false},
        {"Ålesunds", "ÅLESUNDS FK", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table_name);
        ClubNameMap table{{7, c.table_name}};
        Fm27ClubNames identity{{7, {c.name, c.alternative}}};
        auto report = fm27_verify_read(table, identity);
        // One club gives an agreement of 0 or 1 and falls short of the 30 needed, so the text is
        // checked here and not the passed flag.
        EXPECT_NE(report.line.find(c.agrees ? "agreement 1.000" : "agreement 0.000"), std::string::npos)
            << report.line;
    }
}

TEST(Fm27NameContract, NormalisesToLowerCaseLettersAndDigits) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // Letters and digits of other scripts are kept, punctuation and spaces go, and bytes that are
    // not valid UTF-8 are skipped without ending the text. The last input is split into two
    // literals because C and d are hex digits and would otherwise be read as part of the escape
    // before them.
    const Case cases[] = {
        {"Real Norvista C.F.", "realnorvistacf"},
        {"1. FC Köln", "1fcköln"},
        {"ΟΛΥΜΠΙΑΚΟΣ Σ.Φ.Π.", "ολυμπιακοσσφπ"}, // each letter alone: no final-sigma form
        {"İstanbul", "i\u0307stanbul"},         // the full mapping: two code points
        {"Ünion ٣", "ünion٣"},
        {"–/.,&", ""},
        {std::string("Ab\xFF\xC3"
                     "Cd"),
         "abcd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(normalise_club_name(c.text), c.expected);
    }
}

} // namespace

} // namespace fm27_test
