/*
 * Runs the relation and record lookup routines from a line of text. relation_port_reader picks a
 * reader by name, the reader takes its arguments, and the closure it returns makes the ported
 * call. The two record routines share record_form, which turns the line's first argument into the
 * form.
 */
#include "relation_port_lines.hpp"

#include <cstdint>
#include <map>
#include <string>

#include "interest27/native/club_record_lookup.hpp"
#include "interest27/native/person_relations.hpp"

namespace tessary::testkit::probe {

namespace {
namespace relation_lines {

namespace ported = interest27::native;

// The lookup's form by its word; a word of neither form fails the line.
ported::RecordLookupForm record_form(PortArguments& args) {
    const std::string_view word = args.word("a record lookup form");
    if (word == "slot19") return ported::RecordLookupForm::Slot19;
    // An empty word gets past this test and ends up as Manager without a call to fail here. A word
    // such as slot18 is neither empty nor a known form, so it does fail.
    if (word != "manager" && !word.empty()) args.fail("the record lookup form is manager or slot19");
    return ported::RecordLookupForm::Manager;
}

// A zero club or contract gets no special treatment here; it goes to the ported routine as it is.
PortRun person_links_relations(PortArguments& args, const PortScope& scope) {
    const std::uint64_t other = args.u64("an other club");
    const std::uint64_t contract = args.u64("a contract");
    const std::int32_t score = args.i32("a score");
    return [scope, other, contract, score] {
        return port_answer(
            ported::person_links_relations(*scope.source, scope.context, other, contract, score),
            signed_decimal);
    };
}

PortRun days_until_date(PortArguments& args, const PortScope& scope) {
    const std::uint16_t day = args.u16("a day word");
    const std::uint16_t year = args.u16("a year");
    return [scope, day, year] {
        return port_answer(ported::days_until_date(*scope.source, scope.context.module_base, day, year),
                           signed_decimal);
    };
}

// The form has to be read first, because record_form takes the next word and the numbers follow
// it. The three numbers share one type, so only their order tells table, person and team apart.
PortRun club_record_lookup(PortArguments& args, const PortScope& scope) {
    const ported::RecordLookupForm form = record_form(args);
    const std::uint64_t records = args.u64("a record table");
    const std::uint64_t person = args.u64("a person sub-object");
    const std::uint64_t team = args.u64("a first team");
    return [scope, form, records, person, team] {
        return port_answer(
            ported::club_record_lookup(*scope.source, scope.context.module_base, form, records, person, team),
            hex);
    };
}

PortRun record_kind(PortArguments& args, const PortScope& scope) {
    const ported::RecordLookupForm form = record_form(args);
    const std::uint64_t record = args.u64("a record");
    return [scope, form, record] {
        return port_answer(ported::record_kind(*scope.source, scope.context.module_base, form, record),
                           decimal);
    };
}

const std::map<std::string, PortReader, std::less<>>& relation_readers() {
    static const std::map<std::string, PortReader, std::less<>> readers = {
        {"person_links_relations", person_links_relations},
        {"days_until_date", days_until_date},
        {"club_record_lookup", club_record_lookup},
        {"record_kind", record_kind},
        {"record_lazy_value", on_plain_object<ported::record_lazy_value, hex, "a record">},
    };
    // Returning a reference is sound because the static map outlives the call.
    return readers;
}

} // namespace relation_lines
} // namespace

PortReader relation_port_reader(std::string_view routine) {
    const auto& readers = relation_lines::relation_readers();
    // std::less<> allows the search by string_view without building a std::string key.
    auto found = readers.find(routine);
    return found == readers.end() ? nullptr : found->second;
}

} // namespace tessary::testkit::probe
