/*
 * Builds two SQL conditions as text, the second wrapping the first; the alias is pasted in
 * unquoted, so it must be a plain SQL name.
 */
#include "db/queries/staff_only.hpp"

#include <fmt/format.h>

namespace tessary::db::queries {

std::string is_staff_only_sql(std::string_view alias) {
    return fmt::format("({0}.is_player_coach = 0 AND EXISTS (SELECT 1 FROM staff s WHERE s.uid = {0}.uid AND "
                       "s.in_save = 1))",
                       alias);
}

std::string gone_or_staff_only_sql(std::string_view alias) {
    return fmt::format("({}.in_save = 0 OR {})", alias, is_staff_only_sql(alias));
}

} // namespace tessary::db::queries
