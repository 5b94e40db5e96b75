#include "platform/gtk/measurement.h"

#include <algorithm>
#include <map>
#include <memory>
#include <typeindex>

#include "platform/gtk/mirrors.h"
#include "platform/ui/button.h"
#include "platform/ui/control_measurer.h"
#include "platform/ui/font.h"
#include "platform/ui/pango_text.h"
#include "platform/ui/segmented_control.h"
#include "platform/ui/switch_control.h"
#include "platform/ui/text_field.h"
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
  std::optional<ui::Size> sizeThatFits(const ui::View& control, ui::Size size) override {
    if (!dynamic_cast<const ui::Button*>(&control) && !dynamic_cast<const ui::Switch*>(&control) &&
        !dynamic_cast<const ui::SegmentedControl*>(&control) && !dynamic_cast<const ui::TextField*>(&control))
      return std::nullopt;
    Mirror& mirror = scratchFor(control);
    {
      ReconcileScope scope;
      mirror.update(control);
    }
    if (auto* segments = dynamic_cast<SegmentsMirror*>(&mirror)) {
      // Automatic segments share the width equally (as wide as the widest needs, each), or each
      // takes what its own content needs.
      const auto& segmented = static_cast<const ui::SegmentedControl&>(control);
      double widest = 0, fixed = 0, content = 0, height = 0;
      std::size_t automatic = 0;
      const auto& parts = segments->parts();
      for (std::size_t i = 0; i < parts.size() && i < segmented.numberOfSegments(); ++i) {
        ui::Size part = natural(parts[i]);
        height = std::max(height, part.height);
        double width = segmented.widthForSegmentAtIndex(i);
        if (width > 0)
          fixed += width;
        else
          ++automatic, widest = std::max(widest, part.width), content += part.width;
      }
      return ui::Size{fixed + (segmented.apportionsSegmentWidthsByContent() ? content : widest * automatic), height};
    }
    ui::Size measured = natural(mirror.widget());
    if (dynamic_cast<const ui::TextField*>(&control) && size.width > 0) measured.width = size.width;
    return measured;
  }

 private:
  static ui::Size natural(GtkWidget* widget) {
    int width = 0, height = 0, ignored = 0;
    gtk_widget_measure(widget, GTK_ORIENTATION_HORIZONTAL, -1, &ignored, &width, nullptr, nullptr);
    gtk_widget_measure(widget, GTK_ORIENTATION_VERTICAL, width, &ignored, &height, nullptr, nullptr);
    return {static_cast<double>(width), static_cast<double>(height)};
  }

  static std::unique_ptr<Mirror> makeFor(const ui::View& control) {
    return makeControlMirror(std::const_pointer_cast<ui::View>(control.sharedAs<ui::View>()));
  }

  // A widget in no window takes a style loaded after its text was first laid out only once a frame
  // validates its style, which never comes: a bar button's title turned bold would measure in the
  // font it had. So each style has a widget of its own, its style loaded before it measures anything;
  // the style itself is told by a widget of the kind that never measures.
  Mirror& scratchFor(const ui::View& control) {
    std::type_index kind = typeid(control);
    auto& styler = stylers_[kind];
    if (!styler) styler = makeFor(control);
    std::string style = styler->style(control);
    auto& scratch = scratch_[{kind, style}];
    if (!scratch) {
      scratch = makeFor(control);
      scratch->applyStyle(style);
    }
    return *scratch;
  }

  std::map<std::type_index, std::unique_ptr<Mirror>> stylers_;
  std::map<std::pair<std::type_index, std::string>, std::unique_ptr<Mirror>> scratch_;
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
