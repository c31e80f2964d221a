#include "../platform/Platform.h"
#include "DeviceOps.h"

namespace VexoLib {

using namespace platform;

bool TestOpen(const DetailRecord* record) {
  const std::u16string path = record != nullptr ? record->DevicePath() : std::u16string();
  constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE write = CreateFileW(path.c_str(), GENERIC_WRITE, kShare, nullptr, OPEN_EXISTING, 0, nullptr);
  if (GetLastError() != ERROR_SUCCESS) {
    if (write != InvalidHandle()) CloseHandle(write);
    return false;
  }
  HANDLE read = CreateFileW(path.c_str(), GENERIC_READ, kShare, nullptr, OPEN_EXISTING, 0, nullptr);
  if (GetLastError() != ERROR_SUCCESS) {
    if (read != InvalidHandle()) CloseHandle(read);
    CloseHandle(write);
    return false;
  }
  CloseHandle(write);
  CloseHandle(read);
  return true;
}

}  // namespace VexoLib
