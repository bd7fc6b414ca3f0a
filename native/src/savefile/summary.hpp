#pragma once

// The summary a game save file carries about its career (manager, club, build, leagues), read straight
// from the file in three bounded pieces: the first 64 bytes, the manifest at the end and the one member
// named "save_game_summary". Its fields are found by a scan for length-prefixed texts.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "compat/enums.hpp"
#include "core/result.hpp"
#include "fmf/container.hpp"
#include "json/record.hpp"

namespace tessary::savefile {

inline constexpr std::string_view SUMMARY_MEMBER = "save_game_summary";
inline constexpr std::size_t HEADER_BYTES = 64;
inline constexpr std::uint64_t MANIFEST_TAIL_CAP = 1024 * 1024;
inline constexpr std::uint64_t SUMMARY_BLOCK_CAP = 8 * 1024 * 1024;
// The longest text the scan accepts.
inline constexpr std::uint32_t SUMMARY_TEXT_MAX = 512;

struct SaveGameSummary {
    std::optional<std::string> manager_name;
    std::optional<std::string> club_name;
    std::optional<std::string> game_build;
    std::vector<std::string> leagues;
    std::optional<std::string> league_scope;
    compat::EditionId edition = compat::EditionId::Unknown;
    bool operator==(const SaveGameSummary&) const = default;
};

// The texts of a summary block in block order: from byte 8 on, each u32 length of 1 to 512 followed by
// that many bytes of valid UTF-8, nine tenths of whose characters are printable.
std::vector<std::string> summary_texts(fmf::ByteView block);
// The summary's fields picked from the texts of its block.
SaveGameSummary summary_from_texts(const std::vector<std::string>& texts);
// The edition of a build text by its first number: 26 is FM26, 27 FM27, anything else unknown.
compat::EditionId edition_of_build(const std::optional<std::string>& build);

// Opens the file anew on every call, holds no state, and answers the first problem as one text.
Result<SaveGameSummary> read_save_game_summary(const std::filesystem::path& path);

} // namespace tessary::savefile

template <> struct tessary::json::Record<tessary::savefile::SaveGameSummary> {
    using T = tessary::savefile::SaveGameSummary;
    static constexpr std::string_view name = "SaveGameSummary";
    static constexpr auto fields = std::tuple{
        field("manager_name", &T::manager_name), field("club_name", &T::club_name),
        field("game_build", &T::game_build),     field("leagues", &T::leagues),
        field("league_scope", &T::league_scope), field("edition", &T::edition),
    };
};
