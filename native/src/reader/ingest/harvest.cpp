#include "reader/ingest/harvest.hpp"

#include <charconv>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/utf8.hpp"
#include "db/writers/reference_upserts.hpp"

namespace tessary::reader {

namespace {

// The whole file as text; nothing when it cannot be read or is not UTF-8.
std::optional<std::string> read_utf8_file(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return std::nullopt;
    std::string text;
    char buffer[65536];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get()))
        text.append(buffer, got);
    // A folder opens but cannot be read; that counts as unreadable.
    if (std::ferror(file.get())) return std::nullopt;
    if (utf8_lossy(text) != text) return std::nullopt;
    return text;
}

// The lines after the header: split at LF, a CR before the LF dropped; no line after a final LF.
std::vector<std::string_view> data_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    bool header = true;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        if (header) {
            header = false;
            continue;
        }
        lines.push_back(line);
    }
    return lines;
}

// A decimal signed 64-bit integer with an optional leading sign and nothing else.
std::optional<std::int64_t> parse_id(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    // Parsed with the sign, so that the most negative value fits.
    std::string digits = negative ? "-" + std::string(text) : std::string(text);
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

} // namespace

std::optional<HarvestLine> parse_harvest_line(std::string_view line) {
    std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return std::nullopt;
    std::string_view id_field = line.substr(0, tab);
    std::string_view rest = line.substr(tab + 1);
    std::string_view name_field = rest.substr(0, rest.find('\t'));
    auto id = parse_id(trim_unicode_white_space(id_field));
    if (!id) return std::nullopt;
    std::string_view name = trim_unicode_white_space(name_field);
    if (name.empty()) return std::nullopt;
    return HarvestLine{*id, std::string(name)};
}

Result<HarvestCounts> apply_reference_harvest(db::Connection& connection, const std::string& club_file,
                                              const std::string& competition_file) {
    HarvestCounts counts;
    if (auto text = read_utf8_file(club_file)) {
        for (auto line : data_lines(*text)) {
            auto club = parse_harvest_line(line);
            if (!club || club->id == 0) continue;
            TRY(db::upsert_club(connection, db::ClubRow{.id = club->id, .name = std::move(club->name)}));
            ++counts.clubs;
        }
    }
    if (auto text = read_utf8_file(competition_file)) {
        for (auto line : data_lines(*text)) {
            auto competition = parse_harvest_line(line);
            if (!competition) continue;
            TRY(db::upsert_league(
                connection, db::LeagueRow{.id = competition->id, .name = std::move(competition->name)}));
            ++counts.competitions;
        }
    }
    return counts;
}

} // namespace tessary::reader
