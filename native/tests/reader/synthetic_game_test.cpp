/*
 * Tests the synthetic game that stands in for the real one, from the image built in memory,
 * through the child process that maps it, to the command line of its program. The project's own
 * readers do the checking, so a passing test means they can follow the structures as laid out.
 * expect_world_readable runs the same checks on an in-memory source and on a live process. The
 * process tests rebuild the world from the same seed and options to learn what the child should
 * hold, which works because building is deterministic.
 */
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app_harness.hpp"
#include "compat/build_identity.hpp"
#include "compat/commands.hpp"
#include "compat/contract.hpp"
#include "compat/game_identity.hpp"
#include "core/panic.hpp"
#include "home_at.hpp"
#include "program_process.hpp"
#include "reader/commands.hpp"
#include "reader/gameversion.hpp"
#include "reader/process.hpp"
#include "reader/process_memory.hpp"
#include "reader/rtti_index.hpp"
#include "synthetic/game_process.hpp"
#include "synthetic/world.hpp"
#include "version_log_line.hpp"

namespace synthetic_game_test {

namespace fs = std::filesystem;
namespace compat = tessary::compat;
namespace reader = tessary::reader;
namespace synthetic = tessary::testkit::synthetic;
using synthetic::SyntheticGame;

namespace {

// A failed or short read gives no value instead of a partly filled one. memcpy takes the eight
// bytes in the machine's own byte order and puts no demand on the alignment of the buffer.
std::optional<std::uint64_t> u64_at(const reader::MemorySource& source, std::uint64_t address) {
    auto bytes = source.read(address, 8);
    if (!bytes || bytes->size() != 8) return std::nullopt;
    std::uint64_t value = 0;
    std::memcpy(&value, bytes->data(), 8);
    return value;
}

// The four-byte counterpart of u64_at. Callers compare the optional directly with the expected
// number, so an unreadable address fails the check like a wrong value does.
std::optional<std::uint32_t> u32_at(const reader::MemorySource& source, std::uint64_t address) {
    auto bytes = source.read(address, 4);
    if (!bytes || bytes->size() != 4) return std::nullopt;
    std::uint32_t value = 0;
    std::memcpy(&value, bytes->data(), 4);
    return value;
}

// Every class of the world indexed at its one table, named by that table, and every person readable at
// its anchor with the player class before it: what the readers rely on, through any source.
void expect_world_readable(const reader::MemorySource& source, const synthetic::World& world) {
    auto index = reader::build_rtti_index(source, "game_plugin.dll", synthetic::world_classes());
    ASSERT_TRUE(index.has_value());
    for (const auto& name : synthetic::world_classes()) {
        SCOPED_TRACE(name);
        auto table = world.image.vtables.at(name);
        ASSERT_TRUE(index->contains(name));
        // Compared as a whole list, so a second table found for the same class fails as surely as
        // a missing one.
        EXPECT_EQ(index->at(name), std::vector<std::uint64_t>{table});
        EXPECT_EQ(reader::rtti_class_name(source, table), name);
    }
    // Has to stop the function here, since front() and back() on an empty list are undefined.
    ASSERT_FALSE(world.players.empty());
    for (const auto* player : {&world.players.front(), &world.players.back()}) {
        // The pointer to the class table sits eight bytes before the anchor. From the anchor on
        // follow the player's index and then the uid twice, at 4 and at 8.
        auto table = u64_at(source, player->anchor_addr - 8);
        ASSERT_TRUE(table.has_value());
        EXPECT_EQ(reader::rtti_class_name(source, *table), synthetic::PLAYER_CLASS);
        EXPECT_EQ(u32_at(source, player->anchor_addr), player->index);
        EXPECT_EQ(u32_at(source, player->anchor_addr + 4), player->uid);
        EXPECT_EQ(u32_at(source, player->anchor_addr + 8), player->uid);
    }
    // Staff are checked by class alone, but all of them, whereas of the players the first and the
    // last stand for the rest.
    for (auto anchor : world.staff_anchors) {
        auto table = u64_at(source, anchor - 8);
        ASSERT_TRUE(table.has_value());
        EXPECT_EQ(reader::rtti_class_name(source, *table), synthetic::STAFF_CLASS);
    }
}

synthetic::WorldOptions world_options(std::uint64_t seed, std::size_t players, synthetic::Edition edition,
                                      const std::string& version) {
    synthetic::WorldOptions options;
    options.seed = seed;
    options.players = players;
    options.edition = edition;
    // The result is dereferenced without a check, so callers must pass a version that
    // module_version_from_text accepts, meaning one that begins with a number.
    options.version = *synthetic::module_version_from_text(version);
    return options;
}

SyntheticGame::Options game_options(std::uint64_t seed, std::size_t players, synthetic::Edition edition,
                                    const std::string& version) {
    // Takes the same arguments as world_options but keeps the version as text. A test that
    // compares a running game with a world built here has to give both functions the same values,
    // or the addresses and persons will not match.
    SyntheticGame::Options options;
    options.seed = seed;
    options.players = players;
    options.edition = edition;
    options.version = version;
    return options;
}

using tessary::testkit::HomeAt;

// The default status also covers a run that never started, because the pipe or the fork failed. It
// cannot be mistaken for an exit status, which is never negative.
struct ProgramRun {
    int status = -1; // the exit status, or -1 when the program did not exit normally
    std::string errors;
};

// Runs a program to its end with the given arguments and no input, collecting its standard error.
ProgramRun run_program(const fs::path& program, const std::vector<std::string>& arguments) {
    // These strings own the characters that argv points to, so they have to outlive the call of
    // execv. The program's path comes first, as argv[0].
    std::vector<std::string> strings{program.string()};
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    auto argv = tessary::testkit::c_strings(strings);
    int errors[2];
    // With O_CLOEXEC the started program inherits neither end of the pipe under its original
    // number. The copy that dup2 makes on standard error does not carry the flag and stays open.
    if (pipe2(errors, O_CLOEXEC) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, STDIN_FILENO);
        dup2(errors[1], STDERR_FILENO);
        execv(argv[0], argv.data());
        // Reached when execv fails. _exit leaves without running exit handlers or flushing buffers
        // copied from the test process, and 127 differs from the status 2 that the usage tests
        // expect.
        _exit(127);
    }
    // The parent's write end must be closed before reading. As long as it is open, read never
    // reports the end of the output and the loop below would not finish.
    close(errors[1]);
    ProgramRun run;
    char buffer[512];
    // Reads to the end before waiting for the child: a program that fills the pipe would block on
    // writing while waitpid blocked on it. An interrupted read is tried again, any other error
    // ends the collection with what has arrived.
    for (ssize_t n; (n = read(errors[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        run.errors.append(buffer, static_cast<std::size_t>(n));
    }
    close(errors[0]);
    int status = 0;
    // After a failed fork pid is -1 and there is nothing to wait for. A child ended by a signal
    // also keeps the status of -1.
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

} // namespace

TEST(SyntheticImage, EveryClassAndPersonIsFoundThroughTheUnitTestSource) {
    auto world = synthetic::build_world(world_options(7, 50, synthetic::Edition::Fm26, "26.1.2.0"));
    auto memory = synthetic::memory_of(world.image);
    expect_world_readable(*memory, world);
}

TEST(SyntheticImage, TheModuleCarriesTheVersionItWasBuiltWith) {
    struct Case {
        const char* product;
        std::uint16_t major, minor, patch;
    };
    // A missing part counts as zero, so 26.4 becomes 26, 4, 0. The build number after the plus
    // sign stays in the text but has no part in the three numbers.
    for (auto c : {Case{"26.1.2.0", 26, 1, 2}, Case{"27.0.0+2486695", 27, 0, 0}, Case{"26.4", 26, 4, 0}}) {
        SCOPED_TRACE(c.product);
        auto world = synthetic::build_world(world_options(1, 5, synthetic::Edition::Fm26, c.product));
        auto memory = synthetic::memory_of(world.image);
        reader::GameVersion expected{c.product, c.major, c.minor, c.patch};
        EXPECT_EQ(reader::image_version_info(*memory, world.image.module_base), expected);
        // The file on disk reads the same, through the section table's raw offsets.
        tessary::testkit::TempDir folder;
        auto path = folder.path() / "game_plugin.dll";
        {
            // The inner block closes the stream, which writes out what it still buffers, before
            // the file is read by its path.
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            ASSERT_TRUE(world.image.module_file.write_to(file));
        }
        EXPECT_EQ(reader::file_version_info(path.string()), expected);
    }
}

TEST(SyntheticImage, VersionTextsWithoutALeadingNumberAreRefused) {
    // The last text does begin with a number, but 70000 is more than 65535, the largest value a
    // 16-bit version part can hold.
    for (const char* text : {"", "v26.1", ".26", "70000.1"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(synthetic::module_version_from_text(text), std::nullopt);
    }
}

// The test and the child it starts build the image apart; both must come out byte for byte alike.
TEST(SyntheticImage, TheSameSeedBuildsTheSameBytesAndAnotherSeedOtherPersons) {
    auto build = [](std::uint64_t seed) {
        return synthetic::build_world(world_options(seed, 30, synthetic::Edition::Fm26, "26.1.2.0"));
    };
    auto first = build(3), again = build(3), other = build(4);
    // Stops on a difference in number, since the loop uses the same position in both lists.
    ASSERT_EQ(first.image.segments.size(), again.image.segments.size());
    for (std::size_t i = 0; i < first.image.segments.size(); ++i) {
        EXPECT_EQ(first.image.segments[i].address, again.image.segments[i].address);
        EXPECT_EQ(first.image.segments[i].bytes, again.image.segments[i].bytes);
    }
    auto abilities = [](const synthetic::World& world) {
        std::vector<std::uint16_t> out;
        for (const auto& player : world.players)
            out.push_back(player.ca);
        return out;
    };
    EXPECT_EQ(abilities(first), abilities(again));
    EXPECT_NE(abilities(first), abilities(other));
}

TEST(ImageBuilder, AllocatesUsableGamePointersAndRefusesWritesOutsideThem) {
    synthetic::ImageBuilder builder;
    // Three bytes leave the next free position unaligned, so the allocations after it show that
    // the builder rounds up, to a multiple of 8 by default and to 64 when asked.
    auto small = builder.allocate(3);
    auto aligned = builder.allocate(8, 64);
    auto next = builder.allocate(16);
    for (auto address : {small, aligned, next}) {
        EXPECT_GT(address, 0x10000000u);
        EXPECT_EQ(address % 8, 0u);
    }
    EXPECT_EQ(aligned % 64, 0u);
    EXPECT_GE(aligned, small + 3);
    EXPECT_GE(next, aligned + 8);

    builder.write_u16(small, 0xBEEF);
    // next is the latest allocation and 16 bytes long, so this address is the first one past all
    // memory handed out.
    EXPECT_THROW(builder.write_u64(next + 16, 1), tessary::Panic) << "past the heap's end";
    EXPECT_THROW(builder.write_u8(builder.module_base(), 1), tessary::Panic) << "the module's headers";
    EXPECT_THROW(builder.allocate(8, 12), tessary::Panic) << "alignment not a power of two";

    auto image = builder.build();
    auto memory = synthetic::memory_of(image);
    auto bytes = memory->read(small, 2);
    ASSERT_TRUE(bytes.has_value());
    // The low byte of 0xBEEF comes first. Reading it at the address from allocate also shows that
    // building the image does not move what was allocated.
    EXPECT_EQ(*bytes, (reader::Bytes{0xEF, 0xBE}));
    for (const auto& segment : image.segments) {
        EXPECT_EQ(segment.address % synthetic::PAGE, 0u);
        EXPECT_EQ(segment.bytes.size() % synthetic::PAGE, 0u);
    }
}

TEST(ImageBuilder, AddsEachClassOnceAndIndexesOnlyTheAddedOnes) {
    synthetic::ImageBuilder builder;
    auto table = builder.add_class(".?AVSEEN@@", 2);
    // Adding the name a second time gives back the first table, so callers need not remember which
    // classes they have added.
    EXPECT_EQ(builder.add_class(".?AVSEEN@@"), table);
    auto image = builder.build();
    auto memory = synthetic::memory_of(image);
    // The module's name is given in capitals here and in small letters elsewhere in these tests;
    // both have to find it. The class that was never added is left out of the index altogether,
    // which the size of 1 confirms.
    auto index = reader::build_rtti_index(*memory, "GAME_PLUGIN.DLL", {".?AVSEEN@@", ".?AVNEVER@@"});
    ASSERT_TRUE(index.has_value());
    EXPECT_EQ(index->size(), 1u);
    EXPECT_EQ(index->at(".?AVSEEN@@"), std::vector<std::uint64_t>{table});
}

TEST(SyntheticGameProcess, IsFoundAsFmExeAndReadThroughTheProcessLayer) {
    // The game object keeps the child running, so it has to stay in scope for as long as the
    // process is being read.
    auto game = SyntheticGame::start(game_options(11, 40, synthetic::Edition::Fm26, "26.1.2.0"));
    ASSERT_TRUE(game.has_value()) << game.error();
    auto pid = (*game)->pid();

    auto listed = reader::list_game_processes();
    EXPECT_NE(std::ranges::find(listed, pid), listed.end());
    EXPECT_EQ(reader::process_image_path(pid), (*game)->exe_path().string());
    EXPECT_EQ(reader::game_module_path(pid, "game_plugin.dll"), (*game)->plugin_path().string());

    auto process = reader::open_game_process(pid);
    ASSERT_TRUE(process.has_value()) << process.error();
    // The child built its image from the same options, so the same world describes it.
    auto world = synthetic::build_world(world_options(11, 40, synthetic::Edition::Fm26, "26.1.2.0"));
    expect_world_readable(**process, world);
}

TEST(SyntheticGameProcess, ACorruptedWorldMapsTheDamagedHeapOfItsSeed) {
    auto options = game_options(11, 40, synthetic::Edition::Fm26, "26.1.2.0");
    options.corruption = synthetic::Corruption{9, 0.01};
    auto game = SyntheticGame::start(options);
    ASSERT_TRUE(game.has_value()) << game.error();
    auto process = reader::open_game_process((*game)->pid());
    ASSERT_TRUE(process.has_value()) << process.error();
    auto world = synthetic::build_world(world_options(11, 40, synthetic::Edition::Fm26, "26.1.2.0"));
    // Works on a copy of the image and damages it with the values given to the child. Equal bytes
    // then show that the damage follows from those values alone and not from the process it is
    // done in.
    auto damaged = world.image;
    synthetic::corrupt_heap(damaged, {9, 0.01});
    for (const auto& segment : damaged.segments) {
        // Segments of the module are passed over; the comparison covers the heap, which is what
        // the damage is applied to.
        if (segment.module_image) continue;
        auto mapped = (*process)->read(segment.address, segment.bytes.size());
        ASSERT_TRUE(mapped.has_value());
        EXPECT_EQ(*mapped, segment.bytes);
    }
}

// The version resource the program is told to give its module, as the reader identifies the running game
// by it: a ProductVersion names the build as it stands; without one the build is named by the file version.
TEST(SyntheticGameProcess, ItsVersionIsReadFromTheFileAndFromTheMappedImage) {
    using compat::EditionId;
    using compat::SupportStatus;
    // version, product_version and no_product_version are what the program is told, the rest is
    // what the reader should make of it. With version alone, its text also becomes the
    // ProductVersion. An empty text in expected means that the numbers had to come from the file
    // version.
    struct Case {
        const char* name;
        synthetic::Edition edition;
        std::optional<std::string> version;
        std::optional<std::string> product_version;
        bool no_product_version;
        reader::GameVersion expected;
        EditionId identified_edition;
        SupportStatus status;
        bool recognised_build;
    };
    // The second and third case share the numbers 27.0.0 and differ in the ProductVersion: with it
    // the build is recognised and supported, without it the status is VerifiedOnRead. The last
    // case names no version at all and gets 26.1.2 from its edition.
    const std::vector<Case> cases = {
        {"version text as ProductVersion",
         synthetic::Edition::Fm26,
         "26.3.1.0",
         std::nullopt,
         false,
         {"26.3.1.0", 26, 3, 1},
         EditionId::Fm26,
         SupportStatus::Supported,
         false},
        {"X.Y.Z with a ProductVersion",
         synthetic::Edition::Fm27,
         "27.0.0",
         "27.0.0+2486695",
         false,
         {"27.0.0+2486695", 27, 0, 0},
         EditionId::Fm27,
         SupportStatus::Supported,
         true},
        {"no ProductVersion",
         synthetic::Edition::Fm27,
         "27.0.0",
         std::nullopt,
         true,
         {"", 27, 0, 0},
         EditionId::Fm27,
         SupportStatus::VerifiedOnRead,
         false},
        {"the edition's numbers without a ProductVersion",
         synthetic::Edition::Fm26,
         std::nullopt,
         std::nullopt,
         true,
         {"", 26, 1, 2},
         EditionId::Fm26,
         SupportStatus::Supported,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyntheticGame::Options options;
        // An FM27 game holds as many players as a contract-checked read needs at least.
        options.players = c.edition == synthetic::Edition::Fm27 ? compat::CONTRACT_MIN_PLAYERS : 10;
        options.edition = c.edition;
        options.version = c.version;
        options.product_version = c.product_version;
        options.no_product_version = c.no_product_version;
        auto game = SyntheticGame::start(options);
        ASSERT_TRUE(game.has_value()) << game.error();

        auto reading = reader::game_version_of_process((*game)->pid());
        // Checked before std::get, which would throw if the reading held the other alternative.
        ASSERT_TRUE(std::holds_alternative<reader::GameVersion>(reading));
        const auto& version = std::get<reader::GameVersion>(reading);
        EXPECT_EQ(version, c.expected);
        EXPECT_EQ(reader::game_version_from_image((*game)->pid()), c.expected);

        auto identity = tessary::compat::identity_from_version(version);
        EXPECT_EQ(identity.edition, c.identified_edition);
        // An empty text makes the build name fall back on the numbers, so 27, 0 and 0 become
        // "27.0.0".
        EXPECT_EQ(identity.build, c.expected.text.empty() ? fmt::format("{}.{}.{}", c.expected.major,
                                                                        c.expected.minor, c.expected.patch)
                                                          : c.expected.text);
        EXPECT_EQ(identity.source, compat::IdentitySource::VersionResource);
        EXPECT_EQ(identity.status, c.status);
        EXPECT_EQ(identity.recognised_build, c.recognised_build);
    }
}

// The program lays the install out itself, and a later start in the same folder with other options maps
// its own module, never the one an earlier start wrote.
TEST(SyntheticGameProcess, LaysOutItsInstallAndMapsTheModuleOfEachStart) {
    // Created outside the loop, so the second start finds the files of the first one still in
    // place.
    tessary::testkit::TempDir root;
    const fs::path install = root.path() / "Football Manager 26";
    for (const char* version : {"26.1.2.0", "26.3.0"}) {
        SCOPED_TRACE(version);
        SyntheticGame::Options options;
        options.install_dir = install;
        options.players = 10;
        options.version = version;
        auto game = SyntheticGame::start(options);
        ASSERT_TRUE(game.has_value()) << game.error();

        const fs::path exe = install / "fm.exe";
        // symlink_status looks at the entry itself. Plain status would follow a link and report a
        // regular file in either case.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(exe))) << "a copy, not a link";
        EXPECT_EQ(fs::hard_link_count(exe), 1u) << "a copy, not a second name of the program's file";
        EXPECT_FALSE(fs::equivalent(exe, SyntheticGame::program_path()));
        EXPECT_EQ(fs::file_size(exe), fs::file_size(SyntheticGame::program_path()));
        EXPECT_EQ(reader::process_image_path((*game)->pid()), exe.string());
        EXPECT_EQ(reader::game_module_path((*game)->pid(), "game_plugin.dll"),
                  (install / "fm_Data/Plugins/x86_64/game_plugin.dll").string());
        EXPECT_TRUE(fs::is_directory(install / "FM26Tessary"));
        EXPECT_TRUE(fs::is_empty(install / "FM26Tessary"));

        auto expected = synthetic::module_version_from_text(version);
        ASSERT_TRUE(expected.has_value());
        auto mapped = reader::game_version_from_image((*game)->pid());
        ASSERT_TRUE(mapped.has_value()) << mapped.error();
        EXPECT_EQ(mapped->text, version);
        EXPECT_EQ(mapped->major, expected->major);
        EXPECT_EQ(mapped->minor, expected->minor);
        EXPECT_EQ(mapped->patch, expected->patch);
    }
}

TEST(SyntheticGameProgram, RefusesBadUsageWithItsUsageLine) {
    tessary::testkit::TempDir root;
    const std::string install = (root.path() / "install").string();
    // In order: nothing at all, no install folder, an option without its value, an unknown option,
    // an unknown edition, an unusable version, a count that is no number, two options that
    // contradict each other, and three faulty forms of --corrupt, with a value missing, a rate
    // above 1 and a seed that is no number.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--seed", "3"},
        {"--install-dir"},
        {"--install", install},
        {"--install-dir", install, "--edition", "fm25"},
        {"--install-dir", install, "--version", "v26"},
        {"--install-dir", install, "--players", "many"},
        {"--install-dir", install, "--product-version", "27.0.0+2486695", "--no-product-version"},
        {"--install-dir", install, "--corrupt", "3"},
        {"--install-dir", install, "--corrupt", "3", "1.5"},
        {"--install-dir", install, "--corrupt", "x", "0.1"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(fmt::format("{}", fmt::join(args, " ")));
        auto run = run_program(SyntheticGame::program_path(), args);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.errors.starts_with("usage: synthetic_game --install-dir DIR ")) << run.errors;
    }
    // Asked once after all runs, as they share the folder; one run that created it would be enough
    // to fail.
    EXPECT_FALSE(fs::exists(install)) << "nothing is laid out on bad usage";
}

// A build whose reads are checked against the data contract is never a game of fewer players than the
// contract's minimum (a game without a career, of none, aside): the program refuses such a size by name.
TEST(SyntheticGameProgram, RefusesFewerPlayersThanTheContractNeedsForAContractCheckedBuild) {
    tessary::testkit::TempDir root;
    const std::string install = (root.path() / "install").string();
    const std::string minimum = std::to_string(compat::CONTRACT_MIN_PLAYERS);
    // One below the minimum, to catch a comparison that is off by one.
    const std::string below = std::to_string(compat::CONTRACT_MIN_PLAYERS - 1);
    // The last case gives no edition: a version of 26.4.0 is enough to make the build one that is
    // checked against the contract. The player count has to remain the last argument, because the
    // expected message is built from args.back().
    const std::vector<std::vector<std::string>> cases = {
        {"--install-dir", install, "--edition", "fm27", "--players", "1"},
        {"--install-dir", install, "--edition", "fm27", "--players", below},
        {"--install-dir", install, "--version", "26.4.0", "--players", "300"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(fmt::format("{}", fmt::join(args, " ")));
        auto run = run_program(SyntheticGame::program_path(), args);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.errors.starts_with("synthetic_game: --players " + args.back() + " is too few"))
            << run.errors;
        EXPECT_NE(run.errors.find("at least " + minimum + " players"), std::string::npos) << run.errors;
    }
    EXPECT_FALSE(fs::exists(install)) << "nothing is laid out for a refused size";
}

TEST(SyntheticGameProcess, ItsVersionLogsWhichSourceGaveItOrThatNoneDid) {
    auto game = SyntheticGame::start(game_options(1, 10, synthetic::Edition::Fm26, "26.3.1.0"));
    ASSERT_TRUE(game.has_value()) << game.error();
    // Copied out, because the last case destroys the game and its pid is still needed for the
    // reading after that.
    const auto pid = (*game)->pid();
    const reader::VersionReading version = reader::GameVersion{"26.3.1.0", 26, 3, 1};
    struct Case {
        const char* what;
        std::function<void()> before;
        reader::VersionReading reading;
        std::optional<std::string> line;
    };
    // The order matters, since each step takes away a further source and none is restored: first
    // the module file is there, then it is deleted and the mapped image has to answer, and finally
    // the process is gone. A case without a line expects that no version message is logged.
    const std::vector<Case> cases{
        {"module file readable", [] {}, version, std::nullopt},
        {"module file gone", [&] { fs::remove((*game)->plugin_path()); }, version,
         "[INFO][app_lib::reader::gameversion] game version: file resource unreadable, read 26.3.1.0 "
         "from the mapped image instead"},
        {"process ended", [&] { game->reset(); }, reader::VersionUnknown{},
         "[WARN][app_lib::reader::gameversion] game version: no version resource from the module, its mapped "
         "image or the install on disk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        // Starts after the step that changes the game, so that messages logged by that step are
        // not captured.
        tessary::testkit::LogCapture capture;
        EXPECT_EQ(reader::game_version_of_process(pid), c.reading);
        reader::expect_version_line(capture, c.line);
    }
}

TEST(SyntheticGameProcess, ReaderStatusAnswersItsPidWhileItRuns) {
    // The status command looks for any running game, so another one on the machine could be
    // reported in place of the one started here.
    if (!reader::list_game_processes().empty()) GTEST_SKIP() << "another fm.exe runs on this machine";
    tessary::testkit::AppHarness harness(reader::reader_commands());
    std::uint32_t pid = 0;
    {
        // Leaving this block destroys the game and ends its process. The second call goes through
        // the same harness and so also shows that the earlier answer is not kept.
        auto game = SyntheticGame::start();
        ASSERT_TRUE(game.has_value()) << game.error();
        pid = (*game)->pid();
        auto running = harness.call("reader_status");
        ASSERT_TRUE(running && running->ok);
        EXPECT_EQ(running->json, R"({"pid":)" + std::to_string(pid) + R"(,"running":true})");
    }
    auto ended = harness.call("reader_status");
    ASSERT_TRUE(ended && ended->ok);
    EXPECT_EQ(ended->json, R"({"pid":null,"running":false})");
}

TEST(SyntheticGameProcess, DetectFmFindsItsInstallInTheSteamFolderOfTheHome) {
    tessary::testkit::AppHarness harness(tessary::compat::compat_commands());
    // No install folder is given, only a home, from which the program works out the Steam folder
    // checked below. The harness uses the same root, so everything stays inside its folder.
    auto game = SyntheticGame::start(SyntheticGame::Options{.home = harness.root(), .version = "26.2.0.0"});
    ASSERT_TRUE(game.has_value()) << game.error();
    HomeAt home((*game)->home());

    auto reply = harness.call("detect_fm");
    ASSERT_TRUE(reply && reply->ok);
    auto answer = nlohmann::json::parse(reply->json);
    const auto install = (*game)->install_dir().string();
    EXPECT_EQ(install, (harness.root() / ".steam/steam/steamapps/common/Football Manager 26").string());
    EXPECT_EQ(answer["found"], true);
    EXPECT_EQ(answer["installDir"], install);
    EXPECT_EQ(answer["exePath"], (*game)->exe_path().string());
    EXPECT_EQ(answer["identity"]["edition"], "fm26");
    EXPECT_EQ(answer["identity"]["build"], "26.2.0.0");
}

} // namespace synthetic_game_test
