#pragma once

// The JSON value of the whole back end. Only the forward declaration lives here so that headers which
// merely pass values around stay cheap; code that builds or inspects values includes <nlohmann/json.hpp>.
#include <nlohmann/json_fwd.hpp>

namespace tessary::json {

// Objects keep their members in insertion order: the order of an answer's members is part of the protocol.
using Value = nlohmann::ordered_json;

} // namespace tessary::json
