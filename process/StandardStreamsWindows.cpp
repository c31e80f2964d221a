#include "StandardStreams.h"

namespace Process {

// A handle Windows gives a file is never one of the standard handles, open or not.
bool KeepStandardStreamsOpen() { return true; }

}  // namespace Process
