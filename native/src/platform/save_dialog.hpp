#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/result.hpp"

namespace tessary::platform {

// What the save dialog shows: the proposed file name, one file-type filter (its name and the extensions
// it shows, without dots) and the folder it starts in (none: where the dialog chooses).
struct SaveDialogRequest {
    std::string suggested_name;
    std::string filter_name;
    std::vector<std::string> extensions;
    std::optional<std::filesystem::path> start_folder;
};

// What the open dialog shows: one file-type filter and the folder it starts in.
struct OpenDialogRequest {
    std::string filter_name;
    std::vector<std::string> extensions;
    std::optional<std::filesystem::path> start_folder;
};

// Where the user chose to save, or what they chose to open: a local file, or a location known only by its
// URL (a remote folder).
using SaveLocation = std::variant<std::filesystem::path, std::string>;

// The native file dialogs. Each waits for the user; nothing means the user closed it without a choice.
class SaveDialog {
public:
    virtual ~SaveDialog() = default;
    virtual Result<std::optional<SaveLocation>> ask(const SaveDialogRequest& request) = 0;
    virtual Result<std::optional<SaveLocation>> ask_open(const OpenDialogRequest& request) = 0;
};

// GTK's file chooser where a display exists. Without one, every request fails with a text that says so.
std::shared_ptr<SaveDialog> make_gtk_save_dialog();

} // namespace tessary::platform
