// ReadRequestOutcome: how the last read request ended, as its thread recorded it, also after the
// supervision worker has settled the member.
#include "Codes.h"
#include "SimFixture.h"

namespace VexoLib::testing {
namespace {

class RequestOutcome : public SimTest {
 protected:
  void SetUp() override {
    world.PlugVexo(vexo);
    ASSERT_TRUE(device.Init(kVexoDeviceId, nullptr));
  }
  VexoDevice device;
};

TEST_F(RequestOutcome, EachEndingOfARead) {
  EXPECT_EQ(device.ReadRequestOutcome(), kReadUnderWay) << "none started";

  ASSERT_EQ(device.ReadRequest(true), kStarted);
  world.Sleep(1000);
  EXPECT_EQ(Fields(device).ReadRequestThreadResults, codes::kSettled);
  EXPECT_EQ(device.ReadRequestOutcome(), kReadAnswered);

  vexo->settings.silent = true;
  ASSERT_EQ(device.ReadRequest(false), kStarted);
  EXPECT_EQ(device.ReadRequestOutcome(), kReadUnderWay);
  world.Sleep(61000);
  EXPECT_EQ(device.ReadRequestOutcome(), kReadNoAnswer);

  EXPECT_EQ(device.ReadRequest(true), kNotCompleted) << "the blocking caller stops waiting";
  EXPECT_EQ(device.ReadRequestOutcome(), kReadGivenUp);

  vexo->settings.silent = false;
  vexo->transport.refuseOpenForReading = true;
  ASSERT_EQ(device.ReadRequest(true), kStarted);
  EXPECT_EQ(device.ReadRequestOutcome(), kReadNotSent);

  // Writes are another kind of request.
  vexo->transport.refuseOpenForReading = false;
  ASSERT_EQ(device.WriteRequest(true), kStarted);
  EXPECT_EQ(device.ReadRequestOutcome(), kReadNotSent);
  device.Final();
}

}  // namespace
}  // namespace VexoLib::testing
