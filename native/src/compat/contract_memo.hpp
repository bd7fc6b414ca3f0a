#pragma once

#include <cstdint>
#include <string_view>

// The process-wide memo of the last read whose data contract passed: a game process (its id and start
// time, so a restarted game with a reused id does not match) and a key text (the game's version).
namespace tessary::compat {

void contract_memo_store(std::uint32_t pid, std::string_view key);
void contract_memo_clear();
bool contract_memo_matches(std::uint32_t pid, std::string_view key);

} // namespace tessary::compat
