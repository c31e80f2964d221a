// The windowed updater in GTK 4: the window built from the shared layout, drawn from the
// model's views, its button and its close passed to the model. The library's loop runs from
// GLib's (LibraryLoopInGlib), and a library message window takes the device-change messages.
#pragma once

#include <gtk/gtk.h>

#include <array>
#include <memory>

#include <vexolib/MessageLoop.h>

#include "LibraryLoopInGlib.h"
#include "UpdaterModel.h"
#include "WindowParts.h"

namespace TiloWindow {

class GtkUpdaterWindow {
 public:
  explicit GtkUpdaterWindow(GtkApplication* application);
  ~GtkUpdaterWindow();
  GtkUpdaterWindow(const GtkUpdaterWindow&) = delete;
  GtkUpdaterWindow& operator=(const GtkUpdaterWindow&) = delete;

  // Shows the window (again); the first time, the look for the bridge follows once it is up.
  void Present();

 private:
  void Build(GtkApplication* application);
  void Show(const WindowView& view);
  static void OnClicked(GtkButton* button, gpointer self);
  static gboolean OnCloseRequest(GtkWindow* window, gpointer self);
  static void OnDestroy(GtkWidget* widget, gpointer self);
  static void StartOnce(gpointer self);

  GtkWindow* window_ = nullptr;  // null once GTK has destroyed it
  std::array<GtkWidget*, kPartCount> parts_{};
  bool started_ = false;
  VexoLib::MessageWindow messages_;
  LibraryLoopInGlib loop_;
  std::unique_ptr<UpdaterModel> model_;
};

}  // namespace TiloWindow
