/*
 * Runs one game routine again and again on the interpreter, once for each combination of choices,
 * and gathers the outcomes. A path is a prefix of answers: run_one_path runs the routine from its
 * entry with that prefix, and if the run stops for want of a further answer, run_path queues one
 * longer prefix per option. enumerate_paths does this once in plain mode; otherwise it repeats the
 * search under each assumption the runs turn up, and makes further passes while outcomes name new
 * influencing keys. The truncated flag tells the caller that a limit cut the search short.
 */
#include "recruit27/paths.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "recruit27/thread_env.hpp"

namespace tessary::recruit27 {

namespace {

// The enumerated-key fixed point gives up after this many passes.
constexpr int MAX_ENUMERATION_PASSES = 24;

// The plain choice ids that are not stub addresses.
constexpr std::uint64_t NEED_IDENTITY_ID = 1;
// Must equal THREAD_CHOICE in imports.cpp, the id under which model_thread_id asks for its choice.
constexpr std::uint64_t NEED_THREAD_ID = 2;

// The answers a `Need` stop branches over: the keyed choice's own options, else those its id stands for.
std::vector<std::uint64_t> need_options(const RunEnv& env, const ImageFacts& image, std::uint64_t id) {
    // The order matters: options recorded by the run itself win over the fixed ids, and those over
    // the stub table.
    if (!env.pending_options.empty()) return env.pending_options;
    if (id == NEED_IDENTITY_ID) return {0, 1};
    // The main thread comes first, since model_thread_id reads 1 as the main thread and run_path
    // explores options in the order listed.
    if (id == NEED_THREAD_ID) return {1, 0};
    for (const StubSpec& stub : image.stubs) {
        if (stub.rva != id) continue;
        switch (stub.kind) {
        case StubSpec::Kind::ValueStub:
        case StubSpec::Kind::BoolStub:
            return stub.options;
        case StubSpec::Kind::BranchStub:
            return {0, 1};
        case StubSpec::Kind::IntStub:
            break;
        }
    }
    return {};
}

// The options are filled only when the run stopped with Need; for other results they stay empty.
struct PathRun {
    PathOutcome outcome;
    std::vector<std::uint64_t> options; // what a `Need` branches over
};

PathRun run_one_path(const RunConfig& config, std::uint32_t entry_rva,
                     std::span<const ObservationSpec> observations, std::span<const CaptureSpec> captures,
                     const ArgumentBuilder& arguments,
                     std::optional<std::chrono::steady_clock::time_point> deadline,
                     const Assumption& assumption, const TlsTemplate& tls_template,
                     const std::optional<std::set<std::uint64_t>>& enumerated_keys,
                     std::vector<std::uint64_t> prefix) {
    // Each path gets its own environment and machine, so state built up in one run does not carry
    // over to the next; only the prefix makes them differ within one search.
    RunEnv env(config.image, config.module_base, config.imports, config.main_thread_id, std::move(prefix));
    env.assumption = assumption;
    env.tls_template = tls_template;
    env.observation_specs.assign(observations.begin(), observations.end());
    env.capture_specs.assign(captures.begin(), captures.end());
    env.enumerated_keys = enumerated_keys;

    Machine machine(*config.pages, config.module_base + config.image->wall_start,
                    config.module_base + config.image->wall_end, native_exec::DEFAULT_BUDGET);
    machine.cancel = config.cancel;
    machine.deadline = deadline;

    PathRun run;
    PathOutcome& outcome = run.outcome;
    // The lambda lets a failure in thread setup, in the argument builder or in the call itself end
    // up in the same result. The thread block is modelled first, then the arguments are built,
    // since both must be in place before the entry runs.
    outcome.result = [&]() -> Step<std::uint64_t> {
        if (auto modelled = model_teb_tls(env, machine, config.tls_index, config.tls_word); !modelled)
            return std::unexpected(modelled.error());
        auto call_arguments = arguments(machine);
        if (!call_arguments) return std::unexpected(call_arguments.error());
        return machine.call(config.module_base + entry_rva, *call_arguments, env);
    }();
    // Influencing keys are worked out only for a run that completed, from the keys it marked and
    // the marks that reached control flow. Both this and need_options read env, so they must come
    // before the moves below empty it.
    if (outcome.result)
        outcome.influencing = influencing_keys(env.marked_keys, machine.control_marks);
    else if (outcome.result.error().kind == StopReason::Kind::Need)
        run.options = need_options(env, *config.image, outcome.result.error().value);

    outcome.assumption = env.assumption;
    outcome.pending_options = std::move(env.pending_options);
    outcome.choice_log = std::move(env.choice_log);
    outcome.observations = std::move(env.observations);
    outcome.captures = std::move(env.captures);
    outcome.key_ids = std::move(env.key_ids);
    outcome.identity_values = std::move(env.identity_values);
    return run;
}

} // namespace

Enumeration run_path(const RunConfig& config, std::uint32_t entry_rva,
                     std::span<const ObservationSpec> observations, std::span<const CaptureSpec> captures,
                     const ArgumentBuilder& arguments,
                     std::optional<std::chrono::steady_clock::time_point> deadline, Assumption assumption,
                     TlsTemplate tls_template,
                     const std::optional<std::set<std::uint64_t>>& enumerated_keys) {
    Enumeration enumeration;
    // Starts with one empty prefix: a run with no answers given yet.
    std::vector<std::vector<std::uint64_t>> prefixes(1);
    while (!prefixes.empty()) {
        std::vector<std::uint64_t> prefix = std::move(prefixes.back());
        prefixes.pop_back();
        // The limit counts finished outcomes, not runs that stopped for an answer. It is tested
        // only while a prefix is waiting, so a search that ends with exactly max_paths outcomes is
        // not flagged as truncated.
        if (enumeration.outcomes.size() >= config.max_paths) {
            enumeration.truncated = true;
            return enumeration;
        }
        PathRun run = run_one_path(config, entry_rva, observations, captures, arguments, deadline, assumption,
                                   tls_template, enumerated_keys, prefix);
        // Only Need leads to branching. A run stopped for another reason, such as an external
        // call, is kept as an outcome with its error.
        const bool need = !run.outcome.result && run.outcome.result.error().kind == StopReason::Kind::Need;
        if (!need) {
            enumeration.outcomes.push_back(std::move(run.outcome));
            continue;
        }
        // Depth first, the first option first.
        for (auto option = run.options.rbegin(); option != run.options.rend(); ++option) {
            // The list is a stack, so options are pushed in reverse: prefix {1} with options {0,
            // 1} pushes {1, 1} and then {1, 0}, and {1, 0} runs next.
            std::vector<std::uint64_t> child = prefix;
            child.push_back(*option);
            prefixes.push_back(std::move(child));
        }
    }
    return enumeration;
}

Enumeration enumerate_paths(const RunConfig& config, std::uint32_t entry_rva,
                            std::span<const ObservationSpec> observations,
                            std::span<const CaptureSpec> captures, const ArgumentBuilder& arguments) {
    std::optional<std::chrono::steady_clock::time_point> deadline;
    // Fixed once here, so all passes and paths share a single timeout instead of each getting its
    // own.
    if (config.timeout)
        deadline = std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(*config.timeout);

    // The absence of a TLS template selects plain mode: one search, with no key set at all rather
    // than an empty one.
    if (!config.tls_template)
        return run_path(config, entry_rva, observations, captures, arguments, deadline,
                        Assumption{Assumption::Kind::Plain, 0}, nullptr, std::nullopt);

    // Kept across passes and only ever added to, while the outcomes and seen assumptions start
    // afresh in each pass.
    std::set<std::uint64_t> enumerated;
    for (int pass = 1; pass <= MAX_ENUMERATION_PASSES; ++pass) {
        std::vector<Assumption> work{Assumption{Assumption::Kind::Initial, 0}};
        std::set<Assumption> seen;
        Enumeration found;
        while (!work.empty()) {
            Assumption assumption = work.back();
            work.pop_back();
            // An assumption can be queued several times before it is first run, so duplicates are
            // dropped here.
            if (!seen.insert(assumption).second) continue;
            // Tested between trees, so the total can pass the limit by part of a tree: with the
            // default limits, 255 outcomes still allow another tree of up to 64, giving 319.
            if (found.outcomes.size() >= config.max_pass_outcomes) {
                found.truncated = true;
                break;
            }
            Enumeration tree = run_path(config, entry_rva, observations, captures, arguments, deadline,
                                        assumption, config.tls_template, enumerated);
            found.truncated = found.truncated || tree.truncated;
            for (const PathOutcome& outcome : tree.outcomes) {
                // Each identity value a run met becomes an assumption to try, with zero as a kind
                // of its own: the values 0 and 0x40 queue Zero and Value 0x40.
                for (std::uint64_t value : outcome.identity_values) {
                    Assumption candidate = value == 0 ? Assumption{Assumption::Kind::Zero, 0}
                                                      : Assumption{Assumption::Kind::Value, value};
                    if (!seen.contains(candidate)) work.push_back(candidate);
                }
            }
            std::ranges::move(tree.outcomes, std::back_inserter(found.outcomes));
        }

        // A key that influenced an outcome but was not yet enumerated makes this pass incomplete,
        // so the search is run again with the larger set.
        bool added = false;
        for (const PathOutcome& outcome : found.outcomes)
            for (std::uint64_t key : outcome.influencing)
                if (!enumerated.contains(key)) {
                    enumerated.insert(key);
                    added = true;
                }
        // A truncated pass is answered as it stands: its keys would only grow a tree already too large.
        if (!added || found.truncated) return found;
    }
    // The key set was still growing after the last pass, so no outcomes are returned and the flag
    // marks the answer as incomplete.
    return Enumeration{{}, true};
}

} // namespace tessary::recruit27
