#pragma once

#include <optional>

#include "platform/save_dialog.hpp"

typedef struct _GtkWindow GtkWindow;

namespace tessary::platform {

// Runs GTK's save or open file chooser for the request and waits for the user; nothing means closed
// without a choice. Call it on the thread that runs GTK.
std::optional<SaveLocation> run_gtk_save_chooser(GtkWindow* parent, const SaveDialogRequest& request);
std::optional<SaveLocation> run_gtk_save_chooser(GtkWindow* parent, const OpenDialogRequest& request);

} // namespace tessary::platform
