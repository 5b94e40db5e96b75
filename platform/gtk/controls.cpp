#include "platform/gtk/controls.h"

#include <algorithm>
#include <cmath>

#include "platform/dispatch/run_loop.h"
#include "platform/gtk/frame_container.h"
#include "platform/gtk/style.h"
#include "platform/gtk/table_cell_drawing.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/pango_text.h"
#include "platform/ui/progress_view.h"
#include "platform/ui/segmented_control.h"
#include "platform/ui/slider.h"
#include "platform/ui/switch_control.h"

namespace gtk {

namespace {

// --- labels

PangoAttrList* attributesOf(const ui::Label& label) {
  PangoAttrList* list = pango_attr_list_new();
  const std::string& text = label.text();
  ui::TraitCollection traits = label.traitCollection();
  auto color = [&](const ui::Color& c) { return rgba(c.resolvedColorWithTraitCollection(traits)); };
  auto add = [&](PangoAttribute* a, const ui::TextRange& range) {
    a->start_index = static_cast<guint>(ui::utf8OffsetOfUTF16Index(text, range.location));
    a->end_index = static_cast<guint>(ui::utf8OffsetOfUTF16Index(text, range.end()));
    pango_attr_list_insert(list, a);
  };
  auto channel = [](float v) { return static_cast<guint16>(std::lround(std::clamp(v, 0.0f, 1.0f) * 65535)); };
  for (const auto& run : label.attributedText().runs()) {
    const ui::TextAttributes& a = run.attributes;
    if (a.font) add(pango_attr_font_desc_new(ui::newPangoFontDescription(*a.font)), run.range);
    if (a.foregroundColor) {
      GdkRGBA c = color(*a.foregroundColor);
      add(pango_attr_foreground_new(channel(c.red), channel(c.green), channel(c.blue)), run.range);
      if (c.alpha < 1) add(pango_attr_foreground_alpha_new(channel(c.alpha)), run.range);
    }
    if (a.backgroundColor) {
      GdkRGBA c = color(*a.backgroundColor);
      add(pango_attr_background_new(channel(c.red), channel(c.green), channel(c.blue)), run.range);
      if (c.alpha < 1) add(pango_attr_background_alpha_new(channel(c.alpha)), run.range);
    }
    if (a.underlineStyle != ui::UnderlineStyle::None) {
      add(pango_attr_underline_new(a.underlineStyle == ui::UnderlineStyle::Double ? PANGO_UNDERLINE_DOUBLE
                                                                                  : PANGO_UNDERLINE_SINGLE),
          run.range);
    }
  }
  return list;
}

void refreshLabel(GtkLabel* widget, const ui::Label& label) {
  if (label.text() != gtk_label_get_text(widget)) gtk_label_set_text(widget, label.text().c_str());
  PangoAttrList* attributes = attributesOf(label);
  gtk_label_set_attributes(widget, attributes);
  pango_attr_list_unref(attributes);
  float x = 0;
  switch (label.textAlignment()) {
    case ui::TextAlignment::Center:
      x = 0.5f;
      break;
    case ui::TextAlignment::Right:
      x = 1;
      break;
    default:
      break;
  }
  gtk_label_set_xalign(widget, x);
  gtk_label_set_justify(widget, label.textAlignment() == ui::TextAlignment::Justified ? GTK_JUSTIFY_FILL
                                : label.textAlignment() == ui::TextAlignment::Center  ? GTK_JUSTIFY_CENTER
                                : label.textAlignment() == ui::TextAlignment::Right   ? GTK_JUSTIFY_RIGHT
                                                                                      : GTK_JUSTIFY_LEFT);
  int lines = label.numberOfLines();
  gtk_label_set_wrap(widget, lines != 1);
  gtk_label_set_wrap_mode(
      widget, label.lineBreakMode() == ui::LineBreakMode::ByCharWrapping ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
  gtk_label_set_lines(widget, lines > 0 ? lines : -1);
  PangoEllipsizeMode ellipsize = PANGO_ELLIPSIZE_NONE;
  switch (label.lineBreakMode()) {
    case ui::LineBreakMode::ByTruncatingHead:
      ellipsize = PANGO_ELLIPSIZE_START;
      break;
    case ui::LineBreakMode::ByTruncatingMiddle:
      ellipsize = PANGO_ELLIPSIZE_MIDDLE;
      break;
    case ui::LineBreakMode::ByTruncatingTail:
      ellipsize = PANGO_ELLIPSIZE_END;
      break;
    default:
      break;
  }
  // A wrapped label ends its last line as the break mode says; clipping is left to the frame.
  if (lines != 1 && ellipsize == PANGO_ELLIPSIZE_NONE && lines > 0) ellipsize = PANGO_ELLIPSIZE_END;
  gtk_label_set_ellipsize(widget, ellipsize);
  gtk_widget_set_sensitive(GTK_WIDGET(widget), label.isEnabled());
}

// --- buttons

struct ButtonParts {
  GtkWidget* image;
  GtkWidget* label;
};

GtkWidget* makeButton(Node& node, const std::shared_ptr<ui::View>& view) {
  GtkWidget* button = gtk_button_new();
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
  GtkWidget* image = gtk_image_new();
  GtkWidget* label = gtk_label_new("");
  gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
  gtk_box_append(GTK_BOX(box), image);
  gtk_box_append(GTK_BOX(box), label);
  gtk_button_set_child(GTK_BUTTON(button), box);
  node.parts = {image, label};
  // A click is the model's own tap: its control events and actions follow.
  connectToView(button, "clicked", view, [](ui::View& v) { static_cast<ui::Button&>(v).simulateTap(); });
  return button;
}

void refreshButton(Node& node, const ui::Button& button) {
  GtkWidget* image = node.parts[0];
  GtkWidget* label = node.parts[1];
  std::string title = button.currentTitle();
  if (title != gtk_label_get_text(GTK_LABEL(label))) gtk_label_set_text(GTK_LABEL(label), title.c_str());
  gtk_widget_set_visible(label, !title.empty());
  auto picture = button.currentImage();
  gtk_widget_set_visible(image, picture != nullptr);
  if (picture) {
    ui::Size size = picture->size();
    gtk_image_set_pixel_size(GTK_IMAGE(image), static_cast<int>(std::lround(std::max(size.width, size.height))));
    if (picture->isSymbolImage()) {
      gtk_image_set_from_icon_name(GTK_IMAGE(image),
                                   ui::Image::desktopIconNameForSymbol(picture->symbolName()).c_str());
    } else {
      ui::Color tint = accessoryViewColor(button).value_or(button.currentTitleColor()).resolvedColorWithTraitCollection(
          button.traitCollection());
      gtk_image_set_from_paintable(GTK_IMAGE(image),
                                   GDK_PAINTABLE(node.textures.textureFor(picture, tint, button.traitCollection())));
    }
  }
  node.textures.dropUnused();
  gtk_widget_set_sensitive(node.widget, button.isEnabled());
  // The phone's buttons are drawn by their title and image alone, unless the screen gives a background.
  if (button.backgroundColor())
    gtk_widget_remove_css_class(node.widget, "flat");
  else
    gtk_widget_add_css_class(node.widget, "flat");
}

// --- switches, segments, spinners

GtkWidget* makeSwitch(const std::shared_ptr<ui::View>& view) {
  GtkWidget* widget = gtk_switch_new();
  g_signal_connect_data(widget, "state-set", asCallback(+[](GtkSwitch*, gboolean, gpointer data) -> gboolean {
                          if (isReconciling()) return FALSE;
                          // The model flips itself; the widget shows its state after the turn.
                          if (auto view = heldView(data)) static_cast<ui::Switch&>(*view).simulateTap();
                          return TRUE;
                        }),
                        holdView(view), releaseHeldView, GConnectFlags(0));
  return widget;
}

void refreshSwitch(GtkWidget* widget, const ui::Switch& control) {
  ReconcileScope scope;
  gtk_switch_set_active(GTK_SWITCH(widget), control.isOn());
  gtk_switch_set_state(GTK_SWITCH(widget), control.isOn());
  gtk_widget_set_sensitive(widget, control.isEnabled());
}

// Segments are as tight as the phone's: the theme's button padding would squeeze the label beside
// a control of five segments out of a popover's row.
void ensureSegmentStyle(GdkDisplay* display) {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, ".tomelet-segments > button { padding-left: 6px; padding-right: 6px; }", -1);
  gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(css), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

// The segment buttons are the row's children, in the segments' order.
void showSelection(GtkWidget* row, const ui::SegmentedControl& control) {
  ReconcileScope scope;
  long index = 0;
  for (GtkWidget* part = gtk_widget_get_first_child(row); part; part = gtk_widget_get_next_sibling(part), ++index) {
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(part), index == control.selectedSegmentIndex());
  }
}

void refreshSegments(Node& node, const ui::SegmentedControl& control) {
  ReconcileScope scope;
  const auto& segments = control.segments();
  while (node.parts.size() > segments.size()) {
    gtk_widget_unparent(node.parts.back());
    node.parts.pop_back();
  }
  auto view = std::const_pointer_cast<ui::View>(control.sharedAs<ui::View>());
  while (node.parts.size() < segments.size()) {
    GtkWidget* part = gtk_toggle_button_new();
    std::size_t index = node.parts.size();
    g_object_set_data(G_OBJECT(part), "tomelet-segment", GSIZE_TO_POINTER(index));
    g_signal_connect_data(
        part, "clicked", asCallback(+[](GtkButton* part, gpointer data) {
          auto view = std::static_pointer_cast<ui::SegmentedControl>(heldView(data));
          if (isReconciling() || !view) return;
          view->simulateTapOnSegment(GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(part), "tomelet-segment")));
          // The button toggled itself; the row shows the model's selection again at
          // once (a tap on the selected segment changes nothing in the model).
          if (GtkWidget* row = gtk_widget_get_parent(GTK_WIDGET(part))) showSelection(row, *view);
        }),
        holdView(view), releaseHeldView, GConnectFlags(0));
    node.parts.push_back(part);
  }
  auto frames = control.segmentFrames();
  ui::Point origin = control.bounds().origin;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    GtkWidget* part = node.parts[i];
    const auto& segment = segments[i];
    if (segment.image && segment.image->isSymbolImage()) {
      gtk_button_set_icon_name(GTK_BUTTON(part),
                               ui::Image::desktopIconNameForSymbol(segment.image->symbolName()).c_str());
    } else if (segment.image) {
      GtkWidget* picture =
          gtk_image_new_from_paintable(GDK_PAINTABLE(node.textures.textureFor(
              segment.image, control.tintColor().resolvedColorWithTraitCollection(control.traitCollection()),
              control.traitCollection())));
      gtk_button_set_child(GTK_BUTTON(part), picture);
    } else {
      gtk_button_set_label(GTK_BUTTON(part), segment.title.value_or("").c_str());
    }
    gtk_widget_set_sensitive(part, control.isEnabled() && segment.enabled);
    ui::Rect frame = frames[i].offsetBy(-origin.x, -origin.y);
    placeChild(node.widget, part, {frame.size, {frame.midX(), frame.midY()}, {}});
  }
  showSelection(node.widget, control);
  node.textures.dropUnused();
}

// --- drawn views

void drawImageView(GtkSnapshot* snapshot, Node& node, const ui::ImageView& view, ui::Size size) {
  auto image = view.displayedImage();
  if (!image) return;
  bool clip = view.clipsToBounds();
  if (clip) {
    graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(size.width), static_cast<float>(size.height));
    gtk_snapshot_push_clip(snapshot, &bounds);
  }
  ui::TraitCollection traits = view.traitCollection();
  drawImage(snapshot, node.textures, image, contentRect(view.contentMode(), image->size(), size),
            view.tintColor().resolvedColorWithTraitCollection(traits), traits);
  if (clip) gtk_snapshot_pop(snapshot);
}

void drawSlider(GtkSnapshot* snapshot, Node& node, const ui::Slider& slider) {
  ui::TraitCollection traits = slider.traitCollection();
  ui::Point origin = slider.bounds().origin;
  ui::Rect track = slider.trackRectForBounds(slider.bounds()).offsetBy(-origin.x, -origin.y);
  ui::Rect thumb = slider.currentThumbRect().offsetBy(-origin.x, -origin.y);
  ui::Rect minimum =
      ui::Rect::make(track.minX(), track.minY(), std::max(0.0, thumb.midX() - track.minX()), track.height());
  ui::Rect maximum =
      ui::Rect::make(thumb.midX(), track.minY(), std::max(0.0, track.maxX() - thumb.midX()), track.height());
  ui::Color tint = slider.tintColor().resolvedColorWithTraitCollection(traits);
  if (auto image = slider.currentMinimumTrackImage())
    drawImage(snapshot, node.textures, image, minimum, tint, traits);
  else
    appendColor(snapshot, tint, minimum, track.height() / 2);
  if (auto image = slider.currentMaximumTrackImage())
    drawImage(snapshot, node.textures, image, maximum, tint, traits);
  else
    appendColor(snapshot, ui::Color::systemGray4Color().resolvedColorWithTraitCollection(traits), maximum,
                track.height() / 2);
  if (auto image = slider.currentThumbImage()) {
    drawImage(snapshot, node.textures, image, thumb, tint, traits);
  } else {
    appendColor(snapshot, ui::Color::colorWithWhite(0, 0.15), thumb.insetBy(-0.5, -0.5), thumb.width() / 2 + 0.5);
    appendColor(snapshot, ui::Color::whiteColor(), thumb, thumb.width() / 2);
  }
}

void drawProgress(GtkSnapshot* snapshot, const ui::ProgressView& progress, ui::Size size) {
  ui::TraitCollection traits = progress.traitCollection();
  double radius = progress.progressViewStyle() == ui::ProgressViewStyle::Bar ? 0 : size.height / 2;
  ui::Color track = progress.trackTintColor().value_or(ui::Color::systemGray5Color());
  ui::Color fill = progress.progressTintColor().value_or(progress.tintColor());
  appendColor(snapshot, track.resolvedColorWithTraitCollection(traits), {{0, 0}, size}, radius);
  double done = std::clamp(progress.progress(), 0.0, 1.0) * size.width;
  appendColor(snapshot, fill.resolvedColorWithTraitCollection(traits), ui::Rect::make(0, 0, done, size.height), radius);
}

GtkWidget* makeDrawn(Node& node, const std::shared_ptr<ui::View>& view) {
  GtkWidget* widget = makeViewContainer(view);
  std::weak_ptr<ui::View> weak = view;
  Node* owner = &node;  // the node owns the widget and outlives it
  setDrawHook(widget, [weak, owner](GtkSnapshot* snapshot, ui::Size size) {
    auto view = weak.lock();
    if (!view) return;
    if (auto* image = dynamic_cast<ui::ImageView*>(view.get()))
      drawImageView(snapshot, *owner, *image, size);
    else if (auto* slider = dynamic_cast<ui::Slider*>(view.get()))
      drawSlider(snapshot, *owner, *slider);
    else if (auto* progress = dynamic_cast<ui::ProgressView*>(view.get()))
      drawProgress(snapshot, *progress, size);
    owner->textures.dropUnused();
  });
  return widget;
}

// An animating image view shows the picture of the run loop's clock: it is drawn again whenever that
// picture changes, for as long as it animates.
void followAnimation(Node& node, const ui::ImageView& view) {
  bool animating = view.isAnimating();
  if (animating == (node.tick != 0)) return;
  if (!animating) {
    gtk_widget_remove_tick_callback(node.widget, node.tick);
    node.tick = 0;
    return;
  }
  auto* weak = new std::weak_ptr<ui::View>(std::const_pointer_cast<ui::View>(view.sharedAs<ui::View>()));
  node.tick = gtk_widget_add_tick_callback(
      node.widget,
      +[](GtkWidget* widget, GdkFrameClock*, gpointer data) -> gboolean {
        auto view = std::static_pointer_cast<ui::ImageView>(static_cast<std::weak_ptr<ui::View>*>(data)->lock());
        gtk_widget_queue_draw(widget);
        return view && view->isAnimating() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
      },
      weak, +[](gpointer data) { delete static_cast<std::weak_ptr<ui::View>*>(data); });
}

}  // namespace

GtkWidget* makeViewContainer(const std::shared_ptr<ui::View>& view) {
  GtkWidget* widget = newFrameContainer();
  std::weak_ptr<ui::View> weak = view;
  // GTK asks a widget about points outside it too (any point its parent does not clip away), where
  // the model never asks the view's hit test: a hit test that answers without looking at the point
  // (a title passing its touches to its bar) would otherwise take the whole window's input.
  setContainsHook(widget, [weak](ui::Point p) {
    auto view = weak.lock();
    if (!view) return false;
    ui::Point origin = view->bounds().origin;
    ui::Point at{p.x + origin.x, p.y + origin.y};
    return view->pointInside(at) && view->hitTest(at) != nullptr;
  });
  return widget;
}

GtkWidget* makeLeafWidget(Node& node, const std::shared_ptr<ui::View>& view) {
  switch (node.kind) {
    case Kind::Label:
      return gtk_label_new("");
    case Kind::Button:
      return makeButton(node, view);
    case Kind::Switch:
      return makeSwitch(view);
    case Kind::Segments: {
      GtkWidget* row = makeViewContainer(view);
      gtk_widget_add_css_class(row, "linked");
      gtk_widget_add_css_class(row, "tomelet-segments");
      ensureSegmentStyle(gtk_widget_get_display(row));
      return row;
    }
    case Kind::TextField:
      return makeTextField(node, view);
    case Kind::TextView:
      return makeTextView(node, view);
    case Kind::Spinner:
      return gtk_spinner_new();
    case Kind::Drawn:
      return makeDrawn(node, view);
    default:
      return makeViewContainer(view);
  }
}

void refreshLeafWidget(Node& node, const ui::View& view) {
  switch (node.kind) {
    case Kind::Label:
      refreshLabel(GTK_LABEL(node.widget), static_cast<const ui::Label&>(view));
      break;
    case Kind::Button:
      refreshButton(node, static_cast<const ui::Button&>(view));
      break;
    case Kind::Switch:
      refreshSwitch(node.widget, static_cast<const ui::Switch&>(view));
      break;
    case Kind::Segments:
      refreshSegments(node, static_cast<const ui::SegmentedControl&>(view));
      break;
    case Kind::TextField:
      refreshTextField(node, view);
      break;
    case Kind::TextView:
      refreshTextView(node, view);
      break;
    case Kind::Spinner: {
      auto& spinner = static_cast<const ui::ActivityIndicator&>(view);
      gtk_spinner_set_spinning(GTK_SPINNER(node.widget), spinner.isAnimating());
      break;
    }
    case Kind::Drawn:
      if (auto* image = dynamic_cast<const ui::ImageView*>(&view)) followAnimation(node, *image);
      gtk_widget_queue_draw(node.widget);
      break;
    default:
      break;
  }
}

void releaseLeafWidget(Node& node) {
  if (node.tick) gtk_widget_remove_tick_callback(node.widget, node.tick);
  node.tick = 0;
}

void postToWidget(GtkWidget* widget, std::function<void(GtkWidget*)> task) {
  auto* ref = new GWeakRef;
  g_weak_ref_init(ref, widget);
  dispatch::RunLoop::main().post([ref, task = std::move(task)] {
    if (auto* widget = static_cast<GtkWidget*>(g_weak_ref_get(ref))) {
      task(widget);
      g_object_unref(widget);
    }
    g_weak_ref_clear(ref);
    delete ref;
  });
}

}  // namespace gtk
