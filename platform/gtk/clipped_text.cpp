// Which texts GTK draws in less room than they need: the check that the model's frames and GTK's
// measurement agree, for tests.
#include <map>

#include "platform/gtk/mirrors.h"
#include "platform/gtk/presenter.h"
#include "platform/gtk/widget_text.h"
#include "platform/ui/label.h"

namespace gtk {

namespace {

// The kinds whose widget is placed at the model's frame and whose texts are drawn inside it.
bool drawsInsideItsFrame(const Mirror& mirror) {
  return dynamic_cast<const LabelMirror*>(&mirror) || dynamic_cast<const ButtonMirror*>(&mirror) ||
         dynamic_cast<const SegmentsMirror*>(&mirror) || dynamic_cast<const TabSwitcherMirror*>(&mirror) ||
         dynamic_cast<const SwitchMirror*>(&mirror) || dynamic_cast<const TextFieldMirror*>(&mirror);
}

struct Owner {
  const ui::View* view;
  const Mirror* mirror;
};

void collectClipped(GtkWidget* widget, const std::map<GtkWidget*, Owner>& owners, std::vector<std::string>& clipped) {
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
    collectClipped(child, owners, clipped);
  if (!GTK_IS_LABEL(widget) || !gtk_widget_is_drawable(widget)) return;
  std::string text = gtk_label_get_text(GTK_LABEL(widget));
  if (text.empty()) return;
  // The nearest mirrored view that shows the label: the label itself, or the control it is part of.
  GtkWidget* shown = widget;
  auto owner = owners.end();
  while (shown && (owner = owners.find(shown)) == owners.end()) shown = gtk_widget_get_parent(shown);

  bool ellipsized = pango_layout_is_ellipsized(gtk_label_get_layout(GTK_LABEL(widget)));
  if (ellipsized && owner != owners.end() && dynamic_cast<const LabelMirror*>(owner->second.mirror)) {
    // A label narrower than its text is the model's own truncation.
    auto& label = static_cast<const ui::Label&>(*owner->second.view);
    ellipsized = label.sizeThatFits({0, 0}).width <= label.bounds().width() + 0.5;
  }
  if (ellipsized) {
    clipped.push_back(text + " (ellipsized)");
    return;
  }
  if (!pango_layout_is_ellipsized(gtk_label_get_layout(GTK_LABEL(widget))) && isDrawnCut(GTK_LABEL(widget))) {
    clipped.push_back(text + " (lower than its lines)");
    return;
  }
  if (owner == owners.end() || !drawsInsideItsFrame(*owner->second.mirror)) return;
  graphene_rect_t bounds;
  if (!gtk_widget_compute_bounds(widget, shown, &bounds)) return;
  ui::Size room = owner->second.view->bounds().size;
  constexpr double kSlack = 1;  // a pixel of rounding
  if (bounds.origin.x < -kSlack || bounds.origin.y < -kSlack ||
      bounds.origin.x + bounds.size.width > room.width + kSlack ||
      bounds.origin.y + bounds.size.height > room.height + kSlack) {
    clipped.push_back(text + " (outside its view's " + std::to_string(static_cast<int>(room.width)) + "x" +
                      std::to_string(static_cast<int>(room.height)) + ")");
  }
}

}  // namespace

std::vector<std::string> Presenter::clippedTexts(const ui::View& view) const {
  Mirror* mirror = mirrorOf(view);
  if (!mirror) return {};
  std::map<GtkWidget*, Owner> owners;
  for (const auto& [shown, node] : nodes_) owners.emplace(node->mirror->widget(), Owner{shown, node->mirror.get()});
  std::vector<std::string> clipped;
  collectClipped(mirror->widget(), owners, clipped);
  if (auto* alert = dynamic_cast<AlertMirror*>(mirror)) collectClipped(alert->dialog(), owners, clipped);
  return clipped;
}

}  // namespace gtk
