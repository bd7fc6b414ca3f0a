// Tactic files as the import meets them: any member payload read as either edition's records and decoded
// into slots, and any text read back as a stored slot list.
#include <stdexcept>
#include <string>
#include <vector>

#include "fmf/container.hpp"
#include "fuzz_target.hpp"
#include "tactic/records.hpp"
#include "tactic/slots.hpp"
#include "tactic_builder.hpp"

namespace tessary::fuzz {
namespace {

// Both editions' targets end here. The parameter shares its name with the namespace, yet tactic::
// still finds the namespace, because a name before :: is looked up only among namespaces and
// types.
Outcome tactic_outcome(const Result<tactic::DecodedTactic>& tactic) {
    if (!tactic) return hash_outcome(tactic.error().substr(0, 48), 1);
    // The shape is the slot count, then each slot's two positions and whether each role is
    // present, not which role it is. One slot "GK" with "DC" out of possession and only an
    // in-possession role gives "1GK/DCr-".
    std::string shape = std::to_string(tactic->slots.size());
    for (const auto& slot : tactic->slots)
        shape += slot.slot + "/" + slot.oop_slot + (slot.ip_role ? "r" : "-") + (slot.oop_role ? "r" : "-");
    // The slots must be writable and read back as they were.
    auto text = tactic::write_slots_json(tactic->slots);
    // The check for text comes first because the read dereferences it. A text that does not read
    // back counts as a difference too, and the exception leaves the target.
    if (!text || tactic::read_stored_slots(*text) != tactic->slots)
        throw std::logic_error("slots do not round-trip");
    return hash_outcome(shape, 2);
}

Outcome run_fm26(Input input) {
    return tactic_outcome(tactic::parse_tactic_member(input, "fuzz"));
}

Outcome run_fm27(Input input) {
    return tactic_outcome(tactic::parse_tac_records(input, "fuzz"));
}

// Here the input is the stored JSON itself, with no tactic file before it. The list's length is
// hashed whole, so every length is an outcome of its own.
Outcome run_stored_slots(Input input) {
    auto slots = tactic::read_stored_slots(as_text(input));
    if (!slots) return hash_outcome(slots.error().substr(0, 60), 3);
    return hash_outcome(std::to_string(slots->size()), 4);
}

std::string payload_text(const fmf::Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

std::vector<std::string> payload_seeds(testkit::TacticEdition edition) {
    using namespace testkit;
    // Three records: the first two share a code but differ in their masks, and the second also
    // carries a gap. The third has no masks and a tail with only the top bit of 32 set. Members
    // left out take the spec's defaults.
    std::vector<TacRecordSpec> short_list{
        {.code = "01000000", .entry_masks = {"0000000000000000104000"}, .tail = 0, .pair_index = 0},
        {.code = "01000000", .entry_masks = {"0000000000000002008000"}, .tail = 0, .gap = {0x00, 0x11}},
        {.code = "00080000", .tail = 0x80000000u}};
    // From whole to bare: a full 4-4-2, the short list above, and a member header with no records
    // after it.
    return {payload_text(tactic_payload(edition, four_four_two_records())),
            payload_text(tactic_payload(edition, short_list)), payload_text(tactic_member_header(edition))};
}

std::vector<std::string> fm26_seeds() {
    return payload_seeds(testkit::TacticEdition::Fm26);
}

std::vector<std::string> fm27_seeds() {
    return payload_seeds(testkit::TacticEdition::Fm27);
}

std::vector<std::string> stored_slot_seeds() {
    using namespace testkit;
    auto tactic =
        tactic::parse_tactic_member(tactic_payload(TacticEdition::Fm26, four_four_two_records()), "seed");
    // The first seed is text the writer itself made, or an empty list if the tactic did not parse.
    // The next has its keys in another order, an unknown nested key and the largest 32-bit tail,
    // 4294967295; the last has a tail one above that.
    return {tactic ? *tactic::write_slots_json(tactic->slots) : "[]",
            R"([{"oopTail":4294967295,"ipTail":1,"oopSlot":"DC","slot":"GK","extra":[1,{"a":null}]}])",
            R"([{"slot":"GK","oopSlot":"GK","ipTail":4294967296,"oopTail":0}])"};
}

// The literal is split before "cat" because a hex escape takes every hex digit that follows:
// "\x01cat" would swallow the c and the a. The length 10 counts the zero byte inside, where a
// plain literal would end.
TESSARY_FUZZ_TARGET({.name = "tactic_fm26",
                     .run = &run_fm26,
                     .dictionary = {std::string("\x42\x00\x02", 3), std::string("\x01\x02\x02", 3),
                                    std::string("\x03\x01"
                                                "cat"
                                                "\x2E\x22\x00\x22\x42",
                                                10),
                                    std::string("\x01\x00\x00\x00", 4), std::string("\x00\x00\x20\x00", 4)},
                     .seeds = &fm26_seeds});

// The first and the long word match those of the FM26 target except for one byte, 0x44 in place of
// 0x42. The split literal and the explicit lengths are needed here for the same reasons.
TESSARY_FUZZ_TARGET({.name = "tactic_fm27",
                     .run = &run_fm27,
                     .dictionary = {std::string("\x44\x00\x02", 3), std::string("\x00\x01\x01", 3),
                                    std::string("\x03\x01"
                                                "cat"
                                                "\x2E\x22\x00\x22\x44",
                                                10),
                                    std::string("\x02", 1), std::string("\x80\x00\x00\x00", 4)},
                     .seeds = &fm27_seeds});

TESSARY_FUZZ_TARGET({.name = "stored_slots",
                     .run = &run_stored_slots,
                     .dictionary = {"\"slot\"", "\"oopSlot\"", "\"ipRole\"", "\"oopRole\"", "\"ipTail\"",
                                    "\"oopTail\"", "null", "4294967295", "4294967296", "[", "{", "}", "]",
                                    ":", ","},
                     .seeds = &stored_slot_seeds});

} // namespace
} // namespace tessary::fuzz
