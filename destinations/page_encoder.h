// What the encoders of pages (PDF, PWG raster) share: the PCL stream laid out as the DeskJet 500C
// prints it, by pclpreview's layout, and each page handed on as soon as it ends.
#pragma once

#include <memory>
#include <string_view>

#include "destinations/document_encoder.h"
#include "pages/layout_sink.h"
#include "pages/page_layout.h"
#include "pages/page_output.h"

namespace destinations {

class PageEncoder : public DocumentEncoder {
 public:
  void feedPcl(std::string_view bytes, os::CodeLocation where) override;
  // The last page drawn, the output finished, then the document's own tail (finishDocument).
  void end() override;

 protected:
  PageEncoder(const PageOptions& options, DocumentChannel& channel)
      : options_(options), channel_(channel) {}
  // The sheet of the options' paper.
  pages::PageGeometry geometry() const { return pages::geometryFor(options_.paper); }
  // The layout started anew, every page drawn by `output` and passed on to the printer at once.
  void startPages(std::unique_ptr<pages::PageOutput> output);
  // After the output's end: what the document ends with besides.
  virtual void finishDocument() {}

  const PageOptions options_;  // the paper, resolution and colours
  DocumentChannel& channel_;   // the job's connection

 private:
  std::unique_ptr<pages::PageOutput> output_;  // the pages drawn
  std::unique_ptr<pages::LayoutSink> layout_;  // the stream laid out
};

}  // namespace destinations
