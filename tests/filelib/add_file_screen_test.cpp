/*
 * Tests the add-from-browser screen and the file server manager it shows, using the UI test
 * harness. The footer shows the server's address, or says why there is none. Upload notifications
 * replace the title and the Done button with a progress bar until the upload finishes. Done stops
 * the server and dismisses the sheet, and a server that cannot start is reported in an alert.
 * Every manager that gets started is passed through keep, so TearDown can stop any server still
 * running and wait for it.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include "filelib/wpjfm_add_file_controller.h"
#include "filelib/wpjfm_add_from_browser.h"
#include "filelib/wpjfm_http_notifications.h"
#include "platform/base/notification_center.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/progress_view.h"
#include "tests/support/temp_home.h"
#include "tests/support/ui_test.h"

namespace {

const std::vector<http::InterfaceAddress> kWireless{{"wlan0", "192.168.1.20", true, false, true}};
const std::vector<http::InterfaceAddress> kLoopbackOnly{{"lo", "127.0.0.1", true, true, false}};

// The interface list is supplied through a lambda, so the manager sees these interfaces whatever
// the host has. Expected addresses read the port back from the running server rather than using
// this argument.
std::shared_ptr<WPJFMFileServerManager> managerWith(std::vector<http::InterfaceAddress> interfaces, int port = 0) {
  return WPJFMFileServerManager::create(
      {.port = port, .loopbackOnly = true, .interfaceAddresses = [interfaces] { return interfaces; }});
}

// The fraction travels as a shared double in the notification's object slot, and the screen shows
// that value as the bar's progress (0.25 in, 0.25 read back).
void postProgress(double fraction) {
  base::NotificationCenter::defaultCenter().post(
      {kWPJFMHTTPConnectionFileUploadProgressNotification, nullptr, {}, std::make_shared<double>(fraction)});
}

// The user info carries an uploaded URL and a collection order of -1; the screen tests only check
// what finishing does to the navigation item and the idle timer.
void postDidFinish() {
  base::NotificationCenter::defaultCenter().post(kWPJFMHTTPConnectionFileDidFinishUploadNotification, nullptr,
                                                 {{kWPJFMHTTPConnectionFileUploadURLKey, "file:///x.epub"},
                                                  {kWPJFMHTTPConnectioFileCollectionOrderKey, -1}});
}

bool idleTimerDisabled() { return ui::Application::sharedApplication()->isIdleTimerDisabled(); }

class AddFileScreenTest : public testing_support::UITest {
 protected:
  // Only servers that are still running are stopped. The idle timer is reset after the base
  // teardown so that a failed test does not pass a disabled timer on to the next one.
  void TearDown() override {
    for (auto& manager : managers) {
      if (!manager->server()->isRunning()) continue;
      auto server = manager->server();
      manager->stopServer();
      EXPECT_TRUE(server->waitUntilStopped(30));
    }
    UITest::TearDown();
    ui::Application::sharedApplication()->setIdleTimerDisabled(false);
  }
  // Returns the same pointer so a call can be wrapped inline.
  std::shared_ptr<WPJFMFileServerManager> keep(std::shared_ptr<WPJFMFileServerManager> manager) {
    managers.push_back(manager);
    return manager;
  }

  testing_support::TempHome home;
  std::vector<std::shared_ptr<WPJFMFileServerManager>> managers;
};

TEST_F(AddFileScreenTest, TheFooterTellsTheAddressOrWhyThereIsNone) {
  auto online = keep(managerWith(kWireless));
  ASSERT_TRUE(online->startServer());
  auto screen = WPJFMAddFileController::init(online);
  screen->loadViewIfNeeded();
  EXPECT_EQ(screen->navigationItem()->title(), "Add from Browser");
  // The expected address ends in a newline because the footer continues after it.
  std::string address = "http://192.168.1.20:" + std::to_string(online->server()->port()) + "\n";
  // One group without rows, the instructions under it.
  auto table = screen->tableView();
  EXPECT_EQ(table->style(), ui::TableViewStyle::Grouped);
  ASSERT_EQ(table->numberOfSections(), 1u);
  EXPECT_EQ(table->numberOfRowsInSection(0), 0u);
  std::string footer = table->footerTitleForSection(0).value_or("");
  // rfind with position 0 is a prefix test: the footer must begin with a newline and then the
  // address.
  EXPECT_EQ(footer.rfind("\n" + address, 0), 0u) << footer;

  // This manager is never started and never kept, so TearDown has nothing to stop for it.
  auto offline = WPJFMAddFileController::init(managerWith(kLoopbackOnly));
  EXPECT_EQ(offline->instrutions().find("http://"), std::string::npos);
  EXPECT_NE(offline->instrutions().find("not available"), std::string::npos) << offline->instrutions();
}

TEST_F(AddFileScreenTest, AnUploadShowsItsProgressInPlaceOfTitleAndDoneUntilItFinishes) {
  auto screen = WPJFMAddFileController::init(managerWith(kWireless));
  showInWindow(screen);
  const auto& item = screen->navigationItem();
  ASSERT_NE(screen->rightBarButtonItem(), nullptr);
  EXPECT_EQ(item->rightBarButtonItem(), screen->rightBarButtonItem());
  EXPECT_EQ(screen->rightBarButtonItem()->systemItem(), ui::BarButtonSystemItem::Done);
  // Showing the screen disables the idle timer at once, before any upload starts.
  EXPECT_TRUE(idleTimerDisabled());

  postProgress(0.25);
  auto bar = std::dynamic_pointer_cast<ui::ProgressView>(item->titleView());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->progressViewStyle(), ui::ProgressViewStyle::Bar);
  EXPECT_DOUBLE_EQ(bar->progress(), 0.25);
  // While the bar is shown the item has no right button; the screen still holds it, and it returns
  // when the upload finishes.
  EXPECT_EQ(item->rightBarButtonItem(), nullptr);
  postProgress(0.5);
  EXPECT_EQ(item->titleView(), bar) << "one bar for the whole upload";
  EXPECT_DOUBLE_EQ(bar->progress(), 0.5);

  postDidFinish();
  EXPECT_EQ(item->titleView(), nullptr);
  EXPECT_EQ(item->title(), "Add from Browser");
  EXPECT_EQ(item->rightBarButtonItem(), screen->rightBarButtonItem());
  EXPECT_FALSE(idleTimerDisabled()) << "the first finished upload lets the desktop idle again";

  // The next upload gets a fresh bar.
  postProgress(0.1);
  ASSERT_NE(item->titleView(), nullptr);
  EXPECT_NE(item->titleView(), bar);
}

TEST_F(AddFileScreenTest, DoneStopsTheServerAndDismissesAndTheScreenLeavesNothingBehind) {
  auto manager = keep(managerWith(kWireless));
  auto root = ui::ViewController::init();
  auto window = showInWindow(root);
  startServerAndPresentAddFileController(root, manager);
  runTurn();
  auto server = manager->server();
  EXPECT_TRUE(server->isRunning());
  auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(root->presentedViewController());
  ASSERT_NE(navigation, nullptr);
  // Holding the screen only weakly, and dropping the navigation pointer, lets the test prove that
  // nothing else keeps the screen alive after dismissal.
  std::weak_ptr<ui::ViewController> weakScreen = navigation->topViewController();
  navigation.reset();
  auto screen = std::dynamic_pointer_cast<WPJFMAddFileController>(weakScreen.lock());
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->navigationController()->navigationBar()->topItem(), screen->navigationItem());
  EXPECT_EQ(screen->navigationController()->modalPresentationStyle(), ui::ModalPresentationStyle::FormSheet);
  EXPECT_TRUE(idleTimerDisabled());

  EXPECT_TRUE(screen->rightBarButtonItem()->simulateTap());
  screen.reset();
  // The dismissal and the server stop take effect only after the run loop advances.
  advance(1);
  EXPECT_FALSE(server->isRunning());
  EXPECT_TRUE(server->waitUntilStopped(30));
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_TRUE(weakScreen.expired());
  EXPECT_FALSE(idleTimerDisabled()) << "a screen that goes away lets the desktop idle";
  // Its observers went with it.
  postProgress(0.5);
  postDidFinish();

  // A screen that goes before any upload lets the desktop idle too.
  WPJFMAddFileController::init(manager);
  EXPECT_FALSE(idleTimerDisabled());
}

// A port held by another program.
struct HeldPort {
  // Binding to port 0 on loopback lets the kernel choose a free port, and getsockname reads that
  // choice back. Listening keeps the port occupied, so a manager asked for it fails with "in use".
  HeldPort() {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), length), 0);
    EXPECT_EQ(::listen(fd, 1), 0);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
  }
  ~HeldPort() { ::close(fd); }
  int fd = -1;
  int port = 0;
};

TEST_F(AddFileScreenTest, AServerThatCannotStartIsExplainedInAnAlert) {
  HeldPort held;
  const std::string tip = "\n\nYou can add documents by copying them into the Documents folder with your file manager.";
  struct Case {
    std::shared_ptr<WPJFMFileServerManager> manager;
    std::string message;
  } cases[] = {
      {managerWith(kWireless, held.port),
       "Port " + std::to_string(held.port) + " is in use by another program, so the server cannot start." + tip},
      {managerWith(kLoopbackOnly), "No Wi-Fi connection." + tip},
  };
  // Each case gets its own root and window, and its alert is dismissed and the loop advanced
  // before the next case starts.
  for (const auto& c : cases) {
    auto root = ui::ViewController::init();
    auto window = showInWindow(root);
    startServerAndPresentAddFileController(root, keep(c.manager));
    runTurn();
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(root->presentedViewController());
    ASSERT_NE(alert, nullptr) << c.message;
    EXPECT_EQ(alert->title(), "Error");
    EXPECT_EQ(alert->message(), c.message);
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0]->title(), "Dismiss");
    // A failed start leaves the idle timer enabled.
    EXPECT_FALSE(idleTimerDisabled());
    EXPECT_TRUE(alert->simulateTapActionWithTitle("Dismiss"));
    advance(1);
  }
}

}  // namespace
