// What the rules hand to user32: the device-notification filter, and the message box's
// arguments.
#include "ErrorBox.h"
#include "FakeSystemTest.h"
#include "HidNotification.h"

namespace VexoLib::testing {
namespace {

using namespace platform::win32;

using User32Rules = FakeSystemTest;

TEST_F(User32Rules, AWindowIsToldOfHidArrivals) {
  // The fake makes the handle, so the last check can ask it whether an arrival really reaches this
  // window, beyond the true that subscribing returns.
  const HWND window = fake.NewWindow();
  EXPECT_TRUE(SubscribeWindow(FakeWindows::RegisterDeviceNotification(), window));
  EXPECT_TRUE(fake.HidArrivalReaches(window));
}

TEST_F(User32Rules, NoWindowIsNoSubscription) {
  EXPECT_FALSE(SubscribeWindow(FakeWindows::RegisterDeviceNotification(), nullptr));
  // The address of a local int is non-null but is no window that the fake made, so a null check
  // alone would not give the false expected here.
  int notAWindow = 0;
  EXPECT_FALSE(SubscribeWindow(FakeWindows::RegisterDeviceNotification(), &notAWindow));
}

TEST_F(User32Rules, TheErrorBoxHasTheTextAloneAnEmptyCaptionAndAnOkButton) {
  // The text ends in the UTF-8 bytes C3 A4, which are the one character U+00E4; widening byte by
  // byte would give two units, 00C3 and 00A4, and fail the comparison below.
  ShowErrorBox(FakeWindows::MessageBox(), "The function SetupDiGetClassDevsW could not be found "
                                          "in setupapi.dll. \xC3\xA4");
  ASSERT_EQ(fake.MessageBoxes().size(), 1U);
  const MessageBoxCall box = fake.MessageBoxes()[0];
  EXPECT_EQ(box.owner, nullptr);
  EXPECT_EQ(box.text,
            u"The function SetupDiGetClassDevsW could not be found in setupapi.dll. \u00E4");
  EXPECT_EQ(box.caption, std::u16string()) << "a null caption would title the box \"Error\"";
  EXPECT_EQ(box.type, MB_OK);
}

}  // namespace
}  // namespace VexoLib::testing
