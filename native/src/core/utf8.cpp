/*
 * Decodes UTF-8 strictly, with one function judging the sequence at the front of a text and the
 * others stepping through by its answer. Malformed input is an ordinary result here, reported as
 * length 0, replaced, or treated as a stopping point.
 */
#include "core/utf8.hpp"

namespace tessary {

namespace {

// How many bytes of bytes form the start of a well-formed sequence (the "maximal subpart"), and
// whether they complete it.
struct Prefix {
    std::size_t length;
    bool complete;
};

// The bytes must not be empty, since the lead byte is read unchecked; both callers ensure that.
// Length 0 means the first byte cannot start a sequence.
Prefix valid_prefix(std::string_view bytes) noexcept {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    unsigned char lead = byte(0);
    if (lead < 0x80) return {1, true};
    std::size_t needed;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF)
        needed = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 3;
        // The narrowed second byte rejects overlong forms (after E0 and F0), surrogates (after ED)
        // and values above U+10FFFF (after F4).
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else
        return {0, false};
    std::size_t length = 1;
    while (length < needed) {
        // Input that ends mid-sequence is incomplete: E2 82 alone gives length 2.
        if (length >= bytes.size()) return {length, false};
        unsigned char next = byte(length);
        unsigned char lo = length == 1 ? low : 0x80, hi = length == 1 ? high : 0xBF;
        if (next < lo || next > hi) return {length, false};
        ++length;
    }
    return {length, true};
}

} // namespace

std::size_t utf8_sequence_length(std::string_view bytes) noexcept {
    if (bytes.empty()) return 0;
    auto prefix = valid_prefix(bytes);
    return prefix.complete ? prefix.length : 0;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        auto prefix = valid_prefix(bytes.substr(at));
        if (prefix.complete) {
            text.append(bytes.substr(at, prefix.length));
            at += prefix.length;
        } else {
            text.append("\xEF\xBF\xBD");
            // At least one byte is consumed, or the loop would never end. E2 82 41 becomes one
            // replacement character, then "A"; the 41 is kept because it is not part of the broken
            // prefix.
            at += prefix.length == 0 ? 1 : prefix.length;
        }
    }
    return text;
}

bool is_unicode_white_space(char32_t code) noexcept {
    switch (code) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return code >= 0x2000 && code <= 0x200A;
    }
}

std::string_view trim_unicode_white_space(std::string_view text) noexcept {
    std::size_t begin = 0, end = 0;
    bool seen_text = false;
    for_each_code_point(text, [&](char32_t code, std::string_view encoded) {
        std::size_t at = static_cast<std::size_t>(encoded.data() - text.data());
        // Malformed bytes count as text, so they are never trimmed whatever code they are reported
        // with.
        bool blank = utf8_sequence_length(encoded) != 0 && is_unicode_white_space(code);
        if (blank) return;
        if (!seen_text) begin = at;
        seen_text = true;
        // The end moves with each non-blank, so blanks between words stay and only trailing ones
        // fall away.
        end = at + encoded.size();
    });
    return seen_text ? text.substr(begin, end - begin) : std::string_view{};
}

} // namespace tessary

namespace tessary {

std::size_t valid_utf8_prefix_length(std::string_view bytes) noexcept {
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t length = utf8_sequence_length(bytes.substr(at));
        // Stops at a malformed or cut-off sequence: "A" followed by E2 82 gives 1.
        if (length == 0) break;
        at += length;
    }
    return at;
}

} // namespace tessary
