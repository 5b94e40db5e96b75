#pragma once
// Keeps a GTK scrolled list and the model's scroll view at the same place. GTK places what it has not
// laid out by estimates, so the place is matched through anchors (children GTK has laid out whose top
// in the model's content is known), never through the raw adjustment: after each of GTK's layouts the
// model follows what GTK shows when the user scrolled, and GTK follows the model when the program
// scrolled it or its rows changed.
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/scroll_view.h"

namespace gtk {

struct ScrollAnchor {
  GtkWidget* widget;  // laid out by GTK inside the scrolled window
  double modelTop;    // where its top lies in the model's content
};

class ScrollFollower {
 public:
  ScrollFollower(GtkScrolledWindow* scrolled, std::weak_ptr<ui::ScrollView> model,
                 std::function<std::vector<ScrollAnchor>()> anchors);
  ~ScrollFollower();
  ScrollFollower(const ScrollFollower&) = delete;
  ScrollFollower& operator=(const ScrollFollower&) = delete;

  // The model moved, or what it lists changed: GTK shows the model's place again.
  void modelMoved();
  // The user scrolls GTK's side (the wheel, the scroll bar): what GTK shows wins over the model's
  // last move.
  void userScrolled() { userScrolled_ = true; }
  // Where GTK shows the model's content now (the model's offset that matches it); none before GTK
  // has laid out an anchor.
  std::optional<double> shownOffset() const;

  struct Glue;

 private:
  void followAfterLayout();
  void moveGtkTo(double offset);

  GtkScrolledWindow* scrolled_;
  std::weak_ptr<ui::ScrollView> model_;
  std::function<std::vector<ScrollAnchor>()> anchors_;
  GdkFrameClock* clock_ = nullptr;
  gulong layoutHandler_ = 0;
  gulong realizeHandler_ = 0, unrealizeHandler_ = 0, valueHandler_ = 0;
  bool gtkMoved_ = false;  // GTK's adjustment moved by itself since the last layout
  bool userScrolled_ = false;
  int modelLeads_ = 0;     // layouts left in which GTK follows the model
  double lastModelY_ = 0;
  std::vector<GtkEventController*> inputControllers_;
};

}  // namespace gtk
