// The records that the emulations of the device-information calls fill (the simulated platform
// and the Linux backend), with the checks and layout of the system's own calls, so that a
// caller that gets them wrong fails here as it would on Windows.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "../Platform.h"

namespace VexoLib::platform::records {

constexpr DWORD ERROR_INVALID_DATA = 13;
constexpr DWORD ERROR_INVALID_USER_BUFFER = 1784;
constexpr GUID kHidInterfaceClass{
    0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

inline bool SameGuid(const GUID& a, const GUID& b) {
  return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

// The member index travels in Reserved, as the system keeps its own reference there.
inline void FillInterface(SP_DEVICE_INTERFACE_DATA& data, DWORD index) {
  data.InterfaceClassGuid = kHidInterfaceClass;
  data.Flags = 1;  // active
  data.Reserved = index;
}

inline void FillDevInfo(SP_DEVINFO_DATA& data, DWORD index) {
  data.ClassGuid = kHidInterfaceClass;
  data.DevInst = index + 1;
  data.Reserved = index;
}

// Hands out a property value: `claimed` (the value's size unless a test makes the platform
// lie) goes to requiredSize; a buffer smaller than what is copied is refused; never more than
// the buffer holds is written. Returns ERROR_SUCCESS or the error of the call.
inline DWORD CopyProperty(const std::vector<std::uint8_t>& value, DWORD claimed, BYTE* buffer,
                          DWORD bufferSize, DWORD* requiredSize, DWORD* regDataType) {
  const auto actual = static_cast<DWORD>(value.size());
  if (regDataType != nullptr) *regDataType = REG_MULTI_SZ;
  if (requiredSize != nullptr) *requiredSize = claimed;
  if (buffer == nullptr || bufferSize < std::min(claimed, actual)) {
    return ERROR_INSUFFICIENT_BUFFER;
  }
  // An empty value has no bytes to copy (and its data pointer may be null).
  if (const DWORD n = std::min(bufferSize, actual); n > 0) std::memcpy(buffer, value.data(), n);
  return ERROR_SUCCESS;
}

// The size of the detail record that holds `path`.
inline DWORD DetailSizeFor(std::u16string_view path) {
  return static_cast<DWORD>(kDetailPathOffset + (path.size() + 1) * sizeof(WCHAR));
}

// Fills a detail record with `path` from byte 4, after the checks the system makes: the size
// query (no record), the fixed part and its cbSize, then room for the path. `fillFails`: a
// test's platform that passes the checks and then fails to fill the record.
inline DWORD FillDetail(std::u16string_view path, DWORD claimed,
                        SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail, DWORD detailSize,
                        DWORD* requiredSize, bool fillFails = false) {
  if (requiredSize != nullptr) *requiredSize = claimed;
  if (detail == nullptr) return ERROR_INSUFFICIENT_BUFFER;
  if (detailSize < kDetailDataCbSize || detail->cbSize != kDetailDataCbSize) {
    return ERROR_INVALID_USER_BUFFER;
  }
  if (detailSize < DetailSizeFor(path)) return ERROR_INSUFFICIENT_BUFFER;
  if (fillFails) return ERROR_GEN_FAILURE;
  auto* bytes = reinterpret_cast<std::uint8_t*>(detail);
  std::memcpy(bytes + kDetailPathOffset, path.data(), path.size() * sizeof(WCHAR));
  std::memset(bytes + kDetailPathOffset + path.size() * sizeof(WCHAR), 0, sizeof(WCHAR));
  return ERROR_SUCCESS;
}

// A registration for device-interface notifications the system would accept: a window as the
// recipient and a device-interface filter record of its own size.
inline bool IsWindowRegistration(HANDLE recipient, const void* notificationFilter, DWORD flags) {
  const auto* filter = static_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(notificationFilter);
  return recipient != nullptr && filter != nullptr && flags == DEVICE_NOTIFY_WINDOW_HANDLE &&
         filter->dbcc_size == sizeof(DEV_BROADCAST_DEVICEINTERFACE_W) &&
         filter->dbcc_devicetype == DBT_DEVTYP_DEVICEINTERFACE;
}

}  // namespace VexoLib::platform::records
