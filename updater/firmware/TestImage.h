// Whether HexCode::Lines holds the in-tree test image rather than the Tilo ZE firmware: a build
// that was not given the real image (VEXO_FIRMWARE_HEX) carries the test image, and its programs
// say so, since written to a unit it would replace the firmware with code that does not run.
#pragma once

namespace TiloUpdate {

inline constexpr const char* kTestImageNotice =
    "this build carries a test image, not the Tilo ZE firmware";

bool CarriesTestImage();

// Writes kTestImageNotice as one line to standard error when the build carries the test image;
// standard output is the console dialogue's alone.
void AnnounceTestImage();

}  // namespace TiloUpdate
