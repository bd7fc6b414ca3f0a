#pragma once

namespace tessary::json {

// Whether Rust's debug formatting of a string writes this character as `\u{...}`: control and format
// characters, separators other than the plain space, private-use and unassigned code points, and
// combining marks (which would otherwise fuse with the quote or the character before them).
// The short escapes (\0 \t \r \n \\ \") are the caller's concern and are checked before this.
bool needs_unicode_escape(char32_t code) noexcept;

} // namespace tessary::json
