/*
 * Tests the updater directly, step by step: check reads the manifest, download fetches the package
 * and accepts it only with a fitting signature, install unpacks it over the program file. Most
 * tests build a Fixture, which joins a local server, a signing key and a temporary folder; those
 * that go beyond the check carry the update id from one step to the next. Failing cases are mostly
 * tables run in a loop, and for download and install they also check what is left behind.
 */
#include <csignal>
#include <fstream>
#include <sstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app_harness.hpp"
#include "program_process.hpp"
#include "update_server.hpp"
#include "update_signing.hpp"
#include "updater/updater.hpp"

namespace tessary::updater::updater_test {
namespace {

using namespace std::chrono_literals;

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::filesystem::path& path, std::string_view bytes, std::filesystem::perms mode) {
    std::ofstream(path, std::ios::binary) << bytes;
    std::filesystem::permissions(path, mode);
}

// Directory order is unspecified, so the names are sorted to compare with a fixed list. Dot files
// are listed too, so a leftover working file with such a name would be seen.
std::vector<std::string> folder_names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The program path is built from dir, so dir has to be declared before it. Nothing creates the
// program file here; a test that needs one writes it first.
struct Fixture {
    UpdateServer server;
    testkit::SigningKey key;
    testkit::TempDir dir;
    std::filesystem::path program = dir.path() / "tessary";

    Updater make(std::string pubkey = {}) {
        UpdaterOptions options{.current_version = "1.16.0", .program = program};
        options.connect_timeout = 5s;
        // One second is well below the 10 seconds for which the server's /half answer hangs, so
        // the updater's own limit ends that download.
        options.stall_limit = 1s;
        return Updater(
            UpdaterConfig{server.endpoint(), pubkey.empty() ? key.public_key_base64() : pubkey, {}}, options);
    }
    // A failed check is recorded with EXPECT_TRUE, which lets the test go on, and 0 stands in for
    // the id. The ASSERT macros cannot be used in a function that returns a value.
    std::uint32_t found_rid(Updater& updater) {
        auto found = updater.check(5000ms);
        EXPECT_TRUE(found && *found) << (found ? "no update" : found.error());
        return found && *found ? (*found)->rid : 0;
    }
};

TEST(Updater, CheckAsksTheEndpointForThisBuildAndAnswersTheUpdate) {
    Fixture f;
    // Some members change their name on the way: notes becomes body, pub_date becomes date and
    // min_supported becomes minSupported. The package address cannot resolve, yet the check has to
    // succeed, as it does not need the package.
    f.server.manifest = R"({"version":"1.17.0","notes":"## Fixes\n- one","pub_date":"2026-12-01T10:00:00Z",
        "url":"https://example.invalid/p.zst","signature":"c2ln","required":true,"min_supported":"1.16.1"})";
    f.server.manifest_status = 200;
    auto updater = f.make();
    auto found = updater.check(5000ms);
    ASSERT_TRUE(found) << found.error();
    ASSERT_TRUE(*found);
    EXPECT_EQ(to_json(**found).dump(),
              R"({"rid":1,"version":"1.17.0","currentVersion":"1.16.0","body":"## Fixes\n- one",)"
              R"("date":"2026-12-01T10:00:00Z","required":true,"minSupported":"1.16.1"})");
    // The endpoint's three placeholders are filled with system, processor and running version. The
    // expected path names linux and x86_64, so it holds for that build alone.
    EXPECT_EQ(f.server.asked(), std::vector<std::string>{"/updates/linux/x86_64/1.16.0"});

    // A manifest without the optional members.
    f.server.manifest = R"({"version":"1.17.0","url":"https://example.invalid/p.zst","signature":"c2ln"})";
    auto least = updater.check(5000ms);
    ASSERT_TRUE(least && *least);
    // The second check gets a new id, 2. Absent notes become an empty string, while an absent date
    // and minimum version become null.
    EXPECT_EQ(to_json(**least).dump(), R"({"rid":2,"version":"1.17.0","currentVersion":"1.16.0","body":"",)"
                                       R"("date":null,"required":false,"minSupported":null})");
}

TEST(Updater, CheckFindsNoUpdateWhenTheServiceHasNoNewerVersion) {
    // Each pair is an HTTP status and the version in the manifest. 204 comes without a body,
    // 1.16.0 equals the running version, 1.15.9 is older, and 1.16.0-rc.2 is a pre-release, which
    // semantic versioning places before 1.16.0.
    const std::pair<int, const char*> cases[] = {
        {204, ""}, {200, "1.16.0"}, {200, "1.15.9"}, {200, "1.16.0-rc.2"}};
    for (const auto& [status, version] : cases) {
        SCOPED_TRACE(std::string(version));
        Fixture f;
        f.server.manifest_status = status;
        f.server.manifest =
            nlohmann::json{{"version", version}, {"url", "https://u"}, {"signature", "c2ln"}}.dump();
        auto updater = f.make();
        auto found = updater.check(5000ms);
        // Finding no update is a success that holds nothing, which is not the same as an error:
        // the outer result is set and the inner one empty.
        ASSERT_TRUE(found) << found.error();
        EXPECT_FALSE(*found);
    }
}

TEST(Updater, CheckFailuresNameTheirKind) {
    Fixture f;
    int refusing_port = closed_port();
    struct Case {
        const char* what;
        std::string endpoint;
        int status;
        std::string manifest;
        std::string starts;
        std::string contains;
    };
    // An empty starts or contains matches any text, so a case fills in only the one it cares
    // about. Status 0 marks the cases that do not reach the manifest handler.
    const Case cases[] = {
        {"refused connection",
         "http://127.0.0.1:" + std::to_string(refusing_port) + "/updates/{{current_version}}", 0, "",
         "could not connect to the update server: ", ""},
        {"stalled answer", f.server.address("/stall"), 0, "", "", "timed out"},
        {"server error", f.server.endpoint(), 500, "", "the update server answered HTTP 500", ""},
        {"not a manifest", f.server.endpoint(), 200, "<html>", "the update manifest is not JSON", ""},
        {"plain http elsewhere", "http://updates.example.invalid/updates/{{current_version}}", 0, "",
         "the update address http://updates.example.invalid/updates/1.16.0 must use https", ""},
        {"redirect to plain http elsewhere", f.server.address("/away"), 0, "",
         "the update address http://updates.example.invalid/package must use https", ""},
        {"not an address", "ftp://127.0.0.1/updates", 0, "",
         "the update address ftp://127.0.0.1/updates is not an https address", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        f.server.manifest_status = c.status;
        f.server.manifest = c.manifest;
        UpdaterOptions options{.current_version = "1.16.0", .program = f.program};
        Updater updater(UpdaterConfig{c.endpoint, f.key.public_key_base64(), {}}, options);
        // Comparing with a std::string compares the characters, where two plain pointers would
        // compare addresses. The stalled server holds its answer for up to 10 seconds, so the 300
        // ms limit is what ends that check.
        auto found = updater.check(c.what == std::string("stalled answer") ? 300ms : 5000ms);
        ASSERT_FALSE(found);
        EXPECT_TRUE(found.error().starts_with(c.starts)) << found.error();
        EXPECT_NE(found.error().find(c.contains), std::string::npos) << found.error();
        // None of them reads as a refused signature.
        EXPECT_EQ(found.error().find("signature"), std::string::npos) << found.error();
        EXPECT_EQ(found.error().find("verif"), std::string::npos) << found.error();
    }
}

bool accepts_connections(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// An https server whose certificate no authority signed (made here with the openssl tool) is refused.
TEST(Updater, CheckRefusesAServerWhoseCertificateIsNotTrusted) {
    testkit::TempDir dir;
    auto at = [&](const char* name) { return (dir.path() / name).string(); };
    // The certificate names the server's address as a subject alternative name, so the address
    // fits and the missing trust is what is left to refuse.
    ASSERT_EQ(std::system(("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext "
                           "subjectAltName=IP:127.0.0.1 -keyout " +
                           at("key.pem") + " -out " + at("cert.pem") + " >/dev/null 2>&1")
                              .c_str()),
              0);
    int port = closed_port();
    std::vector<std::string> args{
        "openssl", "s_server",     "-quiet", "-www",       "-accept", "127.0.0.1:" + std::to_string(port),
        "-cert",   at("cert.pem"), "-key",   at("key.pem")};
    // argv points into the strings of args, so that vector must not change before the spawn; the
    // closing null pointer ends the list, as posix_spawnp expects.
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t server = 0;
    ASSERT_EQ(::posix_spawnp(&server, "openssl", nullptr, nullptr, argv.data(), environ), 0);
    // The spawn returns before openssl listens. Trying every 10 ms, up to 500 times, keeps the
    // check from meeting a plain refused connection instead of the certificate.
    for (int i = 0; i < 500 && !accepts_connections(port); ++i)
        std::this_thread::sleep_for(10ms);

    Updater updater(
        UpdaterConfig{"https://127.0.0.1:" + std::to_string(port) + "/updates/{{current_version}}",
                      testkit::SigningKey().public_key_base64(),
                      {}},
        UpdaterOptions{.current_version = "1.16.0", .program = dir.path() / "p"});
    auto found = updater.check(10'000ms);
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    // Asserted only after the server process has been stopped and waited for, since a failing
    // ASSERT returns at once and would leave it running.
    ASSERT_FALSE(found);
    EXPECT_TRUE(found.error().starts_with("could not connect to the update server securely: "))
        << found.error();
    EXPECT_EQ(found.error().find("verif"), std::string::npos) << found.error();
}

TEST(Updater, DownloadSendsItsEventsInOrderAndAnswersOnceTheSignatureHolds) {
    for (const char* path : {"/package", "/redirect"}) {
        SCOPED_TRACE(path);
        Fixture f;
        std::string package = testkit::zstd_compress(std::string(300'000, 'p'));
        f.server.offer("1.17.0", package, f.key.sign_file(package), path);
        auto updater = f.make();
        auto rid = f.found_rid(updater);
        std::vector<nlohmann::ordered_json> events;
        auto done = updater.download(rid, [&](const json::Value& e) { events.push_back(e); });
        ASSERT_TRUE(done) << done.error();

        ASSERT_GE(events.size(), 3u);
        EXPECT_EQ(
            events.front().dump(),
            nlohmann::ordered_json({{"event", "Started"}, {"data", {{"contentLength", package.size()}}}})
                .dump());
        EXPECT_EQ(events.back().dump(), R"({"event":"Finished"})");
        std::size_t received = 0;
        // The first and last events are left out, so what remains must be Progress. How the
        // package is cut into chunks is left open; only the sum has to equal its size.
        for (std::size_t i = 1; i + 1 < events.size(); ++i) {
            EXPECT_EQ(events[i]["event"], "Progress");
            received += events[i]["data"]["chunkLength"].get<std::size_t>();
        }
        EXPECT_EQ(received, package.size());
    }
}

TEST(Updater, DownloadRefusesWhatFailsAndKeepsNothing) {
    testkit::SigningKey other;
    std::string package = testkit::zstd_compress(std::string(200'000, 'q'));
    std::string tampered = package;
    // Flipping one bit in the middle keeps the size the same, so the length cannot give the change
    // away and the signature has to.
    tampered[tampered.size() / 2] ^= 0x20;
    struct Case {
        const char* what;
        std::string served;
        bool signed_by_other;
        bool other_configured;
        std::string path;
        std::string signature_override;
        std::string contains;
    };
    const Case cases[] = {
        {"tampered package", tampered, false, false, "/package", "", "signature does not match"},
        {"signed with another key", package, true, false, "/package", "", "signature was made with the key"},
        {"checked against another key", package, false, true, "/package", "",
         "signature was made with the key"},
        {"malformed signature", package, false, false, "/package", "not a signature",
         "signature is malformed"},
        {"missing package", package, false, false, "/missing", "",
         "the update server answered HTTP 404 for the package"},
        {"stalled package", package, false, false, "/half", "", "timed out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        // The signature is made over the untouched package, even where the tampered one is served.
        // An override still gets base64-encoded by offer(), so it arrives as a well-formed
        // manifest member with unusable content.
        std::string signature = (c.signed_by_other ? other : f.key).sign_file(package);
        if (!c.signature_override.empty()) signature = c.signature_override;
        f.server.offer("1.17.0", c.served, signature, c.path);
        auto updater = f.make(c.other_configured ? other.public_key_base64() : "");
        auto rid = f.found_rid(updater);
        auto done = updater.download(rid, [](const json::Value&) {});
        ASSERT_FALSE(done);
        EXPECT_NE(done.error().find(c.contains), std::string::npos) << done.error();
        auto installed = updater.install(rid);
        ASSERT_FALSE(installed);
        // This message shows that the refused bytes were not kept for a later install.
        EXPECT_EQ(installed.error(), "the update has not been downloaded yet");
    }
}

TEST(Updater, InstallReplacesTheProgramWithTheSameMode) {
    Fixture f;
    std::filesystem::copy_file(testkit::ProgramProcess::program_path(), f.program);
    // 0751 is an unusual mode, so finding it after the install shows that it was taken over from
    // the old file and does not come from a default.
    std::filesystem::permissions(f.program, std::filesystem::perms(0751));
    const std::string new_program = "#!/bin/sh\necho updated to 1.17.0\n";
    std::string package = testkit::zstd_compress(new_program);
    f.server.offer("1.17.0", package, f.key.sign_file(package, false));
    auto updater = f.make();
    auto rid = f.found_rid(updater);
    ASSERT_TRUE(updater.download(rid, [](const json::Value&) {}));
    auto installed = updater.install(rid);
    ASSERT_TRUE(installed) << installed.error();

    EXPECT_EQ(read_file(f.program), new_program);
    struct stat info {};
    ASSERT_EQ(::stat(f.program.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0751u);
    EXPECT_EQ(folder_names(f.dir.path()), std::vector<std::string>{"tessary"});
    FILE* run = ::popen(f.program.c_str(), "r");
    ASSERT_TRUE(run);
    char line[64] = {};
    ASSERT_TRUE(std::fgets(line, sizeof line, run));
    EXPECT_STREQ(line, "updated to 1.17.0\n");
    ::pclose(run);
}

// The file steps fail for reasons other than permissions (the tests run as root): a write cut off by the
// file-size limit, a package that does not unpack, a program that is not there.
TEST(Updater, FailedInstallLeavesTheOldProgramWhole) {
    const std::string old_program = "#!/bin/sh\necho old\n" + std::string(10'000, '#');
    // 2 << 20 is 2,097,152 bytes, far above the first case's limit of 64 << 10, or 65,536, so the
    // write fails partway.
    const std::string big_program = std::string(2 << 20, 'n');
    std::string good = testkit::zstd_compress(big_program);
    std::string cut = good.substr(0, good.size() / 2);
    struct Case {
        const char* what;
        std::string package;
        rlim_t size_limit; // 0: none
        std::string contains;
    };
    // Each package is signed as it is, broken or not, so the download accepts it and the failure
    // falls in install. The second literal is split after \x7f because E is a hex digit and would
    // otherwise join the escape.
    const Case cases[] = {
        {"write cut off", good, 64 << 10, "could not write the new program: File too large"},
        {"not zstd",
         "\x7f"
         "ELF not compressed",
         0, "the update package is not a zstd stream"},
        {"cut short", cut, 0, "the update package is cut short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        write_file(f.program, old_program, std::filesystem::perms(0755));
        f.server.offer("1.17.0", c.package, f.key.sign_file(c.package));
        auto updater = f.make();
        auto rid = f.found_rid(updater);
        ASSERT_TRUE(updater.download(rid, [](const json::Value&) {}));

        rlimit before{};
        ::getrlimit(RLIMIT_FSIZE, &before);
        // A write beyond RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; once
        // ignored, the write fails with EFBIG instead, the "File too large" of the expected text.
        auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
        if (c.size_limit) {
            rlimit limited = before;
            // Only the soft limit is lowered, as a lowered hard limit could not be raised again
            // without privilege. It binds the whole test process, so it is set after the download
            // and lifted right after the install, before the checks that can leave the test.
            limited.rlim_cur = c.size_limit;
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        }
        auto installed = updater.install(rid);
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previous_handler);

        ASSERT_FALSE(installed);
        EXPECT_NE(installed.error().find(c.contains), std::string::npos) << installed.error();
        EXPECT_EQ(read_file(f.program), old_program);
        EXPECT_EQ(folder_names(f.dir.path()), std::vector<std::string>{"tessary"});
    }

    // This fixture's program file is not written: the download still succeeds, and only install
    // misses it.
    Fixture gone;
    std::string package = testkit::zstd_compress("new");
    gone.server.offer("1.17.0", package, gone.key.sign_file(package));
    auto updater = gone.make();
    auto rid = gone.found_rid(updater);
    ASSERT_TRUE(updater.download(rid, [](const json::Value&) {}));
    auto installed = updater.install(rid);
    ASSERT_FALSE(installed);
    EXPECT_TRUE(installed.error().starts_with("cannot find the running program ")) << installed.error();
}

TEST(Updater, StepsOnAnUnknownUpdateFail) {
    Fixture f;
    auto updater = f.make();
    // No check has run on this updater, so it has handed out no id, and both steps have to refuse
    // 42.
    auto downloaded = updater.download(42, [](const json::Value&) {});
    ASSERT_FALSE(downloaded);
    EXPECT_EQ(downloaded.error(), "the update 42 is not known (any more); check for updates again");
    EXPECT_FALSE(updater.install(42));
}

} // namespace
} // namespace tessary::updater::updater_test
