// TILO_ZE_updater: the Tilo ZE update in a window (GTK 4), for end users. It carries the same
// firmware image as TILO_ZE_update.
#include <gtk/gtk.h>

#include <memory>

#include "GtkUpdaterWindow.h"
#include "TestImage.h"
#include "process/StandardStreams.h"

namespace {

// The application's window; one, however often the program is started meanwhile.
std::unique_ptr<TiloWindow::GtkUpdaterWindow> gWindow;

void OnActivate(GtkApplication* application, gpointer) {
  if (!gWindow) gWindow = std::make_unique<TiloWindow::GtkUpdaterWindow>(application);
  gWindow->Present();
}

}  // namespace

int main(int argc, char** argv) {
  // The library never gives a device a standard stream's descriptor; nothing has touched one yet.
  if (!Process::KeepStandardStreamsOpen()) return 1;
  TiloUpdate::AnnounceTestImage();
  GtkApplication* application = gtk_application_new("org.tiloze.Updater", G_APPLICATION_DEFAULT_FLAGS);
  g_signal_connect(application, "activate", G_CALLBACK(OnActivate), nullptr);
  const int status = g_application_run(G_APPLICATION(application), argc, argv);
  gWindow.reset();
  g_object_unref(application);
  return status;
}
