#pragma once

#include <string>
#include <variant>

#include "compat/enums.hpp"

// The error of the capability gate and the file importers. Its text form is what a command answers; the
// page splits "compat:{code}:{subject}:{detail}" at the colons and shows its own wording.
namespace tessary::compat {

struct CompatError {
    // The file's signature was not verified: the file-format list ("tactic", "shortlist_player",
    // "shortlist_staff") and the signature found, "{tag} {version}" or "no header".
    struct FileUnverified {
        std::string list;
        std::string found;
    };
    // The file was written by another edition than the active one.
    struct WrongEdition {
        EditionId file_edition = EditionId::Unknown;
        EditionId active_edition = EditionId::Fm26;
    };
    struct NotCertified {
        Capability capability = Capability::RunningGameDetection;
        EditionId edition = EditionId::Fm26;
    };
    struct Suspended {
        Capability capability = Capability::RunningGameDetection;
    };
    // An error of the operation itself (a file that cannot be read or parsed), passed on unchanged.
    struct Other {
        std::string text;
    };

    std::variant<FileUnverified, WrongEdition, NotCertified, Suspended, Other> error;

    std::string text() const;
};

} // namespace tessary::compat
