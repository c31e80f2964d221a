/*
 * Puts the updater's model on screen with GTK widgets. Build creates one widget per layout entry
 * and keeps it in parts_, and from then on Show copies each new view of the model into those
 * widgets. Clicks and close requests travel the other way, to the model, which decides what they
 * do. GTK can destroy the window before this object goes, so window_ doubles as the sign that the
 * widgets still exist.
 */
#include "GtkUpdaterWindow.h"

#include <chrono>

#include "HexCode.h"

namespace TiloWindow {

namespace {

// The bar as tall as the layout says; GTK's theme draws a thin line.
constexpr const char* kIconName = "org.tiloze.Updater";  // the installed icon, by the application's id

// Set on the trough and on its filled part alike, so that the fill is as tall as its track.
constexpr const char* kCss =
    "progressbar > trough, progressbar > trough > progress { min-height: 18px; }";

// A steady clock, so that a change of the system time cannot disturb the run's elapsed and
// remaining times.
std::chrono::milliseconds SteadyNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

GtkWidget* Label(PartKind kind) {
  GtkWidget* label = gtk_label_new(nullptr);
  auto* text = GTK_LABEL(label);
  gtk_label_set_wrap(text, TRUE);
  gtk_label_set_xalign(text, 0.0F);
  // Wrapped at the content's width, not first laid out on one long line.
  gtk_label_set_max_width_chars(text, 1);
  gtk_widget_set_hexpand(label, TRUE);
  PangoAttrList* attributes = pango_attr_list_new();
  if (kind != PartKind::Text) pango_attr_list_insert(attributes, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
  if (kind == PartKind::Heading) {
    // Pango takes a factor, not a per cent: 150 would become 1.5.
    pango_attr_list_insert(attributes, pango_attr_scale_new(kHeadingScalePercent / 100.0));
  }
  gtk_label_set_attributes(text, attributes);
  // The label holds its own reference to the list, so the one made here is given up.
  pango_attr_list_unref(attributes);
  return label;
}

// Widgets start without text; Show fills them in from the first view on.
GtkWidget* Widget(const PartLayout& layout) {
  switch (layout.kind) {
    case PartKind::Bar: {
      GtkWidget* bar = gtk_progress_bar_new();
      gtk_widget_set_size_request(bar, -1, kBarHeight);
      return bar;
    }
    case PartKind::Button: {
      GtkWidget* button = gtk_button_new_with_label("");
      gtk_widget_set_halign(button, GTK_ALIGN_END);
      gtk_widget_set_size_request(button, kButtonWidth, kButtonHeight);
      gtk_widget_add_css_class(button, "suggested-action");
      return button;
    }
    default:
      return Label(layout.kind);
  }
}

}  // namespace

// The widgets must exist before the model, whose callback draws into them. The model's constructor
// makes its first view without calling back, so that view is shown here by hand.
GtkUpdaterWindow::GtkUpdaterWindow(GtkApplication* application) {
  Build(application);
  model_ = std::make_unique<UpdaterModel>(messages_.Handle(), HexCode::Lines, SteadyNow,
                                          [this](const WindowView& view) { Show(view); });
  Show(model_->View());
}

GtkUpdaterWindow::~GtkUpdaterWindow() {
  model_.reset();  // Final, before the loop that runs its ticks is let go
  // Null when GTK has already destroyed the window, which must not be destroyed twice.
  if (window_ != nullptr) gtk_window_destroy(window_);
}

void GtkUpdaterWindow::Build(GtkApplication* application) {
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, kCss, -1);
  gtk_style_context_add_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(css),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The display keeps its own reference to the provider.
  g_object_unref(css);

  window_ = GTK_WINDOW(gtk_application_window_new(application));
  // A window that cannot be resized follows the size its content asks for, so it adapts when Show
  // hides or reveals parts.
  gtk_window_set_resizable(window_, FALSE);
  gtk_window_set_icon_name(window_, kIconName);
  // The title and the close button drawn by the window itself, the same on every desktop.
  gtk_window_set_titlebar(window_, gtk_header_bar_new());
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_size_request(column, kContentWidth, -1);
  gtk_widget_set_margin_start(column, kMargin);
  gtk_widget_set_margin_end(column, kMargin);
  gtk_widget_set_margin_top(column, kMargin);
  gtk_widget_set_margin_bottom(column, kMargin);
  for (const PartLayout& layout : kLayout) {
    GtkWidget* widget = Widget(layout);
    gtk_widget_set_margin_top(widget, layout.spaceAbove);
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                   PartName(layout.part), -1);
    gtk_box_append(GTK_BOX(column), widget);
    // Stored by part, not by position in the layout, so that Show and the button's set-up find it
    // by name.
    parts_[Index(layout.part)] = widget;
  }
  gtk_window_set_child(window_, column);
  GtkWidget* button = parts_[Index(Part::Button)];
  // Enter then activates the button.
  gtk_window_set_default_widget(window_, button);
  g_signal_connect(button, "clicked", G_CALLBACK(&GtkUpdaterWindow::OnClicked), this);
  g_signal_connect(window_, "close-request", G_CALLBACK(&GtkUpdaterWindow::OnCloseRequest), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(&GtkUpdaterWindow::OnDestroy), this);
}

void GtkUpdaterWindow::Present() {
  if (window_ == nullptr) return;
  gtk_window_present(window_);
  // Later calls only raise the window; the look for the bridge is scheduled once.
  if (started_) return;
  started_ = true;
  // Once the window has been drawn: a bridge that does not answer keeps the loop a while.
  g_idle_add_once(&GtkUpdaterWindow::StartOnce, this);
}

void GtkUpdaterWindow::StartOnce(gpointer self) {
  auto* window = static_cast<GtkUpdaterWindow*>(self);
  if (window->model_) window->model_->Start();
}

// Called with each changed view, during a run as often as the redraw timer finds a difference.
// Hidden parts are updated too, so they are current when they reappear.
void GtkUpdaterWindow::Show(const WindowView& view) {
  if (window_ == nullptr) return;
  gtk_window_set_title(window_, view.title.c_str());
  for (const PartLayout& layout : kLayout) {
    GtkWidget* widget = parts_[Index(layout.part)];
    const PartView& part = view[layout.part];
    gtk_widget_set_visible(widget, part.shown ? TRUE : FALSE);
    switch (layout.kind) {
      case PartKind::Bar:
        // GTK expects 0 to 1: 45 per cent becomes 0.45.
        gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(widget), view.percent / 100.0);
        break;
      case PartKind::Button:
        gtk_button_set_label(GTK_BUTTON(widget), part.text.c_str());
        gtk_widget_set_sensitive(widget, view.buttonEnabled ? TRUE : FALSE);
        break;
      default:
        // A label whose text is unchanged is left alone, which spares it a new layout on each
        // redraw.
        if (part.text != gtk_label_get_text(GTK_LABEL(widget))) gtk_label_set_text(GTK_LABEL(widget), part.text.c_str());
        break;
    }
  }
}

void GtkUpdaterWindow::OnClicked(GtkButton*, gpointer self) {
  auto* window = static_cast<GtkUpdaterWindow*>(self);
  // Close comes back only after a completed update. gtk_window_close raises "close-request", so
  // this way out also passes through OnCloseRequest, which then lets it go.
  if (window->model_->Press() == UpdaterModel::Action::Close && window->window_ != nullptr) {
    gtk_window_close(window->window_);
  }
}

gboolean GtkUpdaterWindow::OnCloseRequest(GtkWindow*, gpointer self) {
  // True keeps the window: the model has said why in it.
  return static_cast<GtkUpdaterWindow*>(self)->model_->RequestClose() ? FALSE : TRUE;
}

// From here on Show, Present and the destructor leave the widgets alone.
void GtkUpdaterWindow::OnDestroy(GtkWidget*, gpointer self) { static_cast<GtkUpdaterWindow*>(self)->window_ = nullptr; }

}  // namespace TiloWindow
