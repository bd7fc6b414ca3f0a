/*
 * Keeps bytes by name in two places: a shared sorted table of known names, where a set needs one
 * bit and one byte per name, and a sorted list in the set itself for other names. Each lookup by
 * name asks known_index first and turns to the list when the name is not in the table, so a name
 * has one possible home. Table places double as bit numbers, which is why the table must not
 * change once built.
 */
#include "reader/named_bytes.hpp"

#include <stdexcept>

#include "reader/record.hpp"

namespace tessary::reader {

namespace {

// The bits of the known names from place `from` on.
std::uint64_t known_from(std::size_t from) {
    // The guard is needed because shifting a 64-bit value by 64 is undefined. From place 3 on, the
    // mask has bits 0 to 2 clear and the rest set.
    return from >= NamedBytes::KNOWN_CAPACITY ? 0 : ~std::uint64_t{0} << from;
}

} // namespace

const std::vector<std::string>& NamedBytes::known_names() {
    // The static is initialised once, even when several threads arrive together, so bit i means
    // the same name in each set.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const auto& [index, name] : load_attr_order())
            all.push_back(name);
        for (auto name : PERSONALITY_NAMES)
            all.emplace_back(name);
        for (const auto& [name, index] : HIDDEN_ATTRIBUTES)
            all.emplace_back(name);
        // Sorting comes first because unique drops neighbouring repeats only, and known_index
        // needs the order for its binary search.
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        // The cut keeps the names lowest in byte order; those beyond it are no longer found by
        // known_index and so go to the list of each set.
        if (all.size() > KNOWN_CAPACITY) all.resize(KNOWN_CAPACITY);
        return all;
    }();
    return names;
}

std::size_t NamedBytes::known_index(std::string_view name) noexcept {
    const auto& names = known_names();
    auto found = std::lower_bound(names.begin(), names.end(), name,
                                  [](const std::string& known, std::string_view key) { return known < key; });
    // lower_bound gives the first name not less than the key, so it may be a different one.
    if (found == names.end() || *found != name) return NOT_KNOWN;
    return static_cast<std::size_t>(found - names.begin());
}

NamedBytes& NamedBytes::operator=(std::initializer_list<value_type> entries) {
    return *this = NamedBytes(entries);
}

void NamedBytes::assign_in_order(std::span<const std::uint8_t> values) noexcept {
    std::size_t i = 0;
    // With an empty list, clearing the lowest set bit in turn visits the places directly: 0b10110
    // gives places 1, 2 and 4.
    if (others_.empty()) {
        // Only known names: iteration follows their places in the table.
        for (std::uint64_t left = known_; left != 0; left &= left - 1)
            values_[static_cast<std::size_t>(std::countr_zero(left))] = values[i++];
        return;
    }
    for (auto& entry : *this)
        entry.second = values[i++];
}

void NamedBytes::clear() noexcept {
    known_ = 0;
    // The defaulted equality compares the whole byte array, so bytes left behind would make two
    // empty sets differ.
    values_.fill(0);
    others_.clear();
}

NamedBytes::const_iterator NamedBytes::find(std::string_view name) const noexcept {
    if (auto index = known_index(name); index != NOT_KNOWN) {
        if ((known_ >> index & 1) == 0) return end();
        return known_at(*this, index);
    }
    auto found = other_lower_bound(*this, name);
    if (found == others_.end() || found->first != name) return end();
    const auto& names = known_names();
    auto above = std::upper_bound(names.begin(), names.end(), name,
                                  [](std::string_view key, const std::string& known) { return key < known; });
    // The iterator must also hold the known names still to come. With known names a, c and e at
    // places 0 to 2, finding d keeps bit 2 alone, so the next step reaches e.
    return {this, known_ & known_from(static_cast<std::size_t>(above - names.begin())),
            static_cast<std::size_t>(found - others_.begin())};
}

NamedBytes::iterator NamedBytes::find(std::string_view name) noexcept {
    auto found = std::as_const(*this).find(name);
    return {this, found.known_left_, found.other_};
}

std::uint8_t& NamedBytes::at(std::string_view name) {
    return const_cast<std::uint8_t&>(std::as_const(*this).at(name));
}

const std::uint8_t& NamedBytes::at(std::string_view name) const {
    if (auto index = known_index(name); index != NOT_KNOWN) {
        if ((known_ >> index & 1) != 0) return values_[index];
    } else if (auto found = other_lower_bound(*this, name); found != others_.end() && found->first == name) {
        return found->second;
    }
    throw std::out_of_range("NamedBytes::at: no entry named " + std::string(name));
}

std::pair<std::uint8_t*, bool> NamedBytes::try_insert(std::string_view name, std::uint8_t value) {
    if (auto index = known_index(name); index != NOT_KNOWN) {
        std::uint64_t bit = std::uint64_t{1} << index;
        if ((known_ & bit) != 0) return {&values_[index], false};
        known_ |= bit;
        values_[index] = value;
        return {&values_[index], true};
    }
    auto position = other_lower_bound(*this, name);
    if (position != others_.end() && position->first == name) return {&position->second, false};
    // Inserting at the lower bound keeps the list sorted. The pointer answered into the list holds
    // until the list next changes.
    return {&others_.emplace(position, std::string(name), value)->second, true};
}

std::uint8_t& NamedBytes::operator[](std::string_view name) {
    return *try_insert(name, 0).first;
}

std::pair<NamedBytes::iterator, bool> NamedBytes::insert_or_assign(std::string name, std::uint8_t value) {
    auto [byte, inserted] = try_insert(name, value);
    *byte = value;
    return {find(name), inserted};
}

NamedBytes::size_type NamedBytes::erase(std::string_view name) {
    if (auto index = known_index(name); index != NOT_KNOWN) {
        std::uint64_t bit = std::uint64_t{1} << index;
        if ((known_ & bit) == 0) return 0;
        known_ &= ~bit;
        // An absent name must hold 0, or equality would tell this set from one that never had the
        // name.
        values_[index] = 0;
        return 1;
    }
    auto found = other_lower_bound(*this, name);
    if (found == others_.end() || found->first != name) return 0;
    others_.erase(found);
    return 1;
}

} // namespace tessary::reader
