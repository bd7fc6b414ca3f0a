#include "lib/app_context.hpp"

#include "app/identity.hpp"

namespace tessary::lib {

AppContext build_context(std::span<const frontend::EmbeddedFile> files) {
    desktop::WindowSettings window;
#ifdef TESSARY_DEV_BUILD
    // A development build shows the page of the front end's development server, with its live reload.
    window.url = std::string(desktop::DEV_SERVER_URL);
#endif
    return AppContext{app::PRODUCT_NAME, app::VERSION, app::IDENTIFIER, std::move(window),
                      frontend::FrontendFiles(files)};
}

} // namespace tessary::lib
