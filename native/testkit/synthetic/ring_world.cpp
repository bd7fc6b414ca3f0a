#include "synthetic/ring_world.hpp"

#include <array>
#include <utility>

#include "synthetic/gate1_layout.hpp"

namespace tessary::testkit::synthetic {

namespace {
namespace ring_world {

using enum RingRoutine;

constexpr std::string_view OUTSIDE = "unknown point outside an enumeration";

// An address nothing of the game's memory holds.
constexpr std::uint64_t NOWHERE = 0x10;

// Every ring item below the null date's is dated today or on another day of 1900.
constexpr G1StoredDate UNDATED{1, 1900};
// The null date's day with bits above the low 9 set: still the null date.
constexpr G1StoredDate UNDATED_HIGH_BITS{0x0e01, 1900};

// The contract byte +0x57's bit 3 (the best item's second test) and the kind byte +0xc3 the clause check
// refuses.
constexpr std::uint8_t FLAG_57_BIT_3 = 0x08;
constexpr std::uint8_t KIND_3 = 3;

class RingWorld {
public:
    RingWorld(GameWriter& writer, std::uint64_t module_base, std::uint16_t today_day,
              std::uint16_t today_year)
        : writer_(writer), module_base_(module_base), today_{today_day, today_year} {}

    std::vector<RingCase> lay_out() {
        lay_out_slots();
        lay_out_undated();
        lay_out_best_items();
        lay_out_clause_checks();
        return std::move(cases_);
    }

private:
    std::uint64_t item(RingItemLayout layout) { return lay_out_ring_item(writer_, layout); }
    std::uint64_t undated(std::int8_t grade, std::uint8_t type, std::uint16_t code = 0) {
        return item({.date = UNDATED, .code = code, .grade = grade, .type = type});
    }
    std::uint64_t ring(std::vector<std::uint64_t> walked, std::uint8_t head = 0) {
        return lay_out_walked_ring(writer_, head, walked);
    }
    std::uint64_t contract(std::uint64_t ring_address, std::uint8_t byte_57 = 0, std::uint8_t byte_c3 = 0,
                           G1StoredDate end = {}) {
        return lay_out_hook_contract(
            writer_, module_base_, reference_rvas(),
            {.ring = ring_address, .end = end, .byte_57 = byte_57, .byte_c3 = byte_c3});
    }

    // A ring's slots in the walk's order, by their indexes.
    void slots(std::string what, std::uint8_t count, std::uint8_t head, std::vector<std::uint64_t> indexes) {
        std::array<std::uint64_t, 10> items{};
        for (std::size_t i = 0; i < items.size(); ++i)
            items[i] = undated(0, static_cast<std::uint8_t>(i + 1));
        const std::uint64_t laid = lay_out_g1_history_ring(writer_, count, head, items);
        std::vector<std::uint64_t> addresses;
        for (std::uint64_t j : indexes)
            addresses.push_back(laid + 8 + 8 * j);
        cases_.push_back({RingSlots, std::move(what), {contract(laid)}, addresses.size(), {}, addresses, {}});
    }

    void lay_out_slots() {
        slots("head 8 and count 4 walk the slots 1, 0, 9 and 8", 4, 8, {1, 0, 9, 8});
        slots("head 0 and count 3 walk the slots 2, 1 and 0", 3, 0, {2, 1, 0});
        slots("a full ring from head 5 wraps after slot 9", 10, 5, {4, 3, 2, 1, 0, 9, 8, 7, 6, 5});
        slots("head 9 and count 1 is the head's slot alone", 1, 9, {9});
        cases_.push_back({RingSlots, "no ring", {contract(0)}, std::nullopt, {}, {}, {}});
        cases_.push_back({RingSlots,
                          "a ring where nothing is mapped",
                          {contract(NOWHERE)},
                          std::nullopt,
                          "ring count",
                          {},
                          {}});
        cases_.push_back({RingSlots,
                          "a ring of no items",
                          {contract(lay_out_g1_history_ring(writer_, 0, 3, {}))},
                          {},
                          {},
                          {},
                          {}});
    }

    void lay_out_undated() {
        const auto undated_case = [&](std::string what, G1StoredDate date, bool answer) {
            cases_.push_back(
                {RingItemUndated, std::move(what), {item({.date = date})}, answer ? 1u : 0u, {}, {}, {}});
        };
        undated_case("day 1 of 1900", UNDATED, true);
        undated_case("day 1 of 1900 with the day word's upper bits set", UNDATED_HIGH_BITS, true);
        undated_case("day 2 of 1900", {2, 1900}, false);
        undated_case("day 1 of 1901", {1, 1901}, false);
        undated_case("today", today_, false);
    }

    // The best item's paths: the first point's true answers true at once; after its false, one point per
    // undated item of grade -2 or more, in the walk's order.
    void best(std::string what, std::uint64_t laid, std::vector<RingPath> paths) {
        cases_.push_back({RingBestItem, what, {laid}, std::nullopt, std::string(OUTSIDE), {}, {}});
        cases_.push_back(
            {RingBestItemPaths, std::move(what), {laid}, std::nullopt, {}, {}, std::move(paths)});
    }

    void lay_out_best_items() {
        best("no ring", contract(0), {{{0}, 0, {}}, {{1}, 1, {}}});
        best("bit 3 of the byte +0x57 answers true", contract(ring({undated(5, 1)}), FLAG_57_BIT_3),
             {{{0}, 1, {}}, {{1}, 1, {}}});
        best("a dated item and one of grade -3 meet no point",
             contract(ring({item({.date = today_, .grade = 5, .type = 1}), undated(-3, 1)})),
             {{{0}, 0, {}}, {{1}, 1, {}}});
        // Three undated items of grade 0: four points after a first false, one after a first true; grade 0
        // is never good enough.
        std::vector<RingPath> three;
        for (std::uint32_t a = 0; a < 2; ++a)
            for (std::uint32_t b = 0; b < 2; ++b)
                for (std::uint32_t c = 0; c < 2; ++c)
                    three.push_back({{0, a, b, c}, 0, {}});
        three.push_back({{1}, 1, {}});
        best("three undated items of grade 0", contract(ring({undated(0, 1), undated(0, 2), undated(0, 3)})),
             std::move(three));
        // Two of grade 5, types 1 then 12: the later of equal grades is best, and type 12 answers false.
        best("two items of grade 5, types 1 and 12", contract(ring({undated(5, 1), undated(5, 12)}, 7)),
             {{{0, 0, 0}, 0, {}}, {{0, 0, 1}, 1, {}}, {{0, 1, 0}, 0, {}}, {{0, 1, 1}, 0, {}}, {{1}, 1, {}}});
        best("a null slot is passed over", contract(ring({0, undated(5, 1)})),
             {{{0, 0}, 1, {}}, {{0, 1}, 0, {}}, {{1}, 1, {}}});
        best("an item where nothing is mapped", contract(ring({NOWHERE})),
             {{{0}, std::nullopt, "ring item year"}, {{1}, 1, {}}});
        // Types 19 and 20 never become best; a grade of 3 with type 11 answers true.
        best("types 19 and 20 passed over, grade 3 of type 11",
             contract(ring({undated(9, 19), undated(3, 11), undated(9, 20)})),
             {{{0, 0, 0, 0}, 1, {}},
              {{0, 0, 0, 1}, 1, {}},
              {{0, 0, 1, 0}, 0, {}},
              {{0, 0, 1, 1}, 0, {}},
              {{0, 1, 0, 0}, 1, {}},
              {{0, 1, 0, 1}, 1, {}},
              {{0, 1, 1, 0}, 0, {}},
              {{0, 1, 1, 1}, 0, {}},
              {{1}, 1, {}}});
    }

    // A person whose stored date at P +0xfc is `since`.
    std::uint64_t person(G1StoredDate since) {
        const G1Person laid = lay_out_g1_person(writer_, module_base_, reference_rvas(), {});
        write_g1_move_person(writer_, laid, {.since = since});
        return laid.person;
    }

    // A contract end date `x` days after today by the clause check's count (365 days a year), x from 1 to
    // 364.
    G1StoredDate after_today(std::uint16_t x) const {
        const std::uint16_t day = today_.day & 0x1ff;
        if (day + x <= 365) return {static_cast<std::uint16_t>(day + x), today_.year};
        return {static_cast<std::uint16_t>(day + x - 365), static_cast<std::uint16_t>(today_.year + 1)};
    }

    void clause(std::string what, std::uint64_t who, std::uint64_t laid, std::optional<std::uint64_t> value) {
        cases_.push_back({RingClauseCheck,
                          std::move(what),
                          {who, laid},
                          value,
                          value ? "" : std::string(OUTSIDE),
                          {},
                          {}});
    }
    void clause_paths(std::string what, std::uint64_t who, std::uint64_t laid, std::vector<RingPath> paths) {
        clause(what, who, laid, std::nullopt);
        cases_.push_back(
            {RingClauseCheckPaths, std::move(what), {who, laid}, std::nullopt, {}, {}, std::move(paths)});
    }

    void lay_out_clause_checks() {
        const std::uint64_t recent = person(today_);
        const std::uint64_t long_ago = person({today_.day, static_cast<std::uint16_t>(today_.year - 2)});
        // Without a ring the check goes on to the contract's own tests: no clauses, kind 0.
        clause("no ring, the person's date today", recent, contract(0), 1);
        clause("no ring, kind 3", recent, contract(0, 0, KIND_3), 0);
        clause("no ring, the person's date two years back, the contract 299 days on", long_ago,
               contract(0, 0, 0, after_today(299)), 0);
        clause("no ring, the person's date two years back, the contract 300 days on", long_ago,
               contract(0, 0, 0, after_today(300)), 1);
        clause("a ring of dated items meets no point", recent,
               contract(ring({item({.date = today_, .grade = 1, .type = 5})})), 1);
        // An undated item of grade 0 triggers the code walk on a false choice; code 0 ends it false.
        clause_paths("an undated item of code 0", recent, contract(ring({undated(0, 5)})),
                     {{{0}, 0, {}}, {{1}, 1, {}}});
        clause_paths("an undated item of code 240 lets the check go on", recent,
                     contract(ring({undated(1, 5, 240)})), {{{0}, 1, {}}, {{1}, 1, {}}});
        clause_paths("an item of type 8 is passed over", recent, contract(ring({undated(1, 8)})),
                     {{{0}, 1, {}}, {{1}, 1, {}}});
        clause_paths("a null slot before an undated item of code 0", recent,
                     contract(ring({0, undated(0, 5)})), {{{0}, 0, {}}, {{1}, 1, {}}});
        // Grade -2 consumes its point before it is passed over.
        clause_paths("an item of grade -2 before one of grade 0", recent,
                     contract(ring({undated(-2, 5), undated(0, 5)})),
                     {{{0, 0}, 0, {}}, {{0, 1}, 1, {}}, {{1, 0}, 0, {}}, {{1, 1}, 1, {}}});
        clause_paths("a triggering item and a kind-3 contract", recent,
                     contract(ring({undated(0, 5, 18)}), 0, KIND_3), {{{0}, 0, {}}, {{1}, 0, {}}});
    }

    GameWriter& writer_;
    std::uint64_t module_base_;
    G1StoredDate today_;
    std::vector<RingCase> cases_;
};

} // namespace ring_world
} // namespace

std::string_view ring_routine_name(RingRoutine routine) {
    switch (routine) {
    case RingRoutine::RingSlots:
        return "contract_ring_slots";
    case RingRoutine::RingItemUndated:
        return "ring_item_undated";
    case RingRoutine::RingClauseCheck:
        return "contract_ring_clause_check";
    case RingRoutine::RingClauseCheckPaths:
        return "contract_ring_clause_check (enumerated)";
    case RingRoutine::RingBestItem:
        return "contract_ring_best_item";
    case RingRoutine::RingBestItemPaths:
        return "contract_ring_best_item (enumerated)";
    }
    return "?";
}

std::vector<RingCase> lay_out_ring_world(GameWriter& writer, std::uint64_t module_base,
                                         std::uint16_t today_day, std::uint16_t today_year) {
    return ring_world::RingWorld(writer, module_base, today_day, today_year).lay_out();
}

} // namespace tessary::testkit::synthetic
