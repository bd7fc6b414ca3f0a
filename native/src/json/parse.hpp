#pragma once

#include <string_view>

#include "core/result.hpp"
#include <nlohmann/json.hpp>

#include "json/value.hpp"

namespace tessary::json {

// Parses one JSON text (RFC 8259; surrounding whitespace allowed, nothing else after the value).
//
// Numbers keep the kind the decoder distinguishes: a non-negative integer that fits 64 bits unsigned is
// unsigned, a negative one that fits 64 bits signed is signed; a fraction, an exponent, "-0" (which is
// -0.0) or an integer out of those ranges is a double. Nesting deeper than 127 arrays/objects is refused.
//
// A key repeated inside one object is kept as a further member, in text order: the record decoder
// refuses a field given twice. Plain lookups must therefore say which occurrence they take; find_member()
// takes the last one, as a map read from text does elsewhere in the system.
//
// Failures read like "expected value at line 1 column 1", "EOF while parsing a value at line 1 column 0",
// "trailing characters at line 1 column 5" or "key must be a string at line 1 column 2".
Result<Value> parse(std::string_view text);

} // namespace tessary::json
