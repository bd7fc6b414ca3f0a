/*
 * Turns bytes of the game's memory into clean UTF-8 text, or into no value when they do not look
 * like text. Two layouts are read: a string ended by a NUL behind a four-byte header, tried as
 * UTF-8 and then as UTF-16, and a counted string whose first four bytes are its length, reached
 * through pointers. Both check length and control characters before trimming or counting letters,
 * with a short path for ASCII that must agree with the Unicode one. No state is kept between
 * calls; short reads and bad pointers end in an empty optional.
 */
#include "reader/game_string.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include <unicode/uchar.h>

#include "core/utf8.hpp"
#include "reader/fixed_width.hpp"

namespace tessary::reader {

namespace {

// Addresses outside these two bounds are refused before any memory is read; the bounds themselves
// are accepted.
constexpr std::uint64_t GAME_STRING_MIN = 0x1'0000'0000;
constexpr std::uint64_t GAME_STRING_MAX = 0x7F00'0000'0000;
// Header included, so at most 92 bytes of text arrive: the UTF-8 reading can reach its limit of 64
// bytes, while the UTF-16 reading ends at 46 units.
constexpr std::size_t GAME_STRING_READ = 96;
constexpr std::size_t GAME_STRING_HEADER = 4;
constexpr std::size_t MAX_CHARACTERS = 64; // bytes of UTF-8, or units of UTF-16
// Also the size of the buffer in read_counted_bytes, so the length check there is what keeps the
// read inside it.
constexpr std::uint32_t MAX_NAME_BYTES = 64;

// Packs six bits into each continuation byte, the rest into the lead byte: U+00E9 becomes C3 A9.
// The value of c is not checked, so callers must pass real code points and no surrogates.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string to_utf8(std::u32string_view text) {
    std::string out;
    for (char32_t c : text)
        append_utf8(out, c);
    return out;
}

std::u32string code_points(std::string_view valid_utf8) {
    std::u32string out;
    for_each_code_point(valid_utf8, [&](char32_t c, std::string_view) { out += c; });
    return out;
}

// The result is a view into the caller's characters, which must outlive it.
std::u32string_view trim_white_space(std::u32string_view text) {
    while (!text.empty() && is_unicode_white_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_unicode_white_space(text.back()))
        text.remove_suffix(1);
    return text;
}

bool has_control_character(std::u32string_view text) {
    return std::any_of(text.begin(), text.end(), [](char32_t c) { return c < 32; });
}

std::size_t count_alphanumeric(std::u32string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), is_unicode_alphanumeric));
}

// How far bytes are valid UTF-8, and whether the first fault is only a character cut off by the end.
struct Utf8Check {
    // Offset of the first byte of the faulty character, so cutting the text here leaves whole
    // characters; equal to the size when all is valid.
    std::size_t valid_up_to = 0;
    bool valid = true;
    bool cut_off = false;
};

Utf8Check check_utf8(std::string_view bytes) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    std::size_t i = 0;
    while (i < bytes.size()) {
        unsigned char lead = byte(i);
        std::size_t length = 0;
        // Only the second byte has a range that depends on the lead byte; later ones need just the
        // 10xxxxxx pattern.
        unsigned char second_min = 0x80, second_max = 0xBF;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) second_min = 0xA0; // overlong forms
            if (lead == 0xED) second_max = 0x9F; // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) second_min = 0x90;
            if (lead == 0xF4) second_max = 0x8F; // beyond U+10FFFF
        } else {
            return {i, false, false};
        }
        for (std::size_t k = 1; k < length; ++k) {
            // Reached only when the bytes present so far fit: E2 82 at the end counts as cut off,
            // while E2 41 is a plain fault.
            if (i + k >= bytes.size()) return {i, false, true};
            unsigned char next = byte(i + k);
            bool fits = k == 1 ? next >= second_min && next <= second_max : (next & 0xC0) == 0x80;
            if (!fits) return {i, false, false};
        }
        i += length;
    }
    return {i, true, false};
}

// Most texts of a game are plain ASCII: these give for them what the general paths give, without decoding
// them into code points and asking the character tables about each.
bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The range from tab to carriage return, plus the space, is exactly the ASCII part of Unicode
// White_Space, so both trimming paths agree.
bool is_ascii_white_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view trim_ascii_white_space(std::string_view text) {
    while (!text.empty() && is_ascii_white_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_ascii_white_space(text.back()))
        text.remove_suffix(1);
    return text;
}

std::size_t count_ascii_alphanumeric(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    }));
}

std::optional<std::string> utf8_reading(std::string_view bytes) {
    std::string_view text = bytes.substr(0, bytes.find('\0'));
    if (text.empty()) return std::nullopt;
    // This cut counts bytes and may split a character, which the cut_off case below repairs.
    text = text.substr(0, MAX_CHARACTERS);
    if (is_ascii(text)) {
        // Tested before trimming, so a tab or line break at either end refuses the text instead of
        // being trimmed away.
        if (std::any_of(text.begin(), text.end(), [](char c) { return c < 32; })) return std::nullopt;
        auto trimmed = trim_ascii_white_space(text);
        if (trimmed.empty()) return std::nullopt;
        return std::string(trimmed);
    }
    Utf8Check check = check_utf8(text);
    if (!check.valid) {
        // With 63 ASCII bytes followed by a two-byte character, the limit leaves a lone lead byte:
        // valid_up_to is 63 and those 63 bytes are kept. A fault in the middle, or nothing valid
        // before the cut, refuses the text.
        if (!check.cut_off || check.valid_up_to == 0) return std::nullopt;
        text = text.substr(0, check.valid_up_to);
    }
    std::u32string characters = code_points(text);
    if (has_control_character(characters)) return std::nullopt;
    auto trimmed = trim_white_space(characters);
    if (trimmed.empty()) return std::nullopt;
    return to_utf8(trimmed);
}

std::optional<std::string> utf16_reading(std::string_view bytes) {
    std::u16string units;
    // Units are little-endian; an odd last byte is ignored.
    for (std::size_t at = 0; at + 1 < bytes.size() && units.size() < MAX_CHARACTERS; at += 2) {
        auto unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[at]) |
                                          static_cast<unsigned char>(bytes[at + 1]) << 8);
        if (unit == 0) break;
        units += unit;
    }
    if (units.empty()) return std::nullopt;
    std::u32string characters;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char16_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // A surrogate without its partner refuses the whole text.
            if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return std::nullopt;
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            characters += static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return std::nullopt;
        } else {
            characters += unit;
        }
    }
    if (has_control_character(characters)) return std::nullopt;
    auto trimmed = trim_white_space(characters);
    if (trimmed.empty()) return std::nullopt;
    return to_utf8(trimmed);
}

// The counted string at an address: length in min_length..64, no control bytes (a NUL may occur).
std::optional<std::string> read_counted_bytes(const MemorySource& memory, std::uint64_t string,
                                              std::uint32_t min_length) {
    // The length counts bytes, not characters, and is stored directly before the text.
    auto length = read_le<std::uint32_t>(memory, string);
    if (!length || *length < min_length || *length > MAX_NAME_BYTES) return std::nullopt;
    std::array<std::uint8_t, MAX_NAME_BYTES> buffer;
    std::span<std::uint8_t> bytes(buffer.data(), *length);
    // A partial read is refused, since the rest of the buffer is uninitialised.
    if (memory.read_into(string + 4, bytes) < *length) return std::nullopt;
    if (std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b >= 1 && b <= 31; }))
        return std::nullopt;
    return utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

} // namespace

bool is_unicode_white_space(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

// Wider than letters and decimal digits: letter numbers and other numbers, such as a superscript
// two, count as well.
bool is_unicode_alphanumeric(char32_t c) {
    auto code = static_cast<UChar32>(c);
    if (u_hasBinaryProperty(code, UCHAR_ALPHABETIC)) return true;
    auto type = u_charType(code);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// The four header bytes are skipped unexamined. UTF-16 is tried only after the UTF-8 reading has
// refused the same bytes.
std::optional<std::string> read_game_string(const MemorySource& memory, std::uint64_t address) {
    if (address < GAME_STRING_MIN || address > GAME_STRING_MAX) return std::nullopt;
    std::array<std::uint8_t, GAME_STRING_READ> buffer;
    std::size_t got = memory.read_into(address, buffer);
    if (got < GAME_STRING_HEADER + 1) return std::nullopt;
    std::string_view body(reinterpret_cast<const char*>(buffer.data()) + GAME_STRING_HEADER,
                          got - GAME_STRING_HEADER);
    if (auto text = utf8_reading(body)) return text;
    // One byte of text cannot hold a UTF-16 unit.
    if (got <= GAME_STRING_HEADER + 1) return std::nullopt;
    return utf16_reading(body);
}

// Follows two pointers, slot to holder to string, and needs at least one letter or digit after
// trimming, so a part made only of punctuation gives no value.
std::optional<std::string> read_person_name_part(const MemorySource& memory, std::uint64_t slot) {
    auto holder = read_pointer(memory, slot);
    if (!holder) return std::nullopt;
    auto string = read_pointer(memory, *holder, 4);
    if (!string) return std::nullopt;
    auto text = read_counted_bytes(memory, *string, 1);
    if (!text) return std::nullopt;
    if (is_ascii(*text)) {
        auto trimmed = trim_ascii_white_space(*text);
        if (count_ascii_alphanumeric(trimmed) == 0) return std::nullopt;
        return std::string(trimmed);
    }
    std::u32string characters = code_points(*text);
    auto trimmed = trim_white_space(characters);
    if (count_alphanumeric(trimmed) == 0) return std::nullopt;
    return to_utf8(trimmed);
}

// One pointer fewer than a person's name part, and stricter: at least two bytes and two letters or
// digits, so "A." is refused. The text is returned untrimmed.
std::optional<std::string> read_name_field(const MemorySource& memory, std::uint64_t field) {
    auto string = read_pointer(memory, field, 4);
    if (!string) return std::nullopt;
    auto text = read_counted_bytes(memory, *string, 2);
    if (!text) return std::nullopt;
    if (is_ascii(*text) ? count_ascii_alphanumeric(*text) < 2 : count_alphanumeric(code_points(*text)) < 2)
        return std::nullopt;
    return text;
}

// The field at 72 wins; the one at 64 is read only when the first gives no acceptable name.
std::optional<std::string> read_competition_name(const MemorySource& memory, std::uint64_t competition) {
    if (auto name = read_name_field(memory, competition + 72)) return name;
    return read_name_field(memory, competition + 64);
}

// Keeps the first and last of three or more words: "One Two Three" becomes "One Three". With fewer
// words the input comes back unchanged, spaces included.
std::string short_display_name(std::string_view full_name) {
    std::vector<std::string_view> words;
    // npos means that no word is open; otherwise this is the byte offset where the current word
    // began.
    std::size_t word_start = std::string_view::npos;
    std::size_t at = 0;
    for_each_code_point(full_name, [&](char32_t c, std::string_view encoded) {
        if (is_unicode_white_space(c)) {
            if (word_start != std::string_view::npos)
                words.push_back(full_name.substr(word_start, at - word_start));
            word_start = std::string_view::npos;
        } else if (word_start == std::string_view::npos) {
            word_start = at;
        }
        at += encoded.size();
    });
    // A word that runs to the end of the text has no white space after it to close it.
    if (word_start != std::string_view::npos) words.push_back(full_name.substr(word_start));
    if (words.size() < 3) return std::string(full_name);
    return std::string(words.front()) + " " + std::string(words.back());
}

} // namespace tessary::reader
