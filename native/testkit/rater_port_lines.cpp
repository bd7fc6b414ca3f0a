/*
 * Lets a line of text run one rater routine by name. rater_port_reader looks the name up in a
 * static table; the reader it returns takes the arguments in order and gives back a closure that
 * makes the ported call later. Readers written out here serve routines with their own mix of
 * arguments, while template instances in the table cover the common shapes. Results go out through
 * a formatter chosen per routine, which must suit the routine's result type.
 */
#include "rater_port_lines.hpp"

#include <map>

#include "interest27/native/form_adjustment.hpp"
#include "interest27/native/rater_estimate.hpp"
#include "interest27/native/rater_view.hpp"
#include "interest27/native/staff_job_level.hpp"

namespace tessary::testkit::probe {

namespace {
namespace rater_lines {

namespace ported = interest27::native;

// The two flags are both bool and stand side by side, so swapping them, in the reads or in the
// call, would compile and quietly skip the wrong step. The form flag comes first in both places.
PortRun rater_estimate(PortArguments& args, const PortScope& scope) {
    std::uint8_t type = args.u8("an estimate type");
    std::uint64_t rater = args.u64("a rater");
    bool skip_form = args.boolean("a flag to skip the form");
    bool skip_club_check = args.boolean("a flag to skip the club check");
    return [scope, type, rater, skip_form, skip_club_check] {
        return port_answer(
            ported::rater_estimate(*scope.source, scope.context, type, rater, skip_form, skip_club_check),
            signed_decimal);
    };
}

// The module base stands between the candidate and the index in the ported call, although the line
// gives those two next to each other.
PortRun contract_attribute_byte(PortArguments& args, const PortScope& scope) {
    std::uint64_t candidate = args.u64("a candidate");
    std::uint8_t index = args.u8("an attribute index");
    return [scope, candidate, index] {
        return port_answer(
            ported::contract_attribute_byte(*scope.source, candidate, scope.context.module_base, index),
            decimal);
    };
}

// Takes nothing from the line: the source and the module base are enough, and game_date turns the
// result into text.
PortRun read_today(PortArguments&, const PortScope& scope) {
    return [scope] {
        return port_answer(ported::read_today(*scope.source, scope.context.module_base), game_date);
    };
}

// The mode is a number and the flag a bool, but C++ converts between them silently, so the order
// of the last two arguments needs the same care as in rater_estimate.
PortRun rater_staff_path(PortArguments& args, const PortScope& scope) {
    std::uint64_t rater_sub_object = args.u64("a rater sub-object");
    std::uint8_t mode = args.u8("a mode");
    bool skip_club_check = args.boolean("a flag to skip the club check");
    return [scope, rater_sub_object, mode, skip_club_check] {
        return port_answer(
            ported::rater_staff_path(*scope.source, scope.context, rater_sub_object, mode, skip_club_check),
            signed_decimal);
    };
}

// Both objects are plain 64-bit numbers, and the rater's sub-object must come before the staff
// object. There is no mode to read here, unlike in rater_staff_path.
PortRun rater_mode1_estimate(PortArguments& args, const PortScope& scope) {
    std::uint64_t rater_sub_object = args.u64("a rater sub-object");
    std::uint64_t staff = args.u64("a staff object");
    return [scope, rater_sub_object, staff] {
        return port_answer(
            ported::rater_mode1_estimate(*scope.source, scope.context, rater_sub_object, staff),
            signed_decimal);
    };
}

// The rater's club, the fit and the estimate all come from the line and are not worked out here,
// so the shading can be tried alone on chosen numbers. The fit precedes the estimate, and both are
// signed 32-bit.
PortRun staff_fit_shading(PortArguments& args, const PortScope& scope) {
    std::uint64_t rater_sub_object = args.u64("a rater sub-object");
    std::uint64_t rater_club = args.u64("the rater's club");
    std::int32_t fit = args.i32("a fit");
    std::int32_t estimate = args.i32("an estimate");
    return [scope, rater_sub_object, rater_club, fit, estimate] {
        return port_answer(ported::staff_fit_shading(*scope.source, scope.context, rater_sub_object,
                                                     rater_club, fit, estimate),
                           signed_decimal);
    };
}

// A plain calculation on one number, with no memory source and no context, so the scope is unnamed
// and not captured. The result does not pass through port_answer; the closure writes the word
// value and the signed decimal itself.
PortRun estimate_points(PortArguments& args, const PortScope&) {
    std::int32_t units = args.i32("an estimate in units");
    return [units] { return "value " + signed_decimal(ported::estimate_points(units)); };
}

PortRun days_since_date_stamp(PortArguments&, const PortScope& scope) {
    return [scope] {
        return port_answer(ported::days_since_date_stamp(*scope.source, scope.context.module_base),
                           signed_decimal);
    };
}

// Needs neither the module base nor the context. The two offsets are handed over separately, the
// outer one first, and are not added to the object here.
PortRun vt3c0_contract(PortArguments& args, const PortScope& scope) {
    std::uint64_t object = args.u64("an object");
    std::uint64_t outer_offset = args.u64("an outer offset");
    std::uint64_t base_offset = args.u64("a base offset");
    return [scope, object, outer_offset, base_offset] {
        return port_answer(ported::vt3c0_contract(*scope.source, object, outer_offset, base_offset), hex);
    };
}

// The offset comes from the line as a full 64-bit number and is passed on without a range check.
PortRun ap_condition_byte(PortArguments& args, const PortScope& scope) {
    std::uint64_t ap = args.u64("an AP object");
    std::uint64_t offset = args.u64("an offset");
    return [scope, ap, offset] {
        return port_answer(ported::ap_condition_byte(*scope.source, ap, offset), decimal);
    };
}

// The estimate to judge is given on the line and not computed by rater_estimate, so the judgement
// can be tried on any signed 32-bit value.
PortRun rater_judgement(PortArguments& args, const PortScope& scope) {
    std::uint64_t rater = args.u64("a rater");
    std::int32_t value = args.i32("an estimate");
    return [scope, rater, value] {
        return port_answer(ported::rater_judgement(*scope.source, scope.context, rater, value),
                           signed_decimal);
    };
}

// Here the module base comes before the object, whereas contract_attribute_byte takes it after the
// candidate. Check the order before copying one call to write another.
PortRun staff_attribute(PortArguments& args, const PortScope& scope) {
    std::uint64_t staff = args.u64("a staff object");
    std::uint64_t offset = args.u64("an offset");
    return [scope, staff, offset] {
        return port_answer(ported::staff_attribute(*scope.source, scope.context.module_base, staff, offset),
                           decimal);
    };
}

// There are two calls in one expression: the first binds the source, the candidate and the module
// base into a callable, and the second asks that callable for one attribute number. The callable
// is a temporary, made anew on each run of the closure.
PortRun attribute_reader(PortArguments& args, const PortScope& scope) {
    std::uint64_t candidate = args.u64("a candidate");
    std::uint8_t number = args.u8("an attribute number");
    return [scope, candidate, number] {
        return port_answer(
            ported::attribute_reader(*scope.source, candidate, scope.context.module_base)(number),
            signed_decimal);
    };
}

// The keys are string_views, which own no text. That works because they view string literals,
// which last as long as the program; a key built at run time would be left dangling. For
// league_rating_mean the formatter is a lambda that tests whether the optional holds a value, so a
// mean of 0.0 is still printed as a number and only a missing one becomes nothing(). on_pair may
// leave its formatter out, as candidate_list_guard does, while staff_job_level names
// signed_decimal.
const std::map<std::string_view, PortReader, std::less<>>& rater_readers() {
    static const std::map<std::string_view, PortReader, std::less<>> readers = {
        // The rater estimate and the candidate's readers.
        {"rater_estimate", rater_estimate},
        {"stored_estimate", on_object<ported::stored_estimate, signed_decimal, "a candidate">},
        {"estimate_from_ca", on_object<ported::estimate_from_ca, signed_decimal, "a candidate">},
        {"candidate_ca", on_object<ported::candidate_ca, signed_decimal, "a candidate">},
        {"candidate_ca_byte", on_object<ported::candidate_ca_byte, decimal, "a candidate">},
        {"candidate_value_260", on_object<ported::candidate_value_260, signed_decimal, "a candidate">},
        {"contract_attribute_byte", contract_attribute_byte},
        {"contract_150", on_object<ported::contract_150, decimal, "a candidate">},
        {"person_vt680", on_object<ported::person_vt680, hex, "a person">},
        {"read_today", read_today},
        // The rater's view of a candidate and its small routines.
        {"rater_staff_path", rater_staff_path},
        {"rater_mode1_estimate", rater_mode1_estimate},
        {"staff_fit_shading", staff_fit_shading},
        {"estimate_points", estimate_points},
        {"rater_staff_object", on_plain_object<ported::rater_staff_object, hex, "a rater sub-object">},
        {"days_since_date_stamp", days_since_date_stamp},
        {"object_employer_club", on_based_object<ported::object_employer_club, hex, "an object">},
        {"vt3c0_contract", vt3c0_contract},
        {"rater_club_team0", on_based_object<ported::rater_club_team0, hex, "a rater sub-object">},
        {"candidate_contract_team", on_based_object<ported::candidate_contract_team, hex, "a candidate">},
        {"candidate_list_guard", on_pair<ported::candidate_list_guard, "a candidate", "a club">},
        {"ap_condition_byte", ap_condition_byte},
        // The form adjustment.
        {"rater_judgement", rater_judgement},
        {"league_rating_mean",
         on_plain_object<ported::league_rating_mean,
                         [](std::optional<double> mean) { return mean ? double_text(*mean) : nothing(); },
                         "a statistics block">},
        {"read_k_f64", on_plain_object<ported::read_k_f64, double_text, "an address">},
        // The staff job level and its readers.
        {"staff_job_level",
         on_pair<ported::staff_job_level, "a staff object", "a candidate", signed_decimal>},
        {"staff_specialism", on_based_object<ported::staff_specialism, decimal, "a staff object">},
        {"staff_attribute", staff_attribute},
        {"manager_style_code", on_based_object<ported::manager_style_code, decimal, "a manager">},
        {"stats_pair_sum", on_based_object<ported::stats_pair_sum, signed_decimal, "a statistics object">},
        {"stat_sum", on_based_object<ported::stat_sum, signed_decimal, "a statistics record">},
        {"attribute_reader", attribute_reader},
    };
    return readers;
}

} // namespace rater_lines
} // namespace

PortReader rater_port_reader(std::string_view routine) {
    const auto& readers = rater_lines::rater_readers();
    // The name must match a key exactly, including case. The end iterator has no entry behind it,
    // so it is tested before second is read.
    auto found = readers.find(routine);
    return found == readers.end() ? nullptr : found->second;
}

} // namespace tessary::testkit::probe
