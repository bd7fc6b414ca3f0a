/*
 * Decodes a command's role catalogue argument through the application's common argument
 * extraction.
 */
#include "db/top_role/catalog.hpp"

namespace tessary::db {

Result<TopRoleCatalog> role_catalog_arg_from_payload(app::CallContext& call, std::string_view key) {
    return app::detail::extract(call, app::arg<TopRoleCatalog>(key));
}

} // namespace tessary::db
