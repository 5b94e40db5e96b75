#include "platform/gtk/measurement.h"

#include <algorithm>
#include <map>
#include <memory>

#include "platform/gtk/controls.h"
#include "platform/gtk/mirror.h"
#include "platform/gtk/style.h"
#include "platform/ui/control_measurer.h"
#include "platform/ui/font.h"
#include "platform/ui/pango_text.h"
#include "platform/ui/segmented_control.h"
#include "platform/ui/text_measurer.h"

namespace gtk {

namespace {

class GtkTextMeasurer : public ui::TextMeasurer {
 public:
  GtkTextMeasurer() : label_(GTK_WIDGET(g_object_ref_sink(gtk_label_new("")))) {}
  ~GtkTextMeasurer() override { g_object_unref(label_); }

  ui::Size sizeOfText(const ui::AttributedString& text, const ui::Font& font, double maxWidth, int maxLines,
                      ui::LineBreakMode mode) override {
    return ui::sizeOfTextInPangoContext(gtk_widget_get_pango_context(label_), text, font, maxWidth, maxLines, mode);
  }
  ui::FontMetrics metricsOfFont(const ui::Font& font) override { return font.designMetrics(); }

 private:
  GtkWidget* label_;
};

// Measures a control as a widget of its kind made like the one that shows it: one widget per kind
// and style, kept, brought up to date from the control being measured.
class WidgetMeasurer : public ui::ControlMeasurer {
 public:
  ~WidgetMeasurer() override {
    for (auto& [kind, node] : scratch_) {
      releaseStyle(*node);
      g_object_unref(node->widget);
    }
  }

  std::optional<ui::Size> sizeThatFits(const ui::View& control, ui::Size size) override {
    Kind kind = kindOf(control);
    if (kind != Kind::Button && kind != Kind::Switch && kind != Kind::Segments && kind != Kind::TextField)
      return std::nullopt;
    Node& node = scratchFor(kind, styleOf(control, kind), control);
    {
      ReconcileScope scope;
      refreshLeafWidget(node, control);
    }
    if (kind == Kind::Segments) {
      // Automatic segments share the width equally (as wide as the widest needs, each), or each
      // takes what its own content needs.
      const auto& segmented = static_cast<const ui::SegmentedControl&>(control);
      double widest = 0, fixed = 0, content = 0, height = 0;
      std::size_t automatic = 0;
      for (std::size_t i = 0; i < node.parts.size() && i < segmented.numberOfSegments(); ++i) {
        ui::Size part = natural(node.parts[i]);
        height = std::max(height, part.height);
        double width = segmented.widthForSegmentAtIndex(i);
        if (width > 0)
          fixed += width;
        else
          ++automatic, widest = std::max(widest, part.width), content += part.width;
      }
      return ui::Size{fixed + (segmented.apportionsSegmentWidthsByContent() ? content : widest * automatic), height};
    }
    ui::Size measured = natural(node.widget);
    if (kind == Kind::TextField && size.width > 0) measured.width = size.width;
    return measured;
  }

 private:
  static ui::Size natural(GtkWidget* widget) {
    int width = 0, height = 0, ignored = 0;
    gtk_widget_measure(widget, GTK_ORIENTATION_HORIZONTAL, -1, &ignored, &width, nullptr, nullptr);
    gtk_widget_measure(widget, GTK_ORIENTATION_VERTICAL, width, &ignored, &height, nullptr, nullptr);
    return {static_cast<double>(width), static_cast<double>(height)};
  }

  // A widget in no window takes a style loaded after its text was first laid out only once a frame
  // validates its style, which never comes: a bar button's title turned bold would measure in the
  // font it had. So each style has a widget of its own, its style loaded before it measures anything.
  Node& scratchFor(Kind kind, const std::string& style, const ui::View& control) {
    auto& node = scratch_[{kind, style}];
    if (!node) {
      node = std::make_unique<Node>();
      node->kind = kind;
      node->widget = GTK_WIDGET(
          g_object_ref_sink(makeLeafWidget(*node, std::const_pointer_cast<ui::View>(control.sharedAs<ui::View>()))));
      applyStyle(*node, style);
    }
    return *node;
  }

  std::map<std::pair<Kind, std::string>, std::unique_ptr<Node>> scratch_;
};

}  // namespace

void installMeasurers() {
  ui::TextMeasurer::setCurrent(std::make_shared<GtkTextMeasurer>());
  ui::ControlMeasurer::setCurrent(std::make_shared<WidgetMeasurer>());
}

void resetMeasurers() {
  ui::TextMeasurer::setCurrent(nullptr);
  ui::ControlMeasurer::setCurrent(nullptr);
}

}  // namespace gtk
