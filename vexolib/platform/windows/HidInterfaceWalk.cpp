#include "HidInterfaceWalk.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "UniqueHandle.h"
#include "Utf16.h"

namespace VexoLib::platform::win32 {

namespace {

// The present HID interfaces. Not looked at: a set that failed makes the first
// SetupDiEnumDeviceInterfaces fail, which ends the walk.
UniqueDeviceInfoList PresentHidInterfaces(const SetupApiCalls& api) {
  return {api, api.GetClassDevsW(&kHidInterfaceClass, nullptr, nullptr,
                                 DIGCF_PRESENT | DIGCF_DEVICEINTERFACE)};
}

// UTF-16 little-endian units of `bytes[begin, end)`, up to the first NUL.
std::u16string UnitsUpToNul(const std::vector<BYTE>& bytes, std::size_t begin, std::size_t end) {
  std::u16string units;
  for (std::size_t at = begin; at + 1 < end; at += 2) {
    const auto unit = static_cast<char16_t>(bytes[at] | bytes[at + 1] << 8);
    if (unit == u'\0') break;
    units.push_back(unit);
  }
  return units;
}

// A REG_MULTI_SZ value: strings each ended by a NUL, the list by an empty one. A value cut
// short keeps the string it was cut in.
std::vector<std::string> SplitMultiString(const std::vector<BYTE>& bytes) {
  std::vector<std::string> strings;
  for (std::size_t at = 0; at + 1 < bytes.size();) {
    const std::u16string one = UnitsUpToNul(bytes, at, bytes.size());
    if (one.empty()) break;
    strings.push_back(Utf16ToUtf8(one));
    at += (one.size() + 1) * 2;
  }
  return strings;
}

std::vector<std::string> HardwareIds(const SetupApiCalls& api, HDEVINFO set,
                                     SP_DEVINFO_DATA& device) {
  DWORD required = 0;
  api.GetDeviceRegistryPropertyW(set, &device, SPDRP_HARDWAREID, nullptr, nullptr, 0, &required);
  if (required == 0) return {};
  std::vector<BYTE> value(required);  // zero-filled: what the system does not write holds no ID
  if (api.GetDeviceRegistryPropertyW(set, &device, SPDRP_HARDWAREID, nullptr, value.data(),
                                     required, nullptr) == FALSE) {
    return {};
  }
  return SplitMultiString(value);
}

// The interface's path, and its own device in `device` (cbSize set by the caller); both are
// left empty when the record could not be filled.
std::string DevicePath(const SetupApiCalls& api, HDEVINFO set,
                       SP_DEVICE_INTERFACE_DATA& interfaceData, SP_DEVINFO_DATA& device) {
  DWORD required = 0;
  api.GetDeviceInterfaceDetailW(set, &interfaceData, nullptr, 0, &required, nullptr);
  // Room for at least the fixed part, so that cbSize can be written whatever was reported.
  const std::size_t size = std::max<std::size_t>(required, kDetailDataCbSize);
  std::vector<BYTE> record(size);
  std::memcpy(record.data(), &kDetailDataCbSize, sizeof kDetailDataCbSize);
  // The system fills it as its own record type; vector storage from operator new is aligned
  // for that.
  auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(record.data());
  if (api.GetDeviceInterfaceDetailW(set, &interfaceData, detail, static_cast<DWORD>(size),
                                    nullptr, &device) == FALSE) {
    return {};  // listed, and never opened
  }
  return Utf16ToUtf8(UnitsUpToNul(record, kDetailPathOffset, size));
}

}  // namespace

namespace {

// A REG_SZ property of the device; empty when it has none.
std::string TextProperty(const SetupApiCalls& api, HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property) {
  DWORD required = 0;
  api.GetDeviceRegistryPropertyW(set, &device, property, nullptr, nullptr, 0, &required);
  if (required == 0 || required > 4096) return {};
  std::vector<BYTE> value(required);
  if (api.GetDeviceRegistryPropertyW(set, &device, property, nullptr, value.data(), required, nullptr) ==
      FALSE) {
    return {};
  }
  return Utf16ToUtf8(UnitsUpToNul(value, 0, value.size()));
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The serial string the HID class driver reports for the device at `path`.
std::string SerialNumber(const Kernel32Calls& kernel, const HidCalls& hid, const std::string& path) {
  const std::u16string wide = Utf8ToUtf16(path);
  // No access asked: a query that works while another program has the device open.
  const UniqueHandle handle(kernel, kernel.CreateFileW(wide.c_str(), 0,
                                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                       OPEN_EXISTING, 0, nullptr));
  if (!handle.Valid()) return {};
  // The USB limit of a string descriptor: 126 UTF-16 units, and room for the NUL.
  std::vector<BYTE> buffer(256, 0);
  const bool told =
      hid.GetSerialNumberString(handle.Get(), buffer.data(), static_cast<ULONG>(buffer.size() - 2)) != 0;
  return told ? Utf16ToUtf8(UnitsUpToNul(buffer, 0, buffer.size())) : std::string();
}

}  // namespace

HidIdentity IdentifyHidInterface(const SetupApiCalls& api, const Kernel32Calls& kernel, const HidCalls& hid,
                                 const std::string& path, std::uint32_t passLimit) {
  HidIdentity identity;
  if (path.empty()) return identity;
  const UniqueDeviceInfoList list = PresentHidInterfaces(api);
  const std::string wanted = Lower(path);
  for (DWORD index = 0; index < passLimit; ++index) {
    SP_DEVICE_INTERFACE_DATA interfaceData{};
    interfaceData.cbSize = kInterfaceDataCbSize;
    if (api.EnumDeviceInterfaces(list.Get(), nullptr, &kHidInterfaceClass, index, &interfaceData) == FALSE) {
      return identity;  // not listed
    }
    SP_DEVINFO_DATA device{};
    device.cbSize = kDevInfoDataCbSize;
    try {
      if (Lower(DevicePath(api, list.Get(), interfaceData, device)) != wanted) continue;
      identity.location = TextProperty(api, list.Get(), device, SPDRP_LOCATION_INFORMATION);
      identity.serialNumber = SerialNumber(kernel, hid, path);
    } catch (const std::bad_alloc&) {
    }
    return identity;
  }
  return identity;
}

std::vector<HidInterface> WalkHidInterfaces(const SetupApiCalls& api, std::uint32_t passLimit) {
  const UniqueDeviceInfoList list = PresentHidInterfaces(api);
  std::vector<HidInterface> found;
  for (DWORD index = 0; index < passLimit; ++index) {
    SP_DEVICE_INTERFACE_DATA interfaceData{};
    interfaceData.cbSize = kInterfaceDataCbSize;
    if (api.EnumDeviceInterfaces(list.Get(), nullptr, &kHidInterfaceClass, index,
                                 &interfaceData) == FALSE) {
      break;  // ERROR_NO_MORE_ITEMS after the last one, or any other failure
    }
    // The hardware IDs are those of the device the detail record names, not of the device
    // at the same index: a set whose devices and interfaces do not pair by index (Wine keeps
    // an unplugged device and drops only its interface) would otherwise give one device's
    // interface another device's IDs, and an update could go to the wrong device.
    // Without a path the interface cannot be opened, whichever IDs it shows, so the device of
    // the same index may stand in for the one the record would have named.
    SP_DEVINFO_DATA device{};
    device.cbSize = kDevInfoDataCbSize;
    try {
      HidInterface entry;
      entry.path = DevicePath(api, list.Get(), interfaceData, device);
      const bool deviceKnown =
          !entry.path.empty() || api.EnumDeviceInfo(list.Get(), index, &device) != FALSE;
      if (deviceKnown) entry.hardwareIds = HardwareIds(api, list.Get(), device);
      found.push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
      break;  // sizes the heap cannot hold: the interfaces so far are what can be told
    }
  }
  return found;
}

}  // namespace VexoLib::platform::win32
