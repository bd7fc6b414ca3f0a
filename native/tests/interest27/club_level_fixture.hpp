#pragma once

#include <bit>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "interest27/native/build_profile.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// What the tests of the club level routines and of the rater table share: the game's level constants,
// clubs with their first team, level block and IDN record, and clubs' raters, laid out for one build.
// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::club_level_fixture {

using score_fixture::MODULE;
using testkit::synthetic::G1StoredDate;

inline constexpr std::uint64_t DATE_MODE = 0x581c351;
inline constexpr std::uint64_t HIGH_BOUND = 0x4c01c4c;
inline constexpr std::uint64_t NATION_TABLE = 0x4dde058;

// The level constants of the tests' game, each a float the products below come out exactly with.
inline std::map<std::uint64_t, float> level_constants() {
    return {
        {HIGH_BOUND, 0.5F},     // a level block above 0.5 is high
        {0x4c00150, 1.5F},      // kinds 2 and 5
        {0x4c074f4, 2.25F},     // kind 3
        {0x4dde048, 1.25F},     // kind 4, high
        {0x4dde04c, 0.75F},     // kind 4 not high; kind 7 for nation 799
        {0x4d8b628, 1.125F},    // kind 6
        {0x4dde050, 1.375F},    // kind 7, high
        {0x4dde054, 0.625F},    // kind 7 without a nation
        {NATION_TABLE, 0.875F}, // kind 7 for other nations
        {0x4dde060, 3.0F},      // kind 8
        {0x4c03f70, 0.25F},     // kind 10; a nation entry of id 787
        {0x4c02c40, 1.75F},     // a second entry of id 110
        {0x4c42134, 2.5F},      // a second entry of id 112
        {0x4c05834, 4.0F},      // second entries of ids 132, 133, 143
        {0x4c2a5f0, 1.5F},      // a linked nation entry
    };
}
// Kind 7 for nation 771: the float after the nation table's first.
inline constexpr float NATION_771_FACTOR = 0.5625F;

// No first team, a team vector whose first item is null, or a first team.
enum class Teams { None, NullFirst, First };

struct ClubSpec {
    Teams teams = Teams::First;
    // The first team's club (the club itself) and the byte that sends its nation to +0x170.
    bool team_club = true;
    std::uint8_t team_2f = 0;
    std::int16_t team_value = 0;
    // The first team's competition at +0x50: its stage byte and whether its +0xb0 is set; none: no
    // competition.
    std::optional<std::int8_t> stage;
    bool competition_b0 = true;
    // The ids of the club's nations at +0xd8 and +0x170 (none: null).
    std::optional<std::uint32_t> nation_d8, nation_170;
    // The level block's +0x1b4 (none: no level block) and +0x1c8.
    std::optional<float> block_1b4;
    std::int32_t block_1c8 = 0;
    // The IDN record's stamp and level (no stamp: a null record).
    std::optional<G1StoredDate> stamp = G1StoredDate{.day = 100, .year = 2026};
    std::int32_t level = 1000;
};

struct LaidClub {
    std::uint64_t club = 0;
    std::uint64_t team0 = 0;
    std::uint64_t competition = 0;
    std::uint64_t nation_d8 = 0;
    std::uint64_t nation_170 = 0;
    std::uint64_t block = 0;
    std::uint64_t idn = 0;
};

// Game memory of one build holding the level constants (all of them unless told otherwise) and G 0x581c351.
struct LevelGame : score_fixture::ScoreMemory {
    explicit LevelGame(score_fixture::Build build, std::uint8_t date_mode = 0,
                       const std::map<std::uint64_t, std::optional<float>>& changed = {})
        : ScoreMemory(build) {
        global_u8(DATE_MODE, date_mode);
        std::map<std::uint64_t, std::optional<float>> constants;
        for (const auto& [rva, value] : level_constants())
            constants[rva] = value;
        constants[NATION_TABLE + 4] = NATION_771_FACTOR;
        for (const auto& [rva, value] : changed)
            constants[rva] = value;
        for (const auto& [rva, value] : constants)
            if (value) constant(rva, *value);
    }

    // A float constant at its reference RVA; the one after the nation table lies 4 bytes after the
    // table's place in this build.
    void constant(std::uint64_t rva, float value) {
        const std::uint64_t address =
            rva == NATION_TABLE + 4 ? MODULE + rvas(NATION_TABLE) + 4 : MODULE + rvas(rva);
        writer.write_u32(address, std::bit_cast<std::uint32_t>(value));
    }
    std::uint64_t global(std::uint64_t rva) const { return MODULE + rvas(rva); }

    std::uint64_t nation(std::optional<std::uint32_t> id) {
        return id ? testkit::synthetic::lay_out_g1_nation(writer, {.id = *id}) : 0;
    }

    LaidClub club(const ClubSpec& spec) {
        using namespace testkit::synthetic;
        LaidClub laid;
        if (spec.stage)
            laid.competition = lay_out_g1_competition(
                writer,
                {.id = 7, .stage_1aa = *spec.stage, .object_b0 = spec.competition_b0 ? object(0x10) : 0});
        if (spec.teams == Teams::First)
            laid.team0 = lay_out_g1_team(writer, {.id = 11,
                                                  .byte_2f = spec.team_2f,
                                                  .competition_50 = laid.competition,
                                                  .value_a8 = spec.team_value});
        laid.nation_d8 = nation(spec.nation_d8);
        laid.nation_170 = nation(spec.nation_170);
        if (spec.block_1b4)
            laid.block =
                lay_out_g1_level_block(writer, {.value_1b4 = *spec.block_1b4, .value_1c8 = spec.block_1c8});
        if (spec.stamp) laid.idn = lay_out_g1_idn(writer, *spec.stamp, spec.level);
        std::vector<std::uint64_t> teams;
        if (spec.teams != Teams::None) teams.push_back(laid.team0);
        laid.club = lay_out_g1_club(writer, {.id = 5,
                                             .teams = teams,
                                             .nation_d8 = laid.nation_d8,
                                             .nation_170 = laid.nation_170,
                                             .idn = laid.idn,
                                             .level_block = laid.block});
        if (laid.team0 != 0 && spec.team_club) writer.write_u64(laid.team0 + 0x30, laid.club);
        return laid;
    }
};

// A club's rater as the rater table's mode hint reads one: his job (a contract whose slot 0x88 holds
// `job_class`) with its team, the team's club with its record X at +0x108 (the bytes u, t and f), nation
// and object at +0x150, and his attribute list.
struct HintSpec {
    std::int32_t displacement = 0x10;
    std::optional<std::uint64_t> job_class = score_fixture::PLAIN_CONTRACT; // none: no job
    bool team = true;
    std::uint8_t team_2f = 0;
    bool club = true;
    bool record = true; // the club's record X at +0x108
    std::int8_t u = 0, t = 0, f = 0;
    std::optional<std::uint32_t> nation;   // the club's nation id; none: no nation
    std::optional<std::uint8_t> object_34; // the byte +0x34 of the object at club +0x150; none: no object
    std::optional<std::vector<testkit::synthetic::StaffAttribute>> attributes; // none: no list
};

struct LaidRater {
    std::uint64_t rater = 0;
    std::uint64_t job = 0;
    std::uint64_t team = 0;
    std::uint64_t club = 0;
    std::uint64_t record = 0;
    std::uint64_t nation = 0;
    std::uint64_t object_150 = 0;
    std::uint64_t attributes = 0;
};

inline LaidRater lay_out_rater(LevelGame& game, const HintSpec& spec) {
    using namespace testkit::synthetic;
    LaidRater laid;
    auto& writer = game.writer;
    if (spec.record)
        laid.record =
            lay_out_g1_level_block(writer, {.byte_1e1 = spec.u, .byte_1e3 = spec.t, .byte_1e4 = spec.f});
    if (spec.object_34) {
        laid.object_150 = game.object(0x40);
        writer.write_u8(laid.object_150 + 0x34, *spec.object_34);
    }
    laid.nation = game.nation(spec.nation);
    if (spec.club)
        laid.club = lay_out_g1_club(
            writer,
            {.id = 5, .nation_d8 = laid.nation, .level_block = laid.record, .object_150 = laid.object_150});
    if (spec.team)
        laid.team = lay_out_g1_team(writer, {.id = 11, .club = laid.club, .byte_2f = spec.team_2f});
    if (spec.job_class)
        laid.job = lay_out_g1_contract(writer, MODULE, game.rvas,
                                       {.kind_rva = *spec.job_class, .field_18 = laid.team});
    laid.rater = lay_out_g1_rater(writer, {.displacement = spec.displacement, .job = laid.job});
    if (spec.attributes) laid.attributes = lay_out_staff_attributes(writer, laid.rater, *spec.attributes);
    return laid;
}

} // namespace tessary::interest27::native::club_level_fixture
