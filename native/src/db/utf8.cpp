/*
 * Decodes, checks, repairs and trims UTF-8 without keeping any state. Everything that reads text
 * goes through next(), which gives either one code point or one ill-formed stretch and always
 * moves forward by at least a byte, so the loops end on any input. Encoding is the reverse path
 * and is used here to write replacement characters.
 */
#include "db/utf8.hpp"

namespace tessary::db::utf8 {

namespace {

// Matches the bit pattern 10xxxxxx, that is 0x80 to 0xBF.
bool is_continuation(unsigned char byte) noexcept {
    return (byte & 0xC0) == 0x80;
}

bool is_white_space(char32_t c) noexcept {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// The code point that ends at `end` (exclusive), when the bytes before it form one.
bool previous(std::string_view text, std::size_t end, char32_t& code_point, std::size_t& length) noexcept {
    // Walks back over at most four bytes to a possible lead byte, then decodes forward from there.
    // `end` must be above 0.
    std::size_t start = end;
    while (start > 0 && end - start < 4) {
        --start;
        if (!is_continuation(static_cast<unsigned char>(text[start]))) break;
    }
    Step step = next(text, start);
    // The decoded step must finish exactly at `end`. For "a" followed by a stray 0x80 and end 2,
    // the walk reaches "a", whose length 1 ends at 1, so the stray byte is refused.
    if (!step.valid || start + step.length != end) return false;
    code_point = step.code_point;
    length = step.length;
    return true;
}

} // namespace

// An ill-formed step covers only the bytes accepted so far, so the byte that broke it is read
// afresh: E2 82 41 gives an invalid step of length 2, then "A".
Step next(std::string_view text, std::size_t pos) noexcept {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(pos);
    if (lead < 0x80) return {lead, 1, true};

    std::size_t need;
    char32_t code_point;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    // C0 and C1 could only start overlong forms, so they fall through to the invalid case, as do
    // bytes from F5 up and stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        code_point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        code_point = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;  // no overlong forms
        if (lead == 0xED) high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        code_point = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F; // nothing above U+10FFFF
    } else {
        return {0xFFFD, 1, false};
    }

    std::size_t length = 1;
    for (std::size_t i = 0; i < need; ++i) {
        std::size_t at = pos + 1 + i;
        if (at >= text.size()) return {0xFFFD, length, false};
        unsigned char b = byte(at);
        bool ok = i == 0 ? (b >= low && b <= high) : is_continuation(b);
        if (!ok) return {0xFFFD, length, false};
        // Each byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        code_point = (code_point << 6) | (b & 0x3F);
        ++length;
    }
    return {code_point, length, true};
}

// An empty text is valid.
bool is_valid(std::string_view text) noexcept {
    for (std::size_t pos = 0; pos < text.size();) {
        Step step = next(text, pos);
        if (!step.valid) return false;
        pos += step.length;
    }
    return true;
}

// Takes the value unchecked: the output is valid UTF-8 only for code points up to U+10FFFF that
// are not surrogates. U+FFFD, for instance, becomes EF BF BD.
void append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string to_lossy(std::string_view text) {
    std::string out;
    // Only a first estimate: a single bad byte grows to the three bytes of U+FFFD.
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        Step step = next(text, pos);
        if (step.valid) {
            out.append(text.substr(pos, step.length));
        } else {
            append(out, 0xFFFD);
        }
        pos += step.length;
    }
    return out;
}

// The result is a view into the caller's text and lasts no longer than it. Ill-formed bytes count
// as content and stop the trimming at either end.
std::string_view trim_white_space(std::string_view text) noexcept {
    std::size_t begin = 0;
    while (begin < text.size()) {
        Step step = next(text, begin);
        if (!step.valid || !is_white_space(step.code_point)) break;
        begin += step.length;
    }
    std::size_t end = text.size();
    // Text that is all white space has begin at its end already, so this loop is skipped and the
    // view is empty.
    while (end > begin) {
        char32_t code_point;
        std::size_t length;
        if (!previous(text, end, code_point, length) || !is_white_space(code_point)) break;
        end -= length;
    }
    return text.substr(begin, end - begin);
}

} // namespace tessary::db::utf8
