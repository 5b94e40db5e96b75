// The program: `tomelet [FILE…]` opens the user's library (the one under $TOMELET_HOME when set) in
// a window, and the files named are handed to it as copies. One program runs per home: a second start
// hands its files to the running one and ends.
#include <cstdio>
#include <memory>

#include "platform/base/app_paths.h"
#include "platform/base/program_lock.h"
#include "platform/gtk/application.h"
#include "platform/gtk/gtk_init.h"
#include "platform/gtk/program_probe.h"
#include "platform/ui/application.h"
#include "reader/chm_app_delegate.h"

int main(int argc, char** argv) {
  if (!gtk::startGtk()) {
    std::fprintf(stderr, "tomelet: no display could be opened; Tomelet shows its library in a window of the desktop\n");
    return 1;
  }
  // Only with $TOMELET_PROBE_DIR: what the program's tests and the window benchmark read of it.
  gtk::installProgramProbe();
  std::unique_ptr<base::ProgramLock> lock;
  // The presenter's application brings the real web engine.
  return gtk::Application::run(argc, argv, [&lock](gtk::Application& application) {
    // The store and Documents are never opened by two programs at once, also when the two cannot
    // find each other on the desktop's bus.
    lock = base::ProgramLock::acquire(base::AppPaths::library() / "tomelet.lock");
    if (!lock) {
      std::fprintf(stderr, "tomelet: another Tomelet is already running on the library in %s\n",
                   base::AppPaths::documents().c_str());
      application.endBeforeLaunch(1);
      return;
    }
    CHMAppDelegate::applicationDidFinishLaunching(*ui::Application::sharedApplication());
  });
}
