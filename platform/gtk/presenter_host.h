#pragma once
// What the presenter keeps of one GTK window: a scene's model windows (or one window of no scene),
// stacked by level, under the dimming overlay.
#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "platform/gtk/presenter.h"
#include "platform/ui/scene.h"

namespace gtk {

struct Presenter::Host {
  std::weak_ptr<ui::Scene> scene;
  bool ofScene = false;
  bool wasConnected = false;  // the scene was among the application's connected scenes
  const void* key = nullptr;  // the scene, or the lone window
  std::vector<gulong> handlers;
  GtkWidget* window = nullptr;
  GtkWidget* root = nullptr;
  GtkWidget* dimming = nullptr;
  struct Member {
    const ui::Window* key;
    std::weak_ptr<ui::Window> window;
  };
  std::vector<Member> windows;
  // The keyboard is to go to the model's first responder as soon as its widget shows: the model asked
  // for it, or GTK's focus went to nothing (its widget was hidden or taken out).
  bool keyboardOwed = false;
};

}  // namespace gtk
