#include "UpdaterModel.h"

#include <sstream>

#include <vexolib/HexFileCheck.h>

#include "TestImage.h"
#include "UnusableBridge.h"
#include "WindowTexts.h"

namespace TiloWindow {

namespace {

// The bar and the time left move on through the run's pauses, when no event comes.
constexpr std::uint32_t kRedrawMs = 200;

// The packets the run sends, from the image the update writes.
Vexo::RunSchedule ScheduleOf(const std::vector<std::string>& image) {
  std::stringstream text;
  for (const std::string& line : image) text << line << '\n';
  return Vexo::RunSchedule(VexoLib::CheckTiloHEXFile(text).packetAt);
}

}  // namespace

UpdaterModel::UpdaterModel(VexoLib::WindowHandle window, const std::vector<std::string>& image, Clock now,
                           Changed changed)
    : window_(window),
      image_(image),
      schedule_(ScheduleOf(image)),
      now_(std::move(now)),
      changed_(std::move(changed)),
      listener_(window, [this] { OnDeviceChange(); }) {
  state_.testImage = TiloUpdate::CarriesTestImage();
  state_.packets = schedule_.Packets();
  device_.add_OnDeviceStatusChanged({this, &UpdaterModel::OnStatus});
  device_.add_OnNewNotification({this, &UpdaterModel::OnNotification});
  view_ = Describe(state_);
}

UpdaterModel::~UpdaterModel() {
  redraw_.reset();
  device_.Final();
  held_.reset();
}

void UpdaterModel::Start() {
  if (device_.Init(kDeviceId, window_)) {
    // Ready once the update timer announces it, with the firmware it read.
    state_.bridge = BridgeStatus::Looking;
  } else {
    const std::int32_t lastError = device_.DeviceLastError();
    TellWhyUnusable(lastError, device_.IsDeviceInUse(), true);
  }
  Refresh();
}

UpdaterModel::Action UpdaterModel::Press() {
  if (state_.stage == Stage::Completed) return Action::Close;
  if (state_.stage != Stage::Running && state_.bridge == BridgeStatus::Ready) BeginRun();
  return Action::None;
}

bool UpdaterModel::RequestClose() {
  if (state_.stage != Stage::Running) return true;
  state_.closeRefused = true;
  Refresh();
  return false;
}

void UpdaterModel::OnStatus(VexoLib::Component&, const VexoLib::DeviceStatusEventArgs& e) {
  switch (e.StatusCode()) {
    case VexoLib::kStatusAttached:
      state_.bridge = BridgeStatus::Ready;
      state_.firmwareVersion = device_.FirmwareVersion();
      break;
    case VexoLib::kStatusAttachedOtherMode:
      state_.bridge = BridgeStatus::OtherRunMode;
      state_.runMode = device_.RunningMode();
      break;
    default:
      state_.bridge = BridgeStatus::Unplugged;
      break;
  }
  Refresh();
}

void UpdaterModel::OnNotification(VexoLib::Component&, const VexoLib::NewNotificationEventArgs& e) {
  if (!run_) return;
  const auto [source, code] = *e.Notification();
  switch (source) {
    case VexoLib::kNotificationSourceProgrammingPhase:
      run_->Phase(code, now_());
      break;
    case VexoLib::kNotificationSourceProgrammingPackets:
      run_->Packets(static_cast<std::uint32_t>(code));
      break;
    case VexoLib::kNotificationSourceProgrammingEnded:
      EndRun(code);
      break;
    default:
      return;  // the per-cent of packet positions: the bar follows the packets and the time
  }
  Refresh();
}

void UpdaterModel::OnDeviceChange() {
  constexpr std::int32_t kUnusable = 6;
  device_.DeviceChange();
  const std::int32_t lastError = device_.DeviceLastError();
  const bool inUse = device_.IsDeviceInUse();
  if (lastError == kUnusable || inUse) {
    TellWhyUnusable(lastError, inUse, true);
  } else if (state_.bridge != BridgeStatus::Ready && state_.bridge != BridgeStatus::Unplugged &&
             state_.bridge != BridgeStatus::Looking) {
    // Attached now, which the update timer announces at its next tick, or gone.
    state_.bridge = BridgeListed(kDeviceId) ? BridgeStatus::Looking : BridgeStatus::Absent;
  }
  // A bridge that was announced, and has gone or come back, the update timer tells of too.
  Refresh();
}

void UpdaterModel::TellWhyUnusable(std::int32_t lastError, bool inUse, bool lookAgain) {
  const BridgeFinding finding = FindWhyUnusable(kDeviceId, inUse, lastError);
  if (finding.status == BridgeStatus::Looking && lookAgain) {
    // Usable since the device object looked: once more, so that it attaches it.
    device_.DeviceChange();
    TellWhyUnusable(device_.DeviceLastError(), device_.IsDeviceInUse(), false);
    return;
  }
  state_.bridge = finding.status;
  state_.runMode = finding.runMode;
}

void UpdaterModel::BeginRun() {
  state_.failure.reset();
  state_.notStarted.clear();
  state_.closeRefused = false;
  state_.percent = 0;
  if (!device_.OpenTiloHEXFile(image_)) {
    NotStarted("the firmware image it carries does not load");
    return;
  }
  run_ = std::make_unique<Vexo::RunTracker>(schedule_);
  const std::int32_t started = device_.TiloProgram(false);
  if (started != 0) {
    run_.reset();
    NotStarted(started == 1 ? "the bridge is not in its application mode" : "an earlier run is still under way");
    return;
  }
  run_->Start(now_());
  state_.stage = Stage::Running;
  // The notice comes from the section's own thread: the tracker is read through its atomics,
  // and it lives until the section has closed.
  held_.emplace([tracker = run_.get(), now = now_] { return InterruptNotice(tracker->Estimate(now()).left); });
  redraw_ = std::make_unique<VexoLib::LoopTimer>(kRedrawMs, [this] { Refresh(); });
  Refresh();
}

void UpdaterModel::EndRun(std::int32_t outcome) {
  redraw_.reset();
  const bool completed = outcome == VexoLib::kProgrammingCompleted;
  run_->End(completed);
  state_.percent = run_->Percent();
  if (completed) {
    state_.stage = Stage::Completed;
    state_.took = run_->Elapsed(now_());
  } else {
    state_.stage = Stage::Failed;
    state_.failure = Vexo::FactsOf(device_.LastProgrammingReport());
  }
  Refresh();
  // An interruption held meanwhile takes effect now, with the result shown.
  held_.reset();
  run_.reset();
}

void UpdaterModel::NotStarted(std::string why) {
  state_.stage = Stage::Failed;
  state_.notStarted = std::move(why);
  Refresh();
}

void UpdaterModel::Refresh() {
  if (run_) {
    const Vexo::RunEstimate estimate = run_->Advance(now_());
    state_.percent = estimate.percent;
    state_.left = estimate.left;
    state_.phase = run_->CurrentPhase();
    state_.packet = std::min(run_->PacketsAnswered() + 1, state_.packets);
  }
  WindowView view = Describe(state_);
  if (view == view_) return;
  view_ = std::move(view);
  if (changed_) changed_(view_);
}

}  // namespace TiloWindow
