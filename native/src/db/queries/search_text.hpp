#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace tessary::db::queries {

// The longest name search, in characters. Names are far shorter; a longer text is refused before it
// becomes a LIKE pattern, which the engine itself bounds.
inline constexpr std::size_t SEARCH_TEXT_MAX_CHARACTERS = 200;
inline constexpr std::string_view SEARCH_TEXT_TOO_LONG =
    "The search text is too long: search with at most 200 characters.";

// Refuses a search text of more than SEARCH_TEXT_MAX_CHARACTERS characters (UTF-8 code points); no text
// passes.
inline VoidResult check_search_text(const std::optional<std::string>& text) {
    if (!text) return {};
    std::size_t characters = 0;
    for (unsigned char byte : *text)
        if ((byte & 0xC0) != 0x80) ++characters;
    if (characters > SEARCH_TEXT_MAX_CHARACTERS) return fail(std::string(SEARCH_TEXT_TOO_LONG));
    return {};
}

} // namespace tessary::db::queries
