#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/record.hpp"

namespace tessary::reader {

// Bytes by name (a player's attributes, his hidden values). It behaves as std::map<std::string,
// std::uint8_t> does where the two share an operation: iteration in the byte order of the names, lookups
// by name, operator[] inserting a zero, at() throwing std::out_of_range, a list naming one name twice
// keeping the first.
//
// Every record of a read carries a few dozen of these, always under the same names, for a few hundred
// thousand records. So the names a record carries (the attribute table's, the personality values', the
// hidden attributes') are kept once, in one shared table, and a set holds only a byte per known name and a
// bit saying the name is in it: no allocation, and a copy is a plain copy of a hundred bytes. Any other
// name is kept beside them in a small sorted list.
//
// Iteration yields an entry of two references, `first` (the name) and `second` (the byte), as a map's
// pair would. The entry lives inside the iterator: it stays valid while that iterator is neither moved nor
// destroyed. Any insertion or erasure invalidates iterators.
class NamedBytes {
public:
    using key_type = std::string;
    using mapped_type = std::uint8_t;
    using value_type = std::pair<std::string, std::uint8_t>;
    using size_type = std::size_t;

    // Names the shared table holds at most; the table's later names, if any, go to the list.
    static constexpr std::size_t KNOWN_CAPACITY = 64;

    // One entry as iteration shows it.
    template <bool Const> struct Entry {
        const std::string& first;
        std::conditional_t<Const, const std::uint8_t&, std::uint8_t&> second;
        operator value_type() const { return {first, second}; }
        friend bool operator==(const Entry& a, const value_type& b) {
            return a.first == b.first && a.second == b.second;
        }
    };

    template <bool Const> class Iterator {
    public:
        using Owner = std::conditional_t<Const, const NamedBytes, NamedBytes>;
        using iterator_category = std::input_iterator_tag;
        using iterator_concept = std::input_iterator_tag;
        using value_type = NamedBytes::value_type;
        using difference_type = std::ptrdiff_t;
        using reference = Entry<Const>&;
        using pointer = Entry<Const>*;

        Iterator() = default;
        Iterator(Owner* owner, std::uint64_t known_left, std::size_t other)
            : owner_(owner), known_left_(known_left), other_(other) {}
        Iterator(const Iterator& other) : Iterator(other.owner_, other.known_left_, other.other_) {}
        Iterator& operator=(const Iterator& other) {
            owner_ = other.owner_;
            known_left_ = other.known_left_;
            other_ = other.other_;
            entry_.reset();
            return *this;
        }
        // A mutable iterator converts to a constant one.
        Iterator(const Iterator<false>& other) requires Const
            : Iterator(other.owner_, other.known_left_, other.other_) {}

        reference operator*() const {
            if (known_first()) {
                auto index = static_cast<std::size_t>(std::countr_zero(known_left_));
                return entry_.emplace(known_names()[index], owner_->values_[index]);
            }
            auto& other = owner_->others_[other_];
            return entry_.emplace(other.first, other.second);
        }
        pointer operator->() const { return &**this; }

        Iterator& operator++() {
            if (known_first())
                known_left_ &= known_left_ - 1;
            else
                ++other_;
            entry_.reset();
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }

        friend bool operator==(const Iterator& a, const Iterator& b) {
            return a.known_left_ == b.known_left_ && a.other_ == b.other_;
        }

    private:
        template <bool> friend class Iterator;
        friend class NamedBytes;

        // Whether the next entry is a known name: the smaller of the next known name and the next other.
        bool known_first() const {
            if (known_left_ == 0) return false;
            if (other_ == owner_->others_.size()) return true;
            auto index = static_cast<std::size_t>(std::countr_zero(known_left_));
            return known_names()[index] < owner_->others_[other_].first;
        }

        Owner* owner_ = nullptr;
        std::uint64_t known_left_ = 0; // the known names not yet passed
        std::size_t other_ = 0;        // the next entry of the list
        mutable std::optional<Entry<Const>> entry_;
    };

    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    // The shared names in byte order (at most KNOWN_CAPACITY of them), built on first use.
    static const std::vector<std::string>& known_names();

    NamedBytes() = default;
    NamedBytes(std::initializer_list<value_type> entries) : NamedBytes(entries.begin(), entries.end()) {}
    template <std::input_iterator It> NamedBytes(It first, It last) {
        for (; first != last; ++first) {
            const auto& [name, value] = *first;
            try_insert(name, static_cast<std::uint8_t>(value));
        }
    }
    NamedBytes& operator=(std::initializer_list<value_type> entries);

    iterator begin() noexcept { return {this, known_, 0}; }
    iterator end() noexcept { return {this, 0, others_.size()}; }
    const_iterator begin() const noexcept { return {this, known_, 0}; }
    const_iterator end() const noexcept { return {this, 0, others_.size()}; }
    const_iterator cbegin() const noexcept { return begin(); }
    const_iterator cend() const noexcept { return end(); }

    size_type size() const noexcept { return static_cast<size_type>(std::popcount(known_)) + others_.size(); }
    bool empty() const noexcept { return known_ == 0 && others_.empty(); }
    void clear() noexcept;
    void reserve(size_type) {}

    // The entry of name, or end().
    iterator find(std::string_view name) noexcept;
    const_iterator find(std::string_view name) const noexcept;
    bool contains(std::string_view name) const noexcept { return find(name) != end(); }

    // The byte of name; std::out_of_range when there is none.
    std::uint8_t& at(std::string_view name);
    const std::uint8_t& at(std::string_view name) const;

    // The byte of name, inserted as 0 when there is none.
    std::uint8_t& operator[](std::string_view name);

    // Sets the byte of name, inserting it when there is none; true when it was inserted.
    std::pair<iterator, bool> insert_or_assign(std::string name, std::uint8_t value);

    // Sets the bytes of the entries, in iteration order, to values[0], values[1], ...; values holds one
    // byte per entry.
    void assign_in_order(std::span<const std::uint8_t> values) noexcept;

    // Removes name; answers the number of entries removed (0 or 1).
    size_type erase(std::string_view name);

    bool operator==(const NamedBytes&) const = default;

private:
    static constexpr std::size_t NOT_KNOWN = KNOWN_CAPACITY;

    // The place of name in the shared table, or NOT_KNOWN.
    static std::size_t known_index(std::string_view name) noexcept;
    // The iterator at the known name of this place (present or not, as the caller knows).
    template <class Self> static auto known_at(Self& self, std::size_t index) {
        auto left = self.known_ & ~((std::uint64_t{1} << index) - 1);
        auto other =
            static_cast<std::size_t>(other_lower_bound(self, known_names()[index]) - self.others_.begin());
        return decltype(self.begin())(&self, left, other);
    }
    template <class Self> static auto other_lower_bound(Self& self, std::string_view name) noexcept {
        return std::lower_bound(self.others_.begin(), self.others_.end(), name,
                                [](const value_type& entry, std::string_view key) {
                                    return std::string_view(entry.first) < key;
                                });
    }
    // Inserts name unless it is there; answers its byte and whether it was inserted.
    std::pair<std::uint8_t*, bool> try_insert(std::string_view name, std::uint8_t value);

    std::uint64_t known_ = 0;                           // bit i: known name i is in the set
    std::array<std::uint8_t, KNOWN_CAPACITY> values_{}; // by known name; 0 for a name not in the set
    std::vector<value_type> others_;                    // names outside the table, sorted, distinct
};

} // namespace tessary::reader

// Written and read as a JSON object, exactly as std::map<std::string, std::uint8_t> is.
template <> inline constexpr bool tessary::json::sorted_text_map<tessary::reader::NamedBytes> = true;
