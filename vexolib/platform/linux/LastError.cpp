// The last-error code, one per thread as on Windows.
#include "../Platform.h"

namespace VexoLib::platform {

namespace {
thread_local DWORD tlsLastError = ERROR_SUCCESS;
}

DWORD GetLastError() { return tlsLastError; }
void SetLastError(DWORD error) { tlsLastError = error; }

}  // namespace VexoLib::platform
