// What the encoders of pages (PDF, PWG raster) share: the PCL stream laid out as the DeskJet 500C
// prints it, by pclpreview's layout, and each page handed on as soon as it ends.
#pragma once

#include <cstdint>
#include <string_view>

#include "destinations/document_encoder.h"
#include "pages/cairo_render.h"
#include "pages/page_layout.h"
#include "pages/preview.h"

namespace destinations {

class PageEncoder : public DocumentEncoder {
 public:
  void feedPcl(std::string_view bytes, os::CodeLocation where) override;
  // The last page drawn, then the document's own tail (finishDocument).
  void end() override;

 protected:
  PageEncoder(const PageOptions& options, DocumentChannel& channel)
      : options_(options), channel_(channel) {}
  // The layout started on the options' paper; its geometry.
  pages::PageGeometry startLayout();
  // One page, drawn and written.
  virtual void sendPage(const pages::Page& page) = 0;
  // After the last page: the document's tail written, the drawing closed.
  virtual void finishDocument() = 0;

  const PageOptions options_;        // the paper, resolution and colours
  DocumentChannel& channel_;         // the job's connection
  pages::CairoOutput cairo_{};  // the pages drawn

 private:
  pages::LayoutRunPtr layout_;  // the stream laid out
};

}  // namespace destinations
