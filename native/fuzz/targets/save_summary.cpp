// The game's save files as the save-file listing meets them: any bytes a file may hold, read through
// the summary reader from a file of those bytes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>

#include "fuzz_target.hpp"
#include "save_file_builder.hpp"
#include "savefile/summary.hpp"

namespace tessary::fuzz {
namespace {

// One file per runner process, written anew for every input and removed when the runner ends.
// Its folder is made by mkdtemp, so two runners never share one.
struct InputFile {
    InputFile() {
        auto pattern = (std::filesystem::temp_directory_path() / "tessary-fuzz-save-XXXXXX").string();
        if (::mkdtemp(pattern.data())) folder = pattern;
        path = (folder.empty() ? std::filesystem::temp_directory_path() : folder) / "input.fm";
    }
    ~InputFile() {
        std::error_code error;
        if (!folder.empty()) std::filesystem::remove_all(folder, error);
    }
    std::filesystem::path folder;
    std::filesystem::path path;
};

const std::filesystem::path& input_file() {
    static const InputFile file;
    return file.path;
}

Outcome run_save_summary(Input input) {
    {
        std::ofstream out(input_file(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
    }
    auto summary = savefile::read_save_game_summary(input_file());
    if (!summary) return hash_outcome(summary.error().substr(0, 24), 1);
    std::string shape = std::to_string(summary->leagues.size());
    for (const auto* field :
         {&summary->manager_name, &summary->club_name, &summary->game_build, &summary->league_scope})
        shape += field->has_value() ? '1' : '0';
    shape += std::to_string(static_cast<int>(summary->edition));
    return hash_outcome(shape, 2);
}

std::string save_text(const fmf::Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

std::vector<std::string> save_summary_seeds() {
    using namespace testkit;
    auto career = summary_block(career_summary_texts("Wrexham", "Alex Moor"));
    auto only_build = summary_block({"junk\x01", "27.0.0", "Sam Reed", "Leeds"});
    FmfContainerSpec nested = save_file_spec(summary_block({}), false);
    nested.root.members.insert(nested.root.members.begin(), fmf_member("world", ".dat", {1, 2, 3}, false));
    nested.root.folders.push_back({"sub", {summary_member(career, true, "SAVE_GAME_SUMMARY")}, {}});
    return {save_text(build_fmf_container(save_file_spec(career, true))),
            save_text(build_fmf_container(save_file_spec(only_build, false))),
            save_text(build_fmf_container(nested))};
}

TESSARY_FUZZ_TARGET({.name = "save_summary",
                     .run = &run_save_summary,
                     .dictionary = {std::string("\x02\x01", 2), std::string("\x2E\x08\x00\x00", 4), "fmf",
                                    std::string("\x28\xB5\x2F\xFD", 4), "save_game_summary", ",MALE,",
                                    ",FEMALE,", "26.1.0", std::string("\x50\x2A\x4D\x18", 4),
                                    std::string("\x11\x00\x00\x00", 4)},
                     .seeds = &save_summary_seeds});

} // namespace
} // namespace tessary::fuzz
