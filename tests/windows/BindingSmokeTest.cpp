// The run-time bindings: the product's tables bind on the real system; a function that a system
// DLL does not export, or a DLL that is not there, is an error naming what is missing, which
// the device object's guards turn into their message box.
#include <gtest/gtest.h>

#include <stdexcept>

#include "BoundCalls.h"
#include "Platform.h"
#include "SystemDll.h"

namespace VexoLib::testing {
namespace {

using platform::win32::SystemDll;
using AnyFunction = void(__stdcall*)();

extern "C" __declspec(dllimport) platform::win32::BOOL __stdcall FreeLibrary(
    platform::win32::HMODULE);

std::string BindError(const SystemDll& dll, const char* function) {
  try {
    (void)dll.Bind<AnyFunction>(function);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "<bound>";
}

TEST(SystemDllBinding, TheProductsTablesBindOnTheSystem) {
  const auto& setupApi = platform::win32::SetupApi();
  EXPECT_NE(setupApi.GetClassDevsW, nullptr);
  EXPECT_NE(setupApi.DestroyDeviceInfoList, nullptr);
  EXPECT_NE(platform::win32::RegisterDeviceNotification(), nullptr);
}

TEST(SystemDllBinding, NamesTheFunctionThatCannotBeBound) {
  const SystemDll setupapi(u"setupapi.dll");
  ASSERT_TRUE(setupapi.Loaded());
  EXPECT_EQ(BindError(setupapi, "SetupDiGetClassDevsW"), "<bound>");
  EXPECT_EQ(BindError(setupapi, "SetupDiNoSuchFunctionW"),
            "The function SetupDiNoSuchFunctionW could not be found in setupapi.dll.");
}

TEST(SystemDllBinding, ADllIsLoadedFromTheSystemFolderOnly) {
  // planted.dll sits beside this program, where an ordinary search would find it first.
  platform::win32::HMODULE anywhere = platform::win32::LoadLibraryExW(u"planted.dll", nullptr, 0);
  ASSERT_NE(anywhere, nullptr) << "the probe DLL is not beside the test program";
  FreeLibrary(anywhere);

  const SystemDll planted(u"planted.dll");
  EXPECT_FALSE(planted.Loaded());
  EXPECT_EQ(BindError(planted, "Anything"),
            "The library planted.dll could not be loaded, so the function Anything is not "
            "available.");
}

}  // namespace
}  // namespace VexoLib::testing
