// An IPP printer of the test's own on 127.0.0.1, for what a real printer cannot be made to do on
// purpose: answer every request with a redirect or with 204, accept the connection and never
// answer, be busy, forget a job it took whole, list its formats in other letter case, or offer
// only resolutions no page is drawn at. A few lines of HTTP/1.1 and IPP (libcups encodes and
// decodes the IPP messages); each connection is served by a thread of its own until the printer
// is destroyed.
#pragma once

#include <cups/cups.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/loopback.h"

namespace support {

struct FakeIppOptions {
  // How every request is answered: as a printer does, by a redirect (307, to the same printer's
  // other path) or 204 No Content, or not at all (the connection stays open).
  enum class Http { Ipp, Redirect, NoContent, NeverAnswers };
  Http http = Http::Ipp;
  Http jobQueries = Http::Ipp;  // how Get-Job-Attributes requests are answered
  std::string redirectScheme = "http";  // of the redirect's Location
  std::vector<std::string> formats = {"application/vnd.hp-PCL"};  // document-format-supported
  std::vector<int> rasterDotsPerInch = {300};  // pwg-raster-document-resolution-supported
  int busyJobs = 0;          // Print-Job requests answered server-error-busy before one is taken
  bool forgetsJobs = false;  // a job taken whole is "not found" when asked about
  int processingQueries = 0;  // Get-Job-Attributes answered "processing" before "completed"
};

class FakeIppPrinter {
 public:
  explicit FakeIppPrinter(FakeIppOptions options) : options_(std::move(options)) {
    listener_ = listenOnLoopback(port_, 16);
    EXPECT_EQ(pipe(stop_), 0);
    acceptor_ = std::thread([this] { acceptLoop(); });
  }
  ~FakeIppPrinter() {
    EXPECT_EQ(write(stop_[1], "x", 1), 1);
    acceptor_.join();
    std::vector<std::thread> servers;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (int fd : connections_) shutdown(fd, SHUT_RDWR);
      servers.swap(servers_);
    }
    for (std::thread& t : servers) t.join();
    for (int fd : connections_) close(fd);
    close(listener_);
    close(stop_[0]);
    close(stop_[1]);
  }
  FakeIppPrinter(const FakeIppPrinter&) = delete;
  FakeIppPrinter& operator=(const FakeIppPrinter&) = delete;

  std::string uri() const { return "ipp://127.0.0.1:" + std::to_string(port_) + "/ipp/print"; }
  int connectionCount() const { return connectionCount_; }
  // Requests other than Print-Job (which has a document to follow) that asked for "100 Continue"
  // before their body.
  int smallRequestsExpectingContinue() const { return smallRequestsExpecting_; }
  int requestCount(ipp_op_t op) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (ipp_op_t o : operations_) n += o == op;
    return n;
  }
  // The document of each Print-Job that was taken, in order.
  std::vector<std::string> documents() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return documents_;
  }
  // The job-name of each Print-Job that was taken, in order.
  std::vector<std::string> jobNames() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return jobNames_;
  }

 private:
  void acceptLoop() {
    for (;;) {
      pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (poll(fds, 2, -1) < 0 || fds[1].revents != 0) return;
      const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      ++connectionCount_;
      std::lock_guard<std::mutex> lock(mutex_);
      connections_.push_back(fd);
      servers_.emplace_back([this, fd] { serve(fd); });
    }
  }

  // Reads until `text` holds `count` bytes; false when the connection ends first.
  static bool readAtLeast(int fd, std::string& text, size_t count) {
    char buf[65536];
    while (text.size() < count) {
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) return false;
      text.append(buf, static_cast<size_t>(n));
    }
    return true;
  }
  // Reads until `text` holds `end`; its position after `end`, or npos when the connection ends.
  static size_t readThrough(int fd, std::string& text, const std::string& end, size_t from = 0) {
    for (;;) {
      const size_t at = text.find(end, from);
      if (at != std::string::npos) return at + end.size();
      if (!readAtLeast(fd, text, text.size() + 1)) return std::string::npos;
    }
  }
  static void writeAll(int fd, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
  static std::string header(const std::string& head, const char* name) {
    const std::string lower = [&] {
      std::string l = head;
      for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return l;
    }();
    const size_t at = lower.find("\r\n" + std::string(name) + ":");
    if (at == std::string::npos) return {};
    const size_t start = head.find_first_not_of(' ', at + 3 + std::strlen(name));
    return head.substr(start, head.find("\r\n", start) - start);
  }

  // One HTTP request's body, whole, from `text` after its head (chunked or of a known length);
  // false when the connection ends first.
  static bool readBody(int fd, std::string& text, const std::string& head, std::string& body) {
    if (header(head, "transfer-encoding").find("chunked") != std::string::npos) {
      for (;;) {
        const size_t line = readThrough(fd, text, "\r\n");
        if (line == std::string::npos) return false;
        const size_t size = std::strtoul(text.c_str(), nullptr, 16);
        if (!readAtLeast(fd, text, line + size + 2)) return false;
        body += text.substr(line, size);
        text.erase(0, line + size + 2);
        if (size == 0) return true;
      }
    }
    const size_t length = std::strtoul(header(head, "content-length").c_str(), nullptr, 10);
    if (!readAtLeast(fd, text, length)) return false;
    body = text.substr(0, length);
    text.erase(0, length);
    return true;
  }

  void serve(int fd) {
    std::string text;
    for (;;) {
      const size_t end = readThrough(fd, text, "\r\n\r\n");
      if (end == std::string::npos) return;
      const std::string head = "\r\n" + text.substr(0, end);
      text.erase(0, end);
      // A printer that never answers sends no "100 Continue" either.
      const bool expects = header(head, "expect").find("100") != std::string::npos;
      if (expects && options_.http != FakeIppOptions::Http::NeverAnswers)
        writeAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
      std::string body;
      if (!readBody(fd, text, head, body)) return;
      if (expects && operationOf(body) != IPP_OP_PRINT_JOB) ++smallRequestsExpecting_;
      switch (isJobQuery(body) ? options_.jobQueries : options_.http) {
        case FakeIppOptions::Http::NeverAnswers: continue;
        case FakeIppOptions::Http::Redirect:
          writeAll(fd, "HTTP/1.1 307 Temporary Redirect\r\nLocation: " + options_.redirectScheme +
                           "://127.0.0.1:" + std::to_string(port_) +
                           "/ipp/other\r\nContent-Length: 0\r\n\r\n");
          continue;
        case FakeIppOptions::Http::NoContent:
          writeAll(fd, "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n");
          continue;
        case FakeIppOptions::Http::Ipp: break;
      }
      const std::string answer = answerIpp(body);
      writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " +
                       std::to_string(answer.size()) + "\r\n\r\n" + answer);
    }
  }

  // An IPP request's operation is its bytes 2 and 3.
  static int operationOf(const std::string& body) {
    if (body.size() < 4) return -1;
    return (static_cast<uint8_t>(body[2]) << 8) | static_cast<uint8_t>(body[3]);
  }
  static bool isJobQuery(const std::string& body) {
    return operationOf(body) == IPP_OP_GET_JOB_ATTRIBUTES;
  }

  struct Buffer {
    const std::string* bytes;
    size_t at;
  };
  static ssize_t readBuffer(void* context, ipp_uchar_t* data, size_t size) {
    auto* b = static_cast<Buffer*>(context);
    const size_t n = std::min(size, b->bytes->size() - b->at);
    std::memcpy(data, b->bytes->data() + b->at, n);
    b->at += n;
    return static_cast<ssize_t>(n);
  }
  static ssize_t writeString(void* context, ipp_uchar_t* data, size_t size) {
    static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(data), size);
    return static_cast<ssize_t>(size);
  }

  std::string answerIpp(const std::string& body) {
    Buffer in{&body, 0};
    ipp_t* request = ippNew();
    ippReadIO(&in, readBuffer, 1, nullptr, request);
    const ipp_op_t op = ippGetOperation(request);
    ipp_t* response = ippNewResponse(request);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      operations_.push_back(op);
      if (op == IPP_OP_PRINT_JOB && busyAnswered_ < options_.busyJobs) {
        ++busyAnswered_;
        ippSetStatusCode(response, IPP_STATUS_ERROR_BUSY);
      } else if (op == IPP_OP_PRINT_JOB) {
        documents_.push_back(body.substr(in.at));
        const char* name =
            ippGetString(ippFindAttribute(request, "job-name", IPP_TAG_NAME), 0, nullptr);
        jobNames_.push_back(name ? name : "");
        ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", 1);
        ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", IPP_JSTATE_PROCESSING);
      } else if (op == IPP_OP_GET_JOB_ATTRIBUTES && options_.forgetsJobs) {
        ippSetStatusCode(response, IPP_STATUS_ERROR_NOT_FOUND);
      } else if (op == IPP_OP_GET_JOB_ATTRIBUTES) {
        const bool processing = processingAnswered_ < options_.processingQueries;
        processingAnswered_ += processing;
        ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", 1);
        ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state",
                      processing ? IPP_JSTATE_PROCESSING : IPP_JSTATE_COMPLETED);
      } else {
        addPrinterAttributes(response);
      }
    }
    std::string out;
    ippSetState(response, IPP_STATE_IDLE);
    ippWriteIO(&out, writeString, 1, nullptr, response);
    ippDelete(request);
    ippDelete(response);
    return out;
  }

  void addPrinterAttributes(ipp_t* response) const {
    ippAddInteger(response, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
    ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "printer-state-reasons", nullptr,
                 "none");
    ippAddBoolean(response, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
    std::vector<const char*> formats;
    for (const std::string& f : options_.formats) formats.push_back(f.c_str());
    ippAddStrings(response, IPP_TAG_PRINTER, IPP_TAG_MIMETYPE, "document-format-supported",
                  static_cast<int>(formats.size()), nullptr, formats.data());
    ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "media-default", nullptr,
                 "iso_a4_210x297mm");
    std::vector<int> dpi = options_.rasterDotsPerInch;
    ippAddResolutions(response, IPP_TAG_PRINTER, "pwg-raster-document-resolution-supported",
                      static_cast<int>(dpi.size()), IPP_RES_PER_INCH, dpi.data(), dpi.data());
    ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "pwg-raster-document-type-supported",
                 nullptr, "sgray_8");
  }

  FakeIppOptions options_;
  int port_ = 0;                     // on 127.0.0.1
  int listener_ = -1;                // the listening socket
  int stop_[2] = {-1, -1};           // a byte written to stop_[1] ends the accepting
  std::thread acceptor_;             // accepts connections until then
  std::atomic<int> connectionCount_ = 0;
  std::atomic<int> smallRequestsExpecting_ = 0;  // requests but Print-Job with Expect: 100-continue
  mutable std::mutex mutex_;           // guards all below
  std::vector<int> connections_;       // every accepted connection, shut down at the end
  std::vector<std::thread> servers_;   // their threads
  std::vector<ipp_op_t> operations_;   // every IPP request's operation, in order
  std::vector<std::string> documents_;  // the documents of the jobs taken
  std::vector<std::string> jobNames_;   // their names
  int busyAnswered_ = 0;               // Print-Job requests answered busy so far
  int processingAnswered_ = 0;         // job queries answered "processing" so far
};

}  // namespace support
