#include "synthetic/eligibility_world.hpp"

#include <array>
#include <bit>
#include <utility>

#include "core/panic.hpp"

namespace tessary::testkit::synthetic {

namespace {
namespace eligibility_world {

using enum EligibilityRoutine;

// The table owner of the eligibility tables, and the continental weight tables (six doubles each, by
// continent id − 1) of the club and of the other club.
constexpr std::uint64_t TABLE_OWNER_RVA = 0x580ec28;
constexpr std::uint64_t CLUB_WEIGHTS_RVA = 0x5046128;
constexpr std::uint64_t OTHER_WEIGHTS_RVA = 0x5046158;
// The object whose +0x850 holds the game's record list.
constexpr std::uint64_t RECORD_HOLDER_RVA = 0x5820710;
// The seeding object's class by its slots 0x108 and 0x110, and the factor of a secondary competition that
// is the seeding one.
constexpr std::uint64_t SEEDING_CHECK = 0x2a78e80;
constexpr std::uint64_t SEEDING_COMPETITION = 0x2a78e50;
constexpr std::uint64_t SEEDED_FACTOR_RVA = 0x4c4c130;
// The weights written when no earlier share wrote any.
constexpr std::array<double, 6> CLUB_WEIGHTS{1.0, 0.8, 0.6, 0.5, 0.4, 0.3};
constexpr std::array<double, 6> OTHER_WEIGHTS{1.0, 0.9, 0.9, 0.5, 0.4, 0.3};

// The person class both persons are, by the slots the nationality lookups check.
const std::map<std::uint64_t, std::uint64_t> PERSON_SLOTS = {
    {0x228, 0x166ab70}, {0x3c0, 0x166b8a0}, {0x4d8, 0x5ff4b0},
    {0x230, 0x166ab80}, {0x1c8, 0x166a980}, {0x4d0, 0x166c040},
};

// Ids: the nationality's nation and its region and continent; the present club's nation and region; the
// entries of the nationality (135), of the eligible club (300), of the excluded one (129) and of the present
// club (400); the nations and continents of the continental moves.
constexpr std::uint32_t NATION_ID = 900;
constexpr std::uint32_t REGION_ID = 2;
constexpr std::uint32_t CONTINENT_ID = 1;
constexpr std::uint32_t PRESENT_NATION_ID = 901;
constexpr std::uint32_t PRESENT_REGION_ID = 3;
constexpr std::uint32_t NATIONALITY_ENTRY_ID = 135;
constexpr std::uint32_t ELIGIBLE_ID = 300;
constexpr std::uint32_t EXCLUDED_ID = 129;
constexpr std::uint32_t PRESENT_ENTRY_ID = 400;
constexpr std::uint32_t CLUB_CONTINENT_ID = 2;
constexpr std::uint32_t HEAVIER_CONTINENT_ID = 3;
constexpr std::uint32_t UNWEIGHED_CONTINENT_ID = 5;
constexpr std::uint32_t SEEDED_CONTINENT_ID = 4;
// The mover's bytes +0x51 and +0x54 on his base object, the league and secondary reputations.
constexpr std::int8_t BYTE_51 = 5;
constexpr std::int8_t BYTE_54 = -3;
constexpr std::int16_t LEAGUE_REPUTATION = 150;
constexpr std::int16_t SECONDARY_REPUTATION = 100;
constexpr std::int32_t SCORE = 0;

class EligibilityWorld {
public:
    EligibilityWorld(ImageBuilder& builder, GameWriter& writer, G1StoredDate today)
        : builder_(builder), writer_(writer), base_(builder.module_base()), rvas_(reference_rvas()),
          today_(today) {}

    std::vector<EligibilityCase> lay_out() {
        lay_out_nations();
        lay_out_eligibility();
        lay_out_city_moves();
        lay_out_continental_moves();
        return std::move(cases_);
    }

private:
    void add(EligibilityRoutine routine, std::string what, std::vector<std::uint64_t> arguments,
             std::optional<std::int64_t> value, std::string refusal = {}) {
        cases_.push_back({routine, std::move(what), std::move(arguments), value, std::move(refusal)});
    }
    std::uint64_t object(std::uint64_t size, std::uint32_t id = 0) {
        return lay_out_object(writer_, size, 0, id);
    }
    std::uint64_t teams_of(std::uint64_t club, std::uint64_t team) {
        const std::uint64_t teams = object(8);
        writer_.write_u64(teams, team);
        write_vector_bounds(writer_, club + 0x18, teams, teams + 8);
        return team;
    }
    // A team (0x100 bytes) of `club`, a club team (+0x2f 0).
    std::uint64_t team(std::uint64_t club, std::uint32_t id) {
        const std::uint64_t laid = object(0x100, id);
        writer_.write_u64(laid + 0x30, club);
        return laid;
    }
    static std::uint64_t signed_word(std::int64_t value) { return static_cast<std::uint64_t>(value); }

    // The nationality's nation: region 2, continent 1 and the entries [135, 300, 129] at +0x108; the present
    // club's nation: region 3, no continent, the entry 400.
    void lay_out_nations() {
        nation_ = object(0x180, NATION_ID);
        writer_.write_u64(nation_ + 0xf0, object(0x80, CONTINENT_ID));
        writer_.write_u64(nation_ + 0xf8, object(0x80, REGION_ID));
        nationality_entry_ =
            lay_out_eligibility_club(writer_, {.id = NATIONALITY_ENTRY_ID, .nation = nation_});
        eligible_entry_ = lay_out_eligibility_club(writer_, {.id = ELIGIBLE_ID, .nation = nation_});
        excluded_entry_ = lay_out_eligibility_club(writer_, {.id = EXCLUDED_ID, .nation = nation_});
        writer_.write_u64(nation_ + 0x108, nationality_entry_);
        writer_.write_u64(nation_ + 0x110, eligible_entry_);
        writer_.write_u64(nation_ + 0x118, excluded_entry_);

        present_nation_ = object(0x180, PRESENT_NATION_ID);
        writer_.write_u64(present_nation_ + 0xf8, object(0x80, PRESENT_REGION_ID));
        present_entry_ =
            lay_out_eligibility_club(writer_, {.id = PRESENT_ENTRY_ID, .nation = present_nation_});
        writer_.write_u64(present_nation_ + 0x108, present_entry_);
    }

    // A club of the nationality's nation whose entry is the nation's `index`th, with a first team.
    std::uint64_t nation_club(std::uint32_t id, std::uint8_t index) {
        const std::uint64_t club = object(0x200, id);
        writer_.write_u64(club + 0xd8, nation_);
        writer_.write_u8(club + 0xb9, index);
        teams_of(club, team(club, id * 10 + 1));
        return club;
    }

    // The candidate plays for the first team of a club of the present nation, which is also his present
    // club; his nationality (slot 0x1c8) is the nation of region 2.
    //
    // club_nation_finance, by hand: the nationality's entry (nation +0x108, bit 12 of his +0x18 word clear)
    // is 135; his own entry, through his team's club, is 400; with a present club the counterpart is 135.
    // - Club 300: the tables' first call passes (no excluded pair, the clubs' continents 1 and 1, regions
    //   known, region ids 2 and 2 outside the rules, the sorted row of 300 names nation 777 only, tables A, B
    //   and C empty); its entry is neither 135 nor 400, and its region is the nationality's: true.
    // - Club 129: (129, 135) is excluded; the second call, against 400, meets an entry without a continent;
    //   no manager: the answer is whether 400 is 135: false.
    void lay_out_eligibility() {
        const std::uint64_t owner = builder_.read_u64(base_ + rvas_(TABLE_OWNER_RVA));
        if (owner == 0) PANIC("the eligibility share needs the table owner at G 0x580ec28");
        if (builder_.read_u64(owner + 0x650) != 0 || builder_.read_u64(owner + 0x658) != 0)
            PANIC("the table owner at G 0x580ec28 has sorted rows already");
        const std::array<SortedClubRow, 3> rows = {{
            {100, {{NATION_ID, 255, 0, 0}}},
            {static_cast<std::int32_t>(ELIGIBLE_ID), {{777, 255, 0, 0}, {778, 1, 15, 20}}},
            {500, {}},
        }};
        const std::uint64_t laid_rows = writer_.allocate(32 * rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            write_sorted_club_row(writer_, laid_rows + 32 * i, rows[i]);
        write_vector_bounds(writer_, owner + 0x650, laid_rows, laid_rows + 32 * rows.size());

        const std::uint64_t present_club = object(0x200, 4001);
        writer_.write_u64(present_club + 0xd8, present_nation_);
        const std::uint64_t present_team = teams_of(present_club, team(present_club, 40011));
        const G1Person candidate = lay_out_g1_person(writer_, base_, rvas_,
                                                     {.slots = PERSON_SLOTS,
                                                      .id = 79001,
                                                      .birth_day = 100,
                                                      .birth_year = 2000,
                                                      .slot_1c8_object = nation_,
                                                      .prev_club = present_club,
                                                      .team = present_team});
        const std::uint64_t eligible = nation_club(ELIGIBLE_ID, 1);
        const std::uint64_t excluded = nation_club(EXCLUDED_ID, 2);
        add(ClubNationFinance, "a club whose tables let the candidate's nationality through",
            {candidate.person, eligible}, 1);
        add(ClubNationFinance, "a club of an excluded pair with his nationality's entry",
            {candidate.person, excluded}, 0);
    }

    // A person without a team, contract or present club whose nationality is the nation of region 2 (his
    // nation entry is 135, whose +0x170 is that nation).
    G1Person lay_out_mover(std::uint32_t id) {
        const G1Person mover = lay_out_g1_person(writer_, base_, rvas_,
                                                 {.slots = PERSON_SLOTS,
                                                  .id = id,
                                                  .birth_day = 100,
                                                  .birth_year = 2000,
                                                  .slot_1c8_object = nation_});
        // The base object (vbtable byte 8) lies 8 below VB2.
        writer_.write_u8(mover.vbase2 - 8 + 0x51, static_cast<std::uint8_t>(BYTE_51));
        writer_.write_u8(mover.vbase2 - 8 + 0x54, static_cast<std::uint8_t>(BYTE_54));
        return mover;
    }

    std::uint64_t city(float first, float second) {
        const std::uint64_t laid = object(0x60);
        writer_.write_u32(laid + 0x48, std::bit_cast<std::uint32_t>(first));
        writer_.write_u32(laid + 0x4c, std::bit_cast<std::uint32_t>(second));
        return laid;
    }

    // A club of the nationality's nation in `in_city`, without teams.
    std::uint64_t city_club(std::uint64_t in_city) {
        const std::uint64_t club = object(0x200, 5000);
        writer_.write_u8(club + 0x16a, 2);
        writer_.write_u64(club + 0xd8, nation_);
        writer_.write_u64(club + 0xf8, in_city);
        writer_.write_u64(club + 0x100, object(0x100));
        return club;
    }

    // club_city_nationality, by hand: the club's +0x16a is 2; its nation is the mover's nationality; its
    // policy byte (offset 0xe4 at the fifth argument 0) is 0. Its city has no +0x20 object (the limit 4000);
    // without teams the base is the nation's: 100 for id 900; s = 100 + 5 − 3 = 102 below 4000: the score
    // less 1000 × 3898. A city whose first coordinate (+0x48, read first) is 0.0 measures no distance; one
    // with all four non-zero refuses; the same city gives no term.
    void lay_out_city_moves() {
        const G1Person mover = lay_out_mover(79002);
        const std::uint64_t home = city(51.5F, -0.125F);
        const std::uint64_t club = city_club(home);
        const std::uint64_t on_the_line = city_club(city(0.0F, 10.0F));
        const std::uint64_t far = city_club(city(48.75F, 2.25F));
        const std::uint64_t same = city_club(home);
        add(ClubCityNationality, "a move between two cities of one nation, one on the zero meridian line",
            {mover.person, club, on_the_line, signed_word(SCORE)}, std::int64_t{SCORE} - 1000 * (4000 - 102));
        add(ClubCityNationality, "a move between two cities of one nation, the distance measured",
            {mover.person, club, far, signed_word(SCORE)}, std::nullopt,
            "0x3763740 haversine (UCRT sinf/cosf/asinf) not reproduced bit-exactly");
        add(ClubCityNationality, "two clubs of one city", {mover.person, club, same, signed_word(SCORE)},
            SCORE);
        mover_ = mover.person;
    }

    double weight(std::uint64_t table, std::uint32_t continent) const {
        return std::bit_cast<double>(builder_.read_u64(base_ + rvas_(table) + 8 * (continent - 1)));
    }

    // A club of its own nation on a continent of `continent_id` (no seeding entries), whose first team plays
    // in a league and, when given, a secondary competition.
    std::uint64_t continental_club(std::uint32_t continent_id, std::uint64_t league,
                                   std::uint64_t secondary) {
        const std::uint64_t club = object(0x200, 6000 + continent_id);
        const std::uint64_t nation = object(0x180, 6100 + continent_id);
        writer_.write_u64(nation + 0xf0, object(0x80, continent_id));
        writer_.write_u64(club + 0xd8, nation);
        const std::uint64_t first = teams_of(club, team(club, 6200 + continent_id));
        writer_.write_u64(first + 0x50, league);
        const std::uint64_t holder = object(0x100);
        writer_.write_u64(first + 0xa0, holder);
        writer_.write_u64(holder + 0xe0, secondary);
        return club;
    }

    // Gives the club's continent an entry array whose entry at the club's index (+0xb9, 1) spans 8 and holds
    // a seeding object (slots 0x108 and 0x110 of the known class) whose +0x270 competition's +0x120 is
    // `seed`; the array's first entry is left null.
    void seed_into(std::uint64_t club, std::uint64_t seed) {
        const std::uint64_t continent = builder_.read_u64(builder_.read_u64(club + 0xd8) + 0xf0);
        const std::uint64_t entries = object(0x60);
        const std::uint64_t entry = object(0x200);
        const std::uint64_t holder = object(0x100);
        writer_.write_u64(continent + 0x60, entries);
        writer_.write_u8(club + 0xb9, 1);
        writer_.write_u64(entries + 0x38 + 8, entry);
        writer_.write_u32(entry + 0x8, 8);
        writer_.write_u64(entry + 0x1e0, holder);
        const std::uint64_t object_s = lay_out_object(
            writer_, 0x300,
            lay_out_vtable(writer_, base_, rvas_, {{0x108, SEEDING_CHECK}, {0x110, SEEDING_COMPETITION}}));
        writer_.write_u64(holder + 0x80, object_s);
        const std::uint64_t wrapper = object(0x180);
        writer_.write_u64(object_s + 0x270, wrapper);
        writer_.write_u64(wrapper + 0x120, seed);
    }

    std::uint64_t competition(std::int16_t reputation, std::int8_t flag_1aa) {
        const std::uint64_t laid = object(0x200);
        writer_.write_u16(laid + 0x188, static_cast<std::uint16_t>(reputation));
        writer_.write_u8(laid + 0x1aa, static_cast<std::uint8_t>(flag_1aa));
        return laid;
    }

    // club_nation_state, by hand, with the cell known as 1 (the eligibility is not asked again): the mover
    // has no record of the clubs (the record list is empty); the club's first team plays in a league of 150
    // (+0x1aa −1) and a secondary competition of 100; its continent (id 2) has no entries, so no seeding
    // competition; without a contract the other club's competition is none (h 0). Against a club on continent
    // 3: when the other club's weight (table 0x5046158 [2]) is above the club's (table 0x5046128 [1]) the
    // score stays. Against continent 5, which has no weight, the points g = 50 × 100 count; a league +0x1aa
    // other than 0 takes no ratio: the score + 5000.
    void lay_out_continental_moves() {
        // The game's record list, empty unless an earlier share laid one out.
        if (builder_.read_u64(base_ + rvas_(RECORD_HOLDER_RVA) + 0x850) == 0)
            write_dated_record_list(writer_, base_, rvas_, {});
        bool written = false;
        for (std::uint32_t c = 1; c <= 6; ++c)
            written = written || weight(CLUB_WEIGHTS_RVA, c) != 0.0 || weight(OTHER_WEIGHTS_RVA, c) != 0.0;
        if (!written)
            for (std::size_t i = 0; i < 6; ++i) {
                write_global_f64(writer_, base_, rvas_, CLUB_WEIGHTS_RVA + 8 * i, CLUB_WEIGHTS[i]);
                write_global_f64(writer_, base_, rvas_, OTHER_WEIGHTS_RVA + 8 * i, OTHER_WEIGHTS[i]);
            }
        const std::uint64_t club = continental_club(CLUB_CONTINENT_ID, competition(LEAGUE_REPUTATION, -1),
                                                    competition(SECONDARY_REPUTATION, 0));
        const std::uint64_t heavier = continental_club(HEAVIER_CONTINENT_ID, competition(120, 0), 0);
        const std::uint64_t unweighed = continental_club(UNWEIGHED_CONTINENT_ID, competition(120, 0), 0);
        const std::int32_t points = 50 * SECONDARY_REPUTATION;
        const bool heavier_stays =
            weight(OTHER_WEIGHTS_RVA, HEAVIER_CONTINENT_ID) > weight(CLUB_WEIGHTS_RVA, CLUB_CONTINENT_ID);
        add(ClubNationState, "a move from a club on a continent weighed above the club's",
            {mover_, club, heavier, signed_word(SCORE), 1, 1, 7}, heavier_stays ? SCORE : SCORE + points);
        add(ClubNationState, "a move from a club on a continent without a weight",
            {mover_, club, unweighed, signed_word(SCORE), 1, 1, 7}, SCORE + points);
        // The seeded club: its continent's entry seeds it into its own secondary competition, so g is scaled
        // by K 0x4c4c130 (single precision, truncated toward zero); the secondary term of the person
        // evaluator weighs the same competition the same way.
        const std::uint64_t secondary = competition(SECONDARY_REPUTATION, 0);
        const std::uint64_t seeded =
            continental_club(SEEDED_CONTINENT_ID, competition(LEAGUE_REPUTATION, -1), secondary);
        seed_into(seeded, secondary);
        const float factor = std::bit_cast<float>(
            static_cast<std::uint32_t>(builder_.read_u64(base_ + rvas_(SEEDED_FACTOR_RVA))));
        const float product = static_cast<float>(points) * factor;
        if (!(product > -2147483648.0F && product < 2147483648.0F))
            PANIC("the seeded factor K 0x4c4c130 ({}) scales the points out of range", factor);
        const auto scaled = static_cast<std::int32_t>(product);
        add(ClubNationState, "a move to a club seeded into its secondary competition",
            {mover_, seeded, unweighed, signed_word(SCORE), 1, 1, 7}, SCORE + scaled);
        add(ClubRecordsSecondary, "the secondary competition of a seeded club",
            {mover_, seeded, 7, 7, 1, signed_word(SCORE)}, SCORE + scaled);
        add(ClubRecordsSecondary, "a league of 150 and a secondary of 100 without a seed",
            {mover_, club, 7, 7, 1, signed_word(SCORE)}, SCORE + points);
        add(ClubNationState, "the fifth argument 6", {mover_, club, unweighed, signed_word(SCORE), 1, 1, 6},
            SCORE);
        add(ClubNationState, "an unknown nation state",
            {mover_, club, unweighed, signed_word(SCORE), 0, 0, 7}, std::nullopt,
            "STATE unknown (0x375fee0)");
    }

    ImageBuilder& builder_;
    GameWriter& writer_;
    std::uint64_t base_;
    BuildRvas rvas_;
    G1StoredDate today_;
    std::uint64_t nation_ = 0, present_nation_ = 0;
    std::uint64_t nationality_entry_ = 0, eligible_entry_ = 0, excluded_entry_ = 0, present_entry_ = 0;
    std::uint64_t mover_ = 0;
    std::vector<EligibilityCase> cases_;
};

} // namespace eligibility_world
} // namespace

std::string_view eligibility_routine_name(EligibilityRoutine routine) {
    switch (routine) {
    case EligibilityRoutine::ClubNationFinance:
        return "club_nation_finance";
    case EligibilityRoutine::ClubCityNationality:
        return "club_city_nationality";
    case EligibilityRoutine::ClubNationState:
        return "club_nation_state";
    case EligibilityRoutine::ClubRecordsSecondary:
        return "club_records_secondary";
    }
    return "?";
}

std::vector<EligibilityCase> lay_out_eligibility_world(ImageBuilder& builder, GameWriter& writer,
                                                       G1StoredDate today) {
    return eligibility_world::EligibilityWorld(builder, writer, today).lay_out();
}

} // namespace tessary::testkit::synthetic
