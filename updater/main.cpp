// TILO_ZE_update: rewrites the firmware of the Tilo ZE unit through the Vexo bridge.
#include "TestImage.h"
#include "console/StandardConsole.h"
#include "flow/UpdateFlow.h"

int main() {
  TiloUpdate::AnnounceTestImage();
  TiloUpdate::StandardConsole console;
  return TiloUpdate::Main(console);
}
