#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "core/result.hpp"

// Which of the shell's own operations ("plugin:{plugin}|{operation}") the page may call. The table is
// fixed at build time: the page of the main window, served from the program's own files, may call the
// operations listed here and nothing else; the back end's own commands are not gated by it.
namespace tessary::permissions {

inline constexpr std::string_view SHELL_OPERATION_PREFIX = "plugin:";
// The one window the page permissions apply to.
inline constexpr std::string_view MAIN_WINDOW = "main";

// Who makes a call: the window's label, and whether its content is the program's own page (as
// opposed to a remote address loaded into the web view).
struct Caller {
    std::string_view window_label;
    bool local_content = false;
};

bool is_shell_operation(std::string_view name) noexcept;

// "Command {name} not allowed by ACL".
std::string refusal_text(std::string_view name);

// Every operation the page may call, by full name, sorted.
std::span<const std::string_view> allowed_operations() noexcept;

// Admits a shell operation for the caller, or refuses it with refusal_text. Names compare exactly,
// letter case included.
VoidResult admit(std::string_view name, const Caller& caller);

// The opener's scopes: a path only when it is the log folder itself (never a file in it, which the
// desktop might start as a program), a URL only with the http, https, mailto or tel scheme, nothing
// after the scheme that begins with "-", and a mailto: address without attach or attachment fields.
// Refusals begin "Not allowed to open path " or "Not allowed to open url ", followed by what was asked.
VoidResult check_open_path(std::string_view path, const std::filesystem::path& log_dir);
VoidResult check_open_url(std::string_view url);

} // namespace tessary::permissions
