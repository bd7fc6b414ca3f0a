/*
 * Carries an update through three steps that must run in order: check files the manifest in
 * pending_ under a new id, download fetches and verifies the package and attaches it to that
 * entry, and install hands the verified bytes to install_program. The mutex guards pending_ and
 * next_rid_ and is not held during a transfer. Each step looks at stopping_ when it starts, and
 * running transfers see it through their abort pointer.
 */
#include "updater/updater.hpp"

#include <cstdlib>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "logging/log.hpp"
#include "updater/http_get.hpp"
#include "updater/install.hpp"
#include "updater/minisign.hpp"

namespace tessary::updater {

namespace {

constexpr std::string_view COMPILED_IN_ENDPOINT =
    "https://api.rizedarer.quorvel.es/updates/{{target}}/{{arch}}/{{current_version}}";
// The public half of the program's update-signing key pair (minisign key 1E4FDB7D88CD3E18); the secret
// half never leaves the release machine.
constexpr std::string_view COMPILED_IN_PUBKEY =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgMUU0RkRCN0Q4OENEM0UxOApSV1FZUHMySWZkdFBIcWFj"
    "VDFrcFdzeGJLUkowbmhUbUxyb2VCZjNVWEt4a2N0YkZlUnZielBkcwo=";

// Updates found but not yet installed are kept for the page's later steps; only the newest few.
constexpr std::size_t KEPT_UPDATES = 8;

// The search goes on behind the inserted text, so a value that itself contains the placeholder is
// not expanded again and the loop ends. The searched text must not be empty, as that would match
// everywhere.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Without data the message has no "data" member at all, rather than a null one.
json::Value event(std::string_view name, std::optional<json::Value> data = std::nullopt) {
    json::Value message = json::Value::object();
    message["event"] = name;
    if (data) message["data"] = std::move(*data);
    return message;
}

} // namespace

UpdaterConfig compiled_in_config() {
    return UpdaterConfig{std::string(COMPILED_IN_ENDPOINT), std::string(COMPILED_IN_PUBKEY), {}};
}

UpdaterConfig config_from_environment() {
    auto config = compiled_in_config();
    // A variable set to an empty text counts as not set. The temporary string supplies the
    // terminator that a string_view does not promise; the returned pointer leads into the
    // environment, so it outlives that temporary.
    if (const char* endpoint = std::getenv(std::string(ENDPOINT_VARIABLE).c_str()); endpoint && *endpoint) {
        config.endpoint = endpoint;
        config.overrides.push_back(
            fmt::format("{} is set: update checks ask {} instead of the update service", ENDPOINT_VARIABLE,
                        config.endpoint));
    }
    if (const char* pubkey = std::getenv(std::string(PUBKEY_VARIABLE).c_str()); pubkey && *pubkey) {
        config.pubkey = pubkey;
        // Parsed only to name the key in the log line. An unreadable key is kept all the same, and
        // download then fails when it parses the same text.
        auto key = parse_public_key(config.pubkey);
        config.overrides.push_back(
            fmt::format("{} is set: updates are checked against the key {} instead of the "
                        "program's own",
                        PUBKEY_VARIABLE, key ? key_id_text(key->key_id) : "(unreadable)"));
    }
    return config;
}

std::string_view update_target() {
    return "linux";
}

// Fixed by what the program was built for, not by the machine it runs on: an i686 build on a
// 64-bit system still asks for i686.
std::string_view update_arch() {
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "aarch64";
#elif defined(__i386__)
    return "i686";
#elif defined(__arm__)
    return "armv7";
#elif defined(__riscv) && __riscv_xlen == 64
    return "riscv64";
#else
#error "the updater does not know this processor's name"
#endif
}

json::Value to_json(const FoundUpdate& update) {
    json::Value out = json::Value::object();
    out["rid"] = update.rid;
    out["version"] = update.version;
    out["currentVersion"] = update.current_version;
    out["body"] = update.body;
    out["date"] = update.date ? json::Value(*update.date) : json::Value(nullptr);
    out["required"] = update.required;
    out["minSupported"] = update.min_supported ? json::Value(*update.min_supported) : json::Value(nullptr);
    return out;
}

Updater::Updater(UpdaterConfig config, UpdaterOptions options)
    : config_(std::move(config)), options_(std::move(options)) {}

void Updater::announce_overrides() {
    // Both check and download come here, possibly at the same time; the once flag lets the lines
    // be logged a single time.
    std::call_once(announced_, [this] {
        for (const auto& text : config_.overrides)
            log::warn(LOG_TARGET, "{}", text);
    });
}

Result<std::optional<FoundUpdate>> Updater::check(std::optional<std::chrono::milliseconds> timeout) {
    announce_overrides();
    if (stopping_) return fail("the update check was stopped: the program is closing");
    std::string url = config_.endpoint;
    replace_all(url, "{{target}}", update_target());
    replace_all(url, "{{arch}}", update_arch());
    replace_all(url, "{{current_version}}", options_.current_version);

    HttpGetOptions get;
    get.timeout = timeout;
    get.connect_timeout = options_.connect_timeout;
    get.stall_limit = options_.stall_limit;
    // The transfer gets the address of the flag itself, not its present value, so a shut_down from
    // another thread reaches a request that is already running.
    get.abort = &stopping_;
    auto answer = TRY(http_get(url, get));
    if (answer.status == 204) return std::optional<FoundUpdate>();
    if (answer.status != 200) return fail(fmt::format("the update server answered HTTP {}", answer.status));
    auto manifest = TRY(parse_manifest(answer.body));

    auto current = parse_version(options_.current_version);
    auto offered = parse_version(manifest.version);
    // A version that cannot be parsed, on either side, counts as no update and not as an error.
    if (!current || !offered || !is_newer(*offered, *current)) return std::optional<FoundUpdate>();

    // The id stays 0 until the lock is held. The fields are copied here because the manifest is
    // moved into pending_ below.
    FoundUpdate found{0,
                      manifest.version,
                      options_.current_version,
                      manifest.notes,
                      manifest.pub_date,
                      manifest.required,
                      manifest.min_supported};
    std::lock_guard lock(mutex_);
    found.rid = next_rid_++;
    pending_.emplace(found.rid, Pending{std::move(manifest), nullptr});
    // Ids only go up and the map is ordered by them, so the first entry is the oldest. After the
    // ninth update found, id 1 is dropped and ids 2 to 9 remain.
    while (pending_.size() > KEPT_UPDATES)
        pending_.erase(pending_.begin());
    return std::optional<FoundUpdate>(std::move(found));
}

// Returns a copy, so the caller can work without the lock even if the entry is pushed out
// meanwhile. The package is copied as a shared pointer, not as bytes.
Result<Updater::Pending> Updater::pending(std::uint32_t rid) {
    std::lock_guard lock(mutex_);
    auto found = pending_.find(rid);
    if (found == pending_.end())
        return fail(fmt::format("the update {} is not known (any more); check for updates again", rid));
    return found->second;
}

VoidResult Updater::download(std::uint32_t rid, const EventSink& on_event) {
    announce_overrides();
    if (stopping_) return fail("the update download was stopped: the program is closing");
    auto update = TRY(pending(rid));
    // The key and the signature are parsed before the transfer, so that a malformed one fails
    // without fetching the package.
    auto key = TRY(parse_public_key(config_.pubkey));
    auto signature_file = decode_base64(update.manifest.signature);
    if (!signature_file)
        return fail(fmt::format("the update's signature is malformed: {}", signature_file.error()));
    auto signature = TRY(parse_signature_file(*signature_file));

    auto package = std::make_shared<std::string>();
    HttpGetOptions get;
    // Unlike check, this sets no time limit for the whole transfer, since a large package may
    // rightly take long; only connecting and stalling are limited.
    get.connect_timeout = options_.connect_timeout;
    get.stall_limit = options_.stall_limit;
    get.max_body = options_.max_package;
    get.abort = &stopping_;
    get.on_start = [&](std::optional<std::uint64_t> length) {
        json::Value data = json::Value::object();
        data["contentLength"] = length ? json::Value(*length) : json::Value(nullptr);
        on_event(event("Started", std::move(data)));
    };
    get.on_data = [&](std::string_view chunk) {
        package->append(chunk);
        json::Value data = json::Value::object();
        // The size of this piece alone; a receiver that shows progress has to add the pieces up.
        data["chunkLength"] = chunk.size();
        on_event(event("Progress", std::move(data)));
    };
    auto answer = TRY(http_get(update.manifest.url, get));
    if (answer.status < 200 || answer.status >= 300)
        return fail(fmt::format("the update server answered HTTP {} for the package", answer.status));
    // Means only that the transfer ended. The signature is checked afterwards, so the result of
    // download, not this event, tells whether the package was accepted.
    on_event(event("Finished"));

    TRY_VOID(verify_signature(key, signature, *package));
    std::lock_guard lock(mutex_);
    // Looked up again because the lock was free during the transfer and later checks may have
    // pushed the entry out. In that case the package is dropped and install reports the id as not
    // known.
    if (auto kept = pending_.find(rid); kept != pending_.end()) kept->second.package = std::move(package);
    return {};
}

VoidResult Updater::install(std::uint32_t rid) {
    if (stopping_) return fail("the update was not installed: the program is closing");
    auto update = TRY(pending(rid));
    // The package pointer is set only after verify_signature succeeded, so null also covers a
    // package that was refused. The local copy keeps the bytes alive during the install.
    if (!update.package) return fail("the update has not been downloaded yet");
    return install_program(*update.package, options_.program);
}

void Updater::shut_down() {
    // Never set back. This does not wait for running transfers; they end once they notice the
    // flag.
    stopping_ = true;
}

} // namespace tessary::updater
