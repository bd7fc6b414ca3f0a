#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "reader/memory.hpp"

// The running game as a process: which process is the game, its loaded modules, where its executable
// lies and when it started. Everything here only reads.
namespace tessary::reader {

class ProcessMemory;

// The load address and mapped size of one module of the game process.
struct ModuleInfo {
    std::uint64_t base = 0;
    std::uint32_t size = 0;
    bool operator==(const ModuleInfo&) const = default;
};

// Whether an executable file name is the game's: exactly "fm.exe" with ASCII letters in any case.
bool is_game_executable(std::string_view exe_file) noexcept;

// The ids of the running fm.exe processes (by the file name of their first command-line argument), in
// ascending id order.
std::vector<std::uint32_t> list_game_processes();

// Each process id with its game's major version, absent when the version cannot be read.
using ProcessMajors = std::function<std::vector<std::pair<std::uint32_t, std::optional<std::uint16_t>>>(
    const std::vector<std::uint32_t>&)>;

// The game among the given fm.exe processes: the only one; of several, the first on major 26, else the
// first whose version is unreadable, else the first (logged at INFO with every candidate).
std::optional<std::uint32_t> choose_game_process(const std::vector<std::uint32_t>& pids,
                                                 const ProcessMajors& majors);

// The running game's process id, or nothing when no game runs.
std::optional<std::uint32_t> find_fm_process();

// Opens the process for reading after a small probe read, or the error text (with advice when the
// system refused this program access to the game's memory).
Result<std::unique_ptr<ProcessMemory>> open_game_process(std::uint32_t pid);

// The error text of a process that could not be opened with the given Windows error code.
std::string open_process_error(std::uint32_t pid, std::uint32_t code);

// Every module of the process in ascending base order; empty (after a warning) when the process's
// mappings cannot be read.
std::vector<ModuleEntry> list_game_modules(std::uint32_t pid);

// The first module whose file name equals the given one ignoring ASCII case.
std::optional<ModuleInfo> find_game_module(std::uint32_t pid, std::string_view module_name);

// The full path on disk of that module.
std::optional<std::string> game_module_path(std::uint32_t pid, std::string_view module_name);

// The full path of the process's executable: the first mapped file named as the executable (the game's
// own file even under a Wine loader), else the target of the process's executable link.
std::optional<std::string> process_image_path(std::uint32_t pid);

// The creation time of a process in 100-nanosecond intervals since 1 January 1601 UTC, or nothing when
// it cannot be read. Together with the process id it
// tells a restarted game apart from the one seen before, even when the id was reused.
std::optional<std::uint64_t> process_start_time(std::uint32_t pid);

} // namespace tessary::reader
