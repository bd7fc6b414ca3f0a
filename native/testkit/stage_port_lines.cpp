/*
 * Offers the stage queries by name, and holds the helpers for signed bytes and stage position
 * records that the settings and stage-position lines use too. The lookup gives a reader; the
 * reader turns the line's words into typed values and returns a run, which calls the query and
 * formats its result. Queries on a single address come from shared templates, while those with
 * further arguments have readers here.
 */
#include "stage_port_lines.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "interest27/native/stage_queries.hpp"

namespace tessary::testkit::probe {

namespace {
namespace stage_lines {

namespace ported = interest27::native;

// The count goes before the items, so an empty list answers "0" and not an empty text; two items
// give "2" and then both values.
std::string pointer_list(const std::vector<std::uint64_t>& items) {
    std::string text = decimal(items.size());
    for (const std::uint64_t item : items)
        text += ' ' + hex(item);
    return text;
}

// A byte is shown as a number, so 0x2f comes out as 47.
std::string byte_value(std::uint8_t value) {
    return decimal(value);
}

PortRun read_pointer_list(PortArguments& args, const PortScope& scope) {
    const std::uint64_t address = args.u64("an address");
    // The label is turned into a Refusal while the line is read; the run only passes it on.
    const ported::Refusal label = args.label();
    return [scope, address, label] {
        return port_answer(ported::read_pointer_list(*scope.source, address, label), pointer_list);
    };
}

PortRun sub_stage_slot_flag(PortArguments& args, const PortScope& scope) {
    const std::uint64_t sub_stage = args.u64("a sub-stage");
    const std::uint64_t slot = args.u64("a slot");
    return [scope, sub_stage, slot] {
        return port_answer(
            ported::sub_stage_slot_flag(*scope.source, scope.context.module_base, sub_stage, slot), boolean);
    };
}

PortRun team_competition_record(PortArguments& args, const PortScope& scope) {
    const std::uint64_t team = args.u64("a team");
    const std::uint64_t competition = args.u64("a competition");
    // Held to one byte, unlike the two 64-bit values before it; the routine works without the
    // module base.
    const std::uint8_t stage_byte = args.u8("a stage byte");
    return [scope, team, competition, stage_byte] {
        return port_answer(ported::team_competition_record(*scope.source, team, competition, stage_byte),
                           hex);
    };
}

const std::map<std::string, PortReader, std::less<>>& stage_readers() {
    static const std::map<std::string, PortReader, std::less<>> readers = {
        {"read_pointer_list", read_pointer_list},
        {"settings_rule_kind", on_based_object<ported::settings_rule_kind, byte_value, "a settings rule">},
        {"sub_stage_rule_460", on_based_object<ported::sub_stage_rule_460, hex, "a sub-stage">},
        {"sub_stage_rule_4a8", on_based_object<ported::sub_stage_rule_4a8, byte_value, "a sub-stage">},
        {"sub_stage_rule_4a0", on_based_object<ported::sub_stage_rule_4a0, signed_decimal, "a sub-stage">},
        {"sub_stage_settings", on_based_object<ported::sub_stage_settings, hex, "a sub-stage">},
        {"sub_stage_kind_2f0", on_based_object<ported::sub_stage_kind_2f0, byte_value, "a sub-stage">},
        {"sub_stage_slot_flag", sub_stage_slot_flag},
        {"league_stage_competition_stage",
         on_based_object<ported::league_stage_competition_stage, hex, "a league stage">},
        {"stage_kind_jump", on_based_object<ported::stage_kind_jump, boolean, "a stage">},
        {"stage_live", on_based_object<ported::stage_live, boolean, "a stage">},
        {"team_competition_record", team_competition_record},
        {"stage_kind_excluded", on_plain_object<ported::stage_kind_excluded, boolean, "a stage">},
    };
    return readers;
}

} // namespace stage_lines
} // namespace

PortReader stage_port_reader(std::string_view routine) {
    const auto& readers = stage_lines::stage_readers();
    auto found = readers.find(routine);
    return found == readers.end() ? nullptr : found->second;
}

std::int8_t signed_byte(PortArguments& args, std::string_view what) {
    // Read as 16 bits so that the range can be tested before narrowing: 200 is still 200 here and
    // is complained of, where a plain cast to eight bits would give -56.
    const std::int16_t wide = args.i16(what);
    if (wide < -128 || wide > 127) args.fail(fmt::format("{} is out of range ({})", what, wide));
    return static_cast<std::int8_t>(wide);
}

// The byte fields come out as numbers, since fmt prints signed and unsigned char as integers. An
// entry of 4096 is written 0x1000.
std::string stage_position_text(const interest27::native::StagePosition& record) {
    return fmt::format("{} {} {:#x} {} {} {} {}", record.first_id, record.second_id, record.entry,
                       record.value, record.kind, record.position, record.extra);
}

interest27::native::StagePosition stage_position_argument(PortArguments& args) {
    interest27::native::StagePosition record;
    // The 7 has to equal the number of fields read below. From 5,6,0,3,2,-1,0 the position becomes
    // -1 and the extra byte 0, and stage_position_text prints the record as "5 6 0x0 3 2 -1 0".
    args.record("a stage position record", 7);
    record.first_id = args.u32("a first id");
    record.second_id = args.u32("a second id");
    record.entry = args.u64("an entry");
    record.value = args.u16("a value");
    record.kind = args.u8("a kind");
    record.position = signed_byte(args, "a position");
    record.extra = args.u8("an extra byte");
    return record;
}

} // namespace tessary::testkit::probe
