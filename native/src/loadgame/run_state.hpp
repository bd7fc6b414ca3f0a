#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/managed_states.hpp"
#include "db/adoption.hpp"
#include "db/connection.hpp"
#include "db/progression/capture.hpp"
#include "db/roster.hpp"
#include "loadgame/load_result.hpp"
#include "loadgame/progress.hpp"
#include "reader/full_read.hpp"
#include "reader/gameversion.hpp"
#include "reader/memory.hpp"
#include "reader/record.hpp"
#include "reader/reputation_scans.hpp"

// The load run's inputs and the state its steps share, from the connecting gate to the hand-over.
namespace tessary::loadgame {

// What the load command hands the run.
struct LoadRunInputs {
    std::vector<reader::NativePlayer> players;
    // The staff the read's player scan met; absent when it kept none.
    std::optional<std::map<std::uint32_t, reader::StaffAnchor>> merged_staff_scan;
    const reader::MemorySource* memory = nullptr;
    // Where game_plugin.dll lies in the game process.
    std::optional<std::uint64_t> game_module;
    reader::GameVersion version;
    std::optional<std::int64_t> active_hint;
    app::SaveDb* save_db = nullptr;
    app::SaveDbRo* save_db_ro = nullptr;
    std::filesystem::path edition_dir;
    std::string reader_version;
    // Wall-clock milliseconds since 1970 taken just before the run.
    std::int64_t read_time = 0;
    app::GlobalDb* global_db = nullptr;
    std::unique_ptr<LoadProgressContext> progress;
};

// The manager job the save is bound to.
struct ScopeBinding {
    std::int64_t entity_id = 0;
    std::optional<std::int64_t> club_id;
    std::optional<std::int64_t> nation_id;
    bool operator==(const ScopeBinding&) const = default;
};

// One timed step of the run: its label and whole milliseconds.
struct StepTiming {
    std::string label;
    std::uint64_t ms = 0;
    bool operator==(const StepTiming&) const = default;
};

using RunClock = std::chrono::steady_clock;

// Whole milliseconds since the time point, truncated.
std::uint64_t millis_since(RunClock::time_point start);

// The state of one run. Each step reads what earlier steps set and adds its own part.
struct LoadRun {
    explicit LoadRun(LoadRunInputs inputs);

    LoadRunInputs in;
    bool perf = false;
    RunClock::time_point started;

    // Connecting gate.
    bool fm27 = false;
    std::string version_text;

    // Scope phase.
    std::vector<db::ManagerEntry> detected_scopes;
    std::optional<reader::ClubNameMap> club_names;
    std::optional<ScopeBinding> binding;
    std::uint32_t save_year = 0;
    std::string save_id;

    // Open step and capture; the connection is the run's own until the hand-over.
    std::optional<db::Connection> connection;
    std::optional<db::ProgressionCapture> capture;

    // Player rows the ingest wrote (the answer's native_count).
    std::uint64_t players_touched = 0;
    // The player ingest's pass timings, for the run's summary line.
    std::vector<StepTiming> ingest_steps;
    // The packed in-game date of this read, when found.
    std::optional<std::int64_t> game_date;
    // The save's roster after the load.
    std::vector<db::ManagerEntry> roster;
    std::vector<std::string> adopted_from;
    std::vector<db::AdoptionCandidate> adoption_candidates;

    std::vector<StepTiming> steps;

    const reader::MemorySource& memory() const { return *in.memory; }
    LoadProgressContext& progress() { return *in.progress; }
    db::Connection& db() { return *connection; }
    // Appends the step with the milliseconds since its start and, with the perf switch on, writes
    // "[perf] run_load: {label}={ms}ms".
    void finish_step(std::string_view label, RunClock::time_point step_started);
    void emit(std::string_view phase, std::uint64_t done, std::uint64_t total);
};

} // namespace tessary::loadgame
