#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/record.hpp"

namespace tessary::reader {

// Bytes by name (a player's attributes, his hidden values), kept as one sorted vector instead of a
// std::map: every record of a read carries a few dozen of them, and a copy of the whole set is then one
// allocation rather than one per name. It behaves as std::map<std::string, std::uint8_t> does where
// the two share an operation: iteration in the byte order of the names, lookups by name, operator[]
// inserting a zero, at() throwing std::out_of_range, a list naming one name twice keeping the first.
//
// Iterators point into the vector: any insertion or erasure invalidates them. Through a mutable iterator
// only the byte may change, never the name, or the order the lookups rely on breaks.
class NamedBytes {
public:
    using key_type = std::string;
    using mapped_type = std::uint8_t;
    using value_type = std::pair<std::string, std::uint8_t>;
    using size_type = std::size_t;
    using iterator = std::vector<value_type>::iterator;
    using const_iterator = std::vector<value_type>::const_iterator;

    NamedBytes() = default;
    NamedBytes(std::initializer_list<value_type> entries) : NamedBytes(entries.begin(), entries.end()) {}
    template <std::input_iterator It> NamedBytes(It first, It last) : entries_(first, last) {
        sort_entries();
    }
    NamedBytes& operator=(std::initializer_list<value_type> entries);

    iterator begin() noexcept { return entries_.begin(); }
    iterator end() noexcept { return entries_.end(); }
    const_iterator begin() const noexcept { return entries_.begin(); }
    const_iterator end() const noexcept { return entries_.end(); }
    const_iterator cbegin() const noexcept { return entries_.cbegin(); }
    const_iterator cend() const noexcept { return entries_.cend(); }

    size_type size() const noexcept { return entries_.size(); }
    bool empty() const noexcept { return entries_.empty(); }
    void clear() noexcept { entries_.clear(); }
    void reserve(size_type count) { entries_.reserve(count); }

    // The entry of name, or end().
    iterator find(std::string_view name) noexcept {
        return begin() + (std::as_const(*this).find(name) - cbegin());
    }
    const_iterator find(std::string_view name) const noexcept {
        auto found = lower_bound(name);
        return found != end() && found->first == name ? found : end();
    }
    bool contains(std::string_view name) const noexcept { return find(name) != end(); }

    // The byte of name; std::out_of_range when there is none.
    std::uint8_t& at(std::string_view name);
    const std::uint8_t& at(std::string_view name) const;

    // The byte of name, inserted as 0 when there is none.
    std::uint8_t& operator[](std::string_view name);

    // Sets the byte of name, inserting it when there is none; true when it was inserted.
    std::pair<iterator, bool> insert_or_assign(std::string name, std::uint8_t value);

    // Removes name; answers the number of entries removed (0 or 1).
    size_type erase(std::string_view name);

    bool operator==(const NamedBytes&) const = default;

private:
    // Sorts the entries by name and keeps the first entry of each name.
    void sort_entries();

    const_iterator lower_bound(std::string_view name) const noexcept {
        return std::lower_bound(begin(), end(), name, [](const value_type& entry, std::string_view key) {
            return std::string_view(entry.first) < key;
        });
    }

    std::vector<value_type> entries_; // sorted by name, names distinct
};

} // namespace tessary::reader

// Written and read as a JSON object, exactly as std::map<std::string, std::uint8_t> is.
template <> inline constexpr bool tessary::json::sorted_text_map<tessary::reader::NamedBytes> = true;
