#pragma once
// The widgets of the leaf kinds: made and wired for input once, then brought up to date from the
// model after every change. User input on them goes into the model as the model's own input (a
// tap, a typed text, a focus), never as a value written past it; the widget then shows what the
// model made of it.
#include <memory>
#include <string>

#include "platform/gtk/mirror.h"

namespace gtk {

// The widget for a view of a leaf kind (not Plain, Window, WebPage or a presentation), floating.
GtkWidget* makeLeafWidget(Node& node, const std::shared_ptr<ui::View>& view);
// Everything the widget shows but its place, visibility and opacity.
void refreshLeafWidget(Node& node, const ui::View& view);
// Let go of what the leaf widget holds besides its widget (frame callbacks).
void releaseLeafWidget(Node& node);

// A frame container wired as a view: GTK picks it where the model's hit test finds the view.
GtkWidget* makeViewContainer(const std::shared_ptr<ui::View>& view);

// The text widgets (text_input.cpp).
GtkWidget* makeTextField(Node& node, const std::shared_ptr<ui::View>& view);
void refreshTextField(Node& node, const ui::View& view);
GtkWidget* makeTextView(Node& node, const std::shared_ptr<ui::View>& view);
void refreshTextView(Node& node, const ui::View& view);
std::string bufferText(GtkTextBuffer* buffer);

// Runs `task` with the widget on a later turn, unless the widget is gone by then.
void postToWidget(GtkWidget* widget, std::function<void(GtkWidget*)> task);

}  // namespace gtk
