#include "db/queries/player_filter.hpp"

#include <nlohmann/json.hpp>

#include "json/describe.hpp"

namespace tessary::db::queries {

namespace {

bool reveals_ability(const std::optional<std::string>& sort_by) {
    if (!sort_by) return true;
    const std::string& key = *sort_by;
    if (key == "rec_score" || key == "ca" || key == "pa") return true;
    return key.starts_with("top_") && key.ends_with("_pct");
}

} // namespace

PlayerFilter strip_ability_criteria(const PlayerFilter& filter) {
    PlayerFilter stripped = filter;
    stripped.ca_min.reset();
    stripped.ca_max.reset();
    stripped.pa_min.reset();
    stripped.pa_max.reset();
    stripped.role_fit_min.reset();
    stripped.role_fit_max.reset();
    stripped.role_attr_weights.clear();
    stripped.rec_score_min.reset();
    stripped.gem_only.reset();
    if (reveals_ability(stripped.sort_by)) stripped.sort_by = "value";
    return stripped;
}

} // namespace tessary::db::queries

namespace tessary::json {

// A pair is a two-element array: the key text, then an i32.
Result<db::queries::AttrPair> Decoder<db::queries::AttrPair>::decode(const Value& value) {
    constexpr std::string_view expected = "a tuple of size 2";
    if (!value.is_array()) return fail(invalid_type(value, expected));
    if (value.size() != 2) return fail(invalid_length(value.size(), expected));
    db::queries::AttrPair pair;
    pair.key = TRY(Decoder<std::string>::decode(value[0]));
    pair.value = TRY(Decoder<std::int32_t>::decode(value[1]));
    return pair;
}

} // namespace tessary::json
