// 64-byte message exchanges through the C interface: the answer, the outcome of one that did
// not happen, and the answer as an event.
#include <array>

#include "CApiFixture.h"

namespace VexoLib::testing {
namespace {

using Message = std::array<std::uint8_t, VEXO_MESSAGE_SIZE>;

class CApiExchanges : public CApiTest {
 protected:
  // The bridge is opened while it still works, so the faults the tests set later strike an open
  // handle and not the opening.
  void SetUp() override {
    world.PlugVexo(vexo);
    OpenFirst();
  }
  // The message part of the last report the bridge received.
  Message LastReceived() {
    // A report is one byte longer than the message, with the extra byte in front; skipping it
    // leaves the 64 that are compared. At least one report must have been received.
    Message m{};
    const auto& last = vexo->Received().back();
    std::copy(last.begin() + 1, last.end(), m.begin());
    return m;
  }
  // The rest of the array is zero: Padded({0x42}) is 0x42 and 63 zeros. The list must not be
  // longer than the 64 bytes of a message.
  static Message Padded(std::initializer_list<std::uint8_t> bytes) {
    Message m{};
    std::copy(bytes.begin(), bytes.end(), m.begin());
    return m;
  }
};

TEST_F(CApiExchanges, AMessageGoesOutPaddedAndItsAnswerComesBack) {
  const std::uint8_t message[] = {0x99, 0x01, 0x02};
  Message answer{};
  // Filled with something other than zero, so the zeros expected after the third byte must have
  // come from the answer.
  answer.fill(0xEE);
  EXPECT_EQ(vexo_bridge_read_request(bridge, message, sizeof message, 1, answer.data(), answer.size()), VEXO_OK);
  EXPECT_EQ(LastReceived(), Padded({0x99, 0x01, 0x02}));
  EXPECT_EQ(answer, Padded({0x99, 0x01, 0x02})) << "the bridge echoes what it does not know";

  // The size decides, not the array: only 0x99 goes out, and the two bytes sent before it must not
  // linger in the padding.
  EXPECT_EQ(vexo_bridge_write_request(bridge, message, 1, 1), VEXO_OK);
  EXPECT_EQ(LastReceived(), Padded({0x99}));
}

TEST_F(CApiExchanges, TheAnswerComesToTheMessageCallbackToo) {
  std::vector<Message> messages;
  ASSERT_EQ(vexo_bridge_on_message(
                bridge,
                [](const std::uint8_t* bytes, std::size_t size, void* user) {
                  Message m{};
                  std::copy_n(bytes, std::min(size, m.size()), m.begin());
                  static_cast<std::vector<Message>*>(user)->push_back(m);
                },
                &messages),
            VEXO_OK);
  RunFor(300);  // the attachment's ticks first
  const std::uint8_t message[] = {0x42};
  // With the wait argument 0 the call returns once the exchange is started and needs no answer
  // buffer; the answer comes through the callback while the loop runs.
  EXPECT_EQ(vexo_bridge_read_request(bridge, message, sizeof message, 0, nullptr, 0), VEXO_OK) << "started";
  RunFor(1000);
  EXPECT_EQ(messages, std::vector<Message>{Padded({0x42})});
}

// The two outcomes one fault gives. The write goes first on the same handle, so the read also
// shows that a failed exchange does not keep the next one from being tried.
struct Trouble {
  const char* name;
  void (*arrange)(emulator::VexoBridge& model);
  vexo_status write;
  vexo_status read;
};
void PrintTo(const Trouble& t, std::ostream* os) { *os << t.name; }

class ExchangeTrouble : public CApiExchanges, public ::testing::WithParamInterface<Trouble> {};

TEST_P(ExchangeTrouble, IsToldByItsOutcome) {
  GetParam().arrange(*vexo);
  const std::uint8_t message[] = {0x42};
  Message answer{};
  EXPECT_EQ(vexo_bridge_write_request(bridge, message, sizeof message, 1), GetParam().write);
  EXPECT_EQ(vexo_bridge_read_request(bridge, message, sizeof message, 1, answer.data(), answer.size()),
            GetParam().read);
}

// A write does not depend on an answer, so a silent bridge or failing reads leave it at VEXO_OK
// and only the read request suffers. Faults on the sending side hit both calls alike.
INSTANTIATE_TEST_SUITE_P(
    CApi, ExchangeTrouble,
    ::testing::Values(
        Trouble{"Silent", [](emulator::VexoBridge& m) { m.settings.silent = true; }, VEXO_OK, VEXO_E_GIVEN_UP},
        Trouble{"WritesFail", [](emulator::VexoBridge& m) { m.transport.writeError = 31; }, VEXO_E_NOT_SENT,
                VEXO_E_NOT_SENT},
        Trouble{"ReadsFail", [](emulator::VexoBridge& m) { m.transport.readError = 31; }, VEXO_OK,
                VEXO_E_NO_ANSWER},
        Trouble{"WritesNeverEnd", [](emulator::VexoBridge& m) { m.transport.writesNeverComplete = true; },
                VEXO_E_GIVEN_UP, VEXO_E_GIVEN_UP}),
    [](const ::testing::TestParamInfo<Trouble>& p) { return std::string(p.param.name); });

TEST_F(CApiExchanges, AMessageOrAnswerBufferOutOfSizeSendsNothing) {
  const Message big{};
  Message answer{};
  // Compared with this count and not with zero, so that anything received during SetUp does not
  // matter.
  const std::size_t before = vexo->Received().size();
  // One byte over the 64 of a message. The array holds only 64, so the size must be refused before
  // the bytes are read.
  EXPECT_EQ(vexo_bridge_write_request(bridge, big.data(), big.size() + 1, 1), VEXO_E_INVALID_ARGUMENT);
  EXPECT_EQ(vexo_bridge_write_request(bridge, nullptr, 4, 1), VEXO_E_INVALID_ARGUMENT);
  // The answer buffer must hold a whole message: 63 bytes are refused before anything is sent,
  // though the message itself is fine.
  EXPECT_EQ(vexo_bridge_read_request(bridge, big.data(), 4, 1, answer.data(), answer.size() - 1),
            VEXO_E_BUFFER_TOO_SMALL);
  EXPECT_EQ(vexo_bridge_read_request(bridge, big.data(), 4, 1, nullptr, 64), VEXO_E_INVALID_ARGUMENT);
  EXPECT_EQ(vexo->Received().size(), before);
}

}  // namespace
}  // namespace VexoLib::testing
