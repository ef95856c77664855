// The packet log read back: the calculator's first answer, the file header, data packets counted
// once however often they are resent, and the bytes their prefixed data stands for. The lines
// are as C-Kermit 10.0 logs them.
#include "calculator-link/packet_tally.h"

#include <gtest/gtest.h>

namespace calculator_link {
namespace {

TEST(PacketTally, AFileAsItGoes) {
  PacketTally t;
  t.checkLength = 3;
  tallyPacketLine(t, "s-00-00-^A9 S~/ @-#Y3~^>J)0___F\"U1A@^M");
  EXPECT_FALSE(t.answered);
  tallyPacketLine(t, "r-xx-15-<timeout>");
  EXPECT_FALSE(t.answered);
  tallyPacketLine(t, "r-00-00-^A9 Y~/ @-#Y3 R! ~0___C\"U1A&");
  EXPECT_TRUE(t.answered);
  // F: LEN "*" is 10: SEQ, TYPE, "HELLO", three check characters.
  tallyPacketLine(t, "s-01-00-^A*!FHELLOabc^M");
  EXPECT_EQ(t.file, "HELLO");
  // D: LEN "," is 12: SEQ, TYPE, "ab#Jc#@", the check; "#J" and "#@" are one byte each.
  tallyPacketLine(t, "s-02-00-^A,\"Dab#Jc#@xyz^M");
  EXPECT_EQ(t.dataPackets, 1);
  EXPECT_EQ(t.bytes, 5);
  // Resent after a time-out: counted once.
  tallyPacketLine(t, "S-02-15-^A,\"Dab#Jc#@xyz^M");
  tallyPacketLine(t, "s-02-01-^A,\"Dab#Jc#@xyz^M");
  EXPECT_EQ(t.dataPackets, 1);
  tallyPacketLine(t, "s-03-00-^A'#Dqrxyz^M");
  EXPECT_EQ(t.dataPackets, 2);
  EXPECT_EQ(t.bytes, 7);
  // Acknowledgements and the end of file carry no data of the file.
  tallyPacketLine(t, "r-03-00-^A%#Y/R9");
  tallyPacketLine(t, "s-04-00-^A%$Zxyz^M");
  EXPECT_EQ(t.dataPackets, 2);
  // The next file starts from naught.
  tallyPacketLine(t, "s-05-00-^A'%FXYxyz^M");
  EXPECT_EQ(t.file, "XY");
  EXPECT_EQ(t.dataPackets, 0);
  EXPECT_EQ(t.bytes, 0);
}

TEST(PacketTally, ReceivedDataCountsTooAndNoiseIsIgnored) {
  PacketTally t;
  t.checkLength = 1;
  for (const char* noise :
       {"", "s", "x-00-00-^A%!Yx", "r-00-00-", "r-01-00-^A", "r-01-00-^A~!Dab"})
    tallyPacketLine(t, noise);
  EXPECT_EQ(t.dataPackets, 0);
  tallyPacketLine(t, "r-01-00-^A&!Dabcz");
  EXPECT_EQ(t.dataPackets, 1);
  EXPECT_EQ(t.bytes, 3);
}

}  // namespace
}  // namespace calculator_link
