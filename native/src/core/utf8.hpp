#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessary {

// Decodes bytes as UTF-8, each maximal invalid sequence replaced by one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Calls visit(code_point, encoded_bytes) for each character of valid UTF-8 text.
template <class Visit> void for_each_code_point(std::string_view text, Visit&& visit);

// The length of the valid UTF-8 sequence at the start of bytes, or 0 when it does not start with one.
std::size_t utf8_sequence_length(std::string_view bytes) noexcept;

// The length of the longest prefix of bytes that is valid UTF-8.
std::size_t valid_utf8_prefix_length(std::string_view bytes) noexcept;
inline bool is_valid_utf8(std::string_view bytes) noexcept {
    return valid_utf8_prefix_length(bytes) == bytes.size();
}

// Whether a code point has the Unicode White_Space property.
bool is_unicode_white_space(char32_t code) noexcept;

// The text without the white space (Unicode White_Space) at either end. Bytes that are not UTF-8 count
// as text, not as white space.
std::string_view trim_unicode_white_space(std::string_view text) noexcept;

} // namespace tessary

template <class Visit> void tessary::for_each_code_point(std::string_view text, Visit&& visit) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t length = utf8_sequence_length(text.substr(at));
        if (length == 0) length = 1; // not UTF-8: pass the byte on alone
        auto lead = static_cast<unsigned char>(text[at]);
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t i = 1; i < length; ++i)
            code = (code << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
        visit(code, text.substr(at, length));
        at += length;
    }
}
