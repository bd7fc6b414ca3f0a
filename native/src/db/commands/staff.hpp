#pragma once

#include <vector>

#include "app/command.hpp"

namespace tessary::db {

// The registry rows of the staff search and profile: db_query_staff, db_query_staff_counted,
// db_count_staff and db_staff_tessary.
std::vector<app::Command> staff_commands();

} // namespace tessary::db
