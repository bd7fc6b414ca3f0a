/*
 * Builds the text of a panic once, at construction, and turns whatever exception reaches a
 * boundary into text of the same form.
 */
#include "core/panic.hpp"

#include <cstring>

namespace tessary {

namespace {

std::string position_of(std::source_location where) {
    return fmt::format("panicked at {}:{}:{}:", source_path(where.file_name()), where.line(), where.column());
}

} // namespace

std::string_view source_path(const char* file_name) noexcept {
    std::string_view path(file_name);
    // The last match counts: "/a/native/b/native/src/x.cpp" becomes "native/src/x.cpp".
    if (auto at = path.rfind("/native/"); at != std::string_view::npos) return path.substr(at + 1);
    return path;
}

Panic::Panic(std::string message, std::source_location where)
    : message_(std::move(message)), text_(position_of(where) + "\n" + message_) {}

Panic Panic::without_message(std::source_location where) {
    Panic panic;
    panic.text_ = position_of(where);
    panic.text_.pop_back(); // no message: the position ends without its colon
    return panic;
}

std::string panic_text_of(std::exception_ptr failure, std::source_location boundary) {
    // Rethrowing is how the stored exception's type is found. Panic must be caught before
    // std::exception, its base, or its own position would be replaced by the boundary's.
    try {
        std::rethrow_exception(failure);
    } catch (const Panic& panic) {
        return panic.text();
    } catch (const std::exception& other) {
        return Panic(other.what(), boundary).text();
    } catch (...) {
        return Panic::without_message(boundary).text();
    }
}

} // namespace tessary
