#pragma once

#include <string>
#include <string_view>

// Who among the save's persons belongs in no squad: staff only (a live staff row, not a player-coach) or
// gone from the save. Player-coaches stay squad players, so this is not the player search's staff filter.
namespace tessary::db::queries {

// "({alias}.is_player_coach = 0 AND EXISTS (SELECT 1 FROM staff s WHERE s.uid = {alias}.uid AND s.in_save =
// 1))": true for a person with a staff row still in the save who is not a player-coach. The staff alias is
// `s`, so the caller's alias must be another.
std::string is_staff_only_sql(std::string_view alias);

// "({alias}.in_save = 0 OR {is_staff_only_sql(alias)})": true for a person no longer in the save or staff
// only.
std::string gone_or_staff_only_sql(std::string_view alias);

} // namespace tessary::db::queries
