// The documents an IPP printer is sent, each made by an encoder of its own from the PCL stream:
// the stream itself, or the pages as the DeskJet 500C prints them, as a PDF or as PWG raster.
#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "os/fatal.h"
#include "pages/paper.h"

namespace destinations {

// Where an encoder's document goes: the job's connection to the printer.
class DocumentChannel {
 public:
  // One piece of the document on its way; a printer that went away ends the program.
  virtual void writePiece(const void* data, size_t length, os::CodeLocation where) = 0;
  // Passes what was written on at once: a write operation does not wait in the program.
  virtual void flush(os::CodeLocation where) = 0;
  // Ends the program for a job the printer cannot be given (a device write fault).
  [[noreturn]] virtual void fail(const std::string& what, os::CodeLocation where) = 0;

 protected:
  ~DocumentChannel() = default;
};

// How pages are made, as the printer asked for them.
struct PageOptions {
  std::string title;                                // the document's name (LPT1)
  pages::Paper paper = pages::Paper::A4;  // the sheet the pages are laid out on
  int dotsPerInch = 300;                            // of raster pages
  const char* rasterType = "sgray_8";               // 8-bit grey, or "srgb_8"
};

class DocumentEncoder {
 public:
  virtual ~DocumentEncoder() = default;
  // The document's MIME type, as the job announces it.
  virtual const char* documentFormat() const = 0;
  // What the document needs before its first byte.
  virtual void start() = 0;
  // The next write operation of the PCL stream.
  virtual void feedPcl(std::string_view bytes, os::CodeLocation where) = 0;
  // The document's end: the last page drawn, the document's tail written.
  virtual void end() = 0;
};

// The document formats, as IPP names them.
inline constexpr const char* kPclFormat = "application/vnd.hp-PCL";
inline constexpr const char* kPdfFormat = "application/pdf";
inline constexpr const char* kRasterFormat = "image/pwg-raster";

// The encoders; each writes into `channel`, which must outlive it.
std::unique_ptr<DocumentEncoder> makePclEncoder(const PageOptions& options,
                                                DocumentChannel& channel);
std::unique_ptr<DocumentEncoder> makePdfEncoder(const PageOptions& options,
                                                DocumentChannel& channel);
std::unique_ptr<DocumentEncoder> makeRasterEncoder(const PageOptions& options,
                                                   DocumentChannel& channel);

}  // namespace destinations
