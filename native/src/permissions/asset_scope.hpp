#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

// The folders whose files the page may load by path (pictures of the user's graphics packs). It starts
// empty and only grows while the program runs: each folder is granted either for its direct files or for
// its whole tree. Both the desktop window's "asset" scheme and the browser mode's /asset route answer from
// it and nothing else.
namespace tessary::permissions {

class AssetScope {
public:
    // Grants the folder (normalised lexically); fails for a path that is not absolute.
    VoidResult allow_directory(const std::filesystem::path& folder, bool whole_tree);
    // Whether an absolute, lexically normal file path lies in a granted folder: directly in a folder of
    // direct files, anywhere below one of a whole tree.
    bool admits(const std::filesystem::path& file) const;

private:
    struct Grant {
        std::filesystem::path folder;
        bool whole_tree = false;
    };
    std::vector<Grant> grants_;
};

// "asset scope: not an absolute path: {path}".
std::string not_absolute_text(std::string_view path);

// The answer to a request for one file: 200 with its bytes and type, or a refusal with a short text.
struct AssetAnswer {
    int status = 200;
    std::string content_type;
    std::string body;
};

// The file a request names by its absolute path (already percent-decoded). A path that is not absolute or
// holds a ".." segment, or a file outside every grant, answers 403; a granted path that is not a readable
// regular file answers 404. The content type comes from the extension, in any letter case.
AssetAnswer answer_asset(const AssetScope& scope, std::string_view path);

// The absolute path an address of the desktop "asset" scheme names: everything after the host's "/",
// percent-decoded ("asset://localhost/%2Fhome%2Fa.png" names "/home/a.png"); nothing when the address is
// not one of the scheme's or does not decode.
std::optional<std::string> asset_path_from_url(std::string_view url);

inline constexpr std::string_view ASSET_SCHEME = "asset";

} // namespace tessary::permissions
