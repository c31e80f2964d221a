// The windowed updater without a window, on the simulated platform: the test's thread is the
// window's, whose message loop runs on the virtual clock, with a message window for the
// device-change messages; every view the model hands the window is kept.
#pragma once

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "HexCode.h"
#include "TiloUnit.h"
#include "UpdaterModel.h"
#include "WindowedHost.h"
#include "vexolib/HexFileCheck.h"

namespace TiloWindow::testing {

using VexoLib::testing::kHalfInterval;
using VexoLib::testing::kInterval;

class Updater : public VexoLib::testing::WindowedHost {
 protected:
  void TearDown() override { model.reset(); }

  void Make() {
    model = std::make_unique<UpdaterModel>(
        window.Handle(), HexCode::Lines, [this] { return std::chrono::milliseconds(world.NowMs()); },
        [this](const WindowView& view) { shown.push_back(view); });
  }
  // Made and started, then a few ticks: long enough for the status events.
  void Started() {
    Make();
    model->Start();
    RunFor(kHalfInterval + 3 * kInterval);
  }

  [[nodiscard]] const WindowView& Now() const { return model->View(); }
  [[nodiscard]] std::string Text(Part part) const { return Now()[part].shown ? Now()[part].text : "(hidden)"; }

  // Presses the button and runs the loop in steps of `stepMs` until the run has ended or
  // `limitMs` have passed; every view on the way is in `shown`.
  void RunUpdate(std::uint32_t stepMs = 1000, std::uint32_t limitMs = 70000) {
    EXPECT_EQ(model->Press(), UpdaterModel::Action::None);
    for (std::uint32_t t = 0; t < limitMs && model->State().stage == Stage::Running; t += stepMs) RunFor(stepMs);
  }

  static std::vector<std::uint8_t> Image() {
    std::stringstream text;
    for (const std::string& line : HexCode::Lines) text << line << '\n';
    return VexoLib::CheckTiloHEXFile(text).image;
  }

  VexoLib::MessageWindow window;
  std::unique_ptr<UpdaterModel> model;
  std::vector<WindowView> shown;
};

}  // namespace TiloWindow::testing
