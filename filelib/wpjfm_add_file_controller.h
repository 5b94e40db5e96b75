#pragma once
// The "Add from Browser" screen, shown while the upload server runs: a grouped table whose one
// (empty) section has the address to type into a browser on another machine as its footer, the
// progress of an upload in the navigation bar, and Done, which stops the server; an upload that ends,
// finished or failed, gives the title and Done back. The desktop is kept from idling from the
// screen's creation until the first upload ends or the screen goes away. Main thread only.
#include <memory>
#include <string>

#include "filelib/wpjfm_file_server_manager.h"
#include "platform/base/scoped_observations.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/table_view_controller.h"

class WPJFMAddFileController : public ui::TableViewController {
 public:
  // The screen of `manager`'s server (none: the shared manager).
  static std::shared_ptr<WPJFMAddFileController> init(std::shared_ptr<WPJFMFileServerManager> manager = nullptr);
  explicit WPJFMAddFileController(std::shared_ptr<WPJFMFileServerManager> manager);
  ~WPJFMAddFileController() override;

  void viewDidLoad() override;
  std::size_t numberOfSectionsInTableView(ui::TableView&) override { return 1; }
  std::optional<std::string> tableViewTitleForFooterInSection(ui::TableView&, std::size_t) override { return instrutions(); }

  // The Done action: stops the server and dismisses the screen.
  void stopServer(const std::shared_ptr<ui::ModelObject>& sender = nullptr);
  // The text under the screen's one (empty) group: the address and how to use it, or why there is none.
  std::string instrutions();
  // The Done item, kept while an upload hides it.
  const std::shared_ptr<ui::BarButtonItem>& rightBarButtonItem() const { return rightBarButtonItem_; }

 private:
  void observeUploads();
  void uploadDidProgress(double fraction);
  void uploadDidEnd();

  std::shared_ptr<WPJFMFileServerManager> manager_;
  std::shared_ptr<ui::BarButtonItem> rightBarButtonItem_;
  base::ScopedObservations observers_;  // last: leaves the notification centre first
};
