#pragma once

#include <expected>
#include <string>
#include <utility>

namespace tessary {

// Expected failures travel as values; the error is the one text the caller reports.
template <class T> using Result = std::expected<T, std::string>;
using VoidResult = std::expected<void, std::string>;

inline std::unexpected<std::string> fail(std::string text) {
    return std::unexpected(std::move(text));
}

} // namespace tessary

// Evaluates a Result; on failure returns its error from the enclosing function, else yields the value.
#define TRY(expr)                                                                                            \
    ({                                                                                                       \
        auto&& tessary_try_result_ = (expr);                                                                 \
        if (!tessary_try_result_) return std::unexpected(std::move(tessary_try_result_).error());            \
        std::move(tessary_try_result_).value();                                                              \
    })

#define TRY_VOID(expr)                                                                                       \
    do {                                                                                                     \
        auto&& tessary_try_result_ = (expr);                                                                 \
        if (!tessary_try_result_) return std::unexpected(std::move(tessary_try_result_).error());            \
    } while (false)
