/*
 * Builds the native window and its controls, and keeps them in step with the views the model
 * produces. The model calls Draw with a view; Draw updates the controls, remembers the view in
 * shown_ and lets Layout place the shown parts and fit the window around them. User input takes
 * the other way, from Procedure through OnMessage to the model. placed_ and size_ remember the
 * last geometry, so that unchanged parts are left alone. The constructor's order matters: the DPI
 * needs the window, the fonts need the DPI, the controls need the fonts, and drawing needs the
 * controls.
 */
#include "Win32UpdaterWindow.h"

#include <commctrl.h>

#include <chrono>
#include <stdexcept>

#include "Dpi.h"
#include "HexCode.h"
#include "Utf16.h"

namespace TiloWindow {

namespace {

constexpr UINT kStartMessage = WM_APP + 1;  // once the window shows: the first look for the bridge
// Children clipped: the window's background is never painted over its texts.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
// Must match the icon's number in the program's resources.
constexpr int kIconId = 1;

// The model's clock. A steady clock does not jump when the system time is changed.
std::chrono::milliseconds SteadyNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

// The heading is 100 and the button 111, well clear of IDOK (1), which WM_COMMAND can carry as
// well.
int PartId(Part part) { return kFirstPartId + static_cast<int>(Index(part)); }

// Scales the height and keeps its sign, which tells Windows whether it means character or cell
// height: -12 at 140 per cent becomes -17. The caller owns the font and must delete it.
HFONT FontFrom(LOGFONTW font, int weight, int scalePercent) {
  font.lfWeight = weight;
  font.lfHeight = MulDiv(font.lfHeight, scalePercent, 100);
  return CreateFontIndirectW(&font);
}

// Setting the handle to null lets MakeFonts and the destructor call this at any time without
// deleting a font twice.
void DeleteFont(HFONT& font) {
  if (font != nullptr) DeleteObject(font);
  font = nullptr;
}

}  // namespace

Win32UpdaterWindow::Win32UpdaterWindow(HINSTANCE instance) : instance_(instance) {
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = &Win32UpdaterWindow::Procedure;
  type.hInstance = instance;
  type.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kIconId));
  type.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconId), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  type.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  type.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
  type.lpszClassName = kWindowClass;
  RegisterClassExW(&type);
  // The 100 by 100 size is provisional, since Layout sets the real one. The last argument, this,
  // reaches Procedure with WM_NCCREATE.
  window_ = CreateWindowExW(0, kWindowClass, L"", kStyle, CW_USEDEFAULT, CW_USEDEFAULT, 100, 100, nullptr,
                            nullptr, instance, this);
  if (window_ == nullptr) throw std::runtime_error("Cannot create the window.");
  dpi_ = DpiOf(window_);
  MakeFonts();
  CreateParts();
  // The window itself gets the device-change messages: Init registers it.
  model_ = std::make_unique<UpdaterModel>(window_, HexCode::Lines, SteadyNow,
                                          [this](const WindowView& view) { Draw(view); });
  Draw(model_->View());
}

Win32UpdaterWindow::~Win32UpdaterWindow() {
  // The model goes first, because it uses the window and calls back into Draw. From here Procedure
  // finds no model and leaves the remaining messages to Windows. The fonts go last, after the
  // controls that use them.
  model_.reset();  // Final
  if (window_ != nullptr) DestroyWindow(window_);
  DeleteFont(text_);
  DeleteFont(strong_);
  DeleteFont(heading_);
}

void Win32UpdaterWindow::Show(int showCommand) {
  ShowWindow(window_, showCommand);
  // Paints at once. The start message is posted, not sent, so the first look for the bridge runs
  // from the message loop, with the window already on the screen.
  UpdateWindow(window_);
  PostMessageW(window_, kStartMessage, 0, 0);
}

void Win32UpdaterWindow::MakeFonts() {
  DeleteFont(text_);
  DeleteFont(strong_);
  DeleteFont(heading_);
  const LOGFONTW base = MessageFontFor(dpi_);
  text_ = FontFrom(base, FW_NORMAL, 100);
  strong_ = FontFrom(base, FW_BOLD, 100);
  heading_ = FontFrom(base, FW_BOLD, kHeadingScalePercent);
}

HFONT Win32UpdaterWindow::FontOf(PartKind kind) const {
  switch (kind) {
    case PartKind::Heading:
      return heading_;
    case PartKind::Strong:
      return strong_;
    default:
      return text_;
  }
}

// The controls are created hidden and without a size; Layout places and shows them. SS_NOPREFIX
// keeps an ampersand in a text literal, and Layout measures with DT_NOPREFIX to match.
void Win32UpdaterWindow::CreateParts() {
  for (const PartLayout& layout : kLayout) {
    const wchar_t* type = WC_STATICW;
    DWORD style = WS_CHILD | SS_LEFT | SS_NOPREFIX;
    if (layout.kind == PartKind::Bar) {
      type = PROGRESS_CLASSW;
      style = WS_CHILD | PBS_SMOOTH;
    } else if (layout.kind == PartKind::Button) {
      type = WC_BUTTONW;
      style = WS_CHILD | WS_TABSTOP | BS_DEFPUSHBUTTON;
    }
    // The control's ID says which part it is; NOLINTNEXTLINE(performance-no-int-to-ptr)
    const auto id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(PartId(layout.part)));
    HWND part = CreateWindowExW(0, type, L"", style, 0, 0, 0, 0, window_, id, instance_, nullptr);
    SendMessageW(part, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(layout.kind)), FALSE);
    if (layout.kind == PartKind::Bar) SendMessageW(part, PBM_SETRANGE32, 0, 100);
    parts_[Index(layout.part)] = part;
  }
}

void Win32UpdaterWindow::Draw(const WindowView& view) {
  SetWindowTextW(window_, Wide(view.title).c_str());
  for (const PartLayout& layout : kLayout) {
    HWND part = parts_[Index(layout.part)];
    const PartView& now = view[layout.part];
    if (layout.kind == PartKind::Bar) {
      // A new text is compared with shown_, which still holds the previous view at this point.
      SendMessageW(part, PBM_SETPOS, static_cast<WPARAM>(view.percent), 0);
    } else if (now.text != shown_[layout.part].text || GetWindowTextLengthW(part) == 0) {
      // The control repaints itself; the rest of the window stays as it is.
      SetWindowTextW(part, Wide(now.text).c_str());
    }
    if (layout.kind == PartKind::Button) EnableWindow(part, view.buttonEnabled ? TRUE : FALSE);
  }
  // Must come after the comparisons above and before Layout, which reads the texts and the shown
  // flags from here.
  shown_ = view;
  Layout();
}

// Stacks the shown parts from the top, with y as the running edge. At 144 DPI the content is 660
// wide and the margin 30, so the button, 195 wide, starts at 30 + 660 - 195 = 495.
void Win32UpdaterWindow::Layout() {
  const int width = Scaled(kContentWidth);
  const int margin = Scaled(kMargin);
  int y = margin;
  bool first = true;
  const HDC dc = GetDC(window_);
  for (const PartLayout& layout : kLayout) {
    HWND part = parts_[Index(layout.part)];
    RECT& placed = placed_[Index(layout.part)];
    if (!shown_[layout.part].shown) {
      if (IsWindowVisible(part) != FALSE) ShowWindow(part, SW_HIDE);
      // Forgets the old place, and the part adds neither height nor its space above.
      placed = {};
      continue;
    }
    // The first shown part sits right at the margin.
    if (!first) y += Scaled(layout.spaceAbove);
    first = false;
    int x = margin;
    int partWidth = width;
    int height = 0;
    if (layout.kind == PartKind::Bar) {
      height = Scaled(kBarHeight);
    } else if (layout.kind == PartKind::Button) {
      partWidth = Scaled(kButtonWidth);
      height = Scaled(kButtonHeight);
      x = margin + width - partWidth;
    } else {
      // As tall as the text wrapped to the content's width.
      const std::wstring text = Wide(shown_[layout.part].text);
      RECT box{0, 0, width, 0};
      const HGDIOBJ before = SelectObject(dc, FontOf(layout.kind));
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
      // The font must not stay selected in the device context, because MakeFonts may delete it
      // later.
      SelectObject(dc, before);
      height = box.bottom - box.top;
    }
    const RECT now{x, y, x + partWidth, y + height};
    // Moved only when its place changes: a text that changes every tick does not make the
    // window draw itself again.
    if (!EqualRect(&now, &placed) || IsWindowVisible(part) == FALSE) {
      SetWindowPos(part, nullptr, x, y, partWidth, height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
      placed = now;
    }
    y += height;
  }
  ReleaseDC(window_, dc);
  // y is now the lower edge of the last shown part; one more margin closes the client area.
  const SIZE outer = WindowSizeFor(width + 2 * margin, y + margin, kStyle, 0, dpi_);
  if (outer.cx != size_.cx || outer.cy != size_.cy) {
    SetWindowPos(window_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    size_ = outer;
  }
}

void Win32UpdaterWindow::Press() {
  // Enter arrives as IDOK and not as a click, so disabling the control alone would not hold it
  // back.
  if (!shown_.buttonEnabled) return;
  // Posted, so the window is not destroyed while its button's click is still being handled.
  // Closing then takes the same way as the title bar's.
  if (model_->Press() == UpdaterModel::Action::Close) PostMessageW(window_, WM_CLOSE, 0, 0);
}

LRESULT CALLBACK Win32UpdaterWindow::Procedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32UpdaterWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Messages that come before WM_NCCREATE, or while there is no model, get the default handling;
  // OnMessage may therefore rely on model_.
  if (self == nullptr || self->model_ == nullptr) return DefWindowProcW(window, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    // This is the window's last message. With window_ null, the destructor does not destroy it
    // again and the message loop stops using the handle.
    self->window_ = nullptr;
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    return DefWindowProcW(window, msg, wParam, lParam);
  }
  return self->OnMessage(msg, wParam, lParam);
}

LRESULT Win32UpdaterWindow::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case kStartMessage:
      model_->Start();
      return 0;
    case WM_COMMAND: {
      // The button, or Enter (IDOK) for the default button.
      const int id = LOWORD(wParam);
      if ((id == PartId(Part::Button) && HIWORD(wParam) == BN_CLICKED) || id == IDOK) Press();
      return 0;
    }
    case WM_CTLCOLORSTATIC:
      // The texts on the window's own background.
      SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
      SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    case WM_DPICHANGED: {
      dpi_ = HIWORD(wParam);
      MakeFonts();
      for (const PartLayout& layout : kLayout) {
        // A control keeps the handle it was given, and MakeFonts has just deleted the old fonts.
        SendMessageW(parts_[Index(layout.part)], WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(layout.kind)), FALSE);
      }
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      // Only the suggested position is taken. The size follows from the texts at the new DPI, and
      // clearing placed_ and size_ makes Layout set it all afresh.
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      placed_ = {};
      size_ = {};
      Layout();
      return 0;
    }
    case WM_QUERYENDSESSION:
      // Logging off now would stop the run half-way.
      return model_->State().stage == Stage::Running ? FALSE : TRUE;
    case WM_CLOSE:
      // Refused while the unit is programmed: the window says how long it still takes.
      if (model_->RequestClose()) DestroyWindow(window_);
      // Returning without the default handling is what refuses the close, as DefWindowProc would
      // destroy the window.
      return 0;
    case WM_DESTROY:
      // Ends the message loop with exit code 0.
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window_, msg, wParam, lParam);
  }
}

}  // namespace TiloWindow
