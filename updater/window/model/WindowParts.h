// The window's parts, top to bottom, and how they are laid out: one description that the GTK
// and the Win32 window are both built from, so that the two show the same window. Sizes are in
// device-independent pixels (GTK's logical pixels; Win32 scales them by the monitor's DPI).
#pragma once

#include <array>
#include <cstddef>

namespace TiloWindow {

enum class Part : std::size_t {
  Heading,    // what the program does
  TestImage,  // a build that carries the test image says so
  Bridge,     // the bridge: missing, ready (with its firmware), unusable and why, unplugged
  Safety,     // the console warning's safety text
  Progress,   // the bar
  Phase,      // what the run does now
  TimeLeft,   // about how long it still takes
  Caution,    // "Do not disconnect the unit."
  Notice,     // why the window does not close now
  Result,     // completed, or where and why it failed
  Next,       // what has become of the unit and what to do next
  Button,     // the one button: Update, Update again, Close
};
inline constexpr std::size_t kPartCount = static_cast<std::size_t>(Part::Button) + 1;

enum class PartKind {
  Heading,   // larger, bold
  Text,      // a paragraph, wrapped to the window's width
  Strong,    // the same, bold
  Bar,       // a progress bar from 0 to 100
  Button,    // a push button, the window's default
};

struct PartLayout {
  Part part;
  PartKind kind;
  int spaceAbove;  // between this part and the shown part above it
};

inline constexpr std::array<PartLayout, kPartCount> kLayout{{
    {Part::Heading, PartKind::Heading, 0},
    {Part::TestImage, PartKind::Strong, 6},
    {Part::Bridge, PartKind::Strong, 14},
    {Part::Safety, PartKind::Text, 10},
    {Part::Progress, PartKind::Bar, 16},
    {Part::Phase, PartKind::Text, 8},
    {Part::TimeLeft, PartKind::Text, 2},
    {Part::Caution, PartKind::Strong, 10},
    {Part::Notice, PartKind::Text, 10},
    {Part::Result, PartKind::Strong, 14},
    {Part::Next, PartKind::Text, 6},
    {Part::Button, PartKind::Button, 18},
}};

// The window: its content this wide, with this margin all round; the bar and the button this
// high, the button this wide, at the right.
inline constexpr int kContentWidth = 440;
inline constexpr int kMargin = 20;
inline constexpr int kBarHeight = 18;
inline constexpr int kButtonHeight = 30;
inline constexpr int kButtonWidth = 130;
// The heading's font against the text's.
inline constexpr int kHeadingScalePercent = 140;

constexpr std::size_t Index(Part part) { return static_cast<std::size_t>(part); }

// What each part is, in words: its accessible description, and its name where a test reads
// the window.
constexpr const char* PartName(Part part) {
  constexpr std::array<const char*, kPartCount> kNames{
      "heading", "test image", "bridge", "safety", "progress", "phase",
      "time left", "caution", "notice", "result", "next step", "button"};
  return kNames[Index(part)];
}

}  // namespace TiloWindow
