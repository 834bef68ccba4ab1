// The terminal's modes and the prepared bytes that give it back: what fits, what is refused,
// and which bytes each way of giving it back sends.
#include "platform/terminal/tty/tty_mode.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <string>

#include "pty/pty_output.h"

namespace quorrand {
namespace {

// A pseudo-terminal for the test, and what the terminal side has received.
class Pty {
 public:
  Pty() {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) ADD_FAILURE() << "openpty";
  }
  ~Pty() {
    ReleaseTty();
    close(slave_);
    close(master_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  int Slave() const { return slave_; }
  // Everything sent since the last call.
  std::string Received() { return testing::ReadUntilQuiet(master_); }

 private:
  int master_ = -1, slave_ = -1;
};

TEST(TtyMode, BytesBeyondTheBuffersAreRefusedNeverCut) {
  Pty pty;
  std::string error;
  const std::string too_long(kMaxTtyBytes + 1, 'x');
  EXPECT_FALSE(TakeTty(pty.Slave(), pty.Slave(), too_long, "r", error));
  EXPECT_NE(error.find("too long"), std::string::npos) << error;
  EXPECT_FALSE(TakeTty(pty.Slave(), pty.Slave(), "s", too_long, error));
  EXPECT_FALSE(TtyTaken());
  EXPECT_EQ(pty.Received(), "");

  // As long as the buffers: all of it, both ways.
  const std::string setup(kMaxTtyBytes, 's');
  const std::string restore(kMaxTtyBytes, 'r');
  ASSERT_TRUE(TakeTty(pty.Slave(), pty.Slave(), setup, restore, error)) << error;
  EXPECT_EQ(pty.Received(), setup);
  GiveBackTty(true, true);
  EXPECT_EQ(pty.Received(), restore);
}

TEST(TtyMode, TheFarewellComesOnlyWhenTheTerminalIsGivenBackForGood) {
  Pty pty;
  std::string error;
  ASSERT_TRUE(TakeTty(pty.Slave(), pty.Slave(), "<setup>", "<restore>", error)) << error;
  pty.Received();
  ASSERT_TRUE(ReplaceTtyRestore("<answered>", "<size>", error)) << error;
  // Too long: refused, the bytes before stay.
  EXPECT_FALSE(ReplaceTtyRestore(std::string(kMaxTtyBytes + 1, 'x'), "", error));

  GiveBackTty(true, false);  // a stop
  EXPECT_EQ(pty.Received(), "<answered>");
  RetakeTty();  // continued
  EXPECT_EQ(pty.Received(), "<setup>");
  GiveBackTty(true, true);  // the end
  EXPECT_EQ(pty.Received(), "<answered><size>");
  RetakeTty();  // given back for good: nothing more
  GiveBackTty(true, true);
  EXPECT_EQ(pty.Received(), "");
}

// Taken in raw mode and on the questions' screen while the terminal is asked what it is, then
// the program's modes, of which only what the terminal is not in yet is sent: from then on the
// whole set-up is what a continue enters again, and the restore what a stop gives back.
TEST(TtyMode, ModesEnteredLaterAreTheOnesAStopAndAContinueUse) {
  Pty pty;
  std::string error;
  ASSERT_TRUE(TakeTty(pty.Slave(), pty.Slave(), "<screen>", "<leave>", error)) << error;
  EXPECT_EQ(pty.Received(), "<screen>");
  EXPECT_FALSE(EnterTtyModes(std::string(kMaxTtyBytes + 1, 's'), "", "<restore>", error));
  EXPECT_FALSE(EnterTtyModes("<setup>", "", std::string(kMaxTtyBytes + 1, 'r'), error));
  EXPECT_EQ(pty.Received(), "");
  ASSERT_TRUE(EnterTtyModes("<screen><setup>", "<setup>", "<restore>", error)) << error;
  EXPECT_EQ(pty.Received(), "<setup>");

  GiveBackTty(true, false);  // a stop
  EXPECT_EQ(pty.Received(), "<restore>");
  RetakeTty();  // continued
  EXPECT_EQ(pty.Received(), "<screen><setup>");
  GiveBackTty(true, true);
  EXPECT_EQ(pty.Received(), "<restore>");
}

}  // namespace
}  // namespace quorrand
