/*
 * Reads registry values as text and keeps an in-memory registry in nested maps. Paths and names
 * are lowercased both when stored and when looked up, and that alone makes matching ignore ASCII
 * case. Opening a key copies its values, so the key may outlive the registry and does not see
 * later changes.
 */
#include "platform/windows_registry.hpp"

#include <algorithm>

#include "core/ascii.hpp"

namespace tessary::platform {

namespace {

class InMemoryKey final : public RegistryKey {
public:
    explicit InMemoryKey(std::map<std::string, RegistryValue> values) : values_(std::move(values)) {}
    std::optional<RegistryValue> value(std::string_view name) const override {
        auto found = values_.find(to_lower_ascii(name));
        if (found == values_.end()) return std::nullopt;
        return found->second;
    }

private:
    std::map<std::string, RegistryValue> values_;
};

} // namespace

std::optional<std::string> read_registry_text(const RegistryKey& key, std::string_view name) {
    auto value = key.value(name);
    if (!value) return std::nullopt;
    switch (value->kind) {
    case RegistryValueKind::String:
    case RegistryValueKind::ExpandString:
    case RegistryValueKind::MultiString:
        break;
    default:
        return std::nullopt;
    }
    std::string text = std::move(value->data);
    // Only the end is trimmed: "a\0b\0\0" becomes "a\0b", so the separators inside a multi-string
    // stay. A value of nothing but NULs gives empty text, not an absent one.
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

void InMemoryRegistry::set(RegistryHive hive, std::string_view path, std::string_view name,
                           RegistryValue value) {
    keys_[{hive, to_lower_ascii(path)}][to_lower_ascii(name)] = std::move(value);
}

std::unique_ptr<RegistryKey> InMemoryRegistry::open(RegistryHive hive, std::string_view path) const {
    auto found = keys_.find({hive, to_lower_ascii(path)});
    if (found == keys_.end()) return nullptr;
    return std::make_unique<InMemoryKey>(found->second);
}

} // namespace tessary::platform
