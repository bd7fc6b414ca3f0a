/*
 * Runs the commands that import, list and delete tactics against a harness with a scripted open
 * dialog and an in-memory save. A typical test opens a save, writes a .fmf file under the
 * harness's root, queues its path as the dialog's answer and calls the import. The outcome is
 * checked in the answer or the error text, and often again through the list command, which reads
 * the save. The active edition is shared state that decides which files the import accepts, so it
 * is set before importing.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/managed_states.hpp"
#include "command_test.hpp"
#include "db/save_schema.hpp"
#include "fmf/container.hpp"
#include "fmf_container_builder.hpp"
#include "fmgame/game_user_folders.hpp"
#include "tactic/commands.hpp"
#include "tactic_builder.hpp"

namespace tessary::tactic::import_commands_tests {
namespace {

using testkit::TacticEdition;

fmf::Bytes joined(fmf::Bytes a, const fmf::Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Registers the tactic commands with the command harness and wraps the shared steps. open_save has
// to come before an import that is to succeed; tactic() only writes a file and returns its path,
// which import() or import_error() then feeds to the dialog.
class TacticCommands : public testkit::CommandTest {
protected:
    TacticCommands() : CommandTest(tactic_commands()) {}

    // A migrated save, with rows of its own put in first.
    void open_save(std::string_view rows = "") {
        auto save = db::migrate_save_db(testkit::memory_connection());
        ASSERT_TRUE(save) << save.error();
        if (!rows.empty()) {
            ASSERT_TRUE(save->execute_batch(rows));
        }
        // The connection moves into the harness here, so the rows have to be put in before this
        // line.
        open(std::move(*save));
    }

    std::filesystem::path write_file(const std::filesystem::path& relative, const fmf::Bytes& bytes) {
        auto path = harness.root() / "files" / relative;
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary, flushed and closed at the end of the statement, so the file
        // is complete before its path is used.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    std::filesystem::path
    tactic(const std::filesystem::path& relative, TacticEdition edition = TacticEdition::Fm26,
           std::vector<testkit::TacRecordSpec> records = testkit::four_four_two_records()) {
        return write_file(relative, testkit::tactic_file(testkit::tactic_payload(edition, records)));
    }

    // The import with the open dialog answering this path.
    nlohmann::ordered_json import(const std::filesystem::path& path) {
        harness.save_dialog().answer(std::optional<platform::SaveLocation>(path));
        return nlohmann::ordered_json::parse(call("tactic_import_fmf"));
    }
    std::string import_error(const std::filesystem::path& path) {
        harness.save_dialog().answer(std::optional<platform::SaveLocation>(path));
        return error("tactic_import_fmf", "{}");
    }

    // The import compares the file's edition with this one; without this call the tests run under
    // FM26.
    void set_fm27() { **harness.states().get<app::ActiveEdition>().lock() = app::Edition::Fm27; }

    nlohmann::ordered_json list() { return nlohmann::ordered_json::parse(call("db_list_imported_tactics")); }
};

TEST_F(TacticCommands, ImportsIntoTheOpenSaveAndAnswersTheStoredTactic) {
    open_save();
    auto answer = import(tactic("4-4-2 Test.fmf"));
    EXPECT_EQ(answer["name"], "4-4-2 Test");
    ASSERT_EQ(answer["slots"].size(), 11u);
    // Comparing the dumped text fixes the order of the keys as well as their values, since
    // ordered_json keeps the order in which they were written.
    EXPECT_EQ(answer["slots"][0].dump(),
              R"({"slot":"GK","oopSlot":"GK","ipRole":"No-Nonsense Goalkeeper","oopRole":"Sweeper Keeper",)"
              R"("ipTail":8192,"oopTail":0})");
    EXPECT_GT(answer["imported_at"].get<std::int64_t>(), 1'700'000'000);
    std::vector<std::string> keys;
    for (const auto& [key, value] : answer.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "slots", "imported_at"}));

    auto stored = list();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0], answer);

    auto requests = harness.save_dialog().open_requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].filter_name, "FM tactic");
    EXPECT_EQ(requests[0].extensions, std::vector<std::string>{"fmf"});
    EXPECT_EQ(requests[0].start_folder, fmgame::game_documents_dir(harness.app(), "tactics"));
}

TEST_F(TacticCommands, KeepsOneRowPerName) {
    open_save();
    // The name is the file's stem, so two files in different folders are both "Press".
    auto first = import(tactic("a/Press.fmf"));
    // Two records make one slot, so a stored row with one slot instead of eleven shows that the
    // second import replaced the first.
    std::vector<testkit::TacRecordSpec> two{{.code = "01000000", .tail = 8192}, {.code = "01000000"}};
    auto second = import(tactic("b/Press.fmf", TacticEdition::Fm26, two));
    auto stored = list();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["name"], "Press");
    EXPECT_EQ(stored[0]["slots"].size(), 1u);
    EXPECT_EQ(stored[0]["imported_at"], second["imported_at"]);
    // Both imports can fall within the same step of the clock, so equal times are accepted.
    EXPECT_GE(second["imported_at"].get<std::int64_t>(), first["imported_at"].get<std::int64_t>());
}

TEST_F(TacticCommands, NamesAStemThatIsNotUtf8Tactic) {
    open_save();
    // The bytes FF FE occur in no valid UTF-8 text, so a fixed name takes the stem's place, in the
    // answer and in the stored row.
    EXPECT_EQ(import(tactic("\xff\xfe.fmf"))["name"], "tactic");
    EXPECT_EQ(list()[0]["name"], "tactic");
}

TEST_F(TacticCommands, ImportsAnFm27TacticUnderFm27) {
    set_fm27();
    open_save();
    auto answer = import(tactic("Gegen.fmf", TacticEdition::Fm27));
    EXPECT_EQ(answer["slots"].size(), 11u);
    EXPECT_EQ(answer["slots"][9]["ipRole"], "False Nine");
}

// Each failure with its text; none leaves a row behind.
TEST_F(TacticCommands, RefusesWithTheGatesAndReadersTexts) {
    open_save();
    const auto headerless = testkit::tactic_file(fmf::Bytes{0x42, 0x00, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const auto unknown = testkit::tactic_file(testkit::member_payload("cat", {0x99, 0x00, 0x00, 0x01}));
    // The FM26 header passes the gate, so it is the reader that fails: the header fills bytes 0 to
    // 9, the marker stands at byte 10, and the four bytes there end before a record's count byte
    // at offset 11.
    const auto broken_records = testkit::tactic_file(
        joined(testkit::tactic_member_header(TacticEdition::Fm26), fmf::Bytes{0x42, 0x00, 0x02, 0x00}));
    // A well-formed container whose only member is a .slf, so unpacking works and just the search
    // for a .tac member fails.
    testkit::FmfContainerSpec shortlist;
    shortlist.root.members.push_back(testkit::fmf_member("list", ".slf", {1, 2, 3}, false));
    struct Case {
        std::string name;
        std::filesystem::path path;
        std::string text;
    };
    // The last two texts carry the POSIX error numbers: 2 for a missing file, 21 for a folder read
    // as a file.
    const std::vector<Case> cases = {
        {"no header", write_file("headerless.fmf", headerless), "compat:file_unverified:tactic:no header"},
        {"an unknown header", write_file("unknown.fmf", unknown),
         "compat:file_unverified:tactic:cat 99000001"},
        {"a record without its count", write_file("broken.fmf", broken_records),
         "malformed .tac marker at byte 10: too short for a count byte"},
        {"no tactic member", write_file("shortlist.fmf", testkit::build_fmf_container(shortlist)),
         "no .tac member in this file"},
        {"not a container", write_file("text.fmf", {'h', 'i'}), "no .fmf section marker at byte 0"},
        {"no such file", harness.root() / "missing.fmf", "No such file or directory (os error 2)"},
        {"a folder", harness.root(), "Is a directory (os error 21)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(import_error(c.path), c.text) << c.name;
    EXPECT_EQ(list().size(), 0u);
}

TEST_F(TacticCommands, RefusesAnFm26TacticUnderFm27) {
    set_fm27();
    open_save();
    // The text names the file's edition first, then the active one.
    EXPECT_EQ(import_error(tactic("Old.fmf")), "compat:wrong_edition:fm26:fm27");
    EXPECT_EQ(import(tactic("New.fmf", TacticEdition::Fm27))["name"], "New");
}

TEST_F(TacticCommands, AnswersCancelledAndALocationThatIsNoPath) {
    open_save();
    // An empty optional stands for a dialog closed without a choice.
    harness.save_dialog().answer(std::optional<platform::SaveLocation>());
    EXPECT_EQ(error("tactic_import_fmf", "{}"), "cancelled");
    harness.save_dialog().answer(
        std::optional<platform::SaveLocation>(std::string("https://example.com/t.fmf")));
    EXPECT_EQ(error("tactic_import_fmf", "{}"), "URL is not a valid path");
}

// Without a save the file is still read, gated and decoded: a good one fails only at the save.
TEST_F(TacticCommands, WorkWithoutAnOpenSave) {
    EXPECT_EQ(import_error(tactic("Good.fmf")), "No save is open");
    // The edition and the missing save both stand in the way here; the edition's text comes back,
    // so the gate runs before the save is needed.
    EXPECT_EQ(import_error(tactic("Other.fmf", TacticEdition::Fm27)), "compat:wrong_edition:fm27:fm26");
    EXPECT_EQ(call("db_list_imported_tactics"), "[]");
    EXPECT_EQ(call("db_delete_imported_tactic", R"({"name":"Good"})"), "null");
}

TEST_F(TacticCommands, ListNewestFirstAndDeleteByName) {
    // Inserted with the times 5, 9, 7, so neither the insertion order nor the alphabetical order
    // of the names gives the expected 9, 7, 5.
    open_save("INSERT INTO imported_tactic VALUES ('old', '[]', 5), ('new', '[]', 9), ('mid', '[]', 7);");
    EXPECT_EQ(call("db_list_imported_tactics"),
              R"([{"name":"new","slots":[],"imported_at":9},{"name":"mid","slots":[],"imported_at":7},)"
              R"({"name":"old","slots":[],"imported_at":5}])");
    EXPECT_EQ(call("db_delete_imported_tactic", R"({"name":"mid"})"), "null");
    EXPECT_EQ(call("db_delete_imported_tactic", R"({"name":"MID"})"), "null");
    EXPECT_EQ(call("db_delete_imported_tactic", R"({"name":"absent"})"), "null");
    EXPECT_EQ(list().size(), 2u);
    EXPECT_EQ(list()[1]["name"], "old");
}

TEST_F(TacticCommands, FailTheListWhileAStoredSlotListIsBroken) {
    // The bad row's slot lacks its oopSlot. "Index 1" in the error is the slots column, counted
    // from 0.
    open_save("INSERT INTO imported_tactic VALUES ('good', '[]', 5), ('bad', '[{\"slot\":\"GK\"}]', 6);");
    const std::string text = error("db_list_imported_tactics", "{}");
    EXPECT_EQ(text, "Conversion error from type Text at index: 1, missing field `oopSlot`");
    // One broken row fails the whole list rather than being left out, and a second call gives the
    // same text.
    EXPECT_EQ(error("db_list_imported_tactics", "{}"), text);
    // Deleting goes by name and works although the slots can't be decoded, so the broken row can
    // be removed and the list recovers.
    EXPECT_EQ(call("db_delete_imported_tactic", R"({"name":"bad"})"), "null");
    EXPECT_EQ(call("db_list_imported_tactics"), R"([{"name":"good","slots":[],"imported_at":5}])");
}

} // namespace
} // namespace tessary::tactic::import_commands_tests
