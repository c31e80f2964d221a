// VexoDevice: the Vexo USB HID bridge and the Tilo ZE unit behind it.
//
// A host creates one device object, calls Init once with the device identifier
// ("Vid_04d8&Pid_f1c5" for the Vexo bridge) and its window (or nullptr), loads a firmware
// image with OpenTiloHEXFile, programs it with TiloProgram, and calls Final once at the end.
// A windowed host also exchanges 64-byte messages, follows the device through DeviceChange
// and receives the events below from the update timer, whose ticks its message loop
// dispatches. The object may be destroyed at any moment: its destructor stops and joins every
// thread, worker and timer it started.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ComponentModel.h"
#include "DeviceEvents.h"
#include "Export.h"
#include "ProgrammingReport.h"
#include "TextSink.h"

namespace VexoLib {

struct HexFileCheck;

// The identifier of the Vexo bridge among the HID devices: what Init and InitAt are given to
// find it (a part of its first hardware ID, matched without regard to case).
inline constexpr const char* kVexoDeviceId = "Vid_04d8&Pid_f1c5";

// A host window; nullptr means none.
using WindowHandle = void*;
// A byte array with identity: the getters hand out the array itself.
using ByteArray = std::shared_ptr<std::vector<std::uint8_t>>;

// ReadRequestOutcome: how the last read request ended.
inline constexpr std::int32_t kReadUnderWay = 0;     // under way, or none was started
inline constexpr std::int32_t kReadAnswered = 1;     // the answer is in RD_PACKET
inline constexpr std::int32_t kReadNoAnswer = 2;     // the request went out, no answer came
inline constexpr std::int32_t kReadNotSent = 3;      // the request did not go out
inline constexpr std::int32_t kReadGivenUp = 4;      // a blocking ReadRequest stopped waiting

class VEXOLIB_API VexoDevice : public Component {
 public:
  VexoDevice();
  explicit VexoDevice(IContainer& container);
  ~VexoDevice() override;
  VexoDevice(const VexoDevice&) = delete;
  VexoDevice& operator=(const VexoDevice&) = delete;

  using Component::Dispose;

  // ---- lifecycle ----
  // Finds the device, test-opens it, asks it for its target information; true when it is
  // attached and runs its application. DeviceLastError tells why not.
  bool Init(const std::string& uuid, WindowHandle parent);
  // The same for one chosen interface, when several bridges are attached: only the interface
  // at `path` (as the system lists it, see <vexolib/BridgeSurvey.h>) is taken, and only while
  // its first hardware ID contains `uuid`; DeviceChange keeps to it too. A path that is not
  // listed is a device not found. Throws std::invalid_argument for an empty path.
  bool InitAt(const std::string& uuid, const std::string& path, WindowHandle parent);
  // Stops the supervision worker and releases the memory image. Always true.
  bool Final();

  // ---- firmware ----
  // Loads Intel HEX records into the memory image; false at the first bad line.
  bool OpenTiloHEXFile(std::span<const std::string> code);
  // The same for Intel HEX text read from `text` one line at a time (a line ends at LF, CR LF
  // or CR), with no more of the text in memory than a few blocks and the image; also false
  // when the stream fails before its end. <vexolib/HexFileCheck.h> looks at such text first.
  bool OpenTiloHEXFile(std::istream& text);
  // Replaces the memory image with the one a check of such text made (<vexolib/HexFileCheck.h>),
  // without reading the text again: the image OpenTiloHEXFile of that text gives an object
  // fresh from Init. False, and nothing changed, when the check did not load, or before Init
  // and after Final.
  bool OpenTiloImage(const HexFileCheck& checked);
  // Programs the memory image into the Tilo unit. 1: the device is not in application mode;
  // -2: the previous run still runs; 0: started (non-blocking) or completed (blocking);
  // -1: a blocking run failed or was abandoned after 600 s.
  std::int32_t TiloProgram(bool blocking);
  // How the last programming run of this object went: where it stopped and why, the packets
  // the unit answered. Complete once the run has ended (TiloProgram(true) has returned, or the
  // end of a run started with TiloProgram(false) has been announced); all None before a run.
  [[nodiscard]] ProgrammingReport LastProgrammingReport() const;

  // Gives this object's text to `sink` instead of standard output and the debugger channel
  // (<vexolib/TextSink.h>); an empty one gives it back to those. A programming run keeps the
  // sink it started with.
  void SetTextSink(TextSink sink);

  // ---- message exchanges (WR_PACKET out; ReadRequest also collects RD_PACKET) ----
  std::int32_t WriteRequest(bool blocking);
  std::int32_t ReadRequest(bool blocking);
  // The outcome of the last read request this object started (kReadUnderWay ... kReadGivenUp),
  // as its thread recorded it: the supervision worker's settling does not change it.
  [[nodiscard]] std::int32_t ReadRequestOutcome() const;
  // The bridge's commands, each one blocking exchange once the device counts as attached: Ping
  // (0x99) and TiloBye (0x35) write their message, UpdateTilo (0x34) writes it and reads the
  // answer. Each is true only when its exchange completed (the report went out; for UpdateTilo
  // the answer came back), false when the device is not attached, the exchange could not start
  // or it failed or was given up.
  bool Ping();
  bool UpdateTilo();
  bool TiloBye();

  // ---- device arrival and removal: call on WM_DEVICECHANGE ----
  void DeviceChange();

  // ---- properties ----
  [[nodiscard]] WindowHandle ParentControl() const;
  [[nodiscard]] std::int32_t PACKET_SIZE() const;
  [[nodiscard]] ByteArray WR_PACKET() const;
  // Holds `packet` by reference. Elements 0 to 63 are sent; an array shorter than 64 is read
  // no further than its end and the missing bytes go out as 0.
  void WR_PACKET(ByteArray packet);
  [[nodiscard]] ByteArray RD_PACKET() const;
  [[nodiscard]] bool IsBusy() const;
  [[nodiscard]] std::string DEVICE_ID() const;
  [[nodiscard]] bool IsDeviceAttached() const;
  // True when the last Init or DeviceChange found the device held by another program's
  // programming run (Init then returns false with DeviceLastError 2), or when a programming
  // run of this object found it so as it began (the run then fails without sending anything);
  // that program's update is not disturbed.
  [[nodiscard]] bool IsDeviceInUse() const;
  // Reads and clears the last error code.
  std::int32_t DeviceLastError();
  [[nodiscard]] std::int32_t RunningMode() const;
  [[nodiscard]] std::string FirmwareVersion() const;

  // ---- events, raised on the thread that called Init, by its message loop ----
  // OnDeviceStatusChanged: 1 attached in application mode, -1 in another mode, 0 detached.
  void add_OnDeviceStatusChanged(const DeviceStatusEventHandler& handler);
  void remove_OnDeviceStatusChanged(const DeviceStatusEventHandler& handler);
  // OnNewNotification: during a programming run, source 4 with its phase and source 5 with the
  // program packets answered, then source 2 with the per-cent of packet positions walked, each
  // raised when it changes; after a run started with TiloProgram(false), source 3 once with
  // how it ended (<vexolib/DeviceEvents.h>).
  void add_OnNewNotification(const NewNotificationEventHandler& handler);
  void remove_OnNewNotification(const NewNotificationEventHandler& handler);
  // OnMessageReceived: each answer of a read request, as its own 64-byte copy.
  void add_OnMessageReceived(const MessageReceivedEventHandler& handler);
  void remove_OnMessageReceived(const MessageReceivedEventHandler& handler);

  struct State;  // the device object's fields; internal to the library

 protected:
  void raise_OnDeviceStatusChanged(Component& sender, const DeviceStatusEventArgs& e);
  void raise_OnNewNotification(Component& sender, const NewNotificationEventArgs& e);
  void raise_OnMessageReceived(Component& sender, const MessageReceivedEventArgs& e);
  void Dispose(bool disposing) override;

 private:
  friend struct DeviceAccess;
  std::shared_ptr<State> d_;
};

}  // namespace VexoLib
