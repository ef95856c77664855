// The calculator's print data as the HP 82240B infrared printer reads it, the same by wire with
// flag -34 set: text in the calculator's character set, line ends, and escapes for graphics
// columns, double width, underlining, the printer's two character sets, its reset and its
// self-test. A printout is decoded as its bytes come, into lines of characters and graphics
// columns, and what could not be read is said in a line each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace calculator_print {

// The 82240B's line: 166 dot columns, each 8 dots high. A character is 5 x 8 dots in a cell of 6.
constexpr int kPrinterColumns = 166;
constexpr int kDotRows = 8;

// What hp48link's lines of its own in a printout begin with: they are no part of what came.
constexpr const char* kOwnLineMark = "hp48link: ";

// One thing printed on a line: a character or a column of graphics.
struct PrintItem {
  uint8_t value;    // a character: the calculator's code of it; graphics: its column of 8 dots,
                    // bit 0 the top one
  bool graphics;    // a graphics column, not a character
  bool wide;        // printed twice as wide (graphics: each column comes twice)
  bool underlined;  // underlined (graphics: the column's bottom dot is set already)
};

// One line of the printout, as a line end ended it.
struct PrintLine {
  std::vector<PrintItem> items;

  // Holds graphics and no character: one band of a picture.
  bool isBand() const;
};

// A whole printout: its lines in order, and what of it could not be read.
struct Printout {
  std::vector<PrintLine> lines;
  std::vector<std::string> problems;  // a sentence each, without capital or full stop
  size_t bytes = 0;                   // bytes read
};

// The pictures of a printout: its runs of consecutive bands.
int pictureCount(const Printout& printout);

// The printout read as its bytes come, in pieces of any size.
class PrintDecoder {
 public:
  void feed(std::span<const uint8_t> bytes);

  // The end of the printout: a line not yet ended is its last one, and what could not be read is
  // told. The decoder is spent afterwards.
  Printout finish();

  // True once a byte has come.
  bool started() const { return printout_.bytes > 0; }
  size_t bytesRead() const { return printout_.bytes; }

 private:
  enum class Mode : uint8_t { Text, Escape, Graphics };

  void byte(uint8_t b);
  void textByte(uint8_t b);
  void escape(uint8_t code);
  void character(uint8_t code);
  void graphicsColumn(uint8_t column);
  void endLine();
  void reset();

  Printout printout_;                // what came so far
  PrintLine line_;                   // the line under way
  Mode mode_ = Mode::Text;           // how the next byte is read
  bool roman8_ = false;              // the printer's Roman-8 set is in force (ESC 248), not ECMA-94
  bool wide_ = false;                // double width is on (ESC 253)
  bool underlined_ = false;          // underlining is on (ESC 251)
  int graphicsLeft_ = 0;             // graphics columns still to come
  int graphicsAnnounced_ = 0;        // the columns the graphics escape under way announced
  uint8_t pairedEnd_ = 0;            // CR or LF: the other line end, which with this one is one end
  size_t controlBytes_ = 0;          // control codes between escapes that no printout holds
  size_t textBytes_ = 0;             // bytes read between escapes
  std::vector<int> unknownEscapes_;  // the codes after ESC that the 82240B does not know
  size_t roman8Unknown_ = 0;         // Roman-8 characters the calculator has no code for
  bool selfTest_ = false;            // the self-test was asked for (ESC 254)
};

}  // namespace calculator_print
