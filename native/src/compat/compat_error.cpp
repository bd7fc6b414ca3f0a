/*
 * Turns each kind of compatibility error into the one string that a command answers, by visiting
 * the variant.
 */
#include "compat/compat_error.hpp"

#include <fmt/format.h>

namespace tessary::compat {

namespace {
// Merges the lambdas into one callable for std::visit, so an alternative added to CompatError
// without a lambda here fails to compile.
template <class... F> struct Overloaded : F... { using F::operator()...; };
template <class... F> Overloaded(F...) -> Overloaded<F...>;
} // namespace

// Suspended has no detail but keeps its last colon, so it splits into as many parts as the others.
// Other gets no "compat:" prefix.
std::string CompatError::text() const {
    return std::visit(
        Overloaded{
            [](const FileUnverified& e) {
                return fmt::format("compat:file_unverified:{}:{}", e.list, e.found);
            },
            [](const WrongEdition& e) {
                return fmt::format("compat:wrong_edition:{}:{}", json_name(e.file_edition),
                                   json_name(e.active_edition));
            },
            [](const NotCertified& e) {
                return fmt::format("compat:not_certified:{}:{}", json_name(e.capability),
                                   json_name(e.edition));
            },
            [](const Suspended& e) { return fmt::format("compat:suspended:{}:", json_name(e.capability)); },
            [](const Other& e) { return e.text; },
        },
        error);
}

} // namespace tessary::compat
