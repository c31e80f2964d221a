// The listener subclasses the window: its procedure calls the previous one first and then,
// on the four device-change events, the worker. The message's lParam is never read.
#include "vexolib/DeviceMessageListener.h"

#include <mutex>
#include <stdexcept>

#include "../platform/Platform.h"

namespace VexoLib {

using platform::WindowProc;

struct DeviceMessageListener::Attachment {
  WindowProc previous;
  std::mutex mutex;
  DeviceMessageWorker worker;  // empty once the listener is gone
};

namespace {

bool SelectsEvent(std::uintptr_t wParam) {
  switch (static_cast<std::uint32_t>(wParam)) {
    case platform::kDbtDeviceArrival:
    case platform::kDbtDeviceRemovePending:
    case platform::kDbtDeviceRemoveComplete:
    case platform::kDbtConfigChanged:
      return true;
    default:
      return false;
  }
}

// The procedure installed on the window; a named type, so that the listener can tell whether
// it is still the window's current procedure when it detaches.
struct ListenerProc {
  std::shared_ptr<DeviceMessageListener::Attachment> attachment;

  std::intptr_t operator()(platform::WindowHandle window, std::uint32_t msg,
                           std::uintptr_t wParam, std::intptr_t lParam) const {
    const std::intptr_t result =
        attachment->previous ? attachment->previous(window, msg, wParam, lParam) : 0;
    if (msg == platform::kWmDeviceChange && SelectsEvent(wParam)) {
      DeviceMessageWorker worker;
      {
        std::lock_guard lock(attachment->mutex);
        worker = attachment->worker;
      }
      if (worker) worker();
    }
    return result;
  }
};

}  // namespace

DeviceMessageListener::DeviceMessageListener(WindowHandle form, DeviceMessageWorker fn)
    : window_(form), attachment_(std::make_shared<Attachment>()) {
  if (!fn) throw std::invalid_argument("A device-message listener needs a worker.");
  attachment_->worker = std::move(fn);
  attachment_->previous = platform::SubclassWindow(form, ListenerProc{attachment_});
  if (!attachment_->previous) {
    attachment_->worker = nullptr;
    throw std::invalid_argument("No such window to listen to.");
  }
}

DeviceMessageListener::~DeviceMessageListener() {
  {
    std::lock_guard lock(attachment_->mutex);
    attachment_->worker = nullptr;
  }
  // Put the previous procedure back, unless someone subclassed the window after us: then
  // their procedure stays, and ours, still in their chain, only passes messages on.
  WindowProc current = platform::SubclassWindow(window_, attachment_->previous);
  if (!current) return;  // the window is gone
  const auto* mine = current.target<ListenerProc>();
  if (mine == nullptr || mine->attachment != attachment_) {
    platform::SubclassWindow(window_, std::move(current));
  }
}

bool FollowHidChanges(WindowHandle window) {
  try {
    return platform::SubscribeToHidChanges(window);
  } catch (const platform::BindingError&) {
    return false;  // a system without the means: nothing will come
  }
}

}  // namespace VexoLib
