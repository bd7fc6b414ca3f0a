// tactic_file: writes a tactic file as the game saves one (a container with a ".tac" member), for runs of
// the program that import a tactic through a scripted open dialog.
//
//     tactic_file PATH [--fm27]
//
// The tactic is the test kit's 4-4-2 in the FM26 layout, or the FM27 one with --fm27. Exit status 2 on
// wrong arguments or a file that cannot be written, after a message on standard error.
#include <fstream>
#include <iostream>
#include <string_view>

#include "tactic_builder.hpp"

int main(int argc, char** argv) {
    using namespace tessary::testkit;
    if (argc < 2 || argc > 3 || (argc == 3 && std::string_view(argv[2]) != "--fm27")) {
        std::cerr << "usage: tactic_file PATH [--fm27]\n";
        return 2;
    }
    const auto edition = argc == 3 ? TacticEdition::Fm27 : TacticEdition::Fm26;
    auto file = tactic_file(tactic_payload(edition, four_four_two_records()));
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    out.close();
    if (!out) {
        std::cerr << "tactic_file: cannot write " << argv[1] << "\n";
        return 2;
    }
    return 0;
}
