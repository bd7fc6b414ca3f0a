/*
 * Tests the commands behind diagnostics and file saving: breadcrumb lines, the system's version
 * text, the tail of the log and the save dialog. Most tests walk a table of named cases, and
 * SCOPED_TRACE puts the case's name into a failure. The rules are checked on the functions
 * directly, with a fresh trail, registry or temporary file as input. Other tests send the same
 * work through AppHarness as a command, to check the JSON arguments and replies.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "app_harness.hpp"
#include "commands/diagnostics.hpp"
#include "commands/shell_commands.hpp"
#include "platform/os_release.hpp"

namespace tessary::commands {
namespace {

// Binary mode keeps the bytes as they are. A file that can't be opened reads as an empty string.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces what the file held. The stream is flushed and closed on return, so a read right after
// sees the whole content.
void write_file(const std::filesystem::path& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

// One call to the trail; seq is empty when the caller gives no issue number.
struct Crumb {
    std::string tag;
    std::optional<std::uint32_t> seq;
};

// Collects only the lines that were really logged: record answers nothing for a crumb it drops, so
// the result can be shorter than the input.
std::vector<std::string> logged(BreadcrumbTrail& trail, const std::vector<Crumb>& crumbs) {
    std::vector<std::string> lines;
    for (const auto& crumb : crumbs)
        if (auto line = trail.record(crumb.tag, crumb.seq)) lines.push_back(*line);
    return lines;
}

TEST(Breadcrumbs, LogsCleanedNewTagsInOrder) {
    // Ten characters over the limit of 120, so once cut it equals first_120 and the second crumb
    // counts as a repeat.
    std::string long_tag(130, 'a');
    std::string first_120(120, 'a');
    std::string accents; // 130 characters of two bytes each
    for (int i = 0; i < 130; ++i)
        accents += "\xC3\xA9";
    struct Case {
        std::string name;
        std::vector<Crumb> crumbs;
        std::vector<std::string> expected;
    };
    // Control characters are removed, among them U+0085 (C2 85 in UTF-8), while blanks stay. A tag
    // with nothing left takes no log number, so the "a" after it is still #1. A repeat is judged
    // against the last logged tag only, hence three lines for A, B, A. The issue number is printed
    // as given and doesn't reorder anything. The cut counts characters: 120 accented letters of
    // two bytes each are the first 240 bytes.
    for (const auto& c : std::vector<Case>{
             {"with_and_without_seq",
              {{"app.session start", 1}, {"update.check", std::nullopt}},
              {"[breadcrumb] app.session start (issued 1, logged #1)",
               "[breadcrumb] update.check (logged #2, issue order unknown)"}},
             {"only_control_characters",
              {{"\n\t\x7f", 1}, {"a", 2}},
              {"[breadcrumb] a (issued 2, logged #1)"}},
             {"line_break_removed",
              {{"shortlist.sync\r\ndone", 3}},
              {"[breadcrumb] shortlist.syncdone (issued 3, logged #1)"}},
             {"c1_control_removed", {{"a\xC2\x85z", 1}}, {"[breadcrumb] az (issued 1, logged #1)"}},
             {"blanks_kept", {{"  x  ", 1}}, {"[breadcrumb]   x   (issued 1, logged #1)"}},
             {"cut_to_120_then_repeat",
              {{long_tag, 1}, {first_120, 2}},
              {"[breadcrumb] " + first_120 + " (issued 1, logged #1)"}},
             {"cut_counts_characters_not_bytes",
              {{accents, 1}},
              {"[breadcrumb] " + accents.substr(0, 240) + " (issued 1, logged #1)"}},
             {"same_tag_twice", {{"A", 1}, {"A", 2}}, {"[breadcrumb] A (issued 1, logged #1)"}},
             {"a_b_a",
              {{"A", 1}, {"B", 2}, {"A", 3}},
              {"[breadcrumb] A (issued 1, logged #1)", "[breadcrumb] B (issued 2, logged #2)",
               "[breadcrumb] A (issued 3, logged #3)"}},
             {"issue_order_differs",
              {{"x", 7}, {"y", 5}},
              {"[breadcrumb] x (issued 7, logged #1)", "[breadcrumb] y (issued 5, logged #2)"}},
         }) {
        SCOPED_TRACE(c.name);
        // A new trail for each case, so numbering starts at #1 and no earlier tag can make a
        // repeat.
        BreadcrumbTrail trail;
        EXPECT_EQ(logged(trail, c.crumbs), c.expected);
    }
}

TEST(Breadcrumbs, StopAfterFourHundredLoggedNotCountingRepeatsOrEmptyTags) {
    BreadcrumbTrail trail;
    int lines = 0;
    // Each round logs one line out of three calls. After 399 rounds the count is 399, which shows
    // that the repeats and the empty tags used up nothing.
    for (int i = 0; i < 399; ++i) {
        lines += trail.record(fmt::format("tag {}", i), i).has_value();
        lines += trail.record(fmt::format("tag {}", i), i).has_value(); // a repeat
        lines += trail.record("\n", i).has_value();                     // empty once cleaned
    }
    EXPECT_EQ(lines, 399);
    // The 400th line still goes through; after it, new tags are dropped with or without an issue
    // number.
    auto last = trail.record("tag 399", 399);
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(*last, "[breadcrumb] tag 399 (issued 399, logged #400)");
    EXPECT_FALSE(trail.record("a new tag", 400).has_value());
    EXPECT_FALSE(trail.record("another", std::nullopt).has_value());
}

TEST(Breadcrumbs, CommandWritesItsLineOnTheCommandsTarget) {
    testkit::LogCapture logs;
    testkit::AppHarness harness(shell_commands());
    auto reply = harness.call("diag_breadcrumb", R"({"tag":"breadcrumb command test","seq":12})");
    ASSERT_TRUE(reply && reply->ok);
    EXPECT_EQ(reply->json, "null");
    // Filters by the tag's text, so other lines captured meanwhile don't disturb the count.
    auto lines = logs.lines_containing("breadcrumb command test");
    ASSERT_EQ(lines.size(), 1u);
    // The match stops before the log number, so it doesn't depend on how many breadcrumbs were
    // logged earlier.
    EXPECT_NE(
        lines[0].find("[INFO][app_lib::commands] [breadcrumb] breadcrumb command test (issued 12, logged #"),
        std::string::npos)
        << lines[0];
    // The string "1" isn't converted to a number; the error names both the argument and the
    // command.
    auto bad_seq = harness.call("diag_breadcrumb", R"({"tag":"x","seq":"1"})");
    EXPECT_EQ(
        bad_seq->json,
        R"("invalid args `seq` for command `diag_breadcrumb`: invalid type: string \"1\", expected u32")");
}

TEST(WindowsVersion, FollowsTheRegistry) {
    using platform::RegistryValue, platform::RegistryValueKind;
    constexpr auto KEY = R"(SOFTWARE\Microsoft\Windows NT\CurrentVersion)";
    struct Case {
        std::string name;
        // An empty optional leaves that value out of the registry altogether, which is a different
        // case from an empty string.
        std::optional<RegistryValue> product, display, build;
        std::string expected;
    };
    auto text = [](std::string s) {
        return std::optional<RegistryValue>(RegistryValue{RegistryValueKind::String, s});
    };
    // From build 22000 on, "Windows 10" in the product name becomes "Windows 11", at each place it
    // occurs; 21999 leaves it alone. The build must be a whole number of 32 bits: "+22631" counts,
    // but a leading space, trailing letters or 4294967296 (one above the maximum) leave the name
    // unchanged. The display version is added only if it isn't empty. Without a product name in
    // text form the answer is empty. The length of 16 keeps the two NULs after the 14 characters,
    // which a plain literal would lose.
    for (const auto& c : std::vector<Case>{
             {"build_22631", text("Windows 10 Pro"), text("23H2"), text("22631"), "Windows 11 Pro 23H2"},
             {"build_19045", text("Windows 10 Pro"), text("23H2"), text("19045"), "Windows 10 Pro 23H2"},
             {"build_22000", text("Windows 10 Home"), text("21H2"), text("22000"), "Windows 11 Home 21H2"},
             {"build_21999", text("Windows 10 Home"), text("21H2"), text("21999"), "Windows 10 Home 21H2"},
             {"plus_sign", text("Windows 10 Pro"), text("23H2"), text("+22631"), "Windows 11 Pro 23H2"},
             {"not_plain_number", text("Windows 10 Pro"), text("23H2"), text(" 22631"),
              "Windows 10 Pro 23H2"},
             {"trailing_letters", text("Windows 10 Pro"), text("23H2"), text("22631a"),
              "Windows 10 Pro 23H2"},
             {"beyond_u32", text("Windows 10 Pro"), text("23H2"), text("4294967296"), "Windows 10 Pro 23H2"},
             {"missing_build", text("Windows 10 Pro"), text("23H2"), std::nullopt, "Windows 10 Pro 23H2"},
             {"every_occurrence", text("Windows 10 Windows 10"), std::nullopt, text("22000"),
              "Windows 11 Windows 11"},
             {"empty_display_version", text("Windows 10 Pro"), text(""), text("19045"), "Windows 10 Pro"},
             {"missing_display_version", text("Windows 10 Pro"), std::nullopt, text("19045"),
              "Windows 10 Pro"},
             {"trailing_nuls", text(std::string("Windows 10 Pro\0\0", 16)),
              RegistryValue{RegistryValueKind::ExpandString, "22H2"}, text("19045"), "Windows 10 Pro 22H2"},
             {"missing_product", std::nullopt, text("23H2"), text("22631"), ""},
             {"product_not_text", RegistryValue{RegistryValueKind::Dword, "\x01\0\0\0"}, text("23H2"),
              text("1"), ""},
         }) {
        SCOPED_TRACE(c.name);
        platform::InMemoryRegistry registry;
        // Present in every case, yet "missing_product" still expects an empty text: the edition
        // doesn't stand in for the product name.
        registry.set(platform::RegistryHive::LocalMachine, KEY, "EditionID", *text("Professional"));
        if (c.product) registry.set(platform::RegistryHive::LocalMachine, KEY, "ProductName", *c.product);
        if (c.display) registry.set(platform::RegistryHive::LocalMachine, KEY, "DisplayVersion", *c.display);
        if (c.build) registry.set(platform::RegistryHive::LocalMachine, KEY, "CurrentBuildNumber", *c.build);
        EXPECT_EQ(windows_version_text(registry), c.expected);
    }
    // An empty registry and an absent one give the same answer here; the fallback to the system's
    // name belongs to the command tested below.
    EXPECT_EQ(windows_version_text(platform::InMemoryRegistry()), "");
    EXPECT_EQ(windows_version_text(platform::AbsentRegistry()), "");
}

TEST(WindowsVersion, WithoutARegistryAnswersTheSystemName) {
    testkit::TempDir dir;
    // These three are declared before the handle that is built on them, so they are destroyed
    // after it.
    app::StateRegistry states;
    app::EventBus events;
    app::AsyncRuntime runtime(1, 1);
    app::AppHandle app(states, events, runtime, app::AppFolders::under(dir.path()),
                       app::PlatformServices{std::make_shared<platform::AbsentRegistry>(), nullptr});
    // The expected value is read from the machine running the test, so this holds on any
    // distribution.
    EXPECT_EQ(sys_windows_version(app), platform::os_pretty_name());
}

TEST(OsRelease, ReadsPrettyNameWithItsQuoting) {
    testkit::TempDir dir;
    struct Case {
        std::string name, content, expected;
    };
    // Surrounding quotes of either kind are taken off, and inside double quotes a backslash gives
    // the character after it: \"hi\" \$x becomes "hi" $x. The NAME line must not be mistaken for
    // PRETTY_NAME, even when it comes first or stands alone.
    for (const auto& c : std::vector<Case>{
             {"double_quoted", "NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
              "Debian GNU/Linux 12 (bookworm)"},
             {"single_quoted", "PRETTY_NAME='Arch Linux'\n", "Arch Linux"},
             {"unquoted", "PRETTY_NAME=Alpine\n", "Alpine"},
             {"escapes", "PRETTY_NAME=\"say \\\"hi\\\" \\$x\"\n", "say \"hi\" $x"},
             {"missing", "NAME=Debian\n", ""},
         }) {
        SCOPED_TRACE(c.name);
        write_file(dir.path() / "os-release", c.content);
        EXPECT_EQ(platform::os_pretty_name(dir.path() / "os-release"), c.expected);
    }
    // A file that doesn't exist gives the same empty text as one without the entry.
    EXPECT_EQ(platform::os_pretty_name(dir.path() / "absent"), "");
}

TEST(LogTail, AnswersTheLastTwoMebibytesFromALineStart) {
    testkit::TempDir dir;
    auto file = dir.path() / "diredirid.oze";
    // 2 × 1024 × 1024 bytes.
    constexpr std::size_t LIMIT = 2'097'152;
    struct Case {
        std::string name;
        std::string content;
        std::string expected;
    };
    std::string exact = std::string(LIMIT - 1, 'a') + "\n";
    // 100 bytes, a line feed, 12 bytes of "second line" with its line feed and LIMIT - 112 more
    // make LIMIT + 1. The tail therefore starts at the first "b", in the middle of a line, and the
    // answer must skip ahead to "second line".
    std::string one_more = "X" + std::string(99, 'b') + "\nsecond line\n" + std::string(LIMIT - 112, 'c');
    // Also one byte too long, but with no line feed to skip to: the tail is then kept whole rather
    // than dropped.
    std::string no_newline = "Z" + std::string(LIMIT, 'd');
    for (const auto& c : std::vector<Case>{
             {"exactly_the_limit", exact, exact},
             {"one_byte_more", one_more, "second line\n" + std::string(LIMIT - 112, 'c')},
             {"no_line_feed_in_tail", no_newline, std::string(LIMIT, 'd')},
             {"empty", "", ""},
             {"invalid_bytes_replaced", "ok \xFF\n", "ok \xEF\xBF\xBD\n"},
         }) {
        SCOPED_TRACE(c.name);
        write_file(file, c.content);
        auto tail = read_log_tail(file);
        ASSERT_TRUE(tail.has_value());
        EXPECT_EQ(tail->text.size(), c.expected.size());
        // Compared as a bool, so a mismatch doesn't print two texts of two mebibytes each.
        EXPECT_TRUE(tail->text == c.expected);
        // The count is of the answered text, not of the file: the invalid byte \xFF becomes the
        // three bytes of U+FFFD, so 5 bytes on disk are reported as 7.
        EXPECT_EQ(tail->bytes, c.expected.size());
    }
    // No file gives no value, whereas the empty file above gives an empty text.
    EXPECT_FALSE(read_log_tail(dir.path() / "missing.oze").has_value());
}

TEST(LogTail, CommandReadsTheApplicationLogOrAnswersNull) {
    testkit::AppHarness harness(shell_commands());
    auto missing = harness.call("read_app_log");
    ASSERT_TRUE(missing && missing->ok);
    // A log that doesn't exist yet is a successful null, not an error.
    EXPECT_EQ(missing->json, "null");
    std::filesystem::create_directories(*harness.app().app_log_dir());
    write_file(*harness.app().app_log_dir() / "diredirid.oze", "[x] line \xC3\n");
    auto reply = harness.call("read_app_log");
    // The lone \xC3 begins a two-byte sequence that the line feed breaks off, so it is replaced by
    // U+FFFD: 9 bytes of text, 3 for the replacement and 1 for the line feed make 13.
    EXPECT_EQ(reply->json, R"({"text":"[x] line �\n","bytes":13})");
}

TEST(SaveTextFile, ExtensionOfTheSuggestedName) {
    struct Case {
        std::string name;
        std::optional<std::string> extension;
    };
    // The extension is what follows the last dot of the file's own name. A leading dot, as in
    // ".profile", doesn't start one, and ".." has none. "trailing." has an extension that is
    // present but empty, which is not the same as having none.
    for (const auto& c : std::vector<Case>{{"report.csv", "csv"},
                                           {"notes", std::nullopt},
                                           {".profile", std::nullopt},
                                           {"a.b.json", "json"},
                                           {"trailing.", ""},
                                           {"exports/player.md", "md"},
                                           {"..", std::nullopt},
                                           {"", std::nullopt}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(file_extension(c.name), c.extension);
    }
}

TEST(SaveTextFile, WritesWhereTheUserChose) {
    testkit::AppHarness harness(shell_commands());
    auto target = harness.root() / "chosen.csv";
    // Longer than the new content on purpose: if the file weren't cut on writing, the rest of the
    // old text would show up in the comparison below.
    write_file(target, "old content that is longer");
    harness.save_dialog().answer(std::optional<platform::SaveLocation>(target));
    auto reply = harness.call("save_text_file", R"({"defaultName":"report.csv","content":"a,b\n1,2\n"})");
    ASSERT_TRUE(reply.has_value());
    EXPECT_TRUE(reply->ok) << reply->json;
    // The reply is the chosen path as a JSON string, so the caller learns where the file went.
    EXPECT_EQ(reply->json, app::to_json_text(target.string()));
    EXPECT_EQ(read_file(target), "a,b\n1,2\n");
    auto requests = harness.save_dialog().requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].suggested_name, "report.csv");
    EXPECT_EQ(requests[0].filter_name, "Export");
    // The dialog's filter comes from the suggested name's extension, without the dot.
    EXPECT_EQ(requests[0].extensions, std::vector<std::string>{"csv"});
}

TEST(SaveTextFile, DefaultsToTxtWithoutAnExtension) {
    testkit::AppHarness harness(shell_commands());
    // An empty location is a cancelled dialog. The request is recorded all the same, and that is
    // all this test needs.
    harness.save_dialog().answer(std::optional<platform::SaveLocation>());
    harness.call("save_text_file", R"({"defaultName":".profile","content":""})");
    EXPECT_EQ(harness.save_dialog().requests().at(0).extensions, std::vector<std::string>{"txt"});
}

TEST(SaveTextFile, CancelUrlAndFailures) {
    struct Case {
        std::string name;
        // Three outcomes in one type: a failure to show the dialog, an empty optional for a
        // cancel, or a chosen location.
        Result<std::optional<platform::SaveLocation>> dialog;
        bool ok;
        std::string answer;
    };
    testkit::AppHarness harness(shell_commands());
    auto existing = harness.root() / "keep.txt";
    write_file(existing, "untouched");
    // Cancelling is a success with null; the other cases are errors. A location given as a string
    // is remote and is refused by name. A missing folder isn't created, so the system's own error
    // comes back. That text contains )" and so needs the raw string delimiter x, or the literal
    // would end too early.
    for (const auto& c : std::vector<Case>{
             {"cancelled", std::optional<platform::SaveLocation>(), true, "null"},
             {"remote_location", std::optional<platform::SaveLocation>(std::string("sftp://host/x.txt")),
              false, R"("the chosen location is not a local file: sftp://host/x.txt")"},
             {"missing_folder",
              std::optional<platform::SaveLocation>(harness.root() / "no" / "such" / "x.txt"), false,
              R"x("No such file or directory (os error 2)")x"},
             {"no_display", fail("no display is available to show the save dialog"), false,
              R"("no display is available to show the save dialog")"},
         }) {
        SCOPED_TRACE(c.name);
        // Must be set before the call, since the command asks the dialog while it runs.
        harness.save_dialog().answer(c.dialog);
        auto reply = harness.call("save_text_file", R"({"defaultName":"keep.txt","content":"new"})");
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->ok, c.ok);
        EXPECT_EQ(reply->json, c.answer);
    }
    // The suggested name matches this file, yet no case chose it as the location, so its content
    // must still be there.
    EXPECT_EQ(read_file(existing), "untouched");
}

} // namespace
} // namespace tessary::commands
