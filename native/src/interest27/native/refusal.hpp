#pragma once

#include <cstddef>
#include <expected>
#include <ostream>
#include <string_view>

// Why a ported game routine stopped: a fixed text naming the read or the branch that could not be carried
// out. A refusal only refers to text that lives for the whole program (a string literal, as a rule); it is
// copied by value, never formatted, and every routine hands the first one it meets up unchanged.
namespace tessary::interest27::native {

class Refusal {
public:
    // From a string literal; checked while compiling, so no refusal text is ever built at run time.
    template <std::size_t N> consteval Refusal(const char (&text)[N]) : text_(text, N - 1) {}

    // From text the caller keeps alive, unchanged, for as long as the refusal or any copy of it is used
    // (labels taken from a test script and kept for the whole run).
    static constexpr Refusal lasting(std::string_view text) { return Refusal(text); }

    constexpr std::string_view text() const { return text_; }

    friend constexpr bool operator==(const Refusal& a, const Refusal& b) { return a.text_ == b.text_; }
    friend std::ostream& operator<<(std::ostream& out, const Refusal& refusal) {
        return out << "refusal \"" << refusal.text_ << '"';
    }

private:
    constexpr explicit Refusal(std::string_view text) : text_(text) {}

    std::string_view text_;
};

// What a ported routine answers: its value, or the refusal that stopped it.
template <class T> using Ported = std::expected<T, Refusal>;

inline constexpr std::unexpected<Refusal> refuse(Refusal refusal) {
    return std::unexpected<Refusal>(refusal);
}

} // namespace tessary::interest27::native
