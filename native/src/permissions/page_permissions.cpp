#include "permissions/page_permissions.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <ranges>
#include <string>

#include <fmt/format.h>

namespace tessary::permissions {

namespace {

// The resolved grants: the core default sets (app, event, image, menu, path, resources, tray, web
// view, window), the window operations granted one by one, the web view's zoom, and the defaults of
// the dialog, log, opener and updater plugins with the log folder's open_path and the process
// plugin's restart. The window-state plugin is the back end's alone: none of its operations is here.
constexpr auto ALLOWED = std::to_array<std::string_view>({
    "plugin:app|bundle_type",
    "plugin:app|identifier",
    "plugin:app|name",
    "plugin:app|register_listener",
    "plugin:app|remove_listener",
    "plugin:app|shell_version",
    "plugin:app|supports_multiple_windows",
    "plugin:app|version",
    "plugin:dialog|message",
    "plugin:dialog|open",
    "plugin:dialog|save",
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:event|listen",
    "plugin:event|unlisten",
    "plugin:image|from_bytes",
    "plugin:image|from_path",
    "plugin:image|new",
    "plugin:image|rgba",
    "plugin:image|size",
    "plugin:log|log",
    "plugin:menu|append",
    "plugin:menu|create_default",
    "plugin:menu|get",
    "plugin:menu|insert",
    "plugin:menu|is_checked",
    "plugin:menu|is_enabled",
    "plugin:menu|items",
    "plugin:menu|new",
    "plugin:menu|popup",
    "plugin:menu|prepend",
    "plugin:menu|remove",
    "plugin:menu|remove_at",
    "plugin:menu|set_accelerator",
    "plugin:menu|set_as_app_menu",
    "plugin:menu|set_as_help_menu_for_nsapp",
    "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp",
    "plugin:menu|set_checked",
    "plugin:menu|set_enabled",
    "plugin:menu|set_icon",
    "plugin:menu|set_text",
    "plugin:menu|text",
    "plugin:opener|open_path",
    "plugin:opener|open_url",
    "plugin:opener|reveal_item_in_dir",
    "plugin:path|basename",
    "plugin:path|dirname",
    "plugin:path|extname",
    "plugin:path|is_absolute",
    "plugin:path|join",
    "plugin:path|normalize",
    "plugin:path|resolve",
    "plugin:path|resolve_directory",
    "plugin:process|restart",
    "plugin:resources|close",
    "plugin:tray|get_by_id",
    "plugin:tray|new",
    "plugin:tray|remove_by_id",
    "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template",
    "plugin:tray|set_icon_with_as_template",
    "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_temp_dir_path",
    "plugin:tray|set_title",
    "plugin:tray|set_tooltip",
    "plugin:tray|set_visible",
    "plugin:updater|check",
    "plugin:updater|download",
    "plugin:updater|download_and_install",
    "plugin:updater|install",
    "plugin:webview|get_all_webviews",
    "plugin:webview|internal_toggle_devtools",
    "plugin:webview|set_webview_zoom",
    "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    "plugin:window|activity_name",
    "plugin:window|available_monitors",
    "plugin:window|close",
    "plugin:window|current_monitor",
    "plugin:window|cursor_position",
    "plugin:window|get_all_windows",
    "plugin:window|inner_position",
    "plugin:window|inner_size",
    "plugin:window|internal_toggle_maximize",
    "plugin:window|is_always_on_top",
    "plugin:window|is_closable",
    "plugin:window|is_decorated",
    "plugin:window|is_enabled",
    "plugin:window|is_focused",
    "plugin:window|is_fullscreen",
    "plugin:window|is_maximizable",
    "plugin:window|is_maximized",
    "plugin:window|is_minimizable",
    "plugin:window|is_minimized",
    "plugin:window|is_resizable",
    "plugin:window|is_visible",
    "plugin:window|maximize",
    "plugin:window|minimize",
    "plugin:window|monitor_from_point",
    "plugin:window|outer_position",
    "plugin:window|outer_size",
    "plugin:window|primary_monitor",
    "plugin:window|scale_factor",
    "plugin:window|scene_identifier",
    "plugin:window|start_dragging",
    "plugin:window|theme",
    "plugin:window|title",
    "plugin:window|toggle_maximize",
    "plugin:window|unmaximize",
});

static_assert(std::ranges::is_sorted(ALLOWED), "the table is searched by bisection");

// The opener's URL scope: the scheme, compared without regard to letter case as URLs define it.
constexpr std::array<std::string_view, 4> URL_SCHEMES = {"http://", "https://", "mailto:", "tel:"};

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::ranges::equal(text.substr(0, prefix.size()), prefix, [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// A mail program reads a header name the way a URL spells it: "att%61ch" is "attach".
std::string percent_decoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned value = 0;
        if (text[i] == '%' && i + 2 < text.size() &&
            std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16).ptr == text.data() + i + 3) {
            out += static_cast<char>(value);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

bool is_shell_operation(std::string_view name) noexcept {
    return name.starts_with(SHELL_OPERATION_PREFIX);
}

std::string refusal_text(std::string_view name) {
    return fmt::format("Command {} not allowed by ACL", name);
}

std::span<const std::string_view> allowed_operations() noexcept {
    return ALLOWED;
}

VoidResult admit(std::string_view name, const Caller& caller) {
    bool listed = std::ranges::binary_search(ALLOWED, name);
    if (!listed || !caller.local_content || caller.window_label != MAIN_WINDOW)
        return fail(refusal_text(name));
    return {};
}

VoidResult check_open_path(std::string_view path, const std::filesystem::path& log_dir) {
    auto refuse = [&] { return fail(fmt::format("Not allowed to open path {}", path)); };
    std::filesystem::path asked(path);
    if (path.empty() || !asked.is_absolute() || log_dir.empty()) return refuse();
    // Lexical normalisation first, so that "logs/../saves" is judged where it really points. Only the
    // folder itself opens: a file in it would be started by whatever program the desktop gives its type.
    auto normal = asked.lexically_normal();
    auto folder = log_dir.lexically_normal();
    if (!normal.has_filename()) normal = normal.parent_path();
    if (!folder.has_filename()) folder = folder.parent_path();
    if (normal != folder) return refuse();
    return {};
}

VoidResult check_open_url(std::string_view url) {
    auto refuse = [&] { return fail(fmt::format("Not allowed to open url {}", url)); };
    auto scheme =
        std::ranges::find_if(URL_SCHEMES, [&](auto s) { return starts_with_ignoring_case(url, s); });
    if (scheme == URL_SCHEMES.end()) return refuse();
    // What follows the scheme is what some handlers take as their own argument: never an option.
    auto rest = url.substr(scheme->size());
    if (rest.starts_with('-')) return refuse();
    if (*scheme == "mailto:") {
        auto query = rest.find('?');
        if (query == std::string_view::npos) return {};
        for (auto field : std::views::split(rest.substr(query + 1), '&')) {
            std::string_view pair(field.begin(), field.end());
            auto name = percent_decoded(pair.substr(0, pair.find('=')));
            if (starts_with_ignoring_case(name, "attach")) return refuse();
        }
    }
    return {};
}

} // namespace tessary::permissions
