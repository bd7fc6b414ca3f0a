#pragma once

#include "app/managed_states.hpp"
#include "core/result.hpp"

namespace tessary::db {

// The query's answer on the open save, or `empty` while none is open. The lock is let go before the
// dispatcher writes the answer.
template <class T, class Query> Result<T> on_open_save(app::SaveDb& save, T empty, Query&& query) {
    auto guard = TRY(save.lock());
    if (!*guard) return empty;
    return query(**guard);
}

} // namespace tessary::db
