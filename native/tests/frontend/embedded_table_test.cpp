/*
 * Tests that generating the embedded page files twice from the same page leaves the output
 * untouched, and that a changed page rewrites what depends on it. The test judges this by
 * modification times: it generates, moves the times back, generates again and looks at which times
 * moved. Ageing must come between the first and second run, or a rewrite could land on the same
 * time and go unseen.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "app_harness.hpp"
#include "frontend/embedded_files.hpp"

namespace tessary::frontend::embedded_table_test {
namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& file, const std::string& content) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The generated files with their modification times.
std::map<std::string, fs::file_time_type> generated_times(const fs::path& out) {
    std::map<std::string, fs::file_time_type> times;
    for (const char* name : {"frontend_files.cpp", "frontend_blob.S", "frontend_blob.bin"})
        times[name] = fs::last_write_time(out / name);
    return times;
}

// Moves every generated file's time back, so that a file written again shows a newer time even on a file
// system with coarse times.
void age_generated_files(const fs::path& out) {
    // The loop runs over a snapshot taken before the first change, so setting times does not
    // disturb it.
    for (const auto& [name, time] : generated_times(out))
        fs::last_write_time(out / name, time - std::chrono::hours(1));
}

TEST(EmbeddedTable, LeavesItsFilesAloneWhenThePageIsUnchangedAndWritesThemWhenItChanged) {
    testkit::TempDir dir;
    const fs::path dist = dir.path() / "dist", out = dir.path() / "out";
    write_file(dist / "index.html", "<!doctype html><p>one</p>");
    write_file(dist / "assets" / "app.js", "console.log(1);");
    ASSERT_TRUE(write_embedded_table(dist, out));
    const std::string table = read_file(out / "frontend_files.cpp");
    EXPECT_NE(table.find("\"/assets/app.js\""), std::string::npos) << table;
    EXPECT_NE(table.find("\"/index.html\""), std::string::npos) << table;

    age_generated_files(out);
    // Read back from the file system instead of computed, so a time rounded on storing still
    // compares equal.
    const auto aged = generated_times(out);
    ASSERT_TRUE(write_embedded_table(dist, out));
    EXPECT_EQ(generated_times(out), aged) << "an unchanged page rewrote the generated files";

    write_file(dist / "index.html",
               "<!doctype html><p>two</p><p>and a paragraph more, so the table's sizes change</p>");
    ASSERT_TRUE(write_embedded_table(dist, out));
    const auto rewritten = generated_times(out);
    // Both are compared with the aged times from before the unchanged run, which the check above
    // showed still hold.
    EXPECT_GT(rewritten.at("frontend_blob.bin"), aged.at("frontend_blob.bin"));
    EXPECT_GT(rewritten.at("frontend_files.cpp"), aged.at("frontend_files.cpp"));
    // The assembly names the blob by its path, which did not change.
    EXPECT_EQ(rewritten.at("frontend_blob.S"), aged.at("frontend_blob.S"));
}

} // namespace
} // namespace tessary::frontend::embedded_table_test
