#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/result.hpp"

namespace tessary::platform {

struct SaveDialogRequest {
    std::string suggested_name;
    // One file-type filter: its name and the extensions it shows (without dots).
    std::string filter_name;
    std::vector<std::string> extensions;
};

// Where the user chose to save: a local file, or a location known only by its URL (a remote folder).
using SaveLocation = std::variant<std::filesystem::path, std::string>;

// The native save dialog. It waits for the user; nothing means the user cancelled.
class SaveDialog {
public:
    virtual ~SaveDialog() = default;
    virtual Result<std::optional<SaveLocation>> ask(const SaveDialogRequest& request) = 0;
};

// GTK's file chooser where a display exists. Without one, every request fails with a text that says so.
std::shared_ptr<SaveDialog> make_gtk_save_dialog();

} // namespace tessary::platform
