/*
 * Defines a GTK widget type whose own layout manager places each child from a Placement stored on
 * that child as object data, and which hands pointer hit-testing, drawing and size notices to
 * per-instance std::function hooks. placeChild stores or updates the placement, moves the child in
 * when needed and queues an allocation. The allocate pass then tells the size hook first and
 * allocates each laid-out child at its rounded size, through a transform built from its centre and
 * its affine transform. removeFromParent and setShown take keyboard focus away from inside a
 * widget before it is unparented or hidden. Each instance's hooks live on the heap from init to
 * finalize.
 */
#include "platform/gtk/frame_container.h"

#include <cmath>

namespace gtk {

namespace {

struct Hooks {
  std::function<bool(ui::Point)> contains;
  std::function<void(GtkSnapshot*, ui::Size)> draw;
  std::function<void(ui::Size)> sized;
  // Starting at -1 makes the first allocation, even 0×0, differ and so reach `sized`; while no
  // hook is set these stay unchanged, so a hook set later is told on the next pass.
  int width = -1, height = -1;  // the last size told to `sized`
};

GQuark placementQuark() {
  static GQuark quark = g_quark_from_static_string("tomelet-placement");
  return quark;
}

// Rounds to nearest and clamps below at zero: 12.5 gives 13, -3.2 gives 0.
int whole(double v) { return std::max(0, static_cast<int>(std::lround(v))); }

}  // namespace

}  // namespace gtk

// --- the GObject types (C naming, as GObject wants)

G_BEGIN_DECLS
G_DECLARE_FINAL_TYPE(TmlFrameLayout, tml_frame_layout, TML, FRAME_LAYOUT, GtkLayoutManager)
G_DECLARE_FINAL_TYPE(TmlFrameContainer, tml_frame_container, TML, FRAME_CONTAINER, GtkWidget)
G_END_DECLS

struct _TmlFrameLayout {
  GtkLayoutManager parent_instance;
};

struct _TmlFrameContainer {
  GtkWidget parent_instance;
  // Owned by the instance: created in init, deleted in finalize, never null in between.
  gtk::Hooks* hooks;
};

G_DEFINE_FINAL_TYPE(TmlFrameLayout, tml_frame_layout, GTK_TYPE_LAYOUT_MANAGER)
G_DEFINE_FINAL_TYPE(TmlFrameContainer, tml_frame_container, GTK_TYPE_WIDGET)

// The container asks for no room of its own: the model gives every view its size.
static void tml_frame_layout_measure(GtkLayoutManager*, GtkWidget*, GtkOrientation, int, int* minimum, int* natural,
                                     int* minimumBaseline, int* naturalBaseline) {
  *minimum = *natural = 0;
  *minimumBaseline = *naturalBaseline = -1;
}

static void tml_frame_layout_allocate(GtkLayoutManager*, GtkWidget* widget, int width, int height, int) {
  // Told first, so that what the hook places is allocated in this same pass.
  if (TML_IS_FRAME_CONTAINER(widget)) {
    gtk::Hooks* hooks = TML_FRAME_CONTAINER(widget)->hooks;
    // Only a size different from the last one told reaches the hook, so the re-allocations that
    // placeChild queues at an unchanged size do not call it again.
    if (hooks->sized && (hooks->width != width || hooks->height != height)) {
      hooks->width = width;
      hooks->height = height;
      hooks->sized({static_cast<double>(width), static_cast<double>(height)});
    }
  }
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    // Popovers are not allocated here: a visible one is presented, which sets its own position
    // against its anchor.
    if (GTK_IS_POPOVER(child)) {
      if (gtk_widget_get_visible(child)) gtk_popover_present(GTK_POPOVER(child));
      continue;
    }
    if (!gtk_widget_should_layout(child)) continue;
    const gtk::Placement* placement = gtk::placementOf(child);
    gtk::Placement unplaced;
    // A child that was never placed is laid out with a default-constructed Placement.
    if (!placement) placement = &unplaced;
    int w = gtk::whole(placement->size.width), h = gtk::whole(placement->size.height);
    // GTK wants every child measured before it is allocated; the model's size wins.
    int ignored;
    gtk_widget_measure(child, GTK_ORIENTATION_HORIZONTAL, -1, &ignored, nullptr, nullptr, nullptr);
    gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, -1, &ignored, nullptr, nullptr, nullptr);
    // Turned about its centre: move the centre to its place, apply the model's transform, and start
    // from the child's own top-left corner.
    graphene_point_t center =
        GRAPHENE_POINT_INIT(static_cast<float>(placement->center.x), static_cast<float>(placement->center.y));
    // The transforms compose in order: move to the centre, apply the model's matrix, then move
    // back by half the size.
    GskTransform* transform = gsk_transform_translate(nullptr, &center);
    const ui::AffineTransform& t = placement->transform;
    if (!t.isIdentity()) {
      graphene_matrix_t matrix;
      graphene_matrix_init_from_2d(&matrix, t.a, t.b, t.c, t.d, t.tx, t.ty);
      transform = gsk_transform_matrix(transform, &matrix);
    }
    // Example: a 100×40 child centred at (200, 50) with an identity transform ends with its
    // top-left corner at (150, 30).
    graphene_point_t corner = GRAPHENE_POINT_INIT(-w / 2.0f, -h / 2.0f);
    transform = gsk_transform_translate(transform, &corner);
    // A baseline of -1 means the child gets none.
    gtk_widget_allocate(child, w, h, -1, transform);
  }
}

static void tml_frame_layout_class_init(TmlFrameLayoutClass* klass) {
  GtkLayoutManagerClass* manager = GTK_LAYOUT_MANAGER_CLASS(klass);
  manager->measure = tml_frame_layout_measure;
  manager->allocate = tml_frame_layout_allocate;
}

static void tml_frame_layout_init(TmlFrameLayout*) {}

// The hook, when set, answers alone; otherwise the parent class's test is used.
static gboolean tml_frame_container_contains(GtkWidget* widget, double x, double y) {
  gtk::Hooks* hooks = TML_FRAME_CONTAINER(widget)->hooks;
  if (hooks->contains) return hooks->contains({x, y});
  return GTK_WIDGET_CLASS(tml_frame_container_parent_class)->contains(widget, x, y);
}

// The hook draws first and the parent snapshot then draws the children, so the hook's output lies
// under them.
static void tml_frame_container_snapshot(GtkWidget* widget, GtkSnapshot* snapshot) {
  gtk::Hooks* hooks = TML_FRAME_CONTAINER(widget)->hooks;
  if (hooks->draw) {
    hooks->draw(snapshot, {static_cast<double>(gtk_widget_get_width(widget)),
                           static_cast<double>(gtk_widget_get_height(widget))});
  }
  GTK_WIDGET_CLASS(tml_frame_container_parent_class)->snapshot(widget, snapshot);
}

static void tml_frame_container_dispose(GObject* object) {
  GtkWidget* widget = GTK_WIDGET(object);
  while (GtkWidget* child = gtk_widget_get_first_child(widget)) gtk_widget_unparent(child);
  G_OBJECT_CLASS(tml_frame_container_parent_class)->dispose(object);
}

static void tml_frame_container_finalize(GObject* object) {
  // Destroys the hooks, and with them whatever their functions captured, after dispose has
  // unparented the children.
  delete TML_FRAME_CONTAINER(object)->hooks;
  G_OBJECT_CLASS(tml_frame_container_parent_class)->finalize(object);
}

static void tml_frame_container_class_init(TmlFrameContainerClass* klass) {
  GObjectClass* object = G_OBJECT_CLASS(klass);
  object->dispose = tml_frame_container_dispose;
  object->finalize = tml_frame_container_finalize;
  GtkWidgetClass* widget = GTK_WIDGET_CLASS(klass);
  widget->contains = tml_frame_container_contains;
  widget->snapshot = tml_frame_container_snapshot;
  // Each container instance gets its own TmlFrameLayout as its layout manager.
  gtk_widget_class_set_layout_manager_type(widget, tml_frame_layout_get_type());
  gtk_widget_class_set_css_name(widget, "tomelet-view");
}

static void tml_frame_container_init(TmlFrameContainer* self) { self->hooks = new gtk::Hooks; }

namespace gtk {

// The returned reference is floating.
GtkWidget* newFrameContainer() { return GTK_WIDGET(g_object_new(tml_frame_container_get_type(), nullptr)); }

bool isFrameContainer(GtkWidget* widget) { return TML_IS_FRAME_CONTAINER(widget); }

void placeChild(GtkWidget* container, GtkWidget* child, const Placement& placement) {
  // One Placement per child under the quark: the first call allocates it with a destroy notify
  // that frees it with the child, later calls overwrite it in place.
  auto* stored = static_cast<Placement*>(g_object_get_qdata(G_OBJECT(child), placementQuark()));
  if (!stored) {
    stored = new Placement(placement);
    g_object_set_qdata_full(G_OBJECT(child), placementQuark(), stored,
                            [](gpointer data) { delete static_cast<Placement*>(data); });
  } else {
    *stored = placement;
  }
  // Only a child held elsewhere is moved, through removeFromParent so that focus is dropped and a
  // window parent is handled.
  if (gtk_widget_get_parent(child) != container) {
    removeFromParent(child);
    gtk_widget_set_parent(child, container);
  }
  gtk_widget_queue_allocate(container);
}

namespace {

// GTK hands the keyboard of a widget that goes (hidden or taken out) to the first widget of the Tab
// order, wherever that is (a button of another column): it is let go of first, so that nothing has
// it and the presenter gives it back to the model's first responder.
void letGoOfKeyboard(GtkWidget* widget) {
  GtkRoot* root = gtk_widget_get_root(widget);
  GtkWidget* focus = root ? gtk_root_get_focus(root) : nullptr;
  // Focus is cleared only when it sits on the widget or inside it; focus elsewhere is left alone.
  if (focus && (focus == widget || gtk_widget_is_ancestor(focus, widget))) gtk_root_set_focus(root, nullptr);
}

}  // namespace

void removeFromParent(GtkWidget* child) {
  GtkWidget* parent = gtk_widget_get_parent(child);
  if (!parent) return;
  letGoOfKeyboard(child);
  // A window's child is cleared through the window itself rather than unparented.
  if (GTK_IS_WINDOW(parent))
    gtk_window_set_child(GTK_WINDOW(parent), nullptr);
  else
    gtk_widget_unparent(child);
}

void setShown(GtkWidget* child, bool shown) {
  // No change means no focus release and no queued allocation.
  if (gtk_widget_get_visible(child) == shown) return;
  if (!shown) letGoOfKeyboard(child);
  gtk_widget_set_visible(child, shown);
  if (GtkWidget* parent = gtk_widget_get_parent(child); shown && parent) gtk_widget_queue_allocate(parent);
}

const Placement* placementOf(GtkWidget* child) {
  return static_cast<const Placement*>(g_object_get_qdata(G_OBJECT(child), placementQuark()));
}

void setContainsHook(GtkWidget* container, std::function<bool(ui::Point)> contains) {
  TML_FRAME_CONTAINER(container)->hooks->contains = std::move(contains);
}

void setDrawHook(GtkWidget* container, std::function<void(GtkSnapshot*, ui::Size)> draw) {
  TML_FRAME_CONTAINER(container)->hooks->draw = std::move(draw);
  // Only the draw hook queues work at once; the contains and size hooks take effect at the next
  // pick or allocation.
  gtk_widget_queue_draw(container);
}

void setSizeHook(GtkWidget* container, std::function<void(ui::Size)> sized) {
  TML_FRAME_CONTAINER(container)->hooks->sized = std::move(sized);
}

}  // namespace gtk
