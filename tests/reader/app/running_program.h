#pragma once
// The real program (build/reader/app/tomelet) started by a test on the test's own display, with a
// session bus of its own, on a home the test owns: what its GTK widgets show is read through the
// program's probe ($TOMELET_PROBE_DIR, platform/gtk/program_probe.h), what the display shows through
// X11, and it is driven with real input through XTEST.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/deadline.h"
#include "tests/support/temp_home.h"

namespace program_test {

using testing_support::kDeadline;

// One GTK widget of the program as its probe reports it.
struct Widget {
  int depth = 0;
  std::string type;
  bool mapped = false;
  unsigned long xWindow = 0;
  int x = 0, y = 0, width = 0, height = 0;  // in its X window
  std::string text, details;
  std::string ancestors;  // the types of the widgets it lies in, outermost first, each followed by '/'

  // Mapped and laid out: a click at its centre reaches it.
  bool shown() const { return mapped && width > 0 && height > 0; }
  bool within(const std::string& ancestorType) const { return ancestors.find(ancestorType + "/") != std::string::npos; }
  std::string detail(const std::string& key) const;
  int centreX() const { return x + width / 2; }
  int centreY() const { return y + height / 2; }
};

// The pixels of an X window, read from the display.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  bool empty() const { return rgb.empty(); }
  const std::uint8_t* at(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
  // How many pixels of the area are within `tolerance` of the colour in each channel.
  int countNear(int x, int y, int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b, int tolerance) const;
  // The share of the area's pixels that differ from its most common colour.
  double inkShare(int x, int y, int width, int height) const;
};

class RunningProgram {
 public:
  // A home holding copies of the named shared fixture books in its Documents folder.
  explicit RunningProgram(const std::vector<std::string>& books);
  ~RunningProgram();

  // Starts the program on the home (again, after stop()); false when it does not show a window.
  bool start();
  // Ends the program as the desktop's session end does (SIGTERM) and waits for it.
  void stop();
  // Waits for the program to end by itself (its last window closed); its exit status (128 + the
  // signal's number when a signal ended it), -1 when it still runs at the deadline (it is then ended).
  int waitForEnd(double timeoutSeconds = kDeadline);
  const std::filesystem::path& home() const { return home_.path(); }
  std::filesystem::path documents() const { return home_.path() / "Documents"; }
  // The program's process (its web engine's processes are its children); -1 when it does not run.
  int pid() const;
  // From the spawn of the program's process to the end of its first frame painted with the
  // library's rows, as its probe tells; negative before that frame.
  double firstFrameMilliseconds() const;
  // What the probe's timeline holds so far (platform/gtk/program_probe.h): (monotonic µs, event).
  std::vector<std::pair<std::int64_t, std::string>> timeline() const;
  // How many records of the entity (under the table of its hierarchy's root) the library's store
  // holds now, as another reader of its file sees them; -1 when the store cannot be read.
  int storedRecords(const std::string& table, const std::string& entity) const;
  // A preference as the program stored it, in JSON ("1.5", "true", "\"PT Mono\""); none when it is not
  // stored.
  std::optional<std::string> storedPreference(const std::string& key) const;
  // The texts of one column of those records (an absent value as ""); none when the store cannot be read.
  std::optional<std::vector<std::string>> storedTexts(const std::string& table, const std::string& entity,
                                                      const std::string& column) const;
  // The program's output so far, for failure messages.
  std::string output() const;

  // Every widget of every window now.
  std::vector<Widget> widgets();
  // Waits until a widget matches; none when the deadline passes first.
  std::optional<Widget> waitForWidget(const std::function<bool(const Widget&)>& matches, double timeoutSeconds = kDeadline);
  // Waits until no widget matches.
  bool waitForNoWidget(const std::function<bool(const Widget&)>& matches, double timeoutSeconds = kDeadline);
  // The mapped label of the library list's row with the text.
  std::optional<Widget> waitForRow(const std::string& title);
  // The page's web view once it has finished loading an address of a book and been laid out.
  std::optional<Widget> waitForLoadedPage(double timeoutSeconds = kDeadline);

  // Clicks the widget once it stands still (in the same place in two readings in a row: a dialog lays
  // its buttons out again as it appears); false when none comes.
  bool clickSteady(const std::function<bool(const Widget&)>& matches, double timeoutSeconds = kDeadline);
  // Opens the library's More menu and chooses the entry.
  bool chooseFromLibraryMenu(const std::string& entry);
  // Opens the menu of the library's row with the title and chooses the item with the icon.
  bool chooseFromRowMenu(const std::string& title, const std::string& icon);
  // The program's alert with this title, once shown.
  std::optional<Widget> waitForAlert(const std::string& title, double timeoutSeconds = kDeadline);
  // The alert's button, once the alert stands still; then clicked (the alert may be gone after).
  std::optional<Widget> waitForAlertButton(const std::string& title, const std::string& button);
  // Clicks the alert's button until the alert has gone.
  bool answerAlert(const std::string& title, const std::string& button);

  // Real clicks at a widget's centre or at a point of its X window.
  bool click(const Widget& widget) { return click(widget.xWindow, widget.centreX(), widget.centreY()); }
  bool click(unsigned long xWindow, int x, int y);
  bool doubleClick(unsigned long xWindow, int x, int y);
  // Moves the pointer to a point of an X window and leaves it there.
  bool hover(unsigned long xWindow, int x, int y);
  // Turns the mouse wheel at a point of an X window by notches, downwards (negative: upwards).
  bool wheel(unsigned long xWindow, int x, int y, int notches);
  // What the X window shows now.
  Picture picture(unsigned long xWindow);

 private:
  testing_support::TempDir home_;
  testing_support::TempDir work_;  // the probe's folder, the bus's and the program's output
  std::unique_ptr<testing_support::SessionBus> bus_;
  std::unique_ptr<testing_support::ChildProcess> program_;
  int starts_ = 0;
  std::int64_t spawnedAt_ = 0;  // CLOCK_MONOTONIC, microseconds
};

}  // namespace program_test
