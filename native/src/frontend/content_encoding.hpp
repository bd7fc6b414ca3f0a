#pragma once

#include <string_view>

// Which encodings of the page's files a client takes, from its Accept-Encoding header.
namespace tessary::frontend {

// Whether a client with this Accept-Encoding header takes a Brotli-encoded body: "br" listed with a
// weight above zero, or "*" with a weight above zero and "br" not listed. No header takes none.
bool accepts_brotli(std::string_view accept_encoding);

} // namespace tessary::frontend
