/*
 * Decides per nation whether names run surname first, then rewrites the assembled names of those
 * nations in the same statement. Only native_common names are sampled and only native_components
 * names are changed, so the rewrite does not feed its own sample. Players whose first name equals
 * their surname count in neither.
 */
#include "db/writers/name_order.hpp"

namespace tessary::db {

namespace {

// The thresholds stand in the text: a nation qualifies with 30 sampled names, 5% of them surname-first.
constexpr std::string_view SQL_APPLY_NAME_ORDER =
    "WITH stats AS ("
    "SELECT native_nation_id AS nid, COUNT(*) AS tot, "
    "SUM(CASE WHEN common_name = native_surname || ' ' || native_first THEN 1 ELSE 0 END) AS sf "
    "FROM player "
    "WHERE name_source = 'native_common' AND native_nation_id IS NOT NULL "
    "AND native_first IS NOT NULL AND native_surname IS NOT NULL AND native_first <> native_surname "
    "GROUP BY native_nation_id"
    ") "
    "UPDATE player SET common_name = native_surname || ' ' || native_first "
    "WHERE name_source = 'native_components' "
    "AND native_first IS NOT NULL AND native_surname IS NOT NULL AND native_first <> native_surname "
    "AND common_name = native_first || ' ' || native_surname "
    "AND native_nation_id IN (SELECT nid FROM stats WHERE tot >= 30 AND sf * 100 >= 5 * tot)";

} // namespace

Result<std::int64_t> apply_name_order(Connection& connection) {
    // With 40 sampled names, two surname-first ones qualify the nation (200 >= 200) and one does
    // not.
    auto statement = TRY(connection.prepare_cached(SQL_APPLY_NAME_ORDER));
    return statement.execute();
}

} // namespace tessary::db
