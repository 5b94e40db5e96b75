#pragma once
// The library's "Desktop Web Browser" entry: starts the upload server and presents the "Add from
// Browser" screen; when the server cannot start (no network address, the port held by another
// program), an "Error" alert says why instead. Main thread only.
#include <memory>

#include "filelib/wpjfm_file_server_manager.h"
#include "platform/ui/view_controller.h"

// `manager`: none for the shared one.
void startServerAndPresentAddFileController(const std::shared_ptr<ui::ViewController>& presenter,
                                            std::shared_ptr<WPJFMFileServerManager> manager = nullptr);
