#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Reads of the Windows registry, which the game's installs and the system version live in. This
// machine has no registry: its answer is "absent", and tests use the in-memory registry.
namespace tessary::platform {

enum class RegistryHive { LocalMachine, CurrentUser };

enum class RegistryValueKind { String, ExpandString, MultiString, Dword, Qword, Binary };

struct RegistryValue {
    RegistryValueKind kind = RegistryValueKind::String;
    // Text (UTF-8) for the string kinds, the raw bytes for the others.
    std::string data;
};

class RegistryKey {
public:
    virtual ~RegistryKey() = default;
    virtual std::optional<RegistryValue> value(std::string_view name) const = 0;
};

class Registry {
public:
    virtual ~Registry() = default;
    // Whether this machine has a registry at all.
    virtual bool present() const = 0;
    // Opens a key for reading; nullptr when it does not exist or cannot be read.
    virtual std::unique_ptr<RegistryKey> open(RegistryHive hive, std::string_view path) const = 0;
};

// A value as text: the string kinds only (plain, expandable, multi-string), trailing NULs dropped.
std::optional<std::string> read_registry_text(const RegistryKey& key, std::string_view name);

// The registry of a machine without one: nothing can be opened.
class AbsentRegistry final : public Registry {
public:
    bool present() const override { return false; }
    std::unique_ptr<RegistryKey> open(RegistryHive, std::string_view) const override { return nullptr; }
};

// An in-memory registry; key paths and value names compare without regard to ASCII case, as Windows does.
class InMemoryRegistry final : public Registry {
public:
    void set(RegistryHive hive, std::string_view path, std::string_view name, RegistryValue value);
    bool present() const override { return true; }
    std::unique_ptr<RegistryKey> open(RegistryHive hive, std::string_view path) const override;

private:
    using Values = std::map<std::string, RegistryValue>;
    std::map<std::pair<RegistryHive, std::string>, Values> keys_;
};

} // namespace tessary::platform
