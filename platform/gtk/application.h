#pragma once
// The program on the desktop: one GtkApplication per home (its id derived from the home, so programs
// on other homes, such as tests, never meet), the presenter and the desktop services, and the main
// loop. The first start connects the model's first scene, then hands it the files named on its
// command line; a later start on the same home hands its files to the running program (the open
// scene's handInFiles) and ends. The program ends once its last scene has disconnected (a closed window)
// and the model's background tasks have finished; it posts will-terminate before that last wait, and
// waits for background work that writes the library's files before main returns (program_end.h).
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/url.h"
#include "platform/gtk/presenter.h"
#include "platform/ui/model_object.h"

typedef struct _GtkApplication GtkApplication;

namespace gtk {

class Application {
 public:
  // The program's entry: runs the program for the command line (its arguments are files) and
  // answers its exit status. `didFinishLaunching` runs once, before the first scene connects, in the
  // first program of the home only (the shell sets up its delegates there).
  static int run(int argc, char** argv, const std::function<void(Application&)>& didFinishLaunching);

  // "org.tomelet.Tomelet" for the user's own home; with $TOMELET_HOME set, the same followed by a
  // part made from that home.
  static std::string applicationId();

  // Registers with the desktop (alone when there is no session bus) and, when this is the home's
  // first program, installs the presenter.
  Application();
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Another program of the home runs already: this one hands its files over (run() does) and ends.
  bool isRemote() const;
  // Ends the program once the model's background tasks have (run() returns then).
  void quit() { quit_ = true; }
  // From `didFinishLaunching`: the program ends at once with the status, connecting no scene.
  void endBeforeLaunch(int status) { endStatus_ = status; }

  const std::shared_ptr<Presenter>& presenter() const { return presenter_; }
  GtkApplication* gtkApplication() const { return application_; }

 private:
  // The desktop's activate (no files) or open: the first connects the first scene and runs the
  // program in it; later ones, from other starts on the home, go to the open scene.
  void handIn(const std::vector<base::URL>& files);
  void runUntilQuit();

  GtkApplication* application_ = nullptr;
  std::shared_ptr<Presenter> presenter_;
  std::function<void(Application&)> didFinishLaunching_;
  bool running_ = false;  // inside run()
  bool launched_ = false;
  bool quit_ = false;
  std::optional<int> endStatus_;
  ui::Observation scenes_;
};

}  // namespace gtk
