// The fixture of the rules' tests: a fresh fake system per test, which must end with nothing
// done that a real system would have done badly.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FakeWindows.h"

namespace VexoLib::testing {

class FakeSystemTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_THAT(fake.Violations(), ::testing::IsEmpty()); }

  FakeWindows fake;
};

}  // namespace VexoLib::testing
