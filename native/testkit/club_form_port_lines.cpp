/*
 * Gives the club form, objective and person attribute routines their probe lines. Readers parse
 * their words first and capture the values by copy, so the PortRun they return no longer needs the
 * PortArguments. The one argument of variable length, the list of attribute offsets, has a parser
 * of its own, which reports a bad list through the same PortArguments. club_form_port_reader finds
 * the reader by exact name.
 */
#include "club_form_port_lines.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "interest27/native/club_objective_test.hpp"
#include "interest27/native/club_relations_form.hpp"

namespace tessary::testkit::probe {

namespace {
namespace club_form_lines {

namespace ported = interest27::native;

PortRun club_relations_form(PortArguments& args, const PortScope& scope) {
    const std::uint64_t other = args.u64("an other club");
    const std::int32_t score = args.i32("a score");
    return [scope, other, score] {
        // The other club goes before the context in this call and in club_objective_test, while
        // the person the term is about comes with the context.
        return port_answer(ported::club_relations_form(*scope.source, other, scope.context, score),
                           signed_decimal);
    };
}

PortRun club_objective_test(PortArguments& args, const PortScope& scope) {
    const std::uint64_t other = args.u64("an other club");
    const std::int32_t score = args.i32("a score");
    return [scope, other, score] {
        return port_answer(ported::club_objective_test(*scope.source, other, scope.context, score),
                           signed_decimal);
    };
}

PortRun getter_field_address(PortArguments& args, const PortScope& scope) {
    // The three words are of the same 64-bit type, so swapping two of them would still compile and
    // would ask for another address.
    const std::uint64_t object = args.u64("an object");
    const std::uint64_t vbptr_offset = args.u64("a vbptr offset");
    const std::uint64_t field_offset = args.u64("a field offset");
    return [scope, object, vbptr_offset, field_offset] {
        return port_answer(ported::getter_field_address(*scope.source, object, vbptr_offset, field_offset),
                           hex);
    };
}

PortRun person_attribute_group(PortArguments& args, const PortScope& scope) {
    const std::uint64_t person = args.u64("a person");
    return [scope, person] {
        // The lambda takes the byte the routine answers and passes it to decimal as a number.
        return port_answer(ported::person_attribute_group(*scope.source, person),
                           [](std::uint8_t group) { return decimal(group); });
    };
}

// The offsets of one word joined by commas, at least one.
std::vector<std::uint16_t> offset_list(PortArguments& args) {
    std::vector<std::uint16_t> offsets;
    std::string_view rest = args.word("attribute offsets");
    // An empty word gives an empty list here, before the loop could hand an empty piece to the
    // parser.
    if (rest.empty()) return offsets;
    while (true) {
        // Each pass takes one offset off the front. For "4,7" the first finds the comma at index
        // 1, stores 4 and drops two characters; the second finds no comma, stores 7 and returns
        // both.
        const std::size_t comma = rest.find(',');
        // With no comma left, comma is npos and substr stops at the end of the word, which yields
        // the last offset. A trailing comma leaves an empty piece that still goes to the parser.
        const Parsed<std::uint64_t> offset = parse_unsigned(rest.substr(0, comma), "an attribute offset");
        if (!offset) {
            // The error is recorded on the arguments, and the offsets parsed so far are dropped
            // rather than returned as a partial list.
            args.fail(offset.error());
            return {};
        }
        // The range is tested on the 64-bit value, before the cast: 65535 passes, while 65536
        // would be cut to 0 and name another attribute.
        if (*offset > 0xffff) {
            args.fail("an attribute offset is a 16-bit value");
            return {};
        }
        offsets.push_back(static_cast<std::uint16_t>(*offset));
        if (comma == std::string_view::npos) return offsets;
        rest.remove_prefix(comma + 1);
    }
}

PortRun sum_person_attributes(PortArguments& args, const PortScope& scope) {
    const std::uint64_t person = args.u64("a person");
    const bool scaled = args.boolean("a scale flag");
    // Left non-const so that the capture below can move the vector; from a const one the move
    // would quietly become a copy.
    std::vector<std::uint16_t> offsets = offset_list(args);
    return [scope, person, scaled, offsets = std::move(offsets)] {
        return port_answer(ported::sum_person_attributes(*scope.source, person, scaled, offsets),
                           signed_decimal);
    };
}

const std::map<std::string_view, PortReader, std::less<>>& club_form_readers() {
    static const std::map<std::string_view, PortReader, std::less<>> readers = {
        {"club_relations_form", club_relations_form},
        {"club_form",
         on_object<ported::club_form, [](std::int8_t form) { return signed_decimal(form); }, "an objective">},
        {"competition_live", on_object<ported::competition_live, boolean, "a season">},
        {"relation_target_club", on_object<ported::relation_target_club, hex, "a relation target">},
        {"getter_field_address", getter_field_address},
        {"club_objective_test", club_objective_test},
        {"person_attribute_group", person_attribute_group},
        {"sum_person_attributes", sum_person_attributes},
    };
    return readers;
}

} // namespace club_form_lines
} // namespace

PortReader club_form_port_reader(std::string_view routine) {
    const auto& readers = club_form_lines::club_form_readers();
    const auto found = readers.find(routine);
    return found == readers.end() ? nullptr : found->second;
}

} // namespace tessary::testkit::probe
