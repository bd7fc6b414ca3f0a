#include "db/top_role/catalog.hpp"

#include "json/describe.hpp"

namespace tessary::db {

Result<TopRoleCatalog> role_catalog_arg_from_payload(app::CallContext& call, std::string_view key) {
    return app::detail::extract(call, app::arg<TopRoleCatalog>(key));
}

} // namespace tessary::db

namespace tessary::json {

// A weight pair reads as a tuple of two: an array of exactly two elements, never an object.
Result<db::RoleWeight> Decoder<db::RoleWeight>::decode(const Value& value) {
    constexpr std::string_view expected = "a tuple of size 2";
    if (detail::kind_of(value) != detail::Kind::Array) return fail(invalid_type(value, expected));
    std::size_t given = detail::size_of(value);
    db::RoleWeight out;
    if (given < 1) return fail(invalid_length(0, expected));
    out.attribute = TRY(Decoder<std::string>::decode(detail::element_at(value, 0)));
    if (given < 2) return fail(invalid_length(1, expected));
    out.weight = TRY(Decoder<std::int32_t>::decode(detail::element_at(value, 1)));
    if (given > 2) return fail(invalid_length(given, "fewer elements in array"));
    return out;
}

} // namespace tessary::json
