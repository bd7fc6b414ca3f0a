/*
 * Parses JSON text by letting the library's SAX parser drive a Builder, which assembles the Value
 * tree event by event. Containers still being filled sit on a stack, and each finished value goes
 * into the top one, or becomes the root when the stack is empty. The first failure is stored as a
 * message with line and column and stops the parse; parse() then returns either that message or
 * the root.
 */
#include "json/parse.hpp"

#include <cmath>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace tessary::json {
namespace {

// The original refuses the 128th level of nesting: values that deep are never arguments, and a limit
// keeps every recursive walk over a parsed value (copies, dumps) far from the stack's end.
constexpr std::size_t max_depth = 127;

using Members = std::vector<std::pair<const std::string, Value>>;

std::string at_position(std::string_view text, std::size_t offset, std::string_view what) {
    offset = std::min(offset, text.size());
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    return fmt::format("{} at line {} column {}", what, line, offset - line_start);
}

// The offset just past the bracket that opens nesting level max_depth + 1 (strings skipped).
std::size_t too_deep_offset(std::string_view text) {
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and brackets behind it are not counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > max_depth) return i + 1;
        } else if (c == ']' || c == '}') {
            // depth is unsigned; without the test an unmatched closing bracket would wrap it to a
            // huge value.
            if (depth > 0) --depth;
        }
    }
    return text.size();
}

bool contains(std::string_view haystack, std::string_view needle) {
    return haystack.find(needle) != std::string_view::npos;
}

// Rephrases the library's parse error in the system's own words.
std::string describe_parse_error(std::string_view message) {
    // The tests match fragments of the library's message wording, so they depend on that wording
    // and must be checked when the library is upgraded. Their order matters, since one message can
    // contain several fragments.
    if (contains(message, "number overflow")) return "number out of range";
    // Tested before the lexer branch: the junk in `1 x` is a refused token as well as trailing
    // text, and its message carries both fragments.
    if (contains(message, "; expected end of input")) return "trailing characters";
    if (contains(message, "last read:")) {
        // the lexer refused the token itself
        if (contains(message, "missing closing quote")) return "EOF while parsing a string";
        if (contains(message, "control character"))
            return "control character (\\u0000-\\u001F) found while parsing a string";
        if (contains(message, "forbidden character after backslash")) return "invalid escape";
        if (contains(message, "must be followed by 4 hex digits")) return "invalid escape";
        if (contains(message, "must be followed by U+DC00")) return "lone leading surrogate in hex escape";
        if (contains(message, "must follow U+D800")) return "invalid unicode code point";
        if (contains(message, "ill-formed UTF-8")) return "invalid unicode code point";
        if (contains(message, "invalid number")) return "invalid number";
        if (contains(message, "invalid literal")) {
            // The opening quote in the fragment ties the match to the token's first character:
            // `tru` gives "expected ident", `xyz` gives "expected value".
            if (contains(message, "last read: 't") || contains(message, "last read: 'f") ||
                contains(message, "last read: 'n"))
                return "expected ident";
            return "expected value";
        }
        return "expected value";
    }
    if (contains(message, "unexpected end of input")) {
        if (contains(message, "while parsing value")) return "EOF while parsing a value";
        if (contains(message, "while parsing array")) return "EOF while parsing a list";
        return "EOF while parsing an object";
    }
    // The key and separator tests must precede the plain "while parsing object" one, which is a
    // prefix of both and would catch their messages.
    if (contains(message, "while parsing object key")) {
        // An empty `{}` is valid, so a closing brace where a key is due follows a comma, as in
        // `{"a":1,}`.
        return contains(message, "unexpected '}'") ? "trailing comma" : "key must be a string";
    }
    if (contains(message, "while parsing object separator")) return "expected `:`";
    if (contains(message, "while parsing array")) return "expected `,` or `]`";
    if (contains(message, "while parsing object")) return "expected `,` or `}`";
    // In `[1,]` the comma makes the parser look for another value, so the bracket is reported
    // under "value", not "array".
    if (contains(message, "while parsing value") && contains(message, "unexpected ']'"))
        return "trailing comma";
    return "expected value";
}

// Builds the value like the library's own DOM builder, except that object members are appended to the
// member vector directly, so a repeated key becomes a second member instead of replacing the first.
class Builder {
public:
    explicit Builder(std::string_view text) : text_(text) {}

    bool null() { return place(Value(nullptr)); }
    bool boolean(bool value) { return place(Value(value)); }
    bool number_integer(std::int64_t value) {
        // The lexer gives a signed integer only to text that starts with '-', so zero here was "-0".
        if (value == 0) return place(Value(-0.0));
        return place(Value(value));
    }
    bool number_unsigned(std::uint64_t value) { return place(Value(value)); }
    bool number_float(double value, const std::string&) { return place(Value(value)); }
    bool string(std::string& value) { return place(Value(std::move(value))); }
    bool binary(Value::binary_t& value) { return place(Value::binary(std::move(value))); }

    bool start_object(std::size_t) { return open(Value::object()); }
    bool key(std::string& key) {
        // The cast reaches the vector beneath the object type, going around its own insertion and
        // key search.
        auto& members = static_cast<Members&>(*stack_.back()->get_ptr<Value::object_t*>());
        // The null is a placeholder; put() assigns the real value through member_slot_ when the
        // next event delivers it.
        members.emplace_back(std::move(key), nullptr);
        member_slot_ = &members.back().second;
        return true;
    }
    bool end_object() {
        stack_.pop_back();
        return true;
    }
    bool start_array(std::size_t) { return open(Value::array()); }
    bool end_array() {
        stack_.pop_back();
        return true;
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& failure) {
        // Keeps the first error. Returning false tells the parser to stop.
        if (error_.empty()) error_ = at_position(text_, position, describe_parse_error(failure.what()));
        return false;
    }

    // Moves the tree out, so call it once, after a successful parse.
    Value take_root() { return std::move(root_); }
    const std::string& error() const { return error_; }

private:
    bool place(Value value) {
        put(std::move(value));
        return true;
    }

    // Stores a value where the parse currently stands and returns its address there, which open()
    // needs to put a container on the stack.
    Value* put(Value value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Value& container = *stack_.back();
        if (container.is_array()) {
            container.get_ptr<Value::array_t*>()->push_back(std::move(value));
            return &container.get_ptr<Value::array_t*>()->back();
        }
        *member_slot_ = std::move(value);
        return member_slot_;
    }

    bool open(Value container) {
        // The stack size is the number of containers already open, so the 127th is accepted and
        // the 128th refused.
        if (stack_.size() >= max_depth) {
            // The start events carry no text position, so the offset is found by scanning the text
            // again, on this failure path alone.
            error_ = at_position(text_, too_deep_offset(text_), "recursion limit exceeded");
            return false;
        }
        // put() runs first, while the parent is still on top, so the new container lands inside
        // it.
        stack_.push_back(put(std::move(container)));
        return true;
    }

    std::string_view text_;
    Value root_;
    // Points into the tree under root_. The pointers stay valid because a container gains elements
    // only while it is on top, when none of its children are on the stack to be moved by a
    // reallocation.
    std::vector<Value*> stack_;
    // Set by key() and used by the value that follows it. Keys of a nested object overwrite it,
    // which is harmless because the outer object's next value has its own key event first.
    Value* member_slot_ = nullptr;
    std::string error_;
};

} // namespace

Result<Value> parse(std::string_view text) {
    Builder builder(text);
    bool ok = Value::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json,
                               /*strict=*/true, /*ignore_comments=*/false);
    if (!ok) {
        // Covers a refusal that left no message, so a failure never carries an empty text.
        if (builder.error().empty()) return fail(at_position(text, text.size(), "expected value"));
        return fail(builder.error());
    }
    return builder.take_root();
}

} // namespace tessary::json
