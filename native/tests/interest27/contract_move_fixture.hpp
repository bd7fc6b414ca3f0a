#pragma once

#include <bit>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "interest27/native/eval_context.hpp"
#include "rater_fixture.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// What the tests of the contract checks and of the club-move modifier share: a candidate and the evaluated
// club (from the rater tests' world), the game's constants of these routines, and contracts with their
// history rings, laid out for one build.
// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::contract_move_fixture {

using score_fixture::Build;
using score_fixture::MODULE;
using testkit::synthetic::G1MoveContractLayout;
using testkit::synthetic::G1RingItem;
using testkit::synthetic::G1StoredDate;

inline constexpr std::uint64_t LEVEL_TABLE = 0x5046294;
inline constexpr std::uint64_t FACTOR_PAIR = 0x5046078;
inline constexpr std::uint64_t K_LEVEL_FACTOR = 0x4c03f70;
inline constexpr std::uint64_t K_MARKED_RAISE = 0x4c05894;
inline constexpr std::uint64_t K_CLAUSED = 0x4c435bc;
inline constexpr std::uint64_t K_LOW_ESTIMATE = 0x4c02c40;
inline constexpr std::uint64_t K_LONG_AWAY = 0x4d8b628;
inline constexpr std::uint64_t K_SHORT_AWAY = 0x4d8e5d8;
inline constexpr std::uint64_t FALLBACK_YEAR = 0x57e4130;

// The constants, each a float the products come out exactly with.
inline std::map<std::uint64_t, float> move_constants() {
    return {{K_LEVEL_FACTOR, 2.0F}, {K_MARKED_RAISE, 0.5F}, {K_CLAUSED, 1.5F},  {K_LOW_ESTIMATE, 0.5F},
            {K_LONG_AWAY, 1.25F},   {K_SHORT_AWAY, 1.125F}, {FACTOR_PAIR, 2.0F}};
}
inline constexpr float HIGH_TEAM_FACTOR = 3.0F; // the pair's second float

// An undated ring item (day 1 of 1900).
inline G1RingItem undated(std::uint8_t type, std::int8_t byte_18 = 0, std::uint16_t code = 0) {
    return {.date = {1, 1900}, .code = code, .byte_18 = byte_18, .type = type};
}

struct MoveGame : rater_fixture::RaterMemory {
    explicit MoveGame(Build build, const rater_fixture::WorldSpec& spec = {}) : RaterMemory(build, spec) {
        for (const auto& [rva, value] : move_constants())
            f32(rva, value);
        writer.write_u32(MODULE + rvas(FACTOR_PAIR) + 4, std::bit_cast<std::uint32_t>(HIGH_TEAM_FACTOR));
        // The level table: kind n stands for level 10 + n.
        for (std::uint8_t n = 1; n <= 22; ++n)
            writer.write_u8(MODULE + rvas(LEVEL_TABLE) + n - 1, static_cast<std::uint8_t>(10 + n));
    }

    std::uint64_t global(std::uint64_t rva) const { return MODULE + rvas(rva); }

    std::uint64_t item(const G1RingItem& item) {
        return testkit::synthetic::lay_out_g1_ring_item(writer, item);
    }
    std::uint64_t ring(std::uint8_t count, std::uint8_t head, const std::vector<std::uint64_t>& items) {
        return testkit::synthetic::lay_out_g1_history_ring(writer, count, head, items);
    }
    std::uint64_t contract(const G1MoveContractLayout& layout = {}) {
        return testkit::synthetic::lay_out_g1_move_contract(writer, MODULE, rvas, layout);
    }
    // The club's IDN record.
    std::uint64_t idn(std::uint64_t at_club, G1StoredDate stamp, std::int32_t level) {
        const std::uint64_t record = testkit::synthetic::lay_out_g1_idn(writer, stamp, level);
        writer.write_u64(at_club + 0x100, record);
        return record;
    }

    // The candidate evaluated for the rater world's club.
    EvalContext move_context() const {
        EvalContext context = RaterMemory::context();
        context.club = club;
        return context;
    }
    // The candidate's base at byte 8 of his table.
    std::uint64_t base() const { return candidate.vbase2 - 8; }
};

} // namespace tessary::interest27::native::contract_move_fixture
