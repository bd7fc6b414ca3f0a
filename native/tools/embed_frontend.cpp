// Build step: compresses the built page (web/dist) into the tables the program embeds.
#include <cstdio>

#include "frontend/embedded_files.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: embed_frontend DIST_DIR OUT_DIR\n");
        return 2;
    }
    auto written = tessary::frontend::write_embedded_table(argv[1], argv[2]);
    if (!written) {
        std::fprintf(stderr, "embed_frontend: %s\n", written.error().c_str());
        return 1;
    }
    return 0;
}
