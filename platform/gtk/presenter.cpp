#include "platform/gtk/presenter.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/gtk/webkit_engine.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/web/web_view.h"

namespace gtk {

struct Presenter::Node {
  std::weak_ptr<ui::View> view;
  GtkWidget* widget = nullptr;     // holds a reference unless borrowed
  GtkWidget* container = nullptr;  // where the subviews go; none for leaf widgets
  const ui::View* parent = nullptr;
  std::vector<const ui::View*> children;
  GtkCssProvider* css = nullptr;
  bool borrowed = false;  // a web engine's widget, owned by its engine
};

namespace {

void ensureGtk() {
  if (!gtk_is_initialized()) gtk_init();
}

int points(double v) { return static_cast<int>(std::lround(v)); }

std::string css(const ui::Color& color) { return color.cssString(); }

void setText(GtkWidget* label, const ui::Label& model) {
  gtk_label_set_text(GTK_LABEL(label), model.text().c_str());
  float x = 0;
  switch (model.textAlignment()) {
    case ui::TextAlignment::Center: x = 0.5f; break;
    case ui::TextAlignment::Right: x = 1; break;
    default: break;
  }
  gtk_label_set_xalign(GTK_LABEL(label), x);
  bool oneLine = model.numberOfLines() == 1;
  gtk_label_set_wrap(GTK_LABEL(label), !oneLine);
  gtk_label_set_lines(GTK_LABEL(label), model.numberOfLines() > 0 ? model.numberOfLines() : -1);
  gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
}

GdkPaintable* paintableFor(const ui::Image& image, int size) {
  if (image.isSymbolImage()) {
    std::string icon = ui::Image::desktopIconNameForSymbol(image.symbolName());
    GtkIconTheme* theme = gtk_icon_theme_get_for_display(gdk_display_get_default());
    return GDK_PAINTABLE(gtk_icon_theme_lookup_icon(theme, icon.c_str(), nullptr, std::max(size, 16), 1,
                                                    GTK_TEXT_DIR_LTR, GTK_ICON_LOOKUP_FORCE_SYMBOLIC));
  }
  GBytes* bytes = g_bytes_new(image.pixels().data(), image.pixels().size());
  GdkTexture* texture = gdk_memory_texture_new(image.pixelWidth(), image.pixelHeight(), GDK_MEMORY_R8G8B8A8, bytes,
                                               static_cast<gsize>(image.pixelWidth()) * 4);
  g_bytes_unref(bytes);
  return GDK_PAINTABLE(texture);
}

}  // namespace

std::shared_ptr<Presenter> Presenter::install() {
  ensureGtk();
  std::shared_ptr<Presenter> presenter(new Presenter);
  ui::ChangeNotice::shared().setObserver(presenter);
  return presenter;
}

Presenter::~Presenter() {
  while (!nodes_.empty()) forget(nodes_.begin()->first);
  for (auto& entry : windows_) gtk_window_destroy(GTK_WINDOW(entry.gtkWindow));
}

void Presenter::presentWindow(const std::shared_ptr<ui::Window>& window) {
  if (!window || nodes_.count(window.get())) return;
  GtkWidget* root = build(window, nullptr);
  GtkWidget* gtkWindow = gtk_window_new();
  gtk_window_set_child(GTK_WINDOW(gtkWindow), root);
  gtk_window_set_default_size(GTK_WINDOW(gtkWindow), std::max(1, points(window->bounds().width())),
                              std::max(1, points(window->bounds().height())));
  windows_.push_back({window, gtkWindow});
  if (!window->isHidden()) gtk_window_present(GTK_WINDOW(gtkWindow));
}

GtkWidget* Presenter::build(const std::shared_ptr<ui::View>& view, const ui::View* parent) {
  if (auto stale = nodes_.find(view.get()); stale != nodes_.end()) forget(view.get());
  auto node = std::make_unique<Node>();
  node->view = view;
  node->parent = parent;
  if (auto* webView = dynamic_cast<web::WebView*>(view.get())) {
    if (auto* engine = dynamic_cast<WebKitEngine*>(&webView->engine())) {
      node->widget = engine->widget();
      node->borrowed = true;
    }
  }
  if (!node->widget) {
    if (dynamic_cast<ui::Label*>(view.get())) {
      node->widget = gtk_label_new("");
    } else if (dynamic_cast<ui::Button*>(view.get())) {
      node->widget = gtk_button_new();
      std::weak_ptr<ui::View>* weak = new std::weak_ptr<ui::View>(view);
      // A click is the model's own tap: its control events and actions follow.
      g_signal_connect_data(
          node->widget, "clicked",
          G_CALLBACK(+[](GtkButton*, gpointer data) {
            if (auto button = std::static_pointer_cast<ui::Button>(static_cast<std::weak_ptr<ui::View>*>(data)->lock())) {
              button->simulateTap();
            }
          }),
          weak, +[](gpointer data, GClosure*) { delete static_cast<std::weak_ptr<ui::View>*>(data); }, GConnectFlags(0));
    } else if (dynamic_cast<ui::ImageView*>(view.get())) {
      node->widget = gtk_picture_new();
    } else {
      node->widget = gtk_fixed_new();
      node->container = node->widget;
    }
    g_object_ref_sink(node->widget);
  }
  node->css = gtk_css_provider_new();
  gtk_style_context_add_provider(gtk_widget_get_style_context(node->widget), GTK_STYLE_PROVIDER(node->css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  GtkWidget* widget = node->widget;
  nodes_[view.get()] = std::move(node);
  refreshContent(*view);
  if (nodes_[view.get()]->container) syncChildren(view);
  return widget;
}

void Presenter::forget(const ui::View* view) {
  auto it = nodes_.find(view);
  if (it == nodes_.end()) return;
  auto children = it->second->children;
  for (const auto* child : children) forget(child);
  auto node = std::move(it->second);
  nodes_.erase(it);
  if (node->css) {
    gtk_style_context_remove_provider(gtk_widget_get_style_context(node->widget), GTK_STYLE_PROVIDER(node->css));
    g_object_unref(node->css);
  }
  if (GtkWidget* parent = gtk_widget_get_parent(node->widget)) {
    if (GTK_IS_FIXED(parent)) gtk_fixed_remove(GTK_FIXED(parent), node->widget);
    else if (GTK_IS_WINDOW(parent)) gtk_window_set_child(GTK_WINDOW(parent), nullptr);
  }
  if (!node->borrowed) g_object_unref(node->widget);
}

void Presenter::place(const ui::View& view) {
  auto it = nodes_.find(&view);
  if (it == nodes_.end() || !it->second->parent) return;
  auto parent = nodes_.find(it->second->parent);
  if (parent == nodes_.end() || !parent->second->container) return;
  ui::Rect frame = view.frame();
  ui::Point origin = view.superview() ? view.superview()->bounds().origin : ui::Point{};
  GtkWidget* widget = it->second->widget;
  double x = frame.minX() - origin.x, y = frame.minY() - origin.y;
  if (gtk_widget_get_parent(widget) == parent->second->container) {
    gtk_fixed_move(GTK_FIXED(parent->second->container), widget, x, y);
  } else {
    if (gtk_widget_get_parent(widget)) gtk_widget_unparent(widget);
    gtk_fixed_put(GTK_FIXED(parent->second->container), widget, x, y);
  }
  gtk_widget_set_size_request(widget, std::max(0, points(frame.width())), std::max(0, points(frame.height())));
}

void Presenter::syncChildren(const std::shared_ptr<ui::View>& view) {
  auto& node = *nodes_.at(view.get());
  std::vector<const ui::View*> wanted;
  for (const auto& subview : view->subviews()) wanted.push_back(subview.get());
  if (wanted == node.children) return;
  // Views that left go with their widgets; the rest are put back in the model's order (the order
  // of a fixed container is its stacking order).
  for (const auto* child : node.children) {
    if (std::find(wanted.begin(), wanted.end(), child) == wanted.end()) forget(child);
  }
  // Every widget keeps a reference of its own (the presenter's, or its engine's) while it is out.
  for (const auto* child : node.children) {
    auto it = nodes_.find(child);
    if (it != nodes_.end() && gtk_widget_get_parent(it->second->widget) == node.container) {
      gtk_fixed_remove(GTK_FIXED(node.container), it->second->widget);
    }
  }
  node.children = wanted;
  for (const auto& subview : view->subviews()) {
    if (!nodes_.count(subview.get())) build(subview, view.get());
    nodes_.at(subview.get())->parent = view.get();
    place(*subview);
  }
}

void Presenter::refreshContent(const ui::View& view) {
  auto& node = *nodes_.at(&view);
  GtkWidget* widget = node.widget;
  ui::TraitCollection traits = view.traitCollection();
  gtk_widget_set_visible(widget, !view.isHidden());
  gtk_widget_set_opacity(widget, view.alpha());
  gtk_widget_set_overflow(widget, view.clipsToBounds() ? GTK_OVERFLOW_HIDDEN : GTK_OVERFLOW_VISIBLE);
  gtk_widget_set_can_target(widget, view.isUserInteractionEnabled() || GTK_IS_BUTTON(widget));

  std::string style = "* {";
  if (view.backgroundColor()) style += " background-color: " + css(view.backgroundColor()->resolvedColorWithTraitCollection(traits)) + ";";
  const auto& layer = view.layer();
  if (layer.cornerRadius > 0) style += " border-radius: " + std::to_string(layer.cornerRadius) + "px;";
  if (layer.borderWidth > 0) {
    style += " border: " + std::to_string(layer.borderWidth) + "px solid " +
             css(layer.borderColor.resolvedColorWithTraitCollection(traits)) + ";";
  }
  if (auto* label = dynamic_cast<const ui::Label*>(&view)) {
    setText(widget, *label);
    const auto& font = *label->font();
    style += " color: " + css(label->textColor().resolvedColorWithTraitCollection(traits)) + ";";
    style += " font-family: \"" + font.familyName() + "\"; font-size: " + std::to_string(font.pointSize()) +
             "px; font-weight: " + std::to_string(font.weightClass()) + ";";
  } else if (auto* button = dynamic_cast<const ui::Button*>(&view)) {
    auto image = button->currentImage();
    if (!button->currentTitle().empty() || !image || !image->isSymbolImage()) {
      gtk_button_set_label(GTK_BUTTON(widget), button->currentTitle().c_str());
    } else {
      gtk_button_set_icon_name(GTK_BUTTON(widget), ui::Image::desktopIconNameForSymbol(image->symbolName()).c_str());
    }
    gtk_widget_set_sensitive(widget, button->isEnabled());
    style += " color: " + css(button->currentTitleColor().resolvedColorWithTraitCollection(traits)) + ";";
  } else if (auto* imageView = dynamic_cast<const ui::ImageView*>(&view)) {
    auto image = imageView->displayedImage();
    GdkPaintable* paintable = image ? paintableFor(*image, points(view.bounds().height())) : nullptr;
    gtk_picture_set_paintable(GTK_PICTURE(widget), paintable);
    if (paintable) g_object_unref(paintable);
    GtkContentFit fit = GTK_CONTENT_FIT_SCALE_DOWN;
    switch (view.contentMode()) {
      case ui::ContentMode::ScaleToFill: fit = GTK_CONTENT_FIT_FILL; break;
      case ui::ContentMode::ScaleAspectFit: fit = GTK_CONTENT_FIT_CONTAIN; break;
      case ui::ContentMode::ScaleAspectFill: fit = GTK_CONTENT_FIT_COVER; break;
      default: break;
    }
    gtk_picture_set_content_fit(GTK_PICTURE(widget), fit);
  }
  style += " }";
  gtk_css_provider_load_from_data(node.css, style.c_str(), static_cast<gssize>(style.size()));
}

void Presenter::update(const std::shared_ptr<ui::View>& view, const std::set<std::string>& properties) {
  auto it = nodes_.find(view.get());
  if (it == nodes_.end()) {
    // A button's own label and image are shown by the button's widget.
    auto parent = view->superview();
    if (parent && dynamic_cast<ui::Button*>(parent.get()) && nodes_.count(parent.get())) refreshContent(*parent);
    return;
  }
  if (auto* window = dynamic_cast<ui::Window*>(view.get())) {
    for (auto& entry : windows_) {
      if (entry.window.lock().get() != window) continue;
      if (properties.count("frame")) {
        gtk_window_set_default_size(GTK_WINDOW(entry.gtkWindow), std::max(1, points(window->bounds().width())),
                                    std::max(1, points(window->bounds().height())));
      }
      if (properties.count("hidden")) {
        if (window->isHidden()) gtk_widget_set_visible(entry.gtkWindow, false);
        else gtk_window_present(GTK_WINDOW(entry.gtkWindow));
      }
    }
  }
  if (properties.count("subviews") && it->second->container) syncChildren(view);
  if (properties.count("frame")) place(*view);
  if (properties.count("bounds")) {
    for (const auto& subview : view->subviews()) place(*subview);
  }
  refreshContent(*view);
}

void Presenter::dropDeadWindows() {
  for (auto entry = windows_.begin(); entry != windows_.end();) {
    if (!entry->window.expired()) {
      ++entry;
      continue;
    }
    for (auto it = nodes_.begin(); it != nodes_.end();) {
      if (it->second->parent == nullptr && it->second->view.expired()) {
        forget(it->first);
        it = nodes_.begin();
      } else {
        ++it;
      }
    }
    gtk_window_destroy(GTK_WINDOW(entry->gtkWindow));
    entry = windows_.erase(entry);
  }
}

void Presenter::modelDidChange(const std::vector<ui::Change>& changes) {
  dropDeadWindows();
  for (const auto& change : changes) {
    auto object = change.object.lock();
    if (auto view = std::dynamic_pointer_cast<ui::View>(object)) update(view, change.properties);
  }
}

std::optional<Presenter::WidgetState> Presenter::widgetState(const ui::View& view) const {
  auto it = nodes_.find(&view);
  if (it == nodes_.end()) return std::nullopt;
  GtkWidget* widget = it->second->widget;
  WidgetState state;
  state.kind = G_OBJECT_TYPE_NAME(widget);
  if (GTK_IS_LABEL(widget)) state.text = gtk_label_get_text(GTK_LABEL(widget));
  if (GTK_IS_BUTTON(widget) && gtk_button_get_label(GTK_BUTTON(widget))) state.text = gtk_button_get_label(GTK_BUTTON(widget));
  state.visible = gtk_widget_get_visible(widget);
  state.opacity = gtk_widget_get_opacity(widget);
  GtkWidget* parent = gtk_widget_get_parent(widget);
  float x = 0, y = 0;
  if (parent && GTK_IS_FIXED(parent)) {
    // GTK 4.8's gtk_fixed_get_child_position answers 0, 0: read the layout child's transform.
    GtkLayoutChild* child = gtk_layout_manager_get_layout_child(gtk_widget_get_layout_manager(parent), widget);
    if (GskTransform* t = gtk_fixed_layout_child_get_transform(GTK_FIXED_LAYOUT_CHILD(child))) gsk_transform_to_translate(t, &x, &y);
  }
  int w = 0, h = 0;
  gtk_widget_get_size_request(widget, &w, &h);
  state.frame = ui::Rect::make(x, y, w, h);
  return state;
}

bool Presenter::activateWidget(const ui::View& view) {
  auto it = nodes_.find(&view);
  if (it == nodes_.end() || !gtk_widget_is_sensitive(it->second->widget)) return false;
  return gtk_widget_activate(it->second->widget);
}

}  // namespace gtk
