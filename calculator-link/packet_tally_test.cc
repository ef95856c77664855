// The packet log read back: the calculator's first answer once C-Kermit has taken it, the file
// header, data packets counted once however often they are resent, the bytes their prefixed data
// stands for, and what the calculator said: an error, a refusal, a cancel, a second file. The
// lines are as C-Kermit 10.0 logs them.
#include "calculator-link/packet_tally.h"

#include <gtest/gtest.h>

#include <vector>

namespace calculator_link {
namespace {

PacketTally tallyOf(const std::vector<const char*>& lines) {
  PacketTally t;
  for (const char* line : lines) tallyPacketLine(t, line);
  finishTally(t);
  return t;
}

TEST(PacketTally, AFileAsItGoes) {
  PacketTally t;
  t.checkLength = 3;
  tallyPacketLine(t, "s-00-00-^A9 S~/ @-#Y3~^>J)0___F\"U1A@^M");
  EXPECT_FALSE(t.answered);
  tallyPacketLine(t, "r-xx-15-<timeout>");
  EXPECT_FALSE(t.answered);
  tallyPacketLine(t, "r-00-00-^A9 Y~/ @-#Y3 R! ~0___C\"U1A&");
  // F: LEN "*" is 10: SEQ, TYPE, "HELLO", three check characters. C-Kermit's next packet shows it
  // took the calculator's answer.
  tallyPacketLine(t, "s-01-00-^A*!FHELLOabc^M");
  EXPECT_TRUE(t.answered);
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
  EXPECT_FALSE(t.refused || t.cancelled);
  EXPECT_EQ(t.farEndError, "");
}

TEST(PacketTally, ReceivedDataCountsTooAndNoiseIsIgnored) {
  PacketTally t;
  t.checkLength = 1;
  for (const char* noise :
       {"", "s", "x-00-00-^A%!Yx", "r-00-00-", "r-01-00-^A", "r-01-00-^A~!Dab"})
    tallyPacketLine(t, noise);
  EXPECT_EQ(t.dataPackets, 0);
  tallyPacketLine(t, "r-01-00-^A&!Dabcz");
  finishTally(t);
  EXPECT_EQ(t.dataPackets, 1);
  EXPECT_EQ(t.bytes, 3);
}

// What a line of the wrong speed or a noisy one brings: packets C-Kermit does not take, garbage
// with line ends of its own, the line's echo. None of it is an answer.
TEST(PacketTally, GarbageIsNoAnswer) {
  const PacketTally t = tallyOf({
      "s-00-00-^A9 S~/ @-#Y3~^>J)0___F\"U1@?",
      "r-15-01-~^A\x8f/}\xd6" "C`=WH$",
      "\xb1~J\xed\xdd\x9d",  // the rest of it, after a line feed of its own
      "r-xx-01-<crunched:chk1>",
      "S-00-01-^A9 S~/ @-#Y3~^>J)0___F\"U1@?",
      "r-37-01-^A,E\xfb{#\x8a\x38]",
      "r-xx-01-<crunched:chk1>",
      "r-00-02-^A9 S~/ @-#Y3~^>J)0___F\"U1@?",  // our own packet, echoed by the line
      "#-00-02-<echo:ignored>",
      "r-xx-03-<timeout>",
      "s-00-03-^A3 EToo many retries_",
  });
  EXPECT_FALSE(t.answered);
  EXPECT_EQ(t.garbled, 3);
  EXPECT_EQ(t.farEndError, "");
}

// What the calculator (or another far end) says of a file. Columns: the log, then the tally.
TEST(PacketTally, WhatTheCalculatorSays) {
  // It refuses the name.
  PacketTally t = tallyOf({"s-00-00-^A9 S~/ @-#Y3~^>J)0___F\"U1@?", "r-00-00-^A- Y~* @-#N3  !",
                           "s-01-00-^A*!FHELLO&-<", "r-01-00-^A1!EInvalid Name-79"});
  EXPECT_TRUE(t.answered);
  EXPECT_EQ(t.farEndError, "Invalid Name");
  // It refuses the file by its attributes: C-Kermit counts that a success of naught bytes.
  t = tallyOf({"s-00-00-^A9 S~/ @-#Y3~^>J)0___F\"U1@?", "r-00-00-^A- Y~* @-#N3 (*",
               "s-01-00-^A*!FHELLO&-<", "r-01-00-^A%!Y,\\I",
               "s-02-00-^AQ\"A.\"U1\"#AMJ#120270104 20:00:25!!11!6,#644-!3@ )+[",
               "r-02-00-^A&\"YN-W?", "s-03-00-^A&#ZD (Q", "r-03-00-^A%#Y/R9"});
  EXPECT_TRUE(t.refused);
  EXPECT_EQ(t.refusal, "");
  EXPECT_EQ(t.bytes, 0);
  // It cancels the file in its ACK of the first data packet.
  t = tallyOf({"s-00-00-^A9 S~/ @-#Y3~^>J)0___F\"U1@?", "r-00-00-^A- Y~* @-#N3  !",
               "s-01-00-^A*!FHELLO&-<", "r-01-00-^A%!Y,\\I", "s-02-00-^A.\"Dhello#M#J'NI",
               "r-02-00-^A&\"YX*AH", "s-03-00-^A&#ZD (Q", "r-03-00-^A%#Y/R9"});
  EXPECT_TRUE(t.cancelled);
  EXPECT_EQ(t.bytes, 7);
  // A NAK is no answer: it heard something, but not our packet.
  t = tallyOf({"s-00-00-^A9 S~/ @-#Y3~^>J)0___F\"U1@?", "r-00-00-^A# N3", "r-xx-02-<timeout>"});
  EXPECT_FALSE(t.answered);
}

// One GET answered with two files: two file headers, the second's data counted for it alone.
TEST(PacketTally, TheFilesTheCalculatorSends) {
  const PacketTally t = tallyOf({
      "s-00-00-^A9 I~/ @-#Y3~^>J)0___F\"U1@5",
      "r-00-00-^A- Y~* @-#N3  !",
      "s-00-00-^A' RPROG4",
      "r-00-00-^A- S~* @-#N3  [",
      "s-00-00-^A9 Y~/ @-#Y3~^>J)0___F\"U1@E",
      "r-01-00-^A)!FPROG$D3",
      "s-01-00-^A1!Y/tmp/exp/got.W=",
      "r-01-00-^A)!FPROG$D3",  // resent: its ACK was lost
      "s-01-00-^A1!Y/tmp/exp/got.W=",
      "r-02-00-^Aa\"DAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA+#%",
      "s-02-00-^A%\"Y.5!",
      "r-04-00-^A%$Z(,*",
      "s-04-00-^A%$Y+&1",
      "r-05-00-^A+%FSECOND.Q9",
      "s-05-00-^A1%Y/tmp/exp/got!YD",
      "r-06-00-^AW&DBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB#N>",
      "s-06-00-^A%&Y((A",
  });
  EXPECT_EQ(t.filesOffered, 2);
  EXPECT_EQ(t.file, "SECOND");
  EXPECT_EQ(t.dataPackets, 1);
  EXPECT_EQ(t.bytes, 50);
  // The next transfer keeps only what the calculator has shown of itself.
  const PacketTally next = nextTransfer(t);
  EXPECT_TRUE(next.answered);
  EXPECT_EQ(next.filesOffered, 0);
  EXPECT_EQ(next.bytes, 0);
}

TEST(PacketTally, PrefixedDataDecoded) {
  EXPECT_EQ(decodedData("ab#Jc#@#?##"), std::string("ab\nc\0\x7f#", 7));
  EXPECT_EQ(decodedData("Invalid Name"), "Invalid Name");
}

}  // namespace
}  // namespace calculator_link
