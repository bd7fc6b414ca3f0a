/*
 * Finds the first PRETTY_NAME line of an os-release file and undoes the quoting of its value. A
 * file that cannot be opened yields no lines, so it ends in the same empty text as a missing key.
 */
#include "platform/os_release.hpp"

#include <fstream>

namespace tessary::platform {

std::string unquote_os_release_value(std::string_view raw) {
    while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\t' || raw.back() == '\r'))
        raw.remove_suffix(1);
    // The size check keeps a lone quote from counting as both the opening and the closing one.
    if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front()) {
        char quote = raw.front();
        raw = raw.substr(1, raw.size() - 2);
        if (quote == '\'') return std::string(raw);
        std::string text;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            // A backslash that ends the text has nothing to escape and is kept.
            if (raw[i] == '\\' && i + 1 < raw.size()) ++i; // \" \\ \$ \` stand for the character itself
            text.push_back(raw[i]);
        }
        return text;
    }
    return std::string(raw);
}

std::string os_pretty_name(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        constexpr std::string_view key = "PRETTY_NAME=";
        if (line.starts_with(key)) return unquote_os_release_value(std::string_view(line).substr(key.size()));
    }
    return {};
}

std::string os_pretty_name() {
    std::error_code ec;
    if (std::filesystem::exists("/etc/os-release", ec)) return os_pretty_name("/etc/os-release");
    return os_pretty_name("/usr/lib/os-release");
}

} // namespace tessary::platform
