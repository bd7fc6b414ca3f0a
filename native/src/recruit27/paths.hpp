#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "native_exec/machine.hpp"
#include "recruit27/env.hpp"

// Path enumeration: one game routine run over every combination of the choice points that matter to its
// result, one outcome per completed path.
namespace tessary::recruit27 {

struct RunConfig {
    std::optional<std::chrono::nanoseconds> timeout;
    std::shared_ptr<const ImageFacts> image;
    std::shared_ptr<const reader::MemorySource> memory; // what `pages` reads; kept alive with it
    std::shared_ptr<const native_exec::PageSource> pages;
    std::shared_ptr<const ImportMap> imports;
    std::uint64_t module_base = 0;
    TlsTemplate tls_template; // present: non-plain mode
    std::size_t max_paths = 64;
    std::size_t max_pass_outcomes = 256;
    const std::atomic<bool>* cancel = nullptr;
    std::uint32_t main_thread_id = 0, tls_index = 0, tls_word = 0;
};

struct PathOutcome {
    Assumption assumption;
    std::vector<std::uint64_t> pending_options;
    std::vector<std::uint64_t> influencing;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> choice_log;
    Step<std::uint64_t> result = std::unexpected(StopReason::budget());
    std::map<std::string, std::vector<std::int64_t>> observations;
    std::map<std::string, reader::Bytes> captures;
    std::map<std::uint64_t, std::uint64_t> key_ids;
    std::set<std::uint64_t> identity_values;
};

struct Enumeration {
    std::vector<PathOutcome> outcomes;
    bool truncated = false;
};

// Prepares a run's call arguments on its machine (it may allocate and write scratch memory).
using ArgumentBuilder = std::function<Step<std::vector<std::uint64_t>>(Machine&)>;

Enumeration enumerate_paths(const RunConfig& config, std::uint32_t entry_rva,
                            std::span<const ObservationSpec> observations,
                            std::span<const CaptureSpec> captures, const ArgumentBuilder& arguments);

Enumeration run_path(const RunConfig& config, std::uint32_t entry_rva,
                     std::span<const ObservationSpec> observations, std::span<const CaptureSpec> captures,
                     const ArgumentBuilder& arguments,
                     std::optional<std::chrono::steady_clock::time_point> deadline, Assumption assumption,
                     TlsTemplate tls_template, const std::optional<std::set<std::uint64_t>>& enumerated_keys);

} // namespace tessary::recruit27
