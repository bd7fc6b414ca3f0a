#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 walking for the database layer: names from the game, file names and migration texts.
namespace tessary::db::utf8 {

// One step through a text: a well-formed code point, or (valid false) the maximal ill-formed
// subsequence that a replacement character stands for. `length` is at least 1.
struct Step {
    char32_t code_point;
    std::size_t length;
    bool valid;
};

// The step at `pos` (pos < text.size()).
Step next(std::string_view text, std::size_t pos) noexcept;

bool is_valid(std::string_view text) noexcept;

void append(std::string& out, char32_t code_point);

// The text with every ill-formed subsequence replaced by U+FFFD.
std::string to_lossy(std::string_view text);

// The text without Unicode white space (the White_Space property) at either end.
std::string_view trim_white_space(std::string_view text) noexcept;

} // namespace tessary::db::utf8
