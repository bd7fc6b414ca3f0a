/*
 * Checks the file dialog that takes its answers from a script file, so that no window is needed.
 * Open and save requests share one counter, the n-th request takes line n, and each request is
 * logged as JSON beside the script. Further tests cover the environment variable that puts this
 * dialog in place of the platform's, the test kit's in-memory dialog, and the GTK dialog's refusal
 * without a display.
 */
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_harness.hpp"
#include "platform/script_dialog.hpp"

namespace tessary::platform {
namespace {

// Replaces any earlier content, and the temporary stream closes within the statement, so a dialog
// opened next sees the full text.
void write_text(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A missing file gives an empty list, not a failure.
std::vector<std::string> lines_of(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Sets an environment variable (or removes it) for the object's lifetime.
class EnvSet {
public:
    // The old value is copied into a string, because the pointer from getenv may stop being valid
    // once the variable is changed.
    EnvSet(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~EnvSet() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    // A copy would restore the variable a second time, at the end of its own lifetime.
    EnvSet(const EnvSet&) = delete;
    EnvSet& operator=(const EnvSet&) = delete;

private:
    // Not copied, so the text must outlive the object and end in a NUL.
    const char* name_;
    // Empty when the variable did not exist, in which case the destructor removes it instead of
    // leaving an empty value.
    std::optional<std::string> old_;
};

// A failed dialog and one closed without a choice both come out as nullopt, so a test that must
// tell them apart checks the answer itself first. The path is taken with std::get, which throws if
// the location holds another kind of value.
std::optional<std::filesystem::path> chosen_path(const Result<std::optional<SaveLocation>>& answer) {
    if (!answer || !*answer) return std::nullopt;
    return std::get<std::filesystem::path>(**answer);
}

// The n-th dialog takes line n, whatever its kind; empty, missing and relative lines close it without a
// choice, and a line ending in CR is the same path.
TEST(ScriptFileDialog, TheNthDialogAnswersLineN) {
    testkit::TempDir temp;
    auto script = temp.path() / "dialogs.txt";
    write_text(script, "/tmp/first.fmf\n\nrelative/file.fmf\n/tmp/fourth.fmf\r\n");
    ScriptFileDialog dialog(script);

    struct Case {
        bool open;
        std::optional<std::filesystem::path> chosen;
    };
    const std::vector<Case> cases = {
        {true, "/tmp/first.fmf"},   // line 1
        {false, std::nullopt},      // line 2: empty
        {true, std::nullopt},       // line 3: not an absolute path
        {false, "/tmp/fourth.fmf"}, // line 4, CR LF line end
        {true, std::nullopt},       // past the last line
        {false, std::nullopt},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto answer = cases[i].open ? dialog.ask_open(OpenDialogRequest{"F", {"fmf"}, std::nullopt})
                                    : dialog.ask(SaveDialogRequest{"n.fmf", "F", {"fmf"}, std::nullopt});
        ASSERT_TRUE(answer) << "dialog " << i + 1 << ": " << answer.error();
        EXPECT_EQ(chosen_path(answer), cases[i].chosen) << "dialog " << i + 1;
    }
}

// The script is read as each dialog opens, so a test can write the next answer between two dialogs.
TEST(ScriptFileDialog, ReadsTheScriptWhenTheDialogOpens) {
    testkit::TempDir temp;
    auto script = temp.path() / "dialogs.txt";
    write_text(script, "");
    ScriptFileDialog dialog(script);
    EXPECT_EQ(chosen_path(dialog.ask_open({"F", {"fmf"}, std::nullopt})), std::nullopt);
    write_text(script, "\n/tmp/later.fmf\n");
    EXPECT_EQ(chosen_path(dialog.ask_open({"F", {"fmf"}, std::nullopt})),
              std::filesystem::path("/tmp/later.fmf"));
}

// Unlike a missing line, which closes the dialog without a choice, a missing script is an error,
// and its text carries the system's reason.
TEST(ScriptFileDialog, AMissingScriptFailsTheDialog) {
    testkit::TempDir temp;
    ScriptFileDialog dialog(temp.path() / "absent.txt");
    auto answer = dialog.ask_open({"F", {"fmf"}, std::nullopt});
    ASSERT_FALSE(answer);
    EXPECT_NE(answer.error().find("dialog script"), std::string::npos) << answer.error();
    EXPECT_NE(answer.error().find("No such file or directory"), std::string::npos) << answer.error();
}

TEST(ScriptFileDialog, LogsEachRequestAsOneJsonLine) {
    testkit::TempDir temp;
    auto script = temp.path() / "dialogs.txt";
    write_text(script, "/tmp/a.fmf\n");
    ScriptFileDialog dialog(script);
    ASSERT_TRUE(dialog.ask_open({"FM Shortlist", {"fmf"}, std::filesystem::path("/home/u/Shortlists")}));
    ASSERT_TRUE(dialog.ask({"My \"list\".fmf", "FM Shortlist", {"fmf", "txt"}, std::nullopt}));
    // The script has a single line, yet requests beyond it still succeed, without a choice, and
    // are logged like the first.
    ASSERT_TRUE(dialog.ask_open({"Any", {}, std::nullopt}));
    ASSERT_TRUE(dialog.ask({"", "Ids", {"txt"}, std::filesystem::path("/data/é")}));

    EXPECT_EQ(dialog.log_path(), temp.path() / "dialogs.txt.log");
    // An open request has no suggested name and logs null, while a save with an empty name logs
    // "". Quotes are escaped, and é stays as it is.
    EXPECT_EQ(
        lines_of(dialog.log_path()),
        (std::vector<std::string>{
            R"({"dialog":"open","filter":"FM Shortlist","extensions":["fmf"],"folder":"/home/u/Shortlists","name":null})",
            R"({"dialog":"save","filter":"FM Shortlist","extensions":["fmf","txt"],"folder":null,"name":"My \"list\".fmf"})",
            R"({"dialog":"open","filter":"Any","extensions":[],"folder":null,"name":null})",
            R"({"dialog":"save","filter":"Ids","extensions":["txt"],"folder":"/data/é","name":""})",
        }));
}

// The log is appended to, never replaced: two runs over one script keep every request.
TEST(ScriptFileDialog, AppendsToAnExistingLog) {
    testkit::TempDir temp;
    auto script = temp.path() / "dialogs.txt";
    write_text(script, "");
    write_text(temp.path() / "dialogs.txt.log", "earlier\n");
    ScriptFileDialog dialog(script);
    ASSERT_TRUE(dialog.ask_open({"F", {"fmf"}, std::nullopt}));
    EXPECT_EQ(
        lines_of(dialog.log_path()),
        (std::vector<std::string>{
            "earlier", R"({"dialog":"open","filter":"F","extensions":["fmf"],"folder":null,"name":null})"}));
}

TEST(ScriptFileDialog, TheVariableReplacesThePlatformDialogAndWarnsOnce) {
    testkit::TempDir temp;
    auto script = temp.path() / "dialogs.txt";
    write_text(script, "/tmp/x.fmf\n");
    auto platform_dialog = std::make_shared<testkit::ScriptedSaveDialog>();
    {
        // Each EnvSet gets its own block, so it is undone before the next one starts. Unset and
        // empty both hand back the very same platform dialog.
        EnvSet unset(DIALOG_SCRIPT_VARIABLE.data(), std::nullopt);
        EXPECT_EQ(dialog_script_or(platform_dialog), platform_dialog);
    }
    {
        EnvSet empty(DIALOG_SCRIPT_VARIABLE.data(), "");
        EXPECT_EQ(dialog_script_or(platform_dialog), platform_dialog);
    }
    EnvSet set(DIALOG_SCRIPT_VARIABLE.data(), script.string());
    auto dialog = dialog_script_or(platform_dialog);
    ASSERT_NE(dynamic_cast<ScriptFileDialog*>(dialog.get()), nullptr);

    testkit::LogCapture capture;
    announce_dialog_script(dialog);
    EXPECT_EQ(chosen_path(dialog->ask_open({"F", {"fmf"}, std::nullopt})),
              std::filesystem::path("/tmp/x.fmf"));
    // Announced a second time for the same dialog, after it has already answered, yet only one
    // warning may appear in the capture.
    announce_dialog_script(dialog);
    EXPECT_EQ(capture.lines_containing("TESSARY_DIALOG_SCRIPT is set").size(), 1u);
    EXPECT_TRUE(platform_dialog->kinds().empty());
}

// The test kit's dialog answers both kinds from one script and keeps each request.
TEST(ScriptedSaveDialog, AnswersBothKindsInTurnAndRecordsThem) {
    testkit::ScriptedSaveDialog dialog;
    // The three outcomes a dialog can have: a path, a close without a choice, and a failure. They
    // are used up in this order whatever kind is asked for.
    dialog.answer(std::optional<SaveLocation>(std::filesystem::path("/tmp/out.fmf")));
    dialog.answer(std::optional<SaveLocation>());
    dialog.answer(fail(std::string("broken")));

    auto saved = dialog.ask({"out.fmf", "FM Shortlist", {"fmf"}, std::filesystem::path("/start")});
    auto opened = dialog.ask_open({"FM tactic", {"fmf"}, std::nullopt});
    auto failed = dialog.ask_open({"FM Shortlist", {"fmf"}, std::filesystem::path("/lists")});

    EXPECT_EQ(chosen_path(saved), std::filesystem::path("/tmp/out.fmf"));
    ASSERT_TRUE(opened);
    EXPECT_FALSE(*opened);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "broken");

    // kinds() keeps the order across both kinds, while requests() holds saves and open_requests()
    // holds opens. The failed open is recorded as well, hence two opens.
    EXPECT_EQ(dialog.kinds(), (std::vector<std::string>{"save", "open", "open"}));
    auto saves = dialog.requests();
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].suggested_name, "out.fmf");
    EXPECT_EQ(saves[0].start_folder, std::filesystem::path("/start"));
    auto opens = dialog.open_requests();
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(opens[0].filter_name, "FM tactic");
    EXPECT_EQ(opens[0].start_folder, std::nullopt);
    EXPECT_EQ(opens[1].filter_name, "FM Shortlist");
    EXPECT_EQ(opens[1].start_folder, std::filesystem::path("/lists"));
}

// Without a display neither dialog can be shown: both refuse at once, without starting GTK.
TEST(GtkSaveDialog, RefusesBothKindsWithoutADisplay) {
    // Both variables have to go, since either one can name a display.
    EnvSet no_x("DISPLAY", std::nullopt);
    EnvSet no_wayland("WAYLAND_DISPLAY", std::nullopt);
    auto dialog = make_gtk_save_dialog();
    auto save = dialog->ask({"a.txt", "Text", {"txt"}, std::nullopt});
    ASSERT_FALSE(save);
    EXPECT_EQ(save.error(), "no display is available to show the save dialog");
    auto open = dialog->ask_open({"FM Shortlist", {"fmf"}, std::filesystem::path("/tmp")});
    ASSERT_FALSE(open);
    EXPECT_EQ(open.error(), "no display is available to show the open dialog");
}

} // namespace
} // namespace tessary::platform
