#pragma once

#include <cstdint>
#include <string_view>

// The last read that had to pass the data contract and did: its game process (id and start time) and the
// version's text form ("27.0.0+2486695", or "26.4.0" without a product text). A build report of the same
// process and version says that this game's last read passed.
namespace tessary::compat {

// Replaces the record with this process (its start time taken now) and version text.
void record_validated_on_read(std::uint32_t pid, std::string_view version_text);
void clear_validated_on_read();
// True when the record holds this process (same id and start time) and the same version text.
bool validated_on_read_matches(std::uint32_t pid, std::string_view version_text);

} // namespace tessary::compat
