/*
 * Turns a request for a file into either its bytes or a plain-text refusal, judged against a list
 * of granted folders. A URL is first reduced to a decoded path, which is then screened as text,
 * normalised and matched against the grants. The disk is touched only after a grant matches, so a
 * path outside them gets 403 whether or not it exists. Grants and requested paths are both
 * normalised lexically, which lets them be compared component by component.
 */
#include "permissions/asset_scope.hpp"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include <fmt/format.h>
#include <glib.h>

#include "core/ascii.hpp"
#include "frontend/embedded_files.hpp"

namespace tessary::permissions {

namespace fs = std::filesystem;

namespace {
namespace asset_scope {

// Whether `folder` is `file`'s parent (direct) or one of its ancestors (tree), component by component.
bool inside(const fs::path& folder, const fs::path& file, bool whole_tree) {
    // The parent must equal the folder exactly: a direct grant of "/a" takes "/a/x.png" but not
    // "/a/b/x.png".
    if (!whole_tree) return file.parent_path() == folder;
    auto f = folder.begin(), p = file.begin();
    for (; f != folder.end(); ++f, ++p) {
        // A trailing separator of the folder leaves an empty last component.
        if (f->empty() && std::next(f) == folder.end()) break;
        if (p == file.end() || *f != *p) return false;
    }
    // Something must remain below the folder, so the folder itself is not inside its own tree.
    // Whole components are compared, so "/a" does not cover "/ab/x.png".
    return p != file.end();
}

// Must see the path before normalisation, which would fold ".." away. Only a whole segment counts:
// "/a/../b" matches, "/a/..b" does not.
bool has_parent_segment(std::string_view path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

AssetAnswer refusal(int status, std::string_view text) {
    return AssetAnswer{status, "text/plain", std::string(text)};
}

} // namespace asset_scope
} // namespace

std::string not_absolute_text(std::string_view path) {
    return fmt::format("asset scope: not an absolute path: {}", path);
}

VoidResult AssetScope::allow_directory(const fs::path& folder, bool whole_tree) {
    if (!folder.is_absolute()) return fail(not_absolute_text(folder.string()));
    fs::path normal = folder.lexically_normal();
    // "/a/b/" and "/a/b" are one folder.
    if (normal.has_relative_path() && normal.filename().empty()) normal = normal.parent_path();
    // A repeated grant adds nothing, but one folder may be held both as direct and as whole tree;
    // either entry can admit a file.
    for (const auto& grant : grants_)
        if (grant.folder == normal && grant.whole_tree == whole_tree) return {};
    grants_.push_back(Grant{std::move(normal), whole_tree});
    return {};
}

bool AssetScope::admits(const fs::path& file) const {
    return std::any_of(grants_.begin(), grants_.end(), [&](const Grant& grant) {
        return asset_scope::inside(grant.folder, file, grant.whole_tree);
    });
}

AssetAnswer answer_asset(const AssetScope& scope, std::string_view path) {
    if (!path.starts_with('/') || path.find('\0') != std::string_view::npos ||
        asset_scope::has_parent_segment(path))
        return asset_scope::refusal(403, "forbidden: not a granted file");
    fs::path file = fs::path(std::string(path)).lexically_normal();
    if (!scope.admits(file)) return asset_scope::refusal(403, "forbidden: not a granted file");

    // With an error code the check reports a failure as 404 instead of throwing.
    std::error_code error;
    if (!fs::is_regular_file(file, error) || error) return asset_scope::refusal(404, "not found");
    std::ifstream in(file, std::ios::binary);
    if (!in) return asset_scope::refusal(404, "not found");
    std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return asset_scope::refusal(404, "not found");
    std::string extension = to_lower_ascii(file.extension().string());
    return AssetAnswer{200, std::string(frontend::content_type_for(extension)), std::move(body)};
}

std::optional<std::string> asset_path_from_url(std::string_view url) {
    constexpr std::string_view prefix = "asset://localhost/";
    if (!url.starts_with(prefix)) return std::nullopt;
    std::string_view rest = url.substr(prefix.size());
    // No query or fragment belongs to a file's address.
    rest = rest.substr(0, rest.find_first_of("?#"));
    // The query was cut before decoding, so an escaped "%3F" stays part of the file name. The copy
    // supplies the terminating null that GLib needs.
    std::string escaped(rest);
    char* decoded = g_uri_unescape_string(escaped.c_str(), nullptr);
    if (!decoded) return std::nullopt;
    std::string path(decoded);
    // GLib allocated the decoded text, so it is released here once copied.
    g_free(decoded);
    return path;
}

} // namespace tessary::permissions
