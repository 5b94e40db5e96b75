#include "platform/gtk/application.h"

#include <adwaita.h>
#include <gtk/gtk.h>

#include <cstdlib>

#include "platform/dispatch/program_end.h"
#include "platform/dispatch/run_loop.h"
#include "platform/gtk/gtk_init.h"
#include "platform/gtk/measurement.h"
#include "platform/gtk/mirror.h"
#include "platform/gtk/webkit_engine.h"
#include "platform/ui/application.h"
#include "platform/ui/scene.h"
#include "platform/ui/window.h"

namespace gtk {

namespace {

constexpr const char* kApplicationId = "org.tomelet.Tomelet";

}  // namespace

std::string Application::applicationId() {
  const char* home = std::getenv("TOMELET_HOME");
  if (!home || !*home) return kApplicationId;
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(home, error);
  std::string key = error ? std::string(home) : canonical.string();
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, key.c_str(), -1);
  std::string id = std::string(kApplicationId) + ".H" + std::string(digest).substr(0, 16);
  g_free(digest);
  return id;
}

Application::Application() {
  ensureGtk();
  application_ = GTK_APPLICATION(adw_application_new(applicationId().c_str(), G_APPLICATION_HANDLES_OPEN));
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(application_), nullptr, &error)) {
    g_warning("registering the program with the desktop: %s", error->message);
    g_error_free(error);
  }
  if (isRemote()) return;
  installMeasurers();
  WebKitEngine::installAsDefaultEngine();
  presenter_ = Presenter::install(application_);
  g_signal_connect(application_, "activate",
                   asCallback(+[](GApplication*, gpointer self) { static_cast<Application*>(self)->handIn({}); }),
                   this);
  g_signal_connect(application_, "open",
                   asCallback(+[](GApplication*, GFile** files, int count, const char*, gpointer self) {
                     std::vector<base::URL> urls;
                     for (int i = 0; i < count; ++i) {
                       if (char* path = g_file_get_path(files[i])) {
                         urls.push_back(base::URL::fileURLWithPath(path));
                         g_free(path);
                       }
                     }
                     static_cast<Application*>(self)->handIn(urls);
                   }),
                   this);
  scenes_ = ui::Application::sharedApplication()->observe("connectedScenes", [this] {
    if (launched_ && ui::Application::sharedApplication()->connectedScenes().empty()) quit_ = true;
  });
}

Application::~Application() {
  scenes_.reset();
  g_signal_handlers_disconnect_by_data(application_, this);
  presenter_.reset();
  if (!isRemote()) resetMeasurers();
  g_object_unref(application_);
}

bool Application::isRemote() const {
  // Unregistered (no session bus), the program is alone as far as it can know.
  auto* application = G_APPLICATION(application_);
  return g_application_get_is_registered(application) && g_application_get_is_remote(application);
}

void Application::handIn(const std::vector<base::URL>& files) {
  auto app = ui::Application::sharedApplication();
  if (!launched_ && running_) {
    // The first start of the home: the program runs inside GApplication's first activate or open,
    // on the model's run loop, which serves later starts' requests as they come.
    launched_ = true;
    if (didFinishLaunching_) didFinishLaunching_(*this);
    if (endStatus_) {
      g_application_quit(G_APPLICATION(application_));
      return;
    }
    // The files of the command line are not launch options: they are handed in below.
    app->didFinishLaunching();
    // Files named at the start are handed in like later ones, once the scene is there to take them.
    auto scene = app->connectScene({});
    scene->handInFiles(files);
    runUntilQuit();
    g_application_quit(G_APPLICATION(application_));
    return;
  }
  if (app->connectedScenes().empty()) {
    app->connectScene({})->handInFiles(files);
    return;
  }
  auto scene = app->connectedScenes().back();
  if (auto key = app->keyWindow(); key && key->windowScene()) scene = key->windowScene();
  scene->handInFiles(files);
  // The desktop brings the program forward.
  if (auto window = scene->keyWindow(); window && presenter_) presenter_->bringForward(*window);
}

void Application::runUntilQuit() {
  auto app = ui::Application::sharedApplication();
  dispatch::RunLoop::main().runUntil([&] { return quit_; });
  // Told before the last wait, so that what it starts (a save, its sync) is waited for too.
  app->willTerminate();
  // A sync pass still running stops at its next step, so the last wait stays short.
  dispatch::beginProgramEnd();
  dispatch::RunLoop::main().runUntil([&] { return app->backgroundTaskCount() == 0; });
}

int Application::run(int argc, char** argv, const std::function<void(Application&)>& didFinishLaunching) {
  Application application;
  application.didFinishLaunching_ = didFinishLaunching;
  application.running_ = true;
  // GApplication reads the files of the command line and hands them to the home's first program:
  // this one, or the one already running.
  int status = g_application_run(G_APPLICATION(application.application_), argc, argv);
  // Background work that writes the library's files ends before the exit handlers and static
  // destructors take its libraries down.
  dispatch::finishProgramEnd();
  return application.endStatus_.value_or(status);
}

}  // namespace gtk
