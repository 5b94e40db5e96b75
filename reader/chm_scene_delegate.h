#pragma once
// The top of the reader: for each scene, its window with the split view (the library on the left,
// the reading screen on the right), the library's configuration and its callbacks, the files handed
// to the program, and sync when the scene comes forward or goes to the background. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/base/index_path.h"
#include "platform/base/url.h"
#include "platform/base/value.h"
#include "platform/ui/scene.h"
#include "platform/ui/split_view_controller.h"

class CHMDocument;
class CHMPageViewController;
class WPJFMFile;
class WPJFMFileListController;
namespace ui {
class Window;
}

class CHMSceneDelegate : public ui::SceneDelegate,
                         public ui::SplitViewControllerDelegate,
                         public std::enable_shared_from_this<CHMSceneDelegate> {
 public:
  // What the library records of a file: a readable book's title and identifier (the file name and its
  // MD5 when it has none or cannot be read), for any other file its name as the title.
  static base::Dictionary infoForFileURL(const base::URL& fileURL);

  void sceneWillConnectToSession(ui::Scene& scene, const ui::SceneConnectionOptions& options) override;
  void sceneDidBecomeActive(ui::Scene& scene) override;
  void sceneDidEnterBackground(ui::Scene& scene) override;
  void sceneOpenURLContexts(ui::Scene& scene, const std::vector<base::URL>& URLContexts) override;
  ui::SplitViewControllerColumn splitViewControllerTopColumnForCollapsingToProposedTopColumn(
      ui::SplitViewController& splitViewController, ui::SplitViewControllerColumn proposed) override;

  const std::shared_ptr<ui::Window>& window() const { return window_; }
  const std::shared_ptr<ui::SplitViewController>& splitViewController() const { return splitViewController_; }
  const std::shared_ptr<WPJFMFileListController>& fileListController() const { return fileListController_; }
  const std::shared_ptr<CHMPageViewController>& pageViewController() const { return pageViewController_; }

 private:
  std::shared_ptr<ui::SplitViewController> makeSplitViewController();
  std::shared_ptr<WPJFMFileListController> makeFileListController();
  // Opens the record's book on the reading screen, or says why not.
  void openFile(const std::shared_ptr<WPJFMFileListController>& list, const std::optional<base::IndexPath>& indexPath,
                const std::shared_ptr<WPJFMFile>& file);
  void viewNotesOfFile(const std::shared_ptr<WPJFMFileListController>& list, const std::shared_ptr<WPJFMFile>& file);
  // The book of the latest pick, opened off the main thread, reaches the reading screen.
  void didOpenDocument(std::uint64_t pick, std::shared_ptr<CHMDocument> document);

  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<ui::SplitViewController> splitViewController_;
  std::shared_ptr<WPJFMFileListController> fileListController_;
  std::shared_ptr<CHMPageViewController> pageViewController_;
  // The record picked last, while its book is being opened, and how many picks there were: a book
  // whose opening a later pick overtook is dropped.
  std::shared_ptr<WPJFMFile> pickedFile_;
  std::uint64_t picks_ = 0;
};
