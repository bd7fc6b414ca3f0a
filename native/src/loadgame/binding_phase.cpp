#include "loadgame/binding_phase.hpp"

namespace tessary::loadgame {

LoadVoid run_binding_phase(LoadRun&) {
    // Nothing is bound or adopted yet: the save is handed over as the open save with empty adoption lists.
    return {};
}

} // namespace tessary::loadgame
