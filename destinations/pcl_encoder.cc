// The PCL stream itself as the document, for a printer that takes PCL.
#include "destinations/document_encoder.h"

namespace destinations {
namespace {

// PCL goes out through the connection's own buffer, a chunk each time it fills and the rest at the
// document's end: the stream comes a few bytes at a time, and a chunk each would cost three system
// calls a glyph.
class PclEncoder : public DocumentEncoder {
 public:
  explicit PclEncoder(DocumentChannel& channel) : channel_(channel) {}
  const char* documentFormat() const override { return kPclFormat; }
  void start() override {}
  void feedPcl(std::string_view bytes, os::CodeLocation where) override {
    channel_.writePiece(bytes.data(), bytes.size(), where);
  }
  void end() override {}

 private:
  DocumentChannel& channel_;  // the job's connection
};

}  // namespace

std::unique_ptr<DocumentEncoder> makePclEncoder(const PageOptions&, DocumentChannel& channel) {
  return std::make_unique<PclEncoder>(channel);
}

}  // namespace destinations
