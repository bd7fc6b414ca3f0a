#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "reader/memory.hpp"

// The game's text objects: full-name strings (UTF-8 or UTF-16 after a 4-byte header) and counted name
// strings (a 32-bit length, then that many UTF-8 bytes), and the display name made from a full name.
namespace tessary::reader {

// Unicode classes the name readers test (White_Space; Alphabetic or a numeric general category).
bool is_unicode_white_space(char32_t c);
bool is_unicode_alphanumeric(char32_t c);

// The text of the game string object at an address: its UTF-8 reading when that is clean (a cut-off
// character at the end is dropped), else its UTF-16 reading; nothing when neither gives a text.
std::optional<std::string> read_game_string(const MemorySource& memory, std::uint64_t address);

// A name part of a person (slot -> pointer -> counted string), trimmed; nothing unless it holds a letter
// or digit.
std::optional<std::string> read_person_name_part(const MemorySource& memory, std::uint64_t slot);

// The counted string behind the pointer at a field of a game object, untrimmed; nothing unless it holds
// two letters or digits.
std::optional<std::string> read_name_field(const MemorySource& memory, std::uint64_t field);

// A competition's name: its long name, else its short one.
std::optional<std::string> read_competition_name(const MemorySource& memory, std::uint64_t competition);

// A full name as shown in lists: names of up to two words unchanged, longer ones as first and last word.
std::string short_display_name(std::string_view full_name);

} // namespace tessary::reader
