#include "TestImage.h"

#include <iostream>

namespace TiloUpdate {

// TILO_CARRIES_TEST_IMAGE comes from the build, which chose the image.
bool CarriesTestImage() { return TILO_CARRIES_TEST_IMAGE != 0; }

void AnnounceTestImage() {
  if (CarriesTestImage()) std::cerr << kTestImageNotice << '\n';
}

}  // namespace TiloUpdate
