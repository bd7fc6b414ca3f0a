/*
 * Checks how the documents folder is worked out, first from the text of a user-dirs file alone,
 * then from the environment and the disk. The parsing tests hand text and a home folder straight
 * to documents_dir_from_user_dirs. The others write a real file under a temporary folder, point
 * HOME and XDG_CONFIG_HOME at what the case needs and then call documents_dir, which takes no
 * arguments, so the file and both variables must be in place first.
 */
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app_harness.hpp"
#include "platform/known_folders.hpp"
#include "scoped_env.hpp"

namespace fs = std::filesystem;
namespace platform = tessary::platform;
using tessary::testkit::ScopedEnv;

namespace {

// An ofstream does not create missing folders, so the parents come first. The stream is a
// temporary that closes at the end of its statement, so the caller can read the whole text at
// once; a file already there is replaced.
void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

TEST(DocumentsFromUserDirs, TakesAbsoluteAndHomeRelativeValuesOnly) {
    const fs::path home = "/home/user";
    struct Case {
        const char* label;
        std::string text;
        std::optional<fs::path> expected;
    };
    // A usable value is quoted and starts with / or $HOME/, and its key stands directly before the
    // equals sign. A value that breaks this is passed over rather than clearing an earlier one:
    // after "/one", the value "relative" leaves /one as the answer. "$HOME/" must give the home
    // without a trailing slash, since fs::path compares /home/user/ and /home/user as different.
    for (const auto& c : {
             Case{"home relative", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", home / "Dokumente"},
             Case{"absolute", "XDG_DOCUMENTS_DIR=\"/srv/docs\"", fs::path("/srv/docs")},
             Case{"the home itself", "XDG_DOCUMENTS_DIR=\"$HOME/\"", home},
             Case{"among other folders, indented, CRLF",
                  "# written by xdg-user-dirs-update\r\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\r\n"
                  "  XDG_DOCUMENTS_DIR=\"$HOME/My Files\"\r\nXDG_MUSIC_DIR=\"$HOME/Music\"\r\n",
                  home / "My Files"},
             Case{"escaped quote", "XDG_DOCUMENTS_DIR=\"$HOME/a\\\"b\"", home / "a\"b"},
             Case{"the last assignment wins", "XDG_DOCUMENTS_DIR=\"/one\"\nXDG_DOCUMENTS_DIR=\"/two\"\n",
                  fs::path("/two")},
             Case{"a later unusable line keeps the earlier",
                  "XDG_DOCUMENTS_DIR=\"/one\"\nXDG_DOCUMENTS_DIR=\"relative\"\n", fs::path("/one")},
             Case{"relative path", "XDG_DOCUMENTS_DIR=\"Documents\"", std::nullopt},
             Case{"braced home", "XDG_DOCUMENTS_DIR=\"${HOME}/Documents\"", std::nullopt},
             Case{"tilde", "XDG_DOCUMENTS_DIR=\"~/Documents\"", std::nullopt},
             Case{"home without slash", "XDG_DOCUMENTS_DIR=\"$HOMEDocs\"", std::nullopt},
             Case{"unquoted", "XDG_DOCUMENTS_DIR=$HOME/Documents", std::nullopt},
             Case{"unclosed quote", "XDG_DOCUMENTS_DIR=\"$HOME/Documents", std::nullopt},
             Case{"text after the quote", "XDG_DOCUMENTS_DIR=\"/a\" x", std::nullopt},
             Case{"space before the equals sign", "XDG_DOCUMENTS_DIR =\"/a\"", std::nullopt},
             Case{"commented out", "# XDG_DOCUMENTS_DIR=\"/a\"", std::nullopt},
             Case{"longer key", "XDG_DOCUMENTS_DIRS=\"/a\"", std::nullopt},
             Case{"another folder only", "XDG_DOWNLOAD_DIR=\"/dl\"", std::nullopt},
             Case{"empty text", "", std::nullopt},
         }) {
        EXPECT_EQ(platform::documents_dir_from_user_dirs(c.text, home), c.expected) << c.label;
    }
}

TEST(DocumentsFromUserDirs, NeedsAHomeForHomeRelativeValues) {
    EXPECT_EQ(platform::documents_dir_from_user_dirs("XDG_DOCUMENTS_DIR=\"$HOME/Docs\"", std::nullopt),
              std::nullopt);
    EXPECT_EQ(platform::documents_dir_from_user_dirs("XDG_DOCUMENTS_DIR=\"/docs\"", std::nullopt),
              fs::path("/docs"));
}

TEST(DocumentsDir, ReadsTheUserDirsFileOfTheConfigFolderElseTakesHomeDocuments) {
    tessary::testkit::TempDir dir;
    const fs::path home = dir.path() / "home";
    const fs::path config = dir.path() / "config";
    const std::string line = "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    struct Case {
        const char* label;
        std::optional<std::string> config_home; // XDG_CONFIG_HOME
        std::optional<fs::path> file;           // where the user-dirs.dirs file is written
        std::string text;
        fs::path expected;
    };
    for (const auto& c : {
             Case{"XDG_CONFIG_HOME's file", config.string(), config / "user-dirs.dirs", line,
                  home / "Dokumente"},
             Case{"$HOME/.config without XDG_CONFIG_HOME", std::nullopt, home / ".config" / "user-dirs.dirs",
                  line, home / "Dokumente"},
             Case{"$HOME/.config when XDG_CONFIG_HOME is empty", "", home / ".config" / "user-dirs.dirs",
                  line, home / "Dokumente"},
             Case{"$HOME/.config when XDG_CONFIG_HOME is relative", "config",
                  home / ".config" / "user-dirs.dirs", line, home / "Dokumente"},
             Case{"XDG_CONFIG_HOME hides $HOME/.config", config.string(), home / ".config" / "user-dirs.dirs",
                  line, home / "Documents"},
             Case{"missing file", std::nullopt, std::nullopt, "", home / "Documents"},
             Case{"file without the folder", std::nullopt, home / ".config" / "user-dirs.dirs",
                  "XDG_MUSIC_DIR=\"$HOME/Music\"\n", home / "Documents"},
             Case{"file with an unusable value", std::nullopt, home / ".config" / "user-dirs.dirs",
                  "XDG_DOCUMENTS_DIR=\"Dokumente\"\n", home / "Documents"},
         }) {
        // The cases share one temporary folder, so a file left by one case would be found by the
        // next: "missing file" would read the user-dirs.dirs that the case before it wrote under
        // home/.config.
        fs::remove_all(home);
        fs::remove_all(config);
        fs::create_directories(home);
        if (c.file) write_file(*c.file, c.text);
        ScopedEnv home_env("HOME", home.string());
        ScopedEnv config_env("XDG_CONFIG_HOME", c.config_home);
        // An absolute XDG_CONFIG_HOME is the only folder looked in. In the case where it hides
        // $HOME/.config, the file there names Dokumente, yet the answer is the fallback
        // home/Documents.
        EXPECT_EQ(platform::documents_dir(), c.expected) << c.label;
    }
}

// With HOME unset a $HOME value cannot be expanded, and there is no home whose Documents folder
// could stand in, so nothing is returned.
TEST(DocumentsDir, IsAbsentWithoutHomeOrAnAbsoluteValue) {
    tessary::testkit::TempDir dir;
    write_file(dir.path() / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    ScopedEnv home_env("HOME", std::nullopt);
    ScopedEnv config_env("XDG_CONFIG_HOME", dir.path().string());
    EXPECT_EQ(platform::documents_dir(), std::nullopt);

    // Replaces the same file while HOME is still unset: an absolute value needs no home.
    write_file(dir.path() / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n");
    EXPECT_EQ(platform::documents_dir(), fs::path("/srv/docs"));
}
