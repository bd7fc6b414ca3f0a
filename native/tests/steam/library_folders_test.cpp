/*
 * Checks how the library folders of a Steam client are found, from one quoted text up to the
 * finished list. The first tests hand strings to the two text parsers; the later ones set up a
 * client from registry values, home folders and a vdf file and ask for its path or its folders.
 * TemporaryHome must be in place before such a lookup, or a client in the real home could change
 * the answer.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_harness.hpp"
#include "platform/windows_registry.hpp"
#include "steam/library_folders.hpp"

namespace fs = std::filesystem;
namespace platform = tessary::platform;
namespace steam = tessary::steam;
using Folders = std::vector<std::string>;

namespace {

platform::RegistryValue text_value(std::string text) {
    return {platform::RegistryValueKind::String, std::move(text)};
}

constexpr const char* HKCU_KEY = "Software\\Valve\\Steam";
constexpr const char* HKLM_KEY = "SOFTWARE\\WOW6432Node\\Valve\\Steam";

// An ofstream makes no folders, so the parents come first. The temporary stream closes before the
// function returns, so a lookup that follows reads the whole text.
void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Points HOME and XDG_DATA_HOME at a fresh folder for the test's lifetime.
class TemporaryHome {
public:
    // The old values are copied before the variables change. dir_ is ready by then because members
    // are initialised before the constructor body runs. The data folder is only named here, not
    // created.
    TemporaryHome() {
        save("HOME", home_);
        save("XDG_DATA_HOME", data_);
        setenv("HOME", dir_.path().c_str(), 1);
        setenv("XDG_DATA_HOME", (dir_.path() / "data").c_str(), 1);
    }
    ~TemporaryHome() {
        restore("HOME", home_);
        restore("XDG_DATA_HOME", data_);
    }
    const fs::path& path() const { return dir_.path(); }

private:
    // The text is copied because a later setenv may invalidate getenv's pointer. An unset variable
    // leaves the slot empty, so restore removes it again instead of setting it to an empty text.
    static void save(const char* name, std::optional<std::string>& slot) {
        if (const char* value = std::getenv(name)) slot = value;
    }
    static void restore(const char* name, const std::optional<std::string>& slot) {
        if (slot)
            setenv(name, slot->c_str(), 1);
        else
            unsetenv(name);
    }
    tessary::testkit::TempDir dir_;
    std::optional<std::string> home_;
    std::optional<std::string> data_;
};

} // namespace

TEST(FirstQuotedValue, ReadsTheFirstQuotedTextWithDoubledBackslashesHalved) {
    struct Case {
        const char* label;
        std::string text;
        std::optional<std::string> expected;
    };
    for (const auto& c : {
             // C++ escaping comes on top of the file's own: four backslashes in this literal are
             // two in the text and one in the result. An odd one is kept, so three in the text
             // give two.
             Case{"plain value", "\t\t\"D:\\\\SteamLibrary\"", "D:\\SteamLibrary"},
             Case{"four backslashes give two", "\"a\\\\\\\\b\"", "a\\\\b"},
             Case{"three backslashes give two", "\"a\\\\\\b\"", "a\\\\b"},
             Case{"escaped quote does not protect the quote", "\"a\\\"b\"", "a\\"},
             Case{"empty value", "\"\"", ""},
             Case{"only the first of several values", "\"one\" \"two\"", "one"},
             Case{"no quote", "path", std::nullopt},
             Case{"unclosed quote", "  \"D:\\\\Lib", std::nullopt},
         }) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(steam::first_quoted_value(c.text), c.expected);
    }
}

// The key must match as a whole, in any case, and its value may stand on the same line or on the
// next one that is not blank. Values are compared by their exact text.
TEST(ParseLibraryfoldersVdf, ListsEveryPathValueOnceInFileOrder) {
    struct Case {
        const char* label;
        std::string text;
        Folders expected;
    };
    // In the brace case the look-ahead from the first line finds no quoted text beside the brace
    // and adds nothing; the scan then reaches the third line and yields F:\Lib. Looking ahead does
    // not use a line up, so the case with two keys gives both path and G:\A.
    for (const auto& c : {
             Case{"a whole file",
                  "\"libraryfolders\"\r\n{\r\n\t\"0\"\r\n\t{\r\n\t\t\"path\"\t\t\"C:\\\\Program Files "
                  "(x86)\\\\Steam\"\r\n"
                  "\t\t\"label\"\t\t\"\"\r\n\t}\r\n\t\"1\"\r\n\t{\r\n\t\t\"path\"\t\t\"D:"
                  "\\\\SteamLibrary\"\r\n\t}\r\n}\r\n",
                  {"C:\\Program Files (x86)\\Steam", "D:\\SteamLibrary"}},
             Case{"value on the next non-blank line", "\"path\"\n\n   \n\t\"E:\\\\Games\"\n", {"E:\\Games"}},
             Case{"a brace after the key yields nothing and the scan goes on",
                  "\"path\"\n{\n\"path\" \"F:\\\\Lib\"\n",
                  {"F:\\Lib"}},
             // The look-ahead takes that line's first quoted text, here the key itself.
             Case{"the look-ahead line is also scanned as itself",
                  "\"path\"\n\"path\" \"G:\\\\A\"\n",
                  {"path", "G:\\A"}},
             Case{"keys in any case match", "\"Path\" \"a\"\n\"PATH\" \"b\"\n", {"a", "b"}},
             Case{"a longer key does not match", "\"paths\" \"a\"\n", {}},
             Case{"the same library twice is listed once", "\"path\" \"a\"\n\"path\" \"a\"\n", {"a"}},
             Case{
                 "folders differing in case are both listed", "\"path\" \"a\"\n\"path\" \"A\"\n", {"a", "A"}},
             Case{"an empty value adds nothing", "\"path\" \"\"\n", {}},
             Case{"a last line without line feed counts", "x\n\"path\" \"last\"", {"last"}},
             Case{"garbage", "{{{ \"path }}} \n\"\"\"", {}},
             Case{"empty text", "", {}},
         }) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(steam::parse_libraryfolders_vdf(c.text), c.expected);
    }
}

TEST(SteamInstallPath, PrefersTheUserKeyThenTheMachineKey) {
    TemporaryHome home;
    platform::InMemoryRegistry registry;
    EXPECT_EQ(steam::steam_install_path(registry), std::nullopt);

    registry.set(platform::RegistryHive::LocalMachine, HKLM_KEY, "InstallPath", text_value("D:\\Steam"));
    EXPECT_EQ(steam::steam_install_path(registry), "D:\\Steam");

    // The machine value stays set from here on, so D:\Steam means the user value was passed over
    // and c:/steam means it won.
    registry.set(platform::RegistryHive::CurrentUser, HKCU_KEY, "SteamPath", text_value(""));
    EXPECT_EQ(steam::steam_install_path(registry), "D:\\Steam") << "an empty SteamPath falls through";

    // The explicit length keeps the three zero bytes; without it the string would end after the
    // first byte.
    registry.set(platform::RegistryHive::CurrentUser, HKCU_KEY, "SteamPath",
                 {platform::RegistryValueKind::Dword, std::string("\x01\0\0\0", 4)});
    EXPECT_EQ(steam::steam_install_path(registry), "D:\\Steam") << "a value of another type falls through";

    registry.set(platform::RegistryHive::CurrentUser, HKCU_KEY, "SteamPath", text_value("c:/steam"));
    EXPECT_EQ(steam::steam_install_path(registry), "c:/steam");
}

TEST(SteamInstallPath, FindsTheLinuxClientInTheHomeFoldersWithoutARegistry) {
    TemporaryHome home;
    platform::AbsentRegistry registry;
    EXPECT_EQ(steam::steam_install_path(registry), std::nullopt);

    // The folder of lower rank is made first, so the lookup with both present shows which one
    // wins.
    auto data_steam = home.path() / "data" / "Steam";
    fs::create_directories(data_steam);
    EXPECT_EQ(steam::steam_install_path(registry), data_steam.string());

    auto dot_steam = home.path() / ".steam" / "steam";
    fs::create_directories(dot_steam);
    EXPECT_EQ(steam::steam_install_path(registry), dot_steam.string()) << "the home link comes first";
}

TEST(SteamLibraryFolders, IsNoneWithoutAClient) {
    TemporaryHome home;
    EXPECT_EQ(steam::steam_library_folders(platform::AbsentRegistry()), std::nullopt);
}

TEST(SteamLibraryFolders, AddsBothFormsOfAWindowsClientFolderAfterTheFileEntries) {
    TemporaryHome home;
    platform::InMemoryRegistry registry;
    // This folder does not exist, so no vdf adds entries. The client's folder is listed with
    // backslashes first, then as the registry spells it; when both texts are equal, as below, it
    // appears once.
    registry.set(platform::RegistryHive::CurrentUser, HKCU_KEY, "SteamPath",
                 text_value("c:/program files (x86)/steam"));
    EXPECT_EQ(steam::steam_library_folders(registry),
              (Folders{"c:\\program files (x86)\\steam", "c:/program files (x86)/steam"}));

    registry.set(platform::RegistryHive::CurrentUser, HKCU_KEY, "SteamPath",
                 text_value("c:\\program files (x86)\\steam"));
    EXPECT_EQ(steam::steam_library_folders(registry), (Folders{"c:\\program files (x86)\\steam"}));
}

TEST(SteamLibraryFolders, ReadsTheLinuxClientsVdfAndNeverFailsOnABadOne) {
    TemporaryHome home;
    auto client = home.path() / ".steam" / "steam";
    auto vdf = client / "steamapps" / "libraryfolders.vdf";
    fs::create_directories(client);
    const std::string self = client.string();
    platform::AbsentRegistry registry;

    EXPECT_EQ(steam::steam_library_folders(registry), (Folders{self})) << "no vdf file";

    // The first entry has its key in the middle of a line and names the client itself. The client
    // is then not added again at the end, so it stays first of two.
    write_file(vdf, "\"libraryfolders\"\n{\n\"0\" { \"path\" \"" + self +
                        "\" }\n\"1\"\n{\n\"path\" \"/mnt/games\"\n}\n}\n");
    EXPECT_EQ(steam::steam_library_folders(registry), (Folders{self, "/mnt/games"}));

    write_file(vdf, "\"path\" \"/mnt/\xFF\"\n");
    EXPECT_EQ(steam::steam_library_folders(registry), (Folders{self})) << "not UTF-8";

    write_file(vdf, "\"path\"\n}\n\0\0\"path\" \"unterminated\n");
    EXPECT_EQ(steam::steam_library_folders(registry), (Folders{self})) << "malformed";

    // The file has to go first, because create_directory fails while a file holds that name.
    fs::remove(vdf);
    fs::create_directory(vdf);
    EXPECT_EQ(steam::steam_library_folders(registry), (Folders{self})) << "a folder in place of the file";
}

TEST(SteamLibraryFolders, ComparesFolderTextsExactly) {
    TemporaryHome home;
    auto client = home.path() / "client";
    write_file(client / "steamapps" / "libraryfolders.vdf",
               "\"path\" \"C:\\\\Program Files (x86)\\\\Steam\"\n");
    platform::InMemoryRegistry registry;
    // The registry names a folder that exists here so the vdf beside it is read.
    registry.set(platform::RegistryHive::CurrentUser, HKCU_KEY, "SteamPath", text_value(client.string()));
    // The file's entry comes before the client's own folder, which is listed once with its slashes
    // kept, unlike the c:/ path above.
    EXPECT_EQ(steam::steam_library_folders(registry),
              (Folders{"C:\\Program Files (x86)\\Steam", client.string()}));
}
