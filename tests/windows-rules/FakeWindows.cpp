// The fake machine: what a test sets up, and what it reads back afterwards.
#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "FakeState.h"

namespace VexoLib::testing {

namespace {
// Keeps the state of one fake Windows machine and the test's side of it. Setters such as Plug,
// SendReport and SetWriteTiming fill tables in State, and the readers hand back what was recorded
// there. This pointer leads to the State of the live FakeWindows, so code without an instance can
// reach it through Current(). The FakeWindows methods lock the State's mutex; the State helpers
// defined here take no lock, so their callers must hold it. Paths are compared in lower case,
// mutex names exactly as given.
std::atomic<FakeWindows::State*> gCurrent{nullptr};
}  // namespace

FakeWindows::State& Current() {
  FakeWindows::State* state = gCurrent.load();
  if (state == nullptr) throw std::logic_error("a system call reached the fake outside a test");
  return *state;
}

// One value per thread, as with GetLastError, returned by reference so that it can be read and
// set. Nothing here resets it when a new FakeWindows is made.
w::DWORD& LastError() {
  thread_local w::DWORD error = 0;
  return error;
}

// Folds only A to Z, so 'H' (0x48) becomes 'h' (0x68) while a letter such as U+00C7 stays as it
// is.
std::u16string Lower(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + (u'a' - u'A'));
  }
  return text;
}

// ---- State -----------------------------------------------------------------------------------

w::HANDLE FakeWindows::State::Add(Object object) {
  // The number moves on by 4 with each object and is not handed out again here, so a handle kept
  // after its close does not come to name a later object.
  const std::uintptr_t handle = nextHandle;
  nextHandle += 4;
  objects.emplace(handle, std::move(object));
  return reinterpret_cast<w::HANDLE>(handle);
}

// The pointer leads into the State's own tables and a later Plug may move them, so use it only
// while the mutex is held. With equal paths the first present interface wins; the endless one is
// tried last.
const FakeInterface* FakeWindows::State::FindPresent(const std::u16string& path) const {
  const std::u16string wanted = Lower(path);
  for (const auto& i : interfaces) {
    if (i.present && Lower(i.path) == wanted) return &i;
  }
  if (endless && endless->present && Lower(endless->path) == wanted) return &*endless;
  return nullptr;
}

Timing FakeWindows::State::WriteTiming(const std::u16string& path) const {
  auto it = writeTimings.find(Lower(path));
  return it == writeTimings.end() ? Timing::AtOnce : it->second;
}

// Both the file and the OVERLAPPED must match, since one handle can have several transfers. An
// ended transfer that is still in the list is passed over.
FakeWindows::State::Transfer* FakeWindows::State::PendingFor(w::HANDLE file,
                                                              const w::OVERLAPPED* overlapped) {
  for (auto& t : transfers) {
    if (t.file == file && t.overlapped == overlapped && !t.ended) return &t;
  }
  return nullptr;
}

FakeWindows::State::Transfer* FakeWindows::State::PendingOnEvent(w::HANDLE event) {
  for (auto& t : transfers) {
    // A transfer started without an OVERLAPPED has no event, hence the null check before hEvent is
    // read.
    if (!t.ended && t.overlapped != nullptr && t.overlapped->hEvent == event) return &t;
  }
  return nullptr;
}

// Ends a transfer: moves the data, marks the end, then reports it through the OVERLAPPED and its
// event. Data moves only on ERROR_SUCCESS, so a failed or cancelled read leaves the caller's
// buffer as it was and such a write adds nothing to `written`.
void FakeWindows::State::Complete(Transfer& t, w::DWORD error) {
  if (error == w::ERROR_SUCCESS) {
    if (t.read) {
      // A 3-byte report read into a larger buffer copies 3 bytes, gives a count of 3 and leaves
      // the rest of the buffer alone; a report longer than the buffer is cut to its size.
      const std::size_t n = std::min<std::size_t>(t.size, t.report.size());
      std::copy_n(t.report.begin(), n, static_cast<std::uint8_t*>(t.buffer));
      t.transferred = static_cast<w::DWORD>(n);
    } else {
      // Taken from the caller's buffer now, as the device reads it during the transfer.
      const auto* bytes = static_cast<const std::uint8_t*>(t.buffer);
      // The lookup gives null once the file handle is closed; the bytes are then still recorded,
      // under a fallback key.
      const File* file = Find<File>(t.file);
      written[file != nullptr ? file->path : u""].emplace_back(bytes, bytes + t.size);
      t.transferred = t.size;
    }
  }
  t.ended = true;
  t.error = error;
  if (t.overlapped != nullptr) {
    // Holds the Win32 error itself, where Windows keeps an NTSTATUS.
    t.overlapped->Internal = error;
    t.overlapped->InternalHigh = t.transferred;
    if (auto* event = Find<Event>(t.overlapped->hEvent)) {
      event->set = true;
    } else if (t.overlapped->hEvent != nullptr) {
      violations.emplace_back("a transfer ended after its event was closed");
    }
  }
  // Wakes every waiter, since several threads may be waiting for different conditions.
  changed.notify_all();
}

// ---- FakeWindows -----------------------------------------------------------------------------

FakeWindows::FakeWindows() : state_(std::make_unique<State>()) {
  State* expected = nullptr;
  // The exchange succeeds only from null, so a second instance throws without displacing the
  // first. Its destructor does not run after that throw, so the first stays reachable.
  if (!gCurrent.compare_exchange_strong(expected, state_.get())) {
    throw std::logic_error("one FakeWindows at a time");
  }
}

// Runs before state_ is freed, so a call that comes later throws in Current() instead of finding a
// dead State. Threads using the fake must have finished by then.
FakeWindows::~FakeWindows() { gCurrent.store(nullptr); }

void FakeWindows::Plug(FakeInterface interface) {
  const std::lock_guard lock(state_->mutex);
  state_->interfaces.push_back(std::move(interface));
}

void FakeWindows::ListWithoutEnd(FakeInterface interface) {
  const std::lock_guard lock(state_->mutex);
  state_->endless = std::move(interface);
}

void FakeWindows::OpenElsewhere(const std::u16string& path, w::DWORD access, w::DWORD share) {
  const std::lock_guard lock(state_->mutex);
  // Kept apart from the test's own handles, so OpenFiles does not count it and SendReport does not
  // deliver to it.
  state_->filesElsewhere.push_back(State::File{Lower(path), access, share, 0, {}});
}

void FakeWindows::SendReport(const std::u16string& path, const std::vector<std::uint8_t>& report,
                             Timing timing) {
  const std::lock_guard lock(state_->mutex);
  for (auto& [handle, object] : state_->objects) {
    auto* file = std::get_if<State::File>(&object);
    // Each matching handle queues its own copy. With no reader open the report is dropped, so
    // tests open the reader first.
    if (file != nullptr && file->path == Lower(path) && (file->access & w::GENERIC_READ) != 0) {
      file->reports.push_back({report, timing});
    }
  }
}

void FakeWindows::SetWriteTiming(const std::u16string& path, Timing timing) {
  const std::lock_guard lock(state_->mutex);
  state_->writeTimings[Lower(path)] = timing;
}

void FakeWindows::BlockTimedWaits() {
  const std::lock_guard lock(state_->mutex);
  state_->blockTimedWaits = true;
}

void FakeWindows::HoldSynchronousWritesAtEntry() {
  const std::lock_guard lock(state_->mutex);
  state_->holdWritesAtEntry = true;
}

void FakeWindows::HoldMutexElsewhere(const std::u16string& name) {
  const std::lock_guard lock(state_->mutex);
  auto& m = state_->mutexes[name];
  m.ownedElsewhere = true;
  ++m.handlesElsewhere;
}

void FakeWindows::AbandonMutexElsewhere(const std::u16string& name) {
  const std::lock_guard lock(state_->mutex);
  auto& m = state_->mutexes[name];
  m.ownedElsewhere = false;
  m.abandoned = true;
  // Keeps at least one foreign handle: a count of 0 becomes 1, while a 1 left by
  // HoldMutexElsewhere stays 1.
  m.handlesElsewhere = std::max(m.handlesElsewhere, 1);
}

void FakeWindows::DenyMutex(const std::u16string& name) {
  const std::lock_guard lock(state_->mutex);
  auto& m = state_->mutexes[name];
  m.denied = true;
  m.ownedElsewhere = true;
  m.handlesElsewhere = std::max(m.handlesElsewhere, 1);
}

w::HWND FakeWindows::NewWindow() {
  const std::lock_guard lock(state_->mutex);
  return state_->Add(State::Window{});
}

bool FakeWindows::HidArrivalReaches(w::HWND window) const {
  constexpr w::DWORD kAllInterfaceClasses = 0x4;
  const std::lock_guard lock(state_->mutex);
  for (const auto& [handle, object] : state_->objects) {
    const auto* r = std::get_if<State::Registration>(&object);
    if (r == nullptr || r->window != window) continue;
    // Zeroed first, so a registered filter shorter than the structure leaves the missing fields
    // zero instead of undefined.
    w::DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    std::copy_n(r->filter.begin(), std::min(r->filter.size(), sizeof filter),
                reinterpret_cast<std::uint8_t*>(&filter));
    // With the all-classes flag set, the class GUID in the filter does not matter.
    if ((r->flags & kAllInterfaceClasses) != 0 || filter.dbcc_classguid == w::kHidInterfaceClass) {
      return true;
    }
  }
  return false;
}

std::vector<CreateFileCall> FakeWindows::CreateFileCalls() const {
  const std::lock_guard lock(state_->mutex);
  return state_->createFileCalls;
}

std::vector<ClassDevsCall> FakeWindows::ClassDevsCalls() const {
  const std::lock_guard lock(state_->mutex);
  return state_->classDevsCalls;
}

std::vector<MessageBoxCall> FakeWindows::MessageBoxes() const {
  const std::lock_guard lock(state_->mutex);
  return state_->boxes;
}

std::vector<w::DWORD> FakeWindows::TransferWaits() const {
  const std::lock_guard lock(state_->mutex);
  return state_->transferWaits;
}

int FakeWindows::CancelCalls() const {
  const std::lock_guard lock(state_->mutex);
  return state_->cancelCalls;
}

int FakeWindows::TransfersInFlight() const {
  const std::lock_guard lock(state_->mutex);
  // Ended transfers count too, because Complete leaves them in the list.
  return static_cast<int>(state_->transfers.size());
}

std::vector<std::vector<std::uint8_t>> FakeWindows::Written(const std::u16string& path) const {
  const std::lock_guard lock(state_->mutex);
  auto it = state_->written.find(Lower(path));
  return it == state_->written.end() ? std::vector<std::vector<std::uint8_t>>{} : it->second;
}

bool FakeWindows::MutexExists(const std::u16string& name) const {
  const std::lock_guard lock(state_->mutex);
  return state_->mutexes.count(name) != 0;
}

bool FakeWindows::MutexHeld(const std::u16string& name) const {
  const std::lock_guard lock(state_->mutex);
  auto it = state_->mutexes.find(name);
  // An abandoned mutex exists but is not held, unless someone has taken it since.
  return it != state_->mutexes.end() && (it->second.owner || it->second.ownedElsewhere);
}

std::vector<std::u16string> FakeWindows::MutexNames() const {
  const std::lock_guard lock(state_->mutex);
  std::vector<std::u16string> names;
  for (const auto& [name, m] : state_->mutexes) names.push_back(name);
  return names;
}

int FakeWindows::OpenFiles() const {
  const std::lock_guard lock(state_->mutex);
  return state_->Count<State::File>();
}

int FakeWindows::OpenEvents() const {
  const std::lock_guard lock(state_->mutex);
  return state_->Count<State::Event>();
}

int FakeWindows::OpenMutexHandles() const {
  const std::lock_guard lock(state_->mutex);
  return state_->Count<State::MutexHandle>();
}

int FakeWindows::OpenSets() const {
  const std::lock_guard lock(state_->mutex);
  return state_->Count<State::Set>();
}

std::vector<std::string> FakeWindows::Violations() const {
  const std::lock_guard lock(state_->mutex);
  return state_->violations;
}

void FakeWindows::AwaitPendingTransfer(const std::u16string& path) const {
  std::unique_lock lock(state_->mutex);
  const std::u16string wanted = Lower(path);
  state_->AwaitOrGiveUp(
      lock,
      [&] {
        // The counter carries no path, so a write held at its entry satisfies the wait whatever
        // path was asked for.
        if (state_->writesAtEntry > 0) return true;
        return std::any_of(state_->transfers.begin(), state_->transfers.end(), [&](const auto& t) {
          const auto* file = state_->Find<State::File>(t.file);
          return !t.ended && file != nullptr && file->path == wanted;
        });
      },
      "the test waited for a transfer that never started");
}

}  // namespace VexoLib::testing
