// The mirrors of the controls: made and wired for input once, then brought up to date from the
// model after every change. User input on them goes into the model as the model's own input (a
// tap, a typed text, a focus), never as a value written past it; the widget then shows what the
// model made of it.
#include "platform/gtk/mirrors.h"

#include <algorithm>
#include <cmath>

#include "platform/gtk/frame_container.h"
#include "platform/gtk/style.h"
#include "platform/gtk/table_cell_drawing.h"
#include "platform/ui/accessibility.h"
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
    // Run ranges count UTF-16 units but Pango indexes UTF-8 bytes, so both ends are converted. For
    // example, an emoji counts two UTF-16 units but four bytes, and converting keeps the attribute
    // on the right bytes.
    a->start_index = static_cast<guint>(ui::utf8OffsetOfUTF16Index(text, range.location));
    a->end_index = static_cast<guint>(ui::utf8OffsetOfUTF16Index(text, range.end()));
    pango_attr_list_insert(list, a);
  };
  // Pango color channels are 16-bit, so each component is clamped to 0..1 and scaled: 0.5 becomes
  // lround(32767.5) = 32768, and 1.0 becomes 65535.
  auto channel = [](float v) { return static_cast<guint16>(std::lround(std::clamp(v, 0.0f, 1.0f) * 65535)); };
  for (const auto& run : label.attributedText().runs()) {
    const ui::TextAttributes& a = run.attributes;
    if (a.font) {
      PangoFontDescription* description = ui::newPangoFontDescription(*a.font);
      add(pango_attr_font_desc_new(description), run.range);  // the attribute keeps a copy
      pango_font_description_free(description);
    }
    if (a.foregroundColor) {
      GdkRGBA c = color(*a.foregroundColor);
      add(pango_attr_foreground_new(channel(c.red), channel(c.green), channel(c.blue)), run.range);
      // An alpha attribute is added only for a translucent color. An opaque color leaves Pango's
      // full alpha as it is.
      if (c.alpha < 1) add(pango_attr_foreground_alpha_new(channel(c.alpha)), run.range);
    }
    if (a.backgroundColor) {
      GdkRGBA c = color(*a.backgroundColor);
      add(pango_attr_background_new(channel(c.red), channel(c.green), channel(c.blue)), run.range);
      if (c.alpha < 1) add(pango_attr_background_alpha_new(channel(c.alpha)), run.range);
    }
    // Every underline style other than Double is drawn as a single line.
    if (a.underlineStyle != ui::UnderlineStyle::None) {
      add(pango_attr_underline_new(a.underlineStyle == ui::UnderlineStyle::Double ? PANGO_UNDERLINE_DOUBLE
                                                                                  : PANGO_UNDERLINE_SINGLE),
          run.range);
    }
  }
  return list;
}

void refreshLabel(GtkLabel* widget, const ui::Label& label) {
  // The text is compared first, so a refresh that only changes attributes or layout does not set
  // the same text again.
  if (label.text() != gtk_label_get_text(widget)) gtk_label_set_text(widget, label.text().c_str());
  // The attribute list is rebuilt and applied on every refresh, then this function's reference is
  // dropped.
  PangoAttrList* attributes = attributesOf(label);
  gtk_label_set_attributes(widget, attributes);
  pango_attr_list_unref(attributes);
  // This is where the text block sits in the label. Left, justified and natural alignment all stay
  // at 0, Center gives 0.5 and Right gives 1.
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
  // Justification only aligns wrapped lines against each other; xalign above places the whole
  // block.
  gtk_label_set_justify(widget, label.textAlignment() == ui::TextAlignment::Justified ? GTK_JUSTIFY_FILL
                                : label.textAlignment() == ui::TextAlignment::Center  ? GTK_JUSTIFY_CENTER
                                : label.textAlignment() == ui::TextAlignment::Right   ? GTK_JUSTIFY_RIGHT
                                                                                      : GTK_JUSTIFY_LEFT);
  int lines = label.numberOfLines();
  // One line means no wrapping. A count of 0 (no limit) or above 1 turns wrapping on.
  gtk_label_set_wrap(widget, lines != 1);
  gtk_label_set_wrap_mode(
      widget, label.lineBreakMode() == ui::LineBreakMode::ByCharWrapping ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
  // Pango reads -1 as no line limit, so a count of 0 or below lets the label take as many lines as
  // its text needs.
  gtk_label_set_lines(widget, lines > 0 ? lines : -1);
  // Truncating break modes map to Pango ellipsis positions. Clipping and wrapping modes map to
  // none.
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
  // A wrapped label of so many lines ends its last line as the break mode says. A label of any number
  // of lines is never shortened: Pango would shorten it to one line. Its frame, sized for its lines,
  // bounds it.
  if (lines > 1 && ellipsize == PANGO_ELLIPSIZE_NONE) ellipsize = PANGO_ELLIPSIZE_END;
  if (lines == 0) ellipsize = PANGO_ELLIPSIZE_NONE;
  gtk_label_set_ellipsize(widget, ellipsize);
  gtk_widget_set_sensitive(GTK_WIDGET(widget), label.isEnabled());
}

// An empty text takes the tooltip away.
void setTooltip(GtkWidget* widget, const std::string& text) {
  // The current tooltip is compared first, with an absent tooltip counting as empty text, so an
  // unchanged text makes no call.
  const char* shown = gtk_widget_get_tooltip_text(widget);
  if (text == (shown ? shown : "")) return;
  gtk_widget_set_tooltip_text(widget, text.empty() ? nullptr : text.c_str());
}

// --- switches, segments, spinners

void refreshSwitch(GtkWidget* widget, const ui::Switch& control) {
  // The scope marks these writes as the model's own. The "state-set" handler checks isReconciling
  // and lets them through instead of treating them as a tap.
  ReconcileScope scope;
  gtk_switch_set_active(GTK_SWITCH(widget), control.isOn());
  // Both active and state are written because the handler below returns TRUE and so never lets GTK
  // set the state itself; only this refresh moves what the switch shows.
  gtk_switch_set_state(GTK_SWITCH(widget), control.isOn());
  gtk_widget_set_sensitive(widget, control.isEnabled());
}

// Segments are as tight as the phone's: the theme's button padding would squeeze the label beside
// a control of five segments out of a popover's row.
void ensureSegmentStyle(GdkDisplay* display) {
  // The CSS is installed once per process, on the first display passed in; later calls return at
  // once whatever display they pass.
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, ".tomelet-segments > button { padding-left: 6px; padding-right: 6px; }", -1);
  // Application priority places the padding rule above the theme's button rules.
  gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(css), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

// The segment buttons are the row's children, in the segments' order.
void showSelection(GtkWidget* row, const ui::SegmentedControl& control) {
  // Writing the toggle buttons' state inside the scope makes the segment handler, which checks
  // isReconciling, ignore any signal these writes cause.
  ReconcileScope scope;
  long index = 0;
  for (GtkWidget* part = gtk_widget_get_first_child(row); part; part = gtk_widget_get_next_sibling(part), ++index) {
    // Only the child whose position equals selectedSegmentIndex is active, so an index that
    // matches no child leaves every button off.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(part), index == control.selectedSegmentIndex());
  }
}

// --- drawn views

void drawImageView(GtkSnapshot* snapshot, Textures& textures, const ui::ImageView& view, ui::Size size) {
  auto image = view.displayedImage();
  // Without an image nothing is drawn. The clip is pushed only when the view clips, and popped
  // under the same test so push and pop stay paired.
  if (!image) return;
  bool clip = view.clipsToBounds();
  if (clip) {
    graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(size.width), static_cast<float>(size.height));
    gtk_snapshot_push_clip(snapshot, &bounds);
  }
  ui::TraitCollection traits = view.traitCollection();
  // The image's rect comes from the content mode within the drawn size and may reach past it; only
  // the clip above keeps it inside.
  drawImage(snapshot, textures, image, contentRect(view.contentMode(), image->size(), size),
            view.tintColor().resolvedColorWithTraitCollection(traits), traits);
  if (clip) gtk_snapshot_pop(snapshot);
}

// Everything is drawn in widget coordinates: the bounds origin is subtracted from the track and
// thumb rects, so a shifted bounds origin still draws from the widget's top-left.
void drawSlider(GtkSnapshot* snapshot, Textures& textures, const ui::Slider& slider) {
  ui::TraitCollection traits = slider.traitCollection();
  ui::Point origin = slider.bounds().origin;
  ui::Rect track = slider.trackRectForBounds(slider.bounds()).offsetBy(-origin.x, -origin.y);
  ui::Rect thumb = slider.currentThumbRect().offsetBy(-origin.x, -origin.y);
  // The track is split at the thumb's center, and max(0, …) keeps a width from going negative when
  // the thumb lies past an end. For example, a track from x 2 to 202 with the thumb centered at 52
  // gives a minimum part 50 wide and a maximum part 150 wide.
  ui::Rect minimum =
      ui::Rect::make(track.minX(), track.minY(), std::max(0.0, thumb.midX() - track.minX()), track.height());
  ui::Rect maximum =
      ui::Rect::make(thumb.midX(), track.minY(), std::max(0.0, track.maxX() - thumb.midX()), track.height());
  ui::Color tint = slider.tintColor().resolvedColorWithTraitCollection(traits);
  if (auto image = slider.currentMinimumTrackImage())
    drawImage(snapshot, textures, image, minimum, tint, traits);
  else
    appendColor(snapshot, tint, minimum, track.height() / 2);
  if (auto image = slider.currentMaximumTrackImage())
    drawImage(snapshot, textures, image, maximum, tint, traits);
  else
    appendColor(snapshot, ui::Color::systemGray4Color().resolvedColorWithTraitCollection(traits), maximum,
                track.height() / 2);
  if (auto image = slider.currentThumbImage()) {
    drawImage(snapshot, textures, image, thumb, tint, traits);
  } else {
    // The default thumb is a white circle over a faint dark ring. The ring is half a point larger
    // on each side, with its radius grown to match.
    appendColor(snapshot, ui::Color::colorWithWhite(0, 0.15), thumb.insetBy(-0.5, -0.5), thumb.width() / 2 + 0.5);
    appendColor(snapshot, ui::Color::whiteColor(), thumb, thumb.width() / 2);
  }
}

void drawProgress(GtkSnapshot* snapshot, const ui::ProgressView& progress, ui::Size size) {
  ui::TraitCollection traits = progress.traitCollection();
  // The Bar style draws square corners; any other style rounds both the track and the fill by half
  // the height.
  double radius = progress.progressViewStyle() == ui::ProgressViewStyle::Bar ? 0 : size.height / 2;
  // A missing track tint falls back to system gray 5, and a missing progress tint falls back to
  // the view's tint.
  ui::Color track = progress.trackTintColor().value_or(ui::Color::systemGray5Color());
  ui::Color fill = progress.progressTintColor().value_or(progress.tintColor());
  appendColor(snapshot, track.resolvedColorWithTraitCollection(traits), {{0, 0}, size}, radius);
  // Progress is clamped before scaling, so on a view 200 wide a progress of 1.4 fills 200 and a
  // progress of -0.2 fills nothing.
  double done = std::clamp(progress.progress(), 0.0, 1.0) * size.width;
  appendColor(snapshot, fill.resolvedColorWithTraitCollection(traits), ui::Rect::make(0, 0, done, size.height), radius);
}

}  // namespace

// --- labels

LabelMirror::LabelMirror() : Mirror(gtk_label_new("")) {}

void LabelMirror::update(const ui::View& view) { refreshLabel(GTK_LABEL(widget()), static_cast<const ui::Label&>(view)); }

std::string LabelMirror::style(const ui::View& view) const {
  auto& label = static_cast<const ui::Label&>(view);
  // The rule combines the box style, the text color resolved for the view, and the label's font at
  // its displayed font size.
  return cssRule(boxStyle(view) + "color:" + cssColorIn(view, label.textColor()) + ";" +
                 cssFont(*label.font(), label.displayedFontSize()));
}

// --- buttons

ButtonMirror::ButtonMirror(const std::shared_ptr<ui::View>& button)
    : Mirror(gtk_button_new()), image_(gtk_image_new()), label_(gtk_label_new("")) {
  // Image and title sit side by side 4 px apart, centered in the button. Each one is hidden when
  // the model gives none.
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
  // A title too long for the button ends in an ellipsis.
  gtk_label_set_ellipsize(GTK_LABEL(label_), PANGO_ELLIPSIZE_END);
  gtk_box_append(GTK_BOX(box), image_);
  gtk_box_append(GTK_BOX(box), label_);
  gtk_button_set_child(GTK_BUTTON(widget()), box);
  // A click is the model's own tap: its control events and actions follow.
  connectToView(widget(), "clicked", button, [](ui::View& v) { static_cast<ui::Button&>(v).simulateTap(); });
}

void ButtonMirror::update(const ui::View& view) {
  auto& button = static_cast<const ui::Button&>(view);
  std::string title = button.currentTitle();
  if (title != gtk_label_get_text(GTK_LABEL(label_))) gtk_label_set_text(GTK_LABEL(label_), title.c_str());
  // Hiding an empty title keeps the box spacing from pushing an image-only button's image off
  // center.
  gtk_widget_set_visible(label_, !title.empty());
  auto picture = button.currentImage();
  gtk_widget_set_visible(image_, picture != nullptr);
  if (picture) {
    ui::Size size = picture->size();
    // The image is shown as a square of its larger side, rounded to whole pixels: an image 20 by
    // 14 gets pixel size 20.
    gtk_image_set_pixel_size(GTK_IMAGE(image_), static_cast<int>(std::lround(std::max(size.width, size.height))));
    if (picture->isSymbolImage()) {
      // A symbol is shown by its desktop icon name, so the icon theme draws it instead of a
      // texture.
      gtk_image_set_from_icon_name(GTK_IMAGE(image_),
                                   ui::Image::desktopIconNameForSymbol(picture->symbolName()).c_str());
    } else {
      // Other images become a texture tinted with the accessory color if there is one, else the
      // title color, resolved for the button's current traits.
      ui::Color tint = accessoryViewColor(button).value_or(button.currentTitleColor()).resolvedColorWithTraitCollection(
          button.traitCollection());
      gtk_image_set_from_paintable(GTK_IMAGE(image_),
                                   GDK_PAINTABLE(textures_.textureFor(picture, tint, button.traitCollection())));
    }
  }
  textures_.dropUnused();
  // A button drawn by its image alone tells what it does in a tooltip.
  std::string tip;
  // Only a button showing a symbol and no title gets a tooltip. In every other case the empty text
  // removes any earlier tooltip.
  if (title.empty() && picture && picture->isSymbolImage()) tip = ui::accessibilityLabelForSymbol(picture->symbolName());
  setTooltip(widget(), tip);
  gtk_widget_set_sensitive(widget(), button.isEnabled());
  // The phone's buttons are drawn by their title and image alone, unless the screen gives a background.
  if (button.backgroundColor())
    gtk_widget_remove_css_class(widget(), "flat");
  else
    gtk_widget_add_css_class(widget(), "flat");
}

std::string ButtonMirror::style(const ui::View& view) const {
  auto& button = static_cast<const ui::Button&>(view);
  // A symbol drawn in a colour of its own (a tree's gray leaf mark) keeps it: the symbol takes the
  // button's text colour, which is the tint otherwise.
  auto picture = button.currentImage();
  // own is set only for an untitled button showing a symbol with AlwaysOriginal rendering. Its
  // tint then wins over the title color but not over an accessory color.
  std::optional<ui::Color> own;
  if (picture && picture->isSymbolImage() && picture->renderingMode() == ui::ImageRenderingMode::AlwaysOriginal &&
      button.currentTitle().empty())
    own = picture->tintColor();
  std::string style = boxStyle(view) + "color:" +
                      cssColorIn(view, accessoryViewColor(view).value_or(own.value_or(button.currentTitleColor()))) +
                      ";" + cssFont(*button.titleLabel()->font(), button.titleLabel()->font()->pointSize());
  // With a model background color, the theme's background image is turned off so it does not cover
  // that color.
  if (view.backgroundColor()) style += "background-image:none;";
  return cssRule(style);
}

// --- switches

SwitchMirror::SwitchMirror(const std::shared_ptr<ui::View>& control) : Mirror(gtk_switch_new()) {
  // The handler returns TRUE to keep GTK from setting the state on a user flip. Inside a
  // ReconcileScope it returns FALSE, so a state written from the model goes through.
  g_signal_connect_data(widget(), "state-set", asCallback(+[](GtkSwitch*, gboolean, gpointer data) -> gboolean {
                          if (isReconciling()) return FALSE;
                          // The model flips itself; the widget shows its state after the turn.
                          if (auto view = heldView(data)) static_cast<ui::Switch&>(*view).simulateTap();
                          return TRUE;
                        }),
                        holdView(control), releaseHeldView, GConnectFlags(0));
}

void SwitchMirror::update(const ui::View& view) { refreshSwitch(widget(), static_cast<const ui::Switch&>(view)); }

std::string SwitchMirror::style(const ui::View& view) const {
  auto& control = static_cast<const ui::Switch&>(view);
  // The provider is the widget's own: `*` is the switch itself.
  if (control.onTintColor())
    return "*{" + boxStyle(view) + "} *:checked{background:" + cssColorIn(view, *control.onTintColor()) + ";}";
  return cssRule(boxStyle(view));
}

// --- segments

SegmentsMirror::SegmentsMirror(const std::shared_ptr<ui::View>& control) : Mirror(makeViewContainer(control)) {
  // "linked" joins the buttons into one strip; the second class is the one ensureSegmentStyle's
  // padding rule matches.
  gtk_widget_add_css_class(widget(), "linked");
  gtk_widget_add_css_class(widget(), "tomelet-segments");
  ensureSegmentStyle(gtk_widget_get_display(widget()));
}

void SegmentsMirror::update(const ui::View& view) {
  auto& control = static_cast<const ui::SegmentedControl&>(view);
  ReconcileScope scope;
  const auto& segments = control.segments();
  // Buttons are reused across updates. Surplus ones are unparented from the end and new ones are
  // appended, so every kept button's stored index still equals its position.
  while (parts_.size() > segments.size()) {
    gtk_widget_unparent(parts_.back());
    parts_.pop_back();
  }
  // Each new button's handler holds this shared pointer to the control.
  auto shared = std::const_pointer_cast<ui::View>(control.sharedAs<ui::View>());
  while (parts_.size() < segments.size()) {
    GtkWidget* part = gtk_toggle_button_new();
    std::size_t index = parts_.size();
    g_object_set_data(G_OBJECT(part), "tomelet-segment", GSIZE_TO_POINTER(index));
    g_signal_connect_data(
        part, "clicked", asCallback(+[](GtkButton* part, gpointer data) {
          auto view = std::static_pointer_cast<ui::SegmentedControl>(heldView(data));
          // Clicks caused by reconciling, or arriving after the control is gone, are ignored.
          if (isReconciling() || !view) return;
          view->simulateTapOnSegment(GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(part), "tomelet-segment")));
          // The button toggled itself; the row shows the model's selection again at
          // once (a tap on the selected segment changes nothing in the model).
          if (GtkWidget* row = gtk_widget_get_parent(GTK_WIDGET(part))) showSelection(row, *view);
        }),
        holdView(shared), releaseHeldView, GConnectFlags(0));
    parts_.push_back(part);
  }
  auto frames = control.segmentFrames();
  ui::Point origin = control.bounds().origin;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    GtkWidget* part = parts_[i];
    const auto& segment = segments[i];
    // A symbol becomes an icon name, another image a texture tinted with the control's tint, and a
    // segment with neither gets its title, or an empty label when it has none.
    if (segment.image && segment.image->isSymbolImage()) {
      gtk_button_set_icon_name(GTK_BUTTON(part),
                               ui::Image::desktopIconNameForSymbol(segment.image->symbolName()).c_str());
    } else if (segment.image) {
      GtkWidget* picture = gtk_image_new_from_paintable(GDK_PAINTABLE(textures_.textureFor(
          segment.image, control.tintColor().resolvedColorWithTraitCollection(control.traitCollection()),
          control.traitCollection())));
      gtk_button_set_child(GTK_BUTTON(part), picture);
    } else {
      gtk_button_set_label(GTK_BUTTON(part), segment.title.value_or("").c_str());
    }
    // The symbol's accessibility label is shown only for a symbol segment without a title; the
    // empty text removes the tooltip otherwise.
    setTooltip(part, segment.image && segment.image->isSymbolImage() && !segment.title
                         ? ui::accessibilityLabelForSymbol(segment.image->symbolName())
                         : "");
    // A segment is sensitive only while both the control and that segment are enabled.
    gtk_widget_set_sensitive(part, control.isEnabled() && segment.enabled);
    ui::Rect frame = frames[i].offsetBy(-origin.x, -origin.y);
    // Each button is placed by the size and center of its model frame. For example, the frame (10,
    // 0, 60, 30) with origin 0 gives size 60 by 30 and center (40, 15).
    placeChild(widget(), part, {frame.size, {frame.midX(), frame.midY()}, {}});
  }
  // The selection is reapplied after every rebuild, still inside the scope, so new buttons start
  // in the model's state.
  showSelection(widget(), control);
  textures_.dropUnused();
}

// --- spinners

SpinnerMirror::SpinnerMirror() : Mirror(gtk_spinner_new()) {}

void SpinnerMirror::update(const ui::View& view) {
  gtk_spinner_set_spinning(GTK_SPINNER(widget()), static_cast<const ui::ActivityIndicator&>(view).isAnimating());
}

std::string SpinnerMirror::style(const ui::View& view) const {
  auto& spinner = static_cast<const ui::ActivityIndicator&>(view);
  // A color is written only when the spinner has one; otherwise the theme's color shows.
  return cssRule(boxStyle(view) + (spinner.color() ? "color:" + cssColorIn(view, *spinner.color()) + ";" : ""));
}

// --- drawn views

DrawnMirror::DrawnMirror(const std::shared_ptr<ui::View>& view) : Mirror(makeViewContainer(view)) {
  // The draw hook keeps only a weak pointer, so the widget does not keep the view alive.
  std::weak_ptr<ui::View> weak = view;
  // The mirror holds the widget and outlives it.
  setDrawHook(widget(), [weak, this](GtkSnapshot* snapshot, ui::Size size) {
    auto view = weak.lock();
    if (!view) return;
    // Drawing is picked by the view's dynamic type. A view of any other type draws nothing but
    // still drops unused textures.
    if (auto* image = dynamic_cast<ui::ImageView*>(view.get()))
      drawImageView(snapshot, textures_, *image, size);
    else if (auto* slider = dynamic_cast<ui::Slider*>(view.get()))
      drawSlider(snapshot, textures_, *slider);
    else if (auto* progress = dynamic_cast<ui::ProgressView*>(view.get()))
      drawProgress(snapshot, *progress, size);
    textures_.dropUnused();
  });
}

DrawnMirror::~DrawnMirror() {
  // Removing the tick callback also runs its destroy notify, which deletes the heap weak pointer.
  if (tick_) gtk_widget_remove_tick_callback(widget(), tick_);
}

void DrawnMirror::update(const ui::View& view) {
  // The animation check comes first, so a view that starts animating gets its tick callback along
  // with this draw.
  followAnimation(view);
  gtk_widget_queue_draw(widget());
}

// An animating image view shows the picture of the run loop's clock: it is drawn again whenever that
// picture changes, for as long as it animates.
void DrawnMirror::followAnimation(const ui::View& view) {
  auto* image = dynamic_cast<const ui::ImageView*>(&view);
  bool animating = image && image->isAnimating();
  // A tick_ of 0 means no callback is registered; when that already matches the need, nothing
  // changes.
  if (animating == (tick_ != 0)) return;
  if (!animating) {
    gtk_widget_remove_tick_callback(widget(), tick_);
    tick_ = 0;
    return;
  }
  // The weak pointer lives on the heap for as long as the callback does, and the destroy notify
  // below deletes it.
  auto* weak = new std::weak_ptr<ui::View>(std::const_pointer_cast<ui::View>(view.sharedAs<ui::View>()));
  tick_ = gtk_widget_add_tick_callback(
      widget(),
      +[](GtkWidget* widget, GdkFrameClock*, gpointer data) -> gboolean {
        auto view = std::static_pointer_cast<ui::ImageView>(static_cast<std::weak_ptr<ui::View>*>(data)->lock());
        gtk_widget_queue_draw(widget);
        // A draw is queued on every frame; the callback removes itself once the view is gone or
        // stops animating.
        return view && view->isAnimating() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
      },
      weak, +[](gpointer data) { delete static_cast<std::weak_ptr<ui::View>*>(data); });
}

}  // namespace gtk
