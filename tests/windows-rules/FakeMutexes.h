// The fake's named mutexes (FakeMutexes.cpp), for its kernel32 table and its waits.
#pragma once

#include "FakeState.h"

namespace VexoLib::testing::fake {

// WaitForSingleObject of a mutex handle; under the state's lock.
w::DWORD WaitForMutex(FakeWindows::State& s, const FakeWindows::State::MutexHandle& h, w::DWORD milliseconds);

w::HANDLE VEXO_WINAPI CreateMutexW(void* attributes, w::BOOL initialOwner, const w::WCHAR* name);
w::HANDLE VEXO_WINAPI OpenMutexW(w::DWORD access, w::BOOL inherit, const w::WCHAR* name);
w::BOOL VEXO_WINAPI ReleaseMutex(w::HANDLE handle);

}  // namespace VexoLib::testing::fake
