#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/save_dialog.hpp"

namespace tessary::platform {

inline constexpr std::string_view DIALOG_SCRIPT_VARIABLE = "TESSARY_DIALOG_SCRIPT";
inline constexpr std::string_view DIALOG_LOG_TARGET = "app_lib::dialog";

// File dialogs answered from a text file, for runs without a user. The n-th dialog answers line n of the
// file, read when the dialog opens: an absolute path is the choice; an empty, missing or relative line is
// a dialog closed without a choice. Each request is appended as one JSON line to the file's name plus
// ".log".
class ScriptFileDialog final : public SaveDialog {
public:
    explicit ScriptFileDialog(std::filesystem::path script);

    Result<std::optional<SaveLocation>> ask(const SaveDialogRequest& request) override;
    Result<std::optional<SaveLocation>> ask_open(const OpenDialogRequest& request) override;

    // Logs, once, that the dialogs answer from the script.
    void announce();

    const std::filesystem::path& script() const noexcept { return script_; }
    std::filesystem::path log_path() const;

private:
    // Logs the request (one JSON text) and answers it from the script.
    Result<std::optional<SaveLocation>> answer(std::string entry);

    std::filesystem::path script_;
    std::mutex mutex_;
    std::size_t asked_ = 0;
    std::once_flag announced_;
};

// The script dialog when TESSARY_DIALOG_SCRIPT names a file, otherwise the given dialog.
std::shared_ptr<SaveDialog> dialog_script_or(std::shared_ptr<SaveDialog> platform_dialog);

// Logs the script dialog's warning when the dialog is one.
void announce_dialog_script(const std::shared_ptr<SaveDialog>& dialog);

} // namespace tessary::platform
