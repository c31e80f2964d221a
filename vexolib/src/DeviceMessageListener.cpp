// The listener subclasses the window: its procedure calls the previous one first and then,
// on the four device-change events, the worker. The message's lParam is never read.
#include "vexolib/DeviceMessageListener.h"

#include <mutex>
#include <stdexcept>

#include "../platform/Platform.h"

namespace VexoLib {

using namespace platform;

struct DeviceMessageListener::Attachment {
  WindowProc previous;
  std::mutex mutex;
  DeviceMessageWorker worker;  // empty once the listener is gone
};

namespace {

bool SelectsEvent(WPARAM wParam) {
  switch (static_cast<DWORD>(wParam)) {
    case DBT_DEVICEARRIVAL:
    case DBT_DEVICEREMOVEPENDING:
    case DBT_DEVICEREMOVECOMPLETE:
    case DBT_CONFIGCHANGED:
      return true;
    default:
      return false;
  }
}

// The procedure installed on the window; a named type, so that the listener can tell whether
// it is still the window's current procedure when it detaches.
struct ListenerProc {
  std::shared_ptr<DeviceMessageListener::Attachment> attachment;

  LRESULT operator()(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) const {
    const LRESULT result = attachment->previous ? attachment->previous(window, msg, wParam, lParam) : 0;
    if (msg == WM_DEVICECHANGE && SelectsEvent(wParam)) {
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
  attachment_->previous = SubclassWindowUM(form, ListenerProc{attachment_});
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
  WindowProc current = SubclassWindowUM(window_, attachment_->previous);
  if (!current) return;  // the window is gone
  const auto* mine = current.target<ListenerProc>();
  if (mine == nullptr || mine->attachment != attachment_) {
    SubclassWindowUM(window_, std::move(current));
  }
}

}  // namespace VexoLib
