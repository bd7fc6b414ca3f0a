/*
 * Finds the running game among the system's processes, checks that its memory may be read, and
 * answers questions about its modules, executable path and start time. A process id is chosen
 * first, by file name and, when several match, by major version; the other functions take that id.
 * The module lookups share one snapshot helper, which reads the process's mappings afresh on each
 * call, so nothing is cached between them. Failures come back as an empty result, except when
 * opening, which returns an error text.
 */
#include "reader/process.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <span>
#include <string>

#include <fmt/format.h>

#include "logging/log.hpp"
#include "platform/process_list.hpp"
#include "platform/process_vm.hpp"
#include "reader/gameversion.hpp"
#include "reader/log_targets.hpp"
#include "reader/process_memory.hpp"

namespace tessary::reader {

namespace {

// The modules of a process with their paths, or the Windows error code of the failure to list them.
std::expected<std::vector<platform::ModuleRecord>, std::uint32_t> module_records(std::uint32_t pid) {
    auto maps = platform::read_maps(pid);
    if (!maps) return std::unexpected(maps.error());
    // The callback lets modules_of fetch bytes from the process's memory while it works out the
    // modules from the mappings.
    return platform::modules_of(*maps, [pid](std::uint64_t address, std::size_t length) {
        std::vector<std::uint8_t> bytes(length);
        auto copied = platform::read_process_memory(pid, address, bytes);
        // Cut to what was really copied, so the zeros the buffer was filled with are not taken for
        // process memory; a failed read gives an empty vector.
        bytes.resize(copied.value_or(0));
        return bytes;
    });
}

// The module records, with the failure logged; the module list's only attempt is the first, as reading
// the mappings has no transient failure worth retrying.
std::vector<platform::ModuleRecord> module_snapshot(std::uint32_t pid) {
    // Callers get an empty list on failure and cannot tell it from a process without modules; only
    // the warning in the log shows the difference.
    auto records = module_records(pid);
    if (!records) {
        log::warn(PROCESS_LOG_TARGET, "module snapshot of pid {} failed: GetLastError = {} (attempt {})", pid,
                  records.error(), 1);
        return {};
    }
    return std::move(*records);
}

std::optional<platform::ModuleRecord> find_module_record(std::uint32_t pid, std::string_view module_name) {
    // The loop variable is a non-const reference so that the matching record can be moved out of
    // the temporary list, which lives until the loop ends. The first match in list order wins.
    for (auto& record : module_snapshot(pid))
        if (platform::equals_ascii_ci(record.name, module_name)) return std::move(record);
    return std::nullopt;
}

std::string major_text(const std::optional<std::uint16_t>& major) {
    return major ? fmt::format("Some({})", *major) : "None";
}

} // namespace

bool is_game_executable(std::string_view exe_file) noexcept {
    return platform::equals_ascii_ci(exe_file, "fm.exe");
}

std::vector<std::uint32_t> list_game_processes() {
    std::vector<std::uint32_t> pids;
    for (const auto& process : platform::list_processes())
        if (is_game_executable(process.exe_file)) pids.push_back(process.pid);
    return pids;
}

// With 10 on major 24, 20 unreadable and 30 on major 26, the choice is 30; without 30 it is 20;
// with only known majors other than 26 it is the first pair. The majors callback runs only for two
// or more ids, so a single process is accepted whatever its version.
std::optional<std::uint32_t> choose_game_process(const std::vector<std::uint32_t>& pids,
                                                 const ProcessMajors& majors) {
    if (pids.empty()) return std::nullopt;
    if (pids.size() == 1) return pids.front();
    auto paired = majors(pids);
    std::optional<std::uint32_t> chosen;
    for (const auto& [pid, major] : paired)
        if (major == 26) {
            chosen = pid;
            break;
        }
    // An unreadable version may still be 26, while a known different one cannot, so it is
    // preferred here.
    if (!chosen)
        for (const auto& [pid, major] : paired)
            if (!major) {
                chosen = pid;
                break;
            }
    // The callback may return no pairs at all; falling back to the first id means chosen is set
    // before it is dereferenced for the log.
    if (!chosen) chosen = paired.empty() ? pids.front() : paired.front().first;
    std::string listed;
    // Builds text such as "(10, Some(24)), (20, None)"; the separator is empty for the first entry
    // only.
    for (const auto& [pid, major] : paired)
        listed += fmt::format("{}({}, {})", listed.empty() ? "" : ", ", pid, major_text(major));
    log::info(PROCESS_LOG_TARGET, "find_fm_process: {} fm.exe instances [{}] -> Some({})", pids.size(),
              listed, *chosen);
    return chosen;
}

std::optional<std::uint32_t> find_fm_process() {
    return choose_game_process(list_game_processes(),
                               [](const std::vector<std::uint32_t>& pids) { return process_majors(pids); });
}

std::string open_process_error(std::uint32_t pid, std::uint32_t code) {
    // The width of 10 counts the "0x" prefix, so code 5 is shown as 0x00000005.
    auto text = fmt::format("OpenProcess(pid={}) failed: GetLastError = {:#010x}", pid, code);
    if (code == platform::ERROR_ACCESS_DENIED)
        text +=
            " (access denied).\n\nLinux does not allow FM Tessary to read Football Manager's memory. To fix "
            "it: run FM Tessary as the same user as Football Manager (not as another account, and not "
            "one of them with sudo), then connect again \u2014 and if it still fails, allow programs to "
            "read other programs of the same user by setting /proc/sys/kernel/yama/ptrace_scope to 0 "
            "(sudo sysctl kernel.yama.ptrace_scope=0, which lasts until the next restart), or give FM "
            "Tessary the CAP_SYS_PTRACE capability (sudo setcap cap_sys_ptrace=ep on the FM Tessary "
            "program).\n\nIf it still fails, a sandbox (Flatpak, Snap) or a security module (AppArmor, "
            "SELinux) may be blocking FM Tessary from reading the game; run both outside the sandbox or "
            "allow FM Tessary in its rules.";
    return text;
}

Result<std::unique_ptr<ProcessMemory>> open_game_process(std::uint32_t pid) {
    // Nothing is opened on Linux: the kernel checks every read. A small read of the first readable region
    // asks it now, so that a refusal comes with its advice here rather than as reads that find nothing.
    auto maps = platform::read_maps(pid);
    if (!maps) return fail(open_process_error(pid, maps.error()));
    // The module list can stay empty because images are not left out here, so it does not matter
    // which regions belong to a module.
    auto regions = walk_regions(platform::regions_of(*maps, {}), false);
    // A process with no listed region is not probed and opens successfully.
    if (!regions.empty()) {
        std::array<std::uint8_t, 8> probe{};
        // Keeps the probe inside the first region should that be smaller than 8 bytes.
        auto length = std::min<std::uint64_t>(probe.size(), regions.front().size);
        auto copied =
            platform::read_process_memory(pid, regions.front().base, std::span(probe).first(length));
        // Memory that went away between the listing and the probe is no refusal.
        if (!copied && copied.error() != platform::ERROR_PARTIAL_COPY)
            return fail(open_process_error(pid, copied.error()));
    }
    return std::make_unique<ProcessMemory>(pid);
}

std::vector<ModuleEntry> list_game_modules(std::uint32_t pid) {
    std::vector<ModuleEntry> modules;
    for (auto& record : module_snapshot(pid))
        modules.push_back({std::move(record.name), record.base, record.size});
    return modules;
}

// Nothing is returned both when no module has that name and when the mappings could not be read.
std::optional<ModuleInfo> find_game_module(std::uint32_t pid, std::string_view module_name) {
    auto record = find_module_record(pid, module_name);
    if (!record) return std::nullopt;
    return ModuleInfo{record->base, record->size};
}

std::optional<std::string> game_module_path(std::uint32_t pid, std::string_view module_name) {
    auto record = find_module_record(pid, module_name);
    if (!record) return std::nullopt;
    return std::move(record->path);
}

// Only file names are compared, so the first mapped file of that name is returned whatever its
// directory. If the executable's name cannot be found, the result is empty and the link is not
// tried.
std::optional<std::string> process_image_path(std::uint32_t pid) {
    auto image = platform::process_exe_file(pid);
    if (!image) return std::nullopt;
    // Under a Wine loader the program's own file is one the loader mapped; the executable link names the
    // loader.
    if (auto maps = platform::read_maps(pid))
        for (const auto& entry : *maps)
            if (entry.file_backed() && platform::equals_ascii_ci(platform::file_name_of(entry.path), *image))
                return entry.path;
    // Reached when the mappings cannot be read as well as when no mapped file matches.
    return platform::process_exe_link(pid);
}

std::optional<std::uint64_t> process_start_time(std::uint32_t pid) {
    return platform::process_start_time(pid);
}

} // namespace tessary::reader
