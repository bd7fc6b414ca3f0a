/*
 * Pins down what the page may ask of the desktop shell. `admit` decides by the full operation name
 * and the caller, while `check_open_path` and `check_open_url` decide on the target of an open
 * request. Each gives either a value or a refusal text that quotes the name or target as it came
 * in, and the tests compare that text in full. The permission table is also checked for its form,
 * so an entry in the wrong place fails here.
 */
#include <algorithm>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "permissions/page_permissions.hpp"

namespace tessary::permissions {
namespace {

// The window label, and whether the content is local. A change to either is enough for a refusal,
// as GrantsNothingToAnotherWindowOrToRemoteContent shows.
const Caller MAIN_PAGE{"main", true};

TEST(PagePermissions, AdmitsWhatThePageCallsAndRefusesTheRestByFullName) {
    struct Case {
        std::string_view name;
        bool admitted;
    };
    // Names match exactly: a capital letter or a trailing space makes a different name, which is
    // refused. Sharing a plugin with an admitted operation gives nothing either:
    // `plugin:window|close` passes, `plugin:window|show` does not. An operation newly admitted
    // elsewhere goes unnoticed here unless it is among the refused rows.
    const Case cases[] = {
        {"plugin:app|version", true},
        {"plugin:app|name", true},
        {"plugin:app|identifier", true},
        {"plugin:event|listen", true},
        {"plugin:event|unlisten", true},
        {"plugin:log|log", true},
        {"plugin:path|resolve_directory", true},
        {"plugin:opener|open_path", true},
        {"plugin:opener|open_url", true},
        {"plugin:process|restart", true},
        {"plugin:window|minimize", true},
        {"plugin:window|toggle_maximize", true},
        {"plugin:window|internal_toggle_maximize", true},
        {"plugin:window|close", true},
        {"plugin:window|start_dragging", true},
        {"plugin:webview|set_webview_zoom", true},
        {"plugin:dialog|message", true},
        {"plugin:dialog|open", true},
        {"plugin:dialog|save", true},
        {"plugin:updater|check", true},
        {"plugin:updater|download", true},
        {"plugin:updater|install", true},
        {"plugin:process|exit", false},
        {"plugin:window|set_title", false},
        {"plugin:window|show", false},
        {"plugin:window|unminimize", false},
        {"plugin:window|start_resize_dragging", false},
        {"plugin:webview|set_webview_size", false},
        {"plugin:app|app_hide", false},
        {"plugin:window-state|filename", false},
        {"plugin:window-state|restore_state", false},
        {"plugin:window-state|save_window_state", false},
        {"plugin:Window|close", false},
        {"plugin:window|Close", false},
        {"plugin:window|close ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto admitted = admit(c.name, MAIN_PAGE);
        EXPECT_EQ(admitted.has_value(), c.admitted);
        if (!c.admitted) {
            // The name is quoted unchanged, so the row with the trailing space expects two spaces
            // before "not".
            EXPECT_EQ(admitted.error(), fmt::format("Command {} not allowed by ACL", c.name));
        }
    }
}

TEST(PagePermissions, GrantsNothingToAnotherWindowOrToRemoteContent) {
    // One field at a time differs from MAIN_PAGE, which shows that the label and the flag are each
    // checked on their own.
    EXPECT_FALSE(admit("plugin:app|version", Caller{"settings", true}).has_value());
    EXPECT_FALSE(admit("plugin:app|version", Caller{"main", false}).has_value());
    EXPECT_EQ(admit("plugin:log|log", Caller{"main", false}).error(),
              "Command plugin:log|log not allowed by ACL");
}

TEST(PagePermissions, OnlyPluginNamesAreShellOperations) {
    EXPECT_TRUE(is_shell_operation("plugin:app|version"));
    EXPECT_FALSE(is_shell_operation("read_app_log"));
    EXPECT_FALSE(is_shell_operation("Plugin:app|version"));
}

TEST(PagePermissions, TableIsSortedAndEveryEntryIsAFullOperationName) {
    auto table = allowed_operations();
    // The order is by byte value, in which `|` comes after the lower-case letters: `plugin:ab|x`
    // belongs after `plugin:abc|x`. Equal neighbours count as sorted, so a duplicate entry would
    // not be caught.
    EXPECT_TRUE(std::ranges::is_sorted(table));
    for (auto name : table) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(name.starts_with("plugin:"));
        EXPECT_NE(name.find('|'), std::string_view::npos);
        EXPECT_FALSE(name.starts_with("plugin:window-state|"));
    }
}

TEST(OpenerScope, OpensOnlyTheLogFolderItself) {
    const std::filesystem::path logs = "/home/u/.local/share/es.quorvel.rizedarer/logs";
    struct Case {
        std::string path;
        bool allowed;
    };
    // Paths are judged by where they lead, not by their spelling: `logs/old/..` and `logs/../logs`
    // come out as the log folder and pass, `logs/../saves` comes out as its neighbour and does
    // not. The `logs2` row rules out a plain prefix comparison.
    const Case cases[] = {
        {logs.string(), true},
        {logs.string() + "/", true},
        {(logs / ".").string(), true},
        {(logs / "old" / "..").string(), true},
        // A file in it would be started by the program the desktop gives its type.
        {(logs / "diredirid.oze").string(), false},
        {(logs / "x.desktop").string(), false},
        {(logs / "old").string(), false},
        {(logs / "old" / "deep" / "x.txt").string(), false},
        {"/home/u/.local/share/es.quorvel.rizedarer/saves", false},
        {"/home/u/.local/share/es.quorvel.rizedarer", false},
        {(logs / ".." / "saves").string(), false},
        {(logs / ".." / "logs").string(), true},
        {(logs / ".." / "logs" / "diredirid.oze").string(), false},
        {"/home/u/.local/share/es.quorvel.rizedarer/logs2", false},
        {"logs/diredirid.oze", false},
        {"/etc/passwd", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto checked = check_open_path(c.path, logs);
        EXPECT_EQ(checked.has_value(), c.allowed);
        if (!c.allowed) {
            // The path is shown as it was asked for, so `..` parts are still in the message.
            EXPECT_EQ(checked.error(), "Not allowed to open path " + c.path);
        }
    }
}

TEST(OpenerScope, OpensOnlyWebMailAndPhoneUrls) {
    struct Case {
        std::string_view url;
        bool allowed;
    };
    // The scheme is matched without regard to case, and a web address needs both slashes. A dash
    // is refused right after the colon but not further on: `TEL:-1` fails, `tel:+44-1234` passes.
    // Mail fields are judged by their decoded name, wherever they stand: `att%61ch` reads as
    // `attach`, whereas `attach` as the value of `subject` is allowed.
    const Case cases[] = {
        {"https://example.org/a?b=c", true},
        {"http://example.org", true},
        {"mailto:someone@example.org", true},
        {"tel:+441234", true},
        {"HTTPS://EXAMPLE.ORG", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org", false},
        {"https:/x", false},
        {"", false},
        // Nothing after the scheme that a handler could take for an option.
        {"tel:--version", false},
        {"TEL:-1", false},
        {"mailto:-x@example.org", false},
        {"tel:+44-1234", true},
        // A mail program would attach a file of the user's: no such field, however spelt.
        {"mailto:a@b?attach=/etc/passwd", false},
        {"mailto:a@b?subject=hi&attachment=~/.ssh/id_rsa", false},
        {"mailto:a@b?ATTACH=/etc/passwd", false},
        {"mailto:a@b?att%61ch=/etc/passwd", false},
        {"mailto:a@b?subject=hi&body=see%20attached", true},
        {"mailto:a@b?subject=attach", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto checked = check_open_url(c.url);
        EXPECT_EQ(checked.has_value(), c.allowed);
        if (!c.allowed) {
            EXPECT_EQ(checked.error(), fmt::format("Not allowed to open url {}", c.url));
        }
    }
}

} // namespace
} // namespace tessary::permissions
