/*
 * Answers the profile-run line by evaluating a callback under the chosen profile and reporting
 * that profile's label, or the refusal code.
 */
#include "build_run_port_lines.hpp"

#include <string>

#include "fm27build/build_run.hpp"

namespace tessary::testkit::probe {

namespace {
namespace build_run_lines {

PortRun install_build_profile(PortArguments& args, const PortScope&) {
    std::string digest(args.word("a digest"));
    bool experimental = args.boolean("the experimental option");
    return [digest, experimental] {
        fm27build::BuildRunSettings settings;
        settings.experimental = experimental;
        // The label is read inside the callback, where the chosen profile is in force, and copied
        // into a string so that it outlasts the run.
        auto installed = fm27build::run_on_build(digest, settings, [] {
            return std::string(interest27::native::active_build_profile().get().label);
        });
        if (!installed) return "refusal " + std::string(installed.error());
        return "value " + *installed;
    };
}

} // namespace build_run_lines
} // namespace

PortReader build_run_port_reader(std::string_view routine) {
    if (routine == "install_build_profile") return build_run_lines::install_build_profile;
    return nullptr;
}

} // namespace tessary::testkit::probe
