#include "reader/redact_path.hpp"

namespace tessary::reader {

std::string redact_user_path(std::string_view path) {
    std::string text(path);
    for (char& c : text) {
        if (c == '/') c = '\\';
    }
    std::string lower = text;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    constexpr std::string_view USERS = "\\users\\";
    auto at = lower.find(USERS);
    if (at == std::string::npos) return text;
    auto name_start = at + USERS.size();
    auto name_end = text.find('\\', name_start);
    std::string out = text.substr(0, name_start) + "<user>";
    if (name_end != std::string::npos) out += text.substr(name_end);
    return out;
}

} // namespace tessary::reader
