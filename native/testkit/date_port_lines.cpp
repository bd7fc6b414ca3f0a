/*
 * Gives the date, age, contract and season phase routines their probe lines. Most of them read
 * game memory through the scope's source and answer through port_answer. Two are pure arithmetic
 * on the words of the line: they ignore the scope and build their answer text themselves. Where a
 * date is given in words it is a day followed by a year, and other routines take the address of a
 * date or an object instead. date_port_reader finds the reader by name.
 */
#include "date_port_lines.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "interest27/native/contract_accessors.hpp"
#include "interest27/native/contract_expiry.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/season_phase.hpp"

namespace tessary::testkit::probe {

namespace {
namespace date_lines {

namespace ported = interest27::native;

PortRun read_game_today(PortArguments&, const PortScope& scope) {
    return [scope] {
        return port_answer(ported::read_game_today(*scope.source, scope.context.module_base), game_date);
    };
}

// Has the same inputs and the same answer format as read_game_today but calls a different routine,
// so the two answers can be compared directly.
PortRun read_today_date(PortArguments&, const PortScope& scope) {
    return [scope] {
        return port_answer(ported::read_today_date(*scope.source, scope.context.module_base), game_date);
    };
}

PortRun read_game_date(PortArguments& args, const PortScope& scope) {
    // The date is read at exactly this address; the module base plays no part.
    std::uint64_t address = args.u64("an address");
    return
        [scope, address] { return port_answer(ported::read_game_date(*scope.source, address), game_date); };
}

PortRun read_person_dob(PortArguments& args, const PortScope& scope) {
    std::uint64_t person = args.u64("a person sub-object");
    bool variant = args.boolean("a class variant");
    return [scope, person, variant] {
        // Answered in hexadecimal and not through game_date, so the line shows the number the
        // routine returned and not a formatted date.
        return port_answer(ported::read_person_dob(*scope.source, person, variant), hex);
    };
}

PortRun person_age_years(PortArguments& args, const PortScope& scope) {
    std::uint64_t person = args.u64("a person sub-object");
    bool variant = args.boolean("a class variant");
    // The date to measure the age at comes from the line, not from the ctx line's day and year, so
    // an age can be asked for on another date without changing the context.
    std::uint16_t day = args.u16("a day");
    std::uint16_t year = args.u16("a year");
    return [scope, person, variant, day, year] {
        return port_answer(ported::person_age_years(*scope.source, person, variant, day, year), decimal);
    };
}

PortRun whole_years_between(PortArguments& args, const PortScope&) {
    // The birth date comes first, then the date to measure to. All four words are 16-bit values,
    // so exchanging the two dates would compile and ask a different question.
    std::uint16_t birth_day = args.u16("a day");
    std::uint16_t birth_year = args.u16("a year");
    std::uint16_t day = args.u16("a day");
    std::uint16_t year = args.u16("a year");
    return [birth_day, birth_year, day, year] {
        std::optional<std::uint16_t> years = ported::whole_years_between(birth_day, birth_year, day, year);
        // The routine returns a plain optional, so the run writes the "value" prefix itself: 24
        // years give "value 24", and an empty optional gives the text of nothing(). The
        // parentheses are needed because + binds tighter than the conditional.
        return "value " + (years ? decimal(*years) : nothing());
    };
}

PortRun days_to_today(PortArguments& args, const PortScope& scope) {
    // Takes the address of a stored date, while days_since_game_date takes the day and year
    // themselves. Both get the module base and answer a signed count.
    std::uint64_t address = args.u64("an address");
    return [scope, address] {
        return port_answer(ported::days_to_today(*scope.source, scope.context.module_base, address),
                           signed_decimal);
    };
}

PortRun contract_clause_present(PortArguments& args, const PortScope& scope) {
    std::uint64_t contract = args.u64("a contract");
    // The clause type is a single byte, and the answer says whether such a clause is present, not
    // where it is or what it holds.
    std::uint8_t type = args.u8("a clause type");
    return [scope, contract, type] {
        return port_answer(ported::contract_clause_present(*scope.source, contract, type), boolean);
    };
}

PortRun id_refs_release_check(PortArguments& args, const PortScope& scope) {
    std::uint64_t s = args.u64("an address S");
    return [scope, s] {
        // The formatter is nothing, so a check that completes is answered without a value of its
        // own.
        return port_answer(ported::id_refs_release_check(*scope.source, scope.context.module_base, s),
                           nothing);
    };
}

PortRun days_since_game_date(PortArguments& args, const PortScope& scope) {
    // Day before year, in the order the routine takes them; both are unsigned 16-bit values,
    // though the answer is signed.
    std::uint16_t day = args.u16("a day");
    std::uint16_t year = args.u16("a year");
    return [scope, day, year] {
        return port_answer(ported::days_since_game_date(*scope.source, scope.context.module_base, day, year),
                           signed_decimal);
    };
}

PortRun date_year_day_math(PortArguments& args, const PortScope&) {
    // Three dates follow one another: today, the start and the end, each as day then year. The six
    // words share one type, so a swapped pair would not be caught by the compiler; the two flags
    // come last.
    std::uint16_t today_day = args.u16("a day");
    std::uint16_t today_year = args.u16("a year");
    std::uint16_t start_day = args.u16("a day");
    std::uint16_t start_year = args.u16("a year");
    std::uint16_t end_day = args.u16("a day");
    std::uint16_t end_year = args.u16("a year");
    bool after = args.boolean("an after flag");
    bool closing = args.boolean("a closing flag");
    // Copies the eight parsed values into the run. The scope is not captured, so this line needs
    // no memory source.
    return [=] {
        return "value " + decimal(ported::date_year_day_math(today_day, today_year, start_day, start_year,
                                                             end_day, end_year, after, closing));
    };
}

const std::map<std::string_view, PortReader>& date_readers() {
    // Entries that name a template cover the routines needing one contract address. The formatter
    // given there decides how the answer reads: a number, a date or true and false.
    static const std::map<std::string_view, PortReader> readers = {
        // Dates and ages.
        {"read_game_today", read_game_today},
        {"read_game_date", read_game_date},
        {"read_person_dob", read_person_dob},
        {"person_age_years", person_age_years},
        {"whole_years_between", whole_years_between},
        {"days_to_today", days_to_today},
        // The evaluators' contract accessors.
        {"contract_clause_present", contract_clause_present},
        {"contract_byte_54", on_based_object<ported::contract_byte_54, decimal, "a contract">},
        {"evaluator_contract_byte_57",
         on_based_object<ported::evaluator_contract_byte_57, decimal, "a contract">},
        {"evaluator_contract_byte_c3",
         on_based_object<ported::evaluator_contract_byte_c3, decimal, "a contract">},
        {"contract_date", on_based_object<ported::contract_date, game_date, "a contract">},
        {"contract_date_unset", on_plain_object<ported::contract_date_unset, boolean, "a contract">},
        {"id_refs_release_check", id_refs_release_check},
        // The contract's date and expiry test, today's date and the days since a date.
        {"contract_byte_56", on_based_object<ported::contract_byte_56, decimal, "a contract">},
        {"contract_date_dword", on_based_object<ported::contract_date_dword, game_date, "a contract">},
        {"contract_expiry_near", on_based_object<ported::contract_expiry_near, boolean, "a contract">},
        {"read_today_date", read_today_date},
        {"days_since_game_date", days_since_game_date},
        // The season phase.
        {"date_year_day_math", date_year_day_math},
    };
    return readers;
}

} // namespace date_lines
} // namespace

PortReader date_port_reader(std::string_view routine) {
    const auto& readers = date_lines::date_readers();
    auto found = readers.find(routine);
    // The match is on the exact name, and a null reader tells the caller that this table has no
    // such routine.
    return found == readers.end() ? nullptr : found->second;
}

} // namespace tessary::testkit::probe
