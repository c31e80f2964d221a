// A programming run's hold on one HID interface against other processes: a named mutex derived
// from the device path, which every VexoLib process on the machine looks at before it opens
// that interface. The process that holds it is not held off (common/OwnClaims).
#pragma once

#include <memory>
#include <string>

#include "../Platform.h"
#include "SystemCalls.h"
#include "UniqueHandle.h"

namespace VexoLib::platform::win32 {

// "Global\VexoLib.bridge.<hash>": one name per interface whatever the path's letter case, in
// the namespace that every session of the machine shares.
std::u16string ClaimName(const std::string& path);

class BridgeClaim {
 public:
  // `mutex` is held by the calling thread, or none for a claim that rides on one this process
  // already holds.
  BridgeClaim(const Kernel32Calls& k, UniqueHandle mutex, std::string path);
  // Releases the mutex; on the thread that claimed it, which owns it.
  ~BridgeClaim();
  BridgeClaim(const BridgeClaim&) = delete;
  BridgeClaim& operator=(const BridgeClaim&) = delete;

 private:
  const Kernel32Calls& k_;
  UniqueHandle mutex_;
  std::string path_;
};

struct BridgeClaimed {
  std::unique_ptr<BridgeClaim> claim;  // set exactly when error is None
  HidOpenError error = HidOpenError::Failed;
};

// Busy when another process holds the interface.
BridgeClaimed ClaimBridge(const Kernel32Calls& k, const std::string& path);

// Whether another process holds the interface. Taking the mutex is the only way to look; it is
// given back at once.
bool AnotherProcessClaims(const Kernel32Calls& k, const std::string& path);

}  // namespace VexoLib::platform::win32
