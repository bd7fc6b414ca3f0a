#include "recruit27/thread_env.hpp"

namespace tessary::recruit27 {

StepVoid model_teb_tls(RunEnv&, Machine&, std::uint32_t, std::uint32_t) {
    return {};
}

} // namespace tessary::recruit27
