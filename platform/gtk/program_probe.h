#pragma once
// What the program's own tests and the window benchmark read of a running program from outside it,
// enabled only by $TOMELET_PROBE_DIR (a folder the reader made). With it set:
//  - "ready" is written once the probe answers SIGUSR2 (before, the signal ends the program);
//  - "first-frame" is written once, holding the monotonic clock in microseconds (CLOCK_MONOTONIC, as
//    g_get_monotonic_time) at the end of the first frame a window painted with a list row's text in it;
//  - on SIGUSR2, "widgets" is written (whole, by a rename): every GTK widget of every window, one line
//    each, tab-separated: depth, GTK type name, mapped (1/0), the X window it is drawn in, its
//    bounds in that X window (x, y, width, height), the text it shows (widget_text.h) and details
//    ("uri=…;loading=1" for a web view, "icon=…" for an icon, "focus=1" for a window or popover that
//    has the keyboard and for the widget in it that takes the keys);
//  - "timeline" grows by a line for each of these, as it happens: "<monotonic µs> press" when a mouse
//    button goes down in a window; "<µs> loading" at the end of the first frame painted with a
//    loading display (a spinning spinner, or the line "LOADING...") after frames without one; "<µs> page <uri>" at the end of the first frame
//    painted with a web view showing a page it has finished loading, for each new page.
// Nothing of the model is read: only what GTK holds.

namespace gtk {

// Does nothing without $TOMELET_PROBE_DIR. After GTK has started.
void installProgramProbe();

}  // namespace gtk
