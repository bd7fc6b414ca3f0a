/*
 * Decides from an Accept-Encoding header whether a Brotli body may be sent. The header is walked
 * entry by entry, weight_above_zero judges an entry's weight, and the first usable answers for
 * "br" and for "*" are kept apart until the end, so "br" outranks "*" wherever the two stand.
 */
#include "frontend/content_encoding.hpp"

#include <optional>

#include "core/ascii.hpp"

namespace tessary::frontend {

namespace {

std::string_view trim(std::string_view text) {
    auto begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return {};
    auto end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// Whether a weight ("q=0.5") is above zero; nothing when it is not a weight at all.
std::optional<bool> weight_above_zero(std::string_view parameter) {
    parameter = trim(parameter);
    if (parameter.size() < 3 || ascii_lower(parameter[0]) != 'q' || parameter[1] != '=') return std::nullopt;
    // The size check above leaves at least one character here, so value[0] exists.
    std::string_view value = parameter.substr(2);
    if (value[0] != '0' && value[0] != '1') return std::nullopt;
    if (value.size() > 1) {
        // Five characters leave room for three decimals: "0.125" is read, "0.1250" is no weight.
        if (value[1] != '.' || value.size() > 5) return std::nullopt;
        for (char c : value.substr(2))
            if (c < '0' || c > '9') return std::nullopt;
    }
    if (value[0] == '1') return true;
    // "0.000" holds only zeros and the dot, so it refuses the coding; "0.001" accepts it.
    return value.find_first_not_of("0.") != std::string_view::npos;
}

} // namespace

bool accepts_brotli(std::string_view accept_encoding) {
    std::optional<bool> brotli, any;
    while (!accept_encoding.empty()) {
        auto comma = accept_encoding.find(',');
        std::string_view item = accept_encoding.substr(0, comma);
        // The last entry has no comma; npos + 1 would wrap to 0, remove nothing and loop forever.
        accept_encoding.remove_prefix(comma == std::string_view::npos ? accept_encoding.size() : comma + 1);

        auto semicolon = item.find(';');
        std::string_view coding = trim(item.substr(0, semicolon));
        bool accepted = true;
        if (semicolon != std::string_view::npos) {
            // The weight is the coding's only parameter; a malformed one makes the entry say nothing.
            auto weight = weight_above_zero(item.substr(semicolon + 1));
            if (!weight) continue;
            accepted = *weight;
        }
        if (equals_ascii_ci(coding, "br") && !brotli) brotli = accepted;
        if (coding == "*" && !any) any = accepted;
    }
    if (brotli) return *brotli;
    return any.value_or(false);
}

} // namespace tessary::frontend
