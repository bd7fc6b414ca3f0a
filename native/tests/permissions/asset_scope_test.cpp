/*
 * Exercises which files may be served to the page. Folders are granted to an `AssetScope`,
 * `asset_path_from_url` turns an address into a path, and `answer_asset` answers a path according
 * to the scope. The statuses tell two failures apart: 403 for a path outside the grants, 404 for a
 * granted path with no regular file behind it.
 */
#include "permissions/asset_scope.hpp"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app_harness.hpp"
#include "graphics_tree.hpp"

namespace fs = std::filesystem;
namespace permissions = tessary::permissions;
namespace testkit = tessary::testkit;

TEST(AssetScope, GrantsDirectFilesOrWholeTreesOfAbsoluteFolders) {
    permissions::AssetScope scope;
    EXPECT_FALSE(scope.admits("/packs/faces/1.png")) << "empty at start";
    EXPECT_EQ(scope.allow_directory("faces", false).error(), "asset scope: not an absolute path: faces");
    ASSERT_TRUE(scope.allow_directory("/packs/faces/", false));
    // The granted folder is normalised: `/packs/x/../regens` grants `/packs/regens`, and
    // `/packs/x` gains nothing.
    ASSERT_TRUE(scope.allow_directory("/packs/x/../regens", true));
    struct Case {
        const char* file;
        bool admitted;
    };
    // Matching goes by whole path components, so `/packs/facesX` does not fall under
    // `/packs/faces`. A grant covers what is in the folder, not the folder itself.
    for (const auto& c :
         {Case{"/packs/faces/1.png", true}, Case{"/packs/faces/sub/1.png", false},
          Case{"/packs/faces", false}, Case{"/packs/facesX/1.png", false},
          Case{"/packs/regens/a/b/1.png", true}, Case{"/packs/regens/1.png", true},
          Case{"/packs/regens", false}, Case{"/packs/x/1.png", false}, Case{"/other/1.png", false}})
        EXPECT_EQ(scope.admits(c.file), c.admitted) << c.file;
}

TEST(AssetScope, AnswersGrantedRegularFilesOnly) {
    testkit::TempDir dir;
    fs::path faces = dir.path() / "faces";
    testkit::write_file(faces / "1.PNG", "picture");
    testkit::write_file(faces / "sub" / "2.png", "deeper");
    testkit::write_file(dir.path() / "secret.txt", "secret");
    fs::create_directories(faces / "folder.png");
    permissions::AssetScope scope;
    ASSERT_TRUE(scope.allow_directory(faces, false));
    struct Case {
        std::string path;
        int status;
    };
    // A `..` in a request is refused even where it leads back to a granted file, as in
    // `sub/../1.PNG`, while `.` and doubled slashes are accepted. The explicit length 8 keeps the
    // NUL and the `x` after it; without it the string would end at `1.PNG` and be an ordinary
    // granted path.
    for (const auto& c : {
             Case{(faces / "1.PNG").string(), 200},
             Case{faces.string() + "/./1.PNG", 200},
             Case{faces.string() + "//1.PNG", 200},
             Case{(faces / "sub" / "2.png").string(), 403},
             Case{faces.string() + "/../secret.txt", 403},
             Case{faces.string() + "/sub/../1.PNG", 403},
             Case{(dir.path() / "secret.txt").string(), 403},
             Case{(faces / "missing.png").string(), 404},
             Case{(faces / "folder.png").string(), 404},
             Case{"faces/1.PNG", 403},
             Case{faces.string() + std::string("/1.PNG\0x", 8), 403},
         }) {
        auto answer = permissions::answer_asset(scope, c.path);
        EXPECT_EQ(answer.status, c.status) << c.path;
        if (c.status == 200) {
            EXPECT_EQ(answer.body, "picture");
            EXPECT_EQ(answer.content_type, "image/png");
        }
    }
}

TEST(AssetScope, DesktopAddressesDecodeToOnePath) {
    struct Case {
        const char* url;
        std::optional<std::string> path;
    };
    // The slash after the host is a separator, so the path brings its own, encoded or plain:
    // `/%2Fa.png` gives `/a.png`. Query and fragment are cut off. An encoded NUL, another host or
    // another scheme yields no path.
    for (const auto& c : {Case{"asset://localhost/%2Fhome%2Fa%20b.png", "/home/a b.png"},
                          Case{"asset://localhost//home/a.png", "/home/a.png"},
                          Case{"asset://localhost/%2Fa.png?x=1#y", "/a.png"},
                          Case{"asset://localhost/%2Fa%00.png", std::nullopt},
                          Case{"asset://elsewhere/%2Fa.png", std::nullopt},
                          Case{"tessary://localhost/%2Fa.png", std::nullopt}})
        EXPECT_EQ(permissions::asset_path_from_url(c.url), c.path) << c.url;
}
