// Pages drawn into grey PNG files, each encoded on a spare core while the next is drawn.
#include "pages/png_pages.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "os/fatal.h"
#include "os/files.h"
#include "pages/cairo_render.h"
#include "pages/output_files.h"

namespace pages {
namespace {

// Text on white compresses well at zlib's fastest level, which takes a fraction of the time of
// its default. Rows go in as their difference from the row above (PNG's "up" filter): a line of
// text repeats much of itself from row to row, and zlib is a fifth faster on the differences and
// makes a file of half the size.
constexpr int kCompressionLevel = Z_BEST_SPEED;
constexpr unsigned char kNoFilter = 0;
constexpr unsigned char kUpFilter = 2;
constexpr unsigned char kGreyColourType = 0;
constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
static_assert(std::size(kSignature) == 8);

constexpr unsigned kMaxEncoders = 4;

void appendBigEndian(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// Starts a chunk at the end of `out`: room for its length, then its type.
void startChunk(std::string& out, const char* type) {
  appendBigEndian(out, 0);
  out.append(type, 4);
}

// Ends the chunk that starts at `out[start]`: its length filled in, its CRC appended.
void endChunk(std::string& out, size_t start) {
  size_t length = out.size() - start - 8;
  for (int i = 0; i < 4; ++i)
    out[start + static_cast<size_t>(i)] = static_cast<char>((length >> (24 - 8 * i)) & 0xFF);
  const auto* typeAndData = reinterpret_cast<const Bytef*>(out.data() + start + 4);
  appendBigEndian(out, static_cast<uint32_t>(crc32(0, typeAndData, static_cast<uInt>(length + 4))));
}

// Deflates `size` bytes onto the end of `out`; false when zlib fails.
bool deflateOnto(z_stream& zs, const unsigned char* data, size_t size, int flush,
                 std::string& out) {
  unsigned char piece[64 * 1024];
  zs.next_in = const_cast<Bytef*>(data);
  zs.avail_in = static_cast<uInt>(size);
  do {
    zs.next_out = piece;
    zs.avail_out = sizeof piece;
    if (deflate(&zs, flush) == Z_STREAM_ERROR) return false;
    out.append(reinterpret_cast<const char*>(piece), sizeof piece - zs.avail_out);
  } while (zs.avail_out == 0);
  return true;
}

// The "up" filter of a grey row for `count` dots of ink and the ink of the row above: each grey
// less the grey above, modulo 256, which is the ink above less the ink. Eight dots at a time, each
// byte subtracted on its own (the high bits are taken apart so that no borrow crosses a byte).
void inkToGreyUp(const unsigned char* ink, const unsigned char* above, unsigned char* out,
                 size_t count) {
  constexpr uint64_t kHigh = 0x8080808080808080;
  size_t i = 0;
  for (; i + sizeof(uint64_t) <= count; i += sizeof(uint64_t)) {
    uint64_t a, b;
    std::memcpy(&a, above + i, sizeof a);
    std::memcpy(&b, ink + i, sizeof b);
    uint64_t difference = ((a | kHigh) - (b & ~kHigh)) ^ ((a ^ ~b) & kHigh);
    std::memcpy(out + i, &difference, sizeof difference);
  }
  for (; i < count; ++i) out[i] = static_cast<unsigned char>(above[i] - ink[i]);
}

// A page waiting to be encoded, being encoded or waiting to be written.
struct PngJob {
  cairo_surface_t* image;  // the page's ink until it is encoded, then null
  std::string path;        // the file it goes to
  std::string png;         // the encoded file; "" when encoding failed
  bool done = false;       // `png` is final
};

}  // namespace

struct PngPages {
  std::mutex mutex;                            // guards everything below but `encoders`
  std::condition_variable queued;              // a page to encode, or the end
  std::condition_variable encoded;             // a page is done
  std::deque<std::unique_ptr<PngJob>> pages;   // in page order, none written yet
  std::deque<PngJob*> waiting;                 // pages no encoder has taken yet
  bool ending = false;                         // the encoders stop when `waiting` is empty
  std::vector<std::unique_ptr<unsigned char[]>> spare;  // images' memory given back
  size_t spareBytes = 0;                       // the size of each of `spare`
  size_t maxInFlight = 1;                      // pages held before the caller waits
  std::vector<std::thread> encoders;           // the worker threads
};

void PngPagesDeleter::operator()(PngPages* pages) const {
  {
    std::lock_guard lock(pages->mutex);
    pages->ending = true;
  }
  pages->queued.notify_all();
  for (std::thread& encoder : pages->encoders) encoder.join();
  delete pages;
}

// 255 - ink is all bits flipped: eight dots at a time.
void inkToGrey(const unsigned char* ink, unsigned char* grey, size_t count) {
  size_t i = 0;
  for (; i + sizeof(uint64_t) <= count; i += sizeof(uint64_t)) {
    uint64_t dots;
    std::memcpy(&dots, ink + i, sizeof dots);
    dots = ~dots;
    std::memcpy(grey + i, &dots, sizeof dots);
  }
  for (; i < count; ++i) grey[i] = static_cast<unsigned char>(~ink[i]);
}

std::string inkToGreyPng(const unsigned char* ink, int width, int height, int stride) {
  std::string out;
  // Room for a page of text, which compresses to an eighth of its pixels or less.
  out.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) / 8);
  out.append(reinterpret_cast<const char*>(kSignature), std::size(kSignature));
  size_t start = out.size();
  startChunk(out, "IHDR");
  appendBigEndian(out, static_cast<uint32_t>(width));
  appendBigEndian(out, static_cast<uint32_t>(height));
  // 8 bits, grey, deflate, the standard filters, no interlace.
  out += static_cast<char>(8);
  out += static_cast<char>(kGreyColourType);
  out.append(3, '\0');
  endChunk(out, start);

  start = out.size();
  startChunk(out, "IDAT");
  z_stream zs{};
  if (deflateInit(&zs, kCompressionLevel) != Z_OK) return "";
  // Each row as PNG stores it: its filter type, then its filtered grey. The first row has no
  // row above it.
  std::vector<unsigned char> row(static_cast<size_t>(width) + 1);
  bool ok = true;
  for (int y = 0; ok && y < height; ++y) {
    const unsigned char* dots = ink + static_cast<size_t>(y) * static_cast<size_t>(stride);
    row[0] = y == 0 ? kNoFilter : kUpFilter;
    if (y == 0)
      inkToGrey(dots, &row[1], static_cast<size_t>(width));
    else
      inkToGreyUp(dots, dots - stride, &row[1], static_cast<size_t>(width));
    ok = deflateOnto(zs, row.data(), row.size(), y + 1 == height ? Z_FINISH : Z_NO_FLUSH, out);
  }
  deflateEnd(&zs);
  if (!ok) return "";
  endChunk(out, start);

  start = out.size();
  startChunk(out, "IEND");
  endChunk(out, start);
  return out;
}

namespace {

// Encodes the job's page and gives its image's memory back (under the lock, which it takes).
void encodeJob(PngPages& pages, PngJob& job) {
  cairo_surface_t* image = job.image;
  std::unique_ptr<unsigned char[]> dots(cairo_image_surface_get_data(image));
  int height = cairo_image_surface_get_height(image);
  int stride = cairo_image_surface_get_stride(image);
  job.png = inkToGreyPng(dots.get(), cairo_image_surface_get_width(image), height, stride);
  cairo_surface_destroy(image);
  job.image = nullptr;
  std::lock_guard lock(pages.mutex);
  if (static_cast<size_t>(stride) * static_cast<size_t>(height) == pages.spareBytes)
    pages.spare.push_back(std::move(dots));
}

void runEncoder(PngPages& pages) {
  std::unique_lock lock(pages.mutex);
  for (;;) {
    pages.queued.wait(lock, [&pages] { return pages.ending || !pages.waiting.empty(); });
    if (pages.waiting.empty()) return;
    PngJob* job = pages.waiting.front();
    pages.waiting.pop_front();
    lock.unlock();
    encodeJob(pages, *job);
    lock.lock();
    job->done = true;
    pages.encoded.notify_all();
  }
}

void writeJob(const PngJob& job) {
  if (job.png.empty()) os::fatalError(1, "cannot write a PNG image: out of memory");
  int fd = createOutputFile(job.path);
  os::writeAll(fd, job.png.data(), job.png.size(), os::IoKind::Write, job.path);
  closeOutputFile(fd, job.path);
}

// Writes the oldest pages while they are done, and waits for them while more than `keep` are
// held. The lock is let go while a file is written.
void writeDonePages(PngPages& pages, std::unique_lock<std::mutex>& lock, size_t keep) {
  while (!pages.pages.empty()) {
    if (!pages.pages.front()->done) {
      if (pages.pages.size() <= keep) return;
      pages.encoded.wait(lock, [&pages] { return pages.pages.front()->done; });
    }
    std::unique_ptr<PngJob> job = std::move(pages.pages.front());
    pages.pages.pop_front();
    lock.unlock();
    writeJob(*job);
    lock.lock();
  }
}

}  // namespace

PngPagesPtr startPngPages() {
  PngPagesPtr pages(new PngPages());
  unsigned cores = std::thread::hardware_concurrency();
  unsigned encoders = std::min(cores > 1 ? cores - 1 : 0, kMaxEncoders);
  // Where threads cannot be had, the pages are encoded by those that started, or by the caller.
  try {
    for (unsigned i = 0; i < encoders; ++i)
      pages->encoders.emplace_back([raw = pages.get()] { runEncoder(*raw); });
  } catch (const std::system_error&) {
  }
  // Each encoder busy and two pages ready for the next free one: memory stays at a few pages.
  pages->maxInFlight = pages->encoders.size() + 2;
  return pages;
}

cairo_surface_t* newPngImage(PngPages& pages, int width, int height) {
  int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, width);
  size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
  std::unique_ptr<unsigned char[]> dots;
  {
    std::lock_guard lock(pages.mutex);
    if (pages.spareBytes != bytes) pages.spare.clear();
    pages.spareBytes = bytes;
    if (!pages.spare.empty()) {
      dots = std::move(pages.spare.back());
      pages.spare.pop_back();
    }
  }
  if (!dots) dots = std::make_unique_for_overwrite<unsigned char[]>(bytes);
  cairo_surface_t* image =
      cairo_image_surface_create_for_data(dots.release(), CAIRO_FORMAT_A8, width, height, stride);
  // Cleared by cairo, which then knows the image is clear and draws glyphs on it the quick way.
  cairo_t* cr = cairo_create(image);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_destroy(cr);
  return image;
}

void putPngPage(PngPages& pages, cairo_surface_t* image, const std::string& path) {
  auto job = std::make_unique<PngJob>();
  job->image = image;
  job->path = path;
  if (pages.encoders.empty()) {
    encodeJob(pages, *job);
    writeJob(*job);
    return;
  }
  std::unique_lock lock(pages.mutex);
  pages.waiting.push_back(job.get());
  pages.pages.push_back(std::move(job));
  pages.queued.notify_one();
  writeDonePages(pages, lock, pages.maxInFlight);
}

void finishPngPages(PngPages& pages) {
  {
    std::unique_lock lock(pages.mutex);
    writeDonePages(pages, lock, 0);
    pages.ending = true;
    pages.queued.notify_all();
  }
  for (std::thread& encoder : pages.encoders) encoder.join();
  pages.encoders.clear();
}

namespace {

// The file that page `number` goes to: "NAME.png" gives "NAME-3.png" for page 3.
std::string pngPagePath(const std::string& path, int number) {
  std::string stem = path.substr(0, path.size() - 4);  // without ".png"
  return stem + "-" + std::to_string(number) + ".png";
}

// A name that pngPagePath gives beginning with `stem` ("NAME-"): the stem, a page number from 1
// on, ".png".
bool isPageName(std::string_view name, std::string_view stem) {
  if (!name.starts_with(stem) || !name.ends_with(".png")) return false;
  const std::string_view number = name.substr(stem.size(), name.size() - stem.size() - 4);
  return !number.empty() && number[0] != '0' &&
         std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The pages of an earlier run that go on past this run's last: NAME-4.png and on after a run of 3
// pages, as long as each is a plain file. Standard error names those removed, and those that
// could not be.
void removeEarlierPages(const std::string& path, int pages) {
  int removed = 0;
  int first = pages + 1;
  for (int number = first;; ++number) {
    const std::string page = pngPagePath(path, number);
    struct stat st;
    if (lstat(page.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) break;
    if (unlink(page.c_str()) != 0) {
      const int err = errno;
      std::fprintf(stderr, "%s: %s and the pages after it, of an earlier run, remain: %s\n",
                   os::programName().c_str(), page.c_str(), std::strerror(err));
      break;
    }
    ++removed;
  }
  if (removed == 0) return;
  // "/dir/NAME-2.png to NAME-5.png": the folder once.
  const std::string last = pngPagePath(path, first + removed - 1);
  const std::string range = pngPagePath(path, first) +
                            (removed == 1 ? "" : " to " + last.substr(last.find_last_of('/') + 1));
  std::fprintf(stderr, "%s: %s, of an earlier run past this one's last page, removed\n",
               os::programName().c_str(), range.c_str());
}

// Each page drawn at kPngDotsPerInch and put to its file.
class PngOutput final : public PageOutput {
 public:
  PngOutput(const std::string& path, const PageGeometry& geometry, Look look)
      : path_(path), geometry_(geometry), drawer_(geometry, look), png_(startPngPages()) {}

  void page(const Page& page) override {
    double scale = kPngDotsPerInch / 72;
    int width = static_cast<int>(std::ceil(geometry_.width * scale));
    int height = static_cast<int>(std::ceil(geometry_.height * scale));
    cairo_surface_t* image = newPngImage(*png_, width, height);
    drawer_.drawImage(page, image, kPngDotsPerInch);
    putPngPage(*png_, image, pngPagePath(path_, page.number));
    pages_ = page.number;
  }

  void finish() override {
    finishPngPages(*png_);
    removeEarlierPages(path_, pages_);
  }

 private:
  std::string path_;       // "NAME.png", whose pages are NAME-1.png ...
  PageGeometry geometry_;  // the sheet each image shows
  PageDrawer drawer_;      // the font and what was looked up in it
  PngPagesPtr png_;        // the pages on their way to their files
  int pages_ = 0;          // the number of the last page put so far
};

}  // namespace

std::string pngPageThatIs(const std::string& path, const struct stat& file) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  // "NAME-" of the pages' names, as pngPagePath makes them.
  const std::string prefix = path.substr(folder.size(), path.size() - 4 - folder.size()) + "-";
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return "";  // no page there can be created either
  std::string found;
  while (found.empty()) {
    const dirent* entry = readdir(dir);
    if (entry == nullptr) break;
    if (!isPageName(entry->d_name, prefix)) continue;
    const std::string page = folder + entry->d_name;
    struct stat st;
    if (stat(page.c_str(), &st) == 0 && st.st_dev == file.st_dev && st.st_ino == file.st_ino)
      found = page;
  }
  closedir(dir);
  return found;
}

std::unique_ptr<PageOutput> openPngPages(const std::string& path, const PageGeometry& geometry,
                                         Look look) {
  return std::make_unique<PngOutput>(path, geometry, look);
}

}  // namespace pages
