#pragma once

#include <exception>
#include <source_location>
#include <string>

#include <fmt/format.h>

namespace tessary {

// A panic is a bug or an impossible state. It unwinds to the nearest task or thread boundary, which
// logs it and ends only that task. Expected failures are Result values, never panics.
class Panic : public std::exception {
public:
    explicit Panic(std::string message, std::source_location where = std::source_location::current());
    // A panic that carries no message (its text is the position alone).
    static Panic without_message(std::source_location where = std::source_location::current());

    // "panicked at {file}:{line}:{column}:" and, when there is a message, a line break and the message.
    const std::string& text() const noexcept { return text_; }
    const std::string& message() const noexcept { return message_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    Panic() = default;
    std::string message_;
    std::string text_;
};

// The panic text for a failure that reached a boundary: a Panic keeps its own position; any other
// exception is placed at the boundary that caught it.
std::string panic_text_of(std::exception_ptr failure, std::source_location boundary);

// The source path as logged: relative to the repository ("native/src/..."), whatever the build's paths.
std::string_view source_path(const char* file_name) noexcept;

[[noreturn]] inline void panic(std::string message,
                               std::source_location where = std::source_location::current()) {
    throw Panic(std::move(message), where);
}

} // namespace tessary

#define PANIC(...) ::tessary::panic(fmt::format(__VA_ARGS__))
