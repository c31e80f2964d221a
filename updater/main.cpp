// TILO_ZE_update: rewrites the firmware of the Tilo ZE unit through the Vexo bridge.
#include "TestImage.h"
#include "console/StandardConsole.h"
#include "flow/UpdateFlow.h"
#include "process/StandardStreams.h"

int main() {
  // Without its standard streams the program could not even say why it stopped; nothing has
  // touched a device yet.
  if (!Process::KeepStandardStreamsOpen()) return 1;
  TiloUpdate::AnnounceTestImage();
  TiloUpdate::StandardConsole console;
  return TiloUpdate::Main(console);
}
