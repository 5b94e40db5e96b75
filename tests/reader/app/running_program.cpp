/*
 * Runs the real program as a child process inside a private home, work folder and session bus, and
 * reads back what it shows and stores. Each start() spawns the program with a fresh numbered probe
 * folder, and the probe readers (first frame, timeline, widget dumps) read the folder of the
 * latest start. widgets() signals the running program with SIGUSR2 and parses the tab-separated
 * tree it writes into Widget records. The wait and click helpers build on that dump by polling
 * until a predicate holds. Clicks, hovers and wheel turns go through X tools, and the stored state
 * is read from the program's SQLite file and preferences.json.
 */
#include "tests/reader/app/running_program.h"

#include <signal.h>
#include <sqlite3.h>
#include <time.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tests/support/screen_capture.h"

namespace program_test {

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened yields an empty string, which callers read as "not written yet".
std::string fileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Splits on every tab and keeps empty fields, so n tabs give n + 1 parts: "a\t\tb" gives {"a", "",
// "b"}.
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
    parts.push_back(line.substr(from, tab - from));
  parts.push_back(line.substr(from));
  return parts;
}

// Each dump line carries depth, type, mapped flag, X window, x, y, width, height, text and
// details, in that order. A line with any other count of fields is skipped.
std::vector<Widget> parseWidgets(const std::string& text) {
  std::vector<Widget> widgets;
  std::vector<std::string> path;  // the types of the open ancestors, by depth
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    auto part = fields(line);
    if (part.size() != 10) continue;
    Widget widget;
    widget.depth = std::stoi(part[0]);
    widget.type = part[1];
    widget.mapped = part[2] == "1";
    widget.xWindow = std::stoul(part[3]);
    widget.x = std::stoi(part[4]);
    widget.y = std::stoi(part[5]);
    widget.width = std::stoi(part[6]);
    widget.height = std::stoi(part[7]);
    widget.text = part[8];
    widget.details = part[9];
    // Trimming the stack to this widget's depth leaves only its ancestors' types. For example, a
    // depth-1 line after a depth-3 one keeps only the root, so its ancestors read "Root/".
    path.resize(static_cast<std::size_t>(widget.depth));
    for (const auto& type : path) widget.ancestors += type + "/";
    path.push_back(widget.type);
    widgets.push_back(std::move(widget));
  }
  return widgets;
}

}  // namespace

// details holds key=value parts separated by ';', and the first part starting with "key=" wins.
// Requiring the '=' keeps "icon" from matching a key such as "iconsize". An absent key gives "".
std::string Widget::detail(const std::string& key) const {
  std::istringstream parts(details);
  for (std::string part; std::getline(parts, part, ';');)
    if (part.rfind(key + "=", 0) == 0) return part.substr(key.size() + 1);
  return "";
}

// The rectangle is clipped to the picture first, so a partly outside rectangle counts only its
// inside pixels. A pixel counts when each channel is within tolerance: (195, 8, 0) is near (200,
// 0, 0) at tolerance 10.
int Picture::countNear(int left, int top, int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                       int tolerance) const {
  int count = 0;
  for (int y = std::max(top, 0); y < std::min(top + h, height); ++y) {
    for (int x = std::max(left, 0); x < std::min(left + w, width); ++x) {
      const std::uint8_t* p = at(x, y);
      if (std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance) ++count;
    }
  }
  return count;
}

// Gives the share of pixels that differ from the most common colour. For 100 pixels with 90 of one
// colour, the result is 0.1. A rectangle wholly outside the picture gives 0.
double Picture::inkShare(int left, int top, int w, int h) const {
  std::map<std::uint32_t, int> colours;
  int total = 0;
  for (int y = std::max(top, 0); y < std::min(top + h, height); ++y) {
    for (int x = std::max(left, 0); x < std::min(left + w, width); ++x, ++total) {
      const std::uint8_t* p = at(x, y);
      // Packs the three bytes at(x, y) points to into one 24-bit key, so equal colours share a
      // count.
      ++colours[(p[0] << 16) | (p[1] << 8) | p[2]];
    }
  }
  if (total == 0) return 0;
  int most = 0;
  for (const auto& [colour, count] : colours) most = std::max(most, count);
  return 1.0 - static_cast<double>(most) / total;
}

// Puts each named book from the shared fixtures into the home's Documents folder. The session bus
// is made here, before any start, and every start reuses its address.
RunningProgram::RunningProgram(const std::vector<std::string>& books) {
  fs::create_directories(home_.path() / "Documents");
  for (const auto& book : books)
    fs::copy_file(testing_support::sharedFixture(book), home_.path() / "Documents" / book);
  bus_ = std::make_unique<testing_support::SessionBus>(work_.path());
}

RunningProgram::~RunningProgram() { stop(); }

// Gives -1 while no child exists or the child has no process id.
int RunningProgram::pid() const { return program_ && program_->pid() > 0 ? program_->pid() : -1; }

// The probe writes a CLOCK_MONOTONIC stamp in microseconds, the same unit as spawnedAt_. A spawn
// at 5,000,000 and a frame at 5,350,000 give 350 ms.
double RunningProgram::firstFrameMilliseconds() const {
  std::string written = fileText(work_.path() / ("probe-" + std::to_string(starts_)) / "first-frame");
  if (written.empty()) return -1;
  return static_cast<double>(std::stoll(written) - spawnedAt_) / 1000.0;
}

// Each line is "<stamp> <event>". A line without a blank is skipped.
std::vector<std::pair<std::int64_t, std::string>> RunningProgram::timeline() const {
  std::vector<std::pair<std::int64_t, std::string>> events;
  std::istringstream lines(fileText(work_.path() / ("probe-" + std::to_string(starts_)) / "timeline"));
  for (std::string line; std::getline(lines, line);) {
    auto blank = line.find(' ');
    if (blank != std::string::npos) events.emplace_back(std::stoll(line.substr(0, blank)), line.substr(blank + 1));
  }
  return events;
}

// Counts rows by reading their Z_PK values. Gives -1 when the store could not be read.
int RunningProgram::storedRecords(const std::string& table, const std::string& entity) const {
  auto texts = storedTexts(table, entity, "Z_PK");
  return texts ? static_cast<int>(texts->size()) : -1;
}

// Opens the store read-only; the five-second busy timeout lets a read wait while the program is
// writing. The table and column are quoted into the SQL text, while the entity is bound.
std::optional<std::vector<std::string>> RunningProgram::storedTexts(const std::string& table, const std::string& entity,
                                                                    const std::string& column) const {
  sqlite3* db = nullptr;
  std::optional<std::vector<std::string>> texts;
  std::string file = (documents() / ".wpjfilemanager" / "datas.sqlite").string();
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* statement = nullptr;
    std::string query = "SELECT \"" + column + "\" FROM \"" + table + "\" WHERE Z_ENT = ?";
    if (sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(statement, 1, entity.c_str(), -1, SQLITE_TRANSIENT);
      texts.emplace();
      int step;
      while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(statement, 0);
        texts->push_back(text ? reinterpret_cast<const char*>(text) : "");
      }
      // A step that ends in an error drops the rows gathered so far, so callers get nullopt rather
      // than a partial list.
      if (step != SQLITE_DONE) texts.reset();
    }
    sqlite3_finalize(statement);
  }
  // sqlite3_close accepts a null handle. It also frees the handle sqlite3_open_v2 can hand back
  // when opening fails.
  sqlite3_close(db);
  return texts;
}

bool RunningProgram::start() {
  std::string address = bus_->address();
  if (address.empty()) return false;
  // A new probe-N folder per start keeps files from an earlier run from being taken as this run's
  // answers.
  fs::path probe = work_.path() / ("probe-" + std::to_string(++starts_));
  fs::create_directories(probe);
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // Microseconds on the monotonic clock, so firstFrameMilliseconds can subtract the probe's stamp.
  spawnedAt_ = static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
  program_ = std::make_unique<testing_support::ChildProcess>(
      std::vector<std::string>{TOMELET_PROGRAM}, work_.path() / "program.txt",
      std::map<std::string, std::string>{{"TOMELET_HOME", home_.path().string()},
                                         {"TOMELET_PROBE_DIR", probe.string()},
                                         {"DBUS_SESSION_BUS_ADDRESS", address}});
  // The probe answers once its window is painted with the library's rows in it; an empty library has
  // none: its window is enough.
  bool empty = fs::is_empty(documents());
  auto shown = [&] {
    if (!empty) return fs::exists(probe / "first-frame");
    if (!fs::exists(probe / "ready")) return false;
    auto all = widgets();
    return std::any_of(all.begin(), all.end(), [](const Widget& w) { return w.depth == 0 && w.shown(); });
  };
  // Stops polling as soon as the program exits, and reports false for an exit as well as for a
  // timeout.
  return testing_support::waitFor([&] { return shown() || program_->hasExited(); }, kDeadline) && !program_->hasExited();
}

// Resetting the child afterwards makes widgets() return nothing and stop() do nothing. Gives -1
// when no child is running.
int RunningProgram::waitForEnd(double timeoutSeconds) {
  if (!program_) return -1;
  const int status = program_->wait(timeoutSeconds);
  program_.reset();
  return status;
}

// Terminates the child and waits up to kDeadline for it before dropping it.
void RunningProgram::stop() {
  if (!program_) return;
  program_->terminate();
  program_->wait(kDeadline);
  program_.reset();
}

std::optional<std::string> RunningProgram::storedPreference(const std::string& key) const {
  // Parsing with exceptions off turns a missing or broken file into a discarded value, which gives
  // nullopt.
  auto stored = nlohmann::json::parse(fileText(home_.path() / "preferences.json"), nullptr, false);
  if (!stored.is_object() || !stored.contains(key)) return std::nullopt;
  // Gives the value as JSON text, so a boolean reads "false", a string keeps its quotes and 1.6
  // reads "1.6".
  return stored[key].dump();
}

std::string RunningProgram::output() const { return fileText(work_.path() / "program.txt"); }

// The old dump is removed first, so the file's existence means the program has answered this
// signal. With no live child or no answer within kDeadline, the result is empty.
std::vector<Widget> RunningProgram::widgets() {
  if (!program_ || program_->pid() <= 0 || program_->hasExited()) return {};
  fs::path probe = work_.path() / ("probe-" + std::to_string(starts_)), dump = probe / "widgets";
  std::error_code error;
  fs::remove(dump, error);
  ::kill(program_->pid(), SIGUSR2);
  if (!testing_support::waitFor([&] { return fs::exists(dump); }, kDeadline)) return {};
  return parseWidgets(fileText(dump));
}

// Polls fresh dumps and keeps the first widget in dump order that matches. Gives nullopt on
// timeout.
std::optional<Widget> RunningProgram::waitForWidget(const std::function<bool(const Widget&)>& matches,
                                                    double timeoutSeconds) {
  std::optional<Widget> found;
  testing_support::waitFor(
      [&] {
        for (auto& widget : widgets()) {
          if (matches(widget)) {
            found = widget;
            return true;
          }
        }
        return false;
      },
      timeoutSeconds);
  return found;
}

// An empty dump does not count as "gone", since a failed dump is empty too.
bool RunningProgram::waitForNoWidget(const std::function<bool(const Widget&)>& matches, double timeoutSeconds) {
  return testing_support::waitFor(
      [&] {
        auto all = widgets();
        return !all.empty() && std::none_of(all.begin(), all.end(), matches);
      },
      timeoutSeconds);
}

std::optional<Widget> RunningProgram::waitForRow(const std::string& title) {
  return waitForWidget([&](const Widget& widget) {
    return widget.shown() && widget.type == "GtkLabel" && widget.text == title && widget.within("GtkListView");
  });
}

// A page counts as loaded once a shown web view has a tomelet: address and reports loading=0.
std::optional<Widget> RunningProgram::waitForLoadedPage(double timeoutSeconds) {
  return waitForWidget(
      [](const Widget& widget) {
        return widget.shown() && widget.type == "WebKitWebView" &&
               widget.detail("uri").rfind("tomelet:", 0) == 0 && widget.detail("loading") == "0";
      },
      timeoutSeconds);
}

namespace {

bool samePlace(const Widget& a, const Widget& b) {
  return a.xWindow == b.xWindow && a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

bool liesInside(const Widget& inner, const Widget& outer) {
  return inner.xWindow == outer.xWindow && inner.x >= outer.x && inner.y >= outer.y &&
         inner.x + inner.width <= outer.x + outer.width && inner.y + inner.height <= outer.y + outer.height;
}

std::function<bool(const Widget&)> isAlert(const std::string& title) {
  return [title](const Widget& widget) { return widget.mapped && widget.type == "AdwMessageDialog" && widget.text == title; };
}

std::function<bool(const Widget&)> isAlertButton(const std::string& button) {
  return [button](const Widget& widget) {
    return widget.shown() && widget.type == "GtkButton" && widget.text == button && widget.within("AdwMessageDialog");
  };
}

}  // namespace

// A match is taken only once it sits where the previous match seen sat, so a widget still moving
// between dumps is not clicked.
bool RunningProgram::clickSteady(const std::function<bool(const Widget&)>& matches, double timeoutSeconds) {
  std::optional<Widget> last;
  std::optional<Widget> steady = waitForWidget(
      [&](const Widget& widget) {
        if (!matches(widget)) return false;
        const bool still = last && samePlace(*last, widget);
        last = widget;
        return still;
      },
      timeoutSeconds);
  return steady && click(*steady);
}

// Keeps the leftmost shown share image, since the page's own share image lies to the right of the
// list.
bool RunningProgram::chooseFromLibraryMenu(const std::string& entry) {
  // The library's More button: the leftmost shown share symbol (the page's own is right of the list).
  std::optional<Widget> more;
  testing_support::waitFor(
      [&] {
        for (const Widget& widget : widgets())
          if (widget.shown() && widget.type == "GtkImage" && widget.detail("icon") == "emblem-shared-symbolic" &&
              (!more || widget.x < more->x))
            more = widget;
        return more.has_value();
      },
      kDeadline);
  return more && click(*more) && clickSteady([&](const Widget& widget) {
           return widget.shown() && widget.type == "GtkLabel" && widget.text == entry && widget.within("GtkPopover");
         });
}

// The row's more button must be in the row's X window and overlap the row vertically. The menu
// entry is then found by a substring of its icon name.
bool RunningProgram::chooseFromRowMenu(const std::string& title, const std::string& icon) {
  auto row = waitForRow(title);
  return row && clickSteady([&](const Widget& widget) {
           return widget.shown() && widget.type == "GtkImage" && widget.detail("icon") == "view-more-horizontal-symbolic" &&
                  widget.xWindow == row->xWindow && widget.y < row->y + row->height && widget.y + widget.height > row->y;
         }) && clickSteady([&](const Widget& widget) {
           return widget.shown() && widget.type == "GtkImage" && widget.detail("icon").find(icon) != std::string::npos;
         });
}

std::optional<Widget> RunningProgram::waitForAlert(const std::string& title, double timeoutSeconds) {
  return waitForWidget(isAlert(title), timeoutSeconds);
}

std::optional<Widget> RunningProgram::waitForAlertButton(const std::string& title, const std::string& button) {
  if (!waitForAlert(title)) return std::nullopt;
  // The dialog lays its buttons out in a row first and in a column when the row does not fit: a
  // button counts once it lies inside the dialog (a row wider than it is placed outside its window,
  // where a click reaches nothing).
  std::optional<Widget> last, found;
  testing_support::waitFor(
      [&] {
        const std::vector<Widget> all = widgets();
        auto dialog = std::find_if(all.begin(), all.end(), isAlert(title));
        if (dialog == all.end()) return false;
        // Only the first matching button inside the dialog is weighed in each dump. It counts once
        // it holds the same place across two dumps.
        for (const Widget& widget : all) {
          if (!isAlertButton(button)(widget) || !liesInside(widget, *dialog)) continue;
          const bool still = last && samePlace(*last, widget);
          last = widget;
          if (still) found = widget;
          return still;
        }
        return false;
      },
      kDeadline);
  return found;
}

// A click can be lost while the dialog is still laying itself out. So each of up to five attempts
// clicks, then waits five seconds for the dialog to go.
bool RunningProgram::answerAlert(const std::string& title, const std::string& button) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::optional<Widget> found = waitForAlertButton(title, button);
    if (!found || !click(*found)) return false;
    if (waitForNoWidget(isAlert(title), 5)) return true;
  }
  return false;
}

bool RunningProgram::click(unsigned long xWindow, int x, int y) { return testing_support::xClick(xWindow, x, y); }

bool RunningProgram::hover(unsigned long xWindow, int x, int y) {
  return testing_support::runTool({"xdotool", "mousemove", "--window", std::to_string(xWindow), std::to_string(x),
                                   std::to_string(y)}) == 0;
}

bool RunningProgram::doubleClick(unsigned long xWindow, int x, int y) {
  return testing_support::runTool({"xdotool", "mousemove", "--window", std::to_string(xWindow), std::to_string(x),
                                   std::to_string(y), "click", "--repeat", "2", "--delay", "80", "1"}) == 0;
}

bool RunningProgram::wheel(unsigned long xWindow, int x, int y, int notches) {
  std::vector<std::string> arguments{"xdotool", "mousemove", "--window", std::to_string(xWindow), std::to_string(x),
                                     std::to_string(y)};
  // Each notch is one X button click: 5 scrolls down and 4 scrolls up, so notches = -2 adds "click
  // 4" twice.
  for (int i = 0; i < std::abs(notches); ++i) {
    arguments.emplace_back("click");
    arguments.emplace_back(notches > 0 ? "5" : "4");
  }
  return testing_support::runTool(arguments) == 0;
}

Picture RunningProgram::picture(unsigned long xWindow) {
  // The screen's pixels where the window lies: the window's own contents would read GTK's 32-bit
  // visual with its channels swapped.
  auto rect = testing_support::windowOnScreen(xWindow);
  if (!rect) return {};
  auto pixels = testing_support::screenPixels(*rect);
  if (pixels.empty()) return {};
  // The pixels are copied as r, g, b triples, the layout countNear and inkShare read.
  Picture picture{rect->width, rect->height, {}};
  picture.rgb.reserve(pixels.size() * 3);
  for (const auto& p : pixels) picture.rgb.insert(picture.rgb.end(), {p.r, p.g, p.b});
  return picture;
}

}  // namespace program_test
