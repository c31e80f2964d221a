// hid.dll of the fake: the one call the library makes of it beside the walk.
#include "FakeState.h"

namespace VexoLib::testing {

namespace {
using State = FakeWindows::State;
using namespace w;
}  // namespace

namespace {

// HidD_GetSerialNumberString: the device's serial string and its NUL, when it has one and the
// buffer takes it (the call fails otherwise, as the HID class driver's does).
BOOLEAN VEXO_WINAPI GetSerialNumberString(HANDLE handle, void* buffer, ULONG bufferLength) {
  State& s = Current();
  const std::lock_guard lock(s.mutex);
  const auto* file = s.Find<State::File>(handle);
  if (file == nullptr) return Fail(FALSE, ERROR_INVALID_HANDLE) != FALSE ? 1 : 0;
  const FakeInterface* device = s.FindPresent(file->path);
  if (device == nullptr || device->serialNumber.empty()) return Fail(FALSE, ERROR_GEN_FAILURE) != FALSE ? 1 : 0;
  const std::u16string text = device->serialNumber + u'\0';
  if (buffer == nullptr || bufferLength < 2 * text.size()) return Fail(FALSE, ERROR_INVALID_USER_BUFFER) != FALSE ? 1 : 0;
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  for (std::size_t i = 0; i < text.size(); ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
  }
  return 1;
}

}  // namespace

const HidCalls& FakeWindows::Hid() {
  static const HidCalls calls{GetSerialNumberString};
  return calls;
}

}  // namespace VexoLib::testing
