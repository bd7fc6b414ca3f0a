#include "recruit27/imports.hpp"

namespace tessary::recruit27 {

ImportFamily classify_import(std::string_view) {
    return UNMODELLED_IMPORT;
}

HookOutcome model_import(RunEnv&, Machine&, std::uint64_t rip) {
    return HookOutcome::stopping(StopReason::external(rip));
}

} // namespace tessary::recruit27
