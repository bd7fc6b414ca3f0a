#include "reader/redact_path.hpp"

namespace tessary::reader {

namespace {

// Where the user's folder name begins: after the first "\users\" in any letter case, else (the same
// folder on Linux, also as Wine shows it on drive Z:) after a "\home\" that begins the path or follows a
// drive letter.
std::string::size_type user_folder_start(const std::string& lower) {
    constexpr std::string_view USERS = "\\users\\";
    if (auto at = lower.find(USERS); at != std::string::npos) return at + USERS.size();
    constexpr std::string_view HOME = "\\home\\";
    if (lower.starts_with(HOME)) return HOME.size();
    bool drive = lower.size() > 2 && lower[0] >= 'a' && lower[0] <= 'z' && lower[1] == ':';
    if (drive && lower.compare(2, HOME.size(), HOME) == 0) return 2 + HOME.size();
    return std::string::npos;
}

} // namespace

std::string redact_user_path(std::string_view path) {
    std::string text(path);
    for (char& c : text) {
        if (c == '/') c = '\\';
    }
    std::string lower = text;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    auto name_start = user_folder_start(lower);
    if (name_start == std::string::npos) return text;
    auto name_end = text.find('\\', name_start);
    std::string out = text.substr(0, name_start) + "<user>";
    if (name_end != std::string::npos) out += text.substr(name_end);
    return out;
}

} // namespace tessary::reader
