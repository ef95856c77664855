// The probe, the writes and the end of a job on a destination reached through one descriptor.
#include "destinations/descriptor_destination.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "destinations/failure_words.h"
#include "os/doserror.h"

namespace destinations {

DescriptorDestination::DescriptorDestination(std::string name, const Settings& settings,
                                             WriteCall call)
    : settings_(settings), name_(std::move(name)), call_(call) {}

DescriptorDestination::~DescriptorDestination() { closeChannel(); }

void DescriptorDestination::closeChannel() {
  if (fd_ < 0) return;
  close(fd_);  // the channel is given up: what close says about it changes nothing
  fd_ = -1;
}

bool DescriptorDestination::meansNotConnected(int err) const {
  switch (err) {
    case ENODEV:
    case ENXIO:
    case EBUSY:
    case EAGAIN:
    case ECONNREFUSED:
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case EHOSTDOWN:
    case ENETUNREACH:
    case ENETDOWN:
      return true;
    default:
      return false;
  }
}

void DescriptorDestination::setNotConnected(int err) {
  const char* words = notConnectedWords(err, Party::PrintServer);
  notConnected_ = words ? words : std::strerror(err);
}

int DescriptorDestination::failOpen(int err, bool atStart, int dos) {
  if (atStart && !meansNotConnected(err))
    os::fatalIoError(dos, "cannot open the printer " + name_, err, os::codeLocation(),
                     openHint(err));
  setNotConnected(err);
  return -1;
}

bool DescriptorDestination::probe(std::string_view bytes) {
  if (fd_ < 0) fd_ = open(false);
  if (fd_ < 0) return false;
  if (!lockForTheJob()) {
    closeChannel();
    return false;
  }
  int err = writeWhole(fd_, call_, bytes, settings_.probeTimeoutMs, settings_.beforeBlocking);
  if (err == 0) {
    notConnected_.clear();
    return true;
  }
  if (err == ETIMEDOUT)
    notConnected_ = "it took nothing for " + durationWords(settings_.probeTimeoutMs);
  else
    setNotConnected(err);
  // Opened afresh at the next try: a printer switched on meanwhile is found then.
  closeChannel();
  return false;
}

void DescriptorDestination::writeFailed(int err, size_t, const std::string& what,
                                        os::CodeLocation where) {
  os::fatalIoError(os::dosError(err, os::IoKind::Printer), what, err, where);
}

void DescriptorDestination::write(std::string_view bytes, os::CodeLocation where) {
  size_t written = 0;
  int err = fd_ < 0 ? ENODEV
                    : writeWhole(fd_, call_, bytes, settings_.jobTimeoutMs,
                                 settings_.beforeBlocking, &written);
  if (err == 0) return;
  std::string what = "cannot write to the printer " + name_;
  int dos = os::dosError(err, os::IoKind::Printer);
  if (fd_ < 0) os::fatalIoError(dos, what + ": it is not connected", 0, where);
  if (err == ETIMEDOUT)
    os::fatalIoError(dos,
                     what + ": it took nothing for " + durationWords(settings_.jobTimeoutMs), 0,
                     where, "check that the printer is switched on, online and has paper");
  writeFailed(err, bytes.size() - written, what, where);
}

bool DescriptorDestination::finish(os::CodeLocation where) {
  if (fd_ < 0) return true;
  int fd = fd_;
  fd_ = -1;
  std::string what = "cannot finish the job on the printer " + name_;
  endJob(fd, what, where);
  if (close(fd) < 0 && errno != EINTR) {
    int err = errno;
    os::fatalIoError(os::dosError(err, os::IoKind::Printer), what, err, where);
  }
  return true;
}

}  // namespace destinations
