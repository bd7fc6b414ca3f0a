#include "reader/named_bytes.hpp"

#include <stdexcept>

namespace tessary::reader {

void NamedBytes::sort_entries() {
    // A stable sort keeps the entries of one name in list order, so unique() keeps the first of them.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const value_type& a, const value_type& b) { return a.first < b.first; });
    entries_.erase(std::unique(entries_.begin(), entries_.end(),
                               [](const value_type& a, const value_type& b) { return a.first == b.first; }),
                   entries_.end());
}

NamedBytes& NamedBytes::operator=(std::initializer_list<value_type> entries) {
    return *this = NamedBytes(entries);
}

std::uint8_t& NamedBytes::at(std::string_view name) {
    return const_cast<std::uint8_t&>(std::as_const(*this).at(name));
}

const std::uint8_t& NamedBytes::at(std::string_view name) const {
    auto found = find(name);
    if (found == end()) throw std::out_of_range("NamedBytes::at: no entry named " + std::string(name));
    return found->second;
}

std::uint8_t& NamedBytes::operator[](std::string_view name) {
    auto position = lower_bound(name);
    if (position != end() && position->first == name) return entries_[position - cbegin()].second;
    return entries_.emplace(position, std::string(name), 0)->second;
}

std::pair<NamedBytes::iterator, bool> NamedBytes::insert_or_assign(std::string name, std::uint8_t value) {
    auto position = lower_bound(name);
    if (position != end() && position->first == name) {
        auto existing = begin() + (position - cbegin());
        existing->second = value;
        return {existing, false};
    }
    return {entries_.emplace(position, std::move(name), value), true};
}

NamedBytes::size_type NamedBytes::erase(std::string_view name) {
    auto found = find(name);
    if (found == end()) return 0;
    entries_.erase(found);
    return 1;
}

} // namespace tessary::reader
