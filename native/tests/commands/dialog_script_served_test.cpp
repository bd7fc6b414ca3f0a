/*
 * Starts the served program with a dialog script named in its environment, calls save_text_file
 * twice, and checks the written file, the replies, the log beside the script and the printed
 * output. The calls depend on their order: the first uses up the script's first line and the
 * second call the next one.
 */
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_harness.hpp"
#include "served_program.hpp"

namespace tessary::commands {
namespace {

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" in "aaa"
// gives 2.
std::size_t count_of(const std::string& text, std::string_view part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The browser mode with a dialog script: the save dialogs answer its lines in turn, each request is logged
// beside the script, and the program says once that its dialogs are scripted.
TEST(DialogScript, AnswersTheServedProgramsSaveDialogs) {
    testkit::TempDir dir;
    auto script = dir.path() / "dialogs.txt";
    auto target = dir.path() / "written.txt";
    // The first line names the file to write; the empty second line gives no path, which is why
    // the second call returns null.
    std::ofstream(script) << target.string() << "\n\n";

    testkit::ServedProgram served(dir.path() / "home",
                                  {.environment = {"TESSARY_DIALOG_SCRIPT=" + script.string()}});
    ASSERT_FALSE(served.error()) << *served.error();
    auto first = served.call("save_text_file", R"({"defaultName":"report.csv","content":"a,b\n"})");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200) << first->body;
    EXPECT_EQ(read_text(target), "a,b\n");
    auto second = served.call("save_text_file", R"({"defaultName":"notes","content":"x"})");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->body, "null");

    // The logged extension follows the default name: report.csv gives csv, while notes has no
    // extension and gives txt.
    EXPECT_EQ(read_text(dir.path() / "dialogs.txt.log"),
              R"({"dialog":"save","filter":"Export","extensions":["csv"],"folder":null,"name":"report.csv"})"
              "\n"
              R"({"dialog":"save","filter":"Export","extensions":["txt"],"folder":null,"name":"notes"})"
              "\n");
    ASSERT_TRUE(served.program().printed_within("TESSARY_DIALOG_SCRIPT is set"));
    EXPECT_EQ(
        count_of(served.program().output(), "[WARN][app_lib::dialog] TESSARY_DIALOG_SCRIPT is set: file "
                                            "dialogs answer from " +
                                                script.string()),
        1u);
}

} // namespace
} // namespace tessary::commands
