// The part of a destination reached through one file descriptor (a device, a plain file, a print
// server's socket) that does not depend on how the descriptor is opened.
#pragma once

#include <string>
#include <string_view>

#include "destinations/destination.h"
#include "destinations/link.h"
#include "destinations/settings.h"

namespace destinations {

class DescriptorDestination : public Destination {
 public:
  // Gives the channel up: what close says about it changes nothing.
  ~DescriptorDestination() override;

  std::string_view name() const override { return name_; }
  bool probe(std::string_view bytes) override;
  void write(std::string_view bytes, os::CodeLocation where = os::codeLocation()) override;
  bool finish(os::CodeLocation where = os::codeLocation()) override;
  std::string_view notConnectedReason() const override { return notConnected_; }

 protected:
  DescriptorDestination(std::string name, const Settings& settings, WriteCall call);

  // Opens the channel: its descriptor, or -1 with the reason recorded (see failOpen).
  virtual int open(bool atStart) = 0;
  // Takes the open channel for this job; false, with the reason, when another job holds it.
  virtual bool lockForTheJob() { return true; }
  // The last of the job before the channel is closed; ends the program when it fails.
  virtual void endJob(int /*fd*/, const std::string& /*what*/, os::CodeLocation /*where*/) {}
  // True for an open failure that only means the printer is not there (yet).
  virtual bool meansNotConnected(int err) const;
  // What to do about an open that failed for good, in plain words.
  virtual std::string openHint(int err) const = 0;
  // Records why the printer is not connected.
  virtual void setNotConnected(int err);
  // Ends the program for a write of the job that failed with `err`, `unsent` of its bytes not
  // taken; `what` names the write.
  [[noreturn]] virtual void writeFailed(int err, size_t unsent, const std::string& what,
                                        os::CodeLocation where);

  // Ends the program when the open failed at start for a reason other than a missing printer.
  // Later, at a probe, every failure only means that the printer is still not ready. -1.
  int failOpen(int err, bool atStart, int dos);
  // The open at start, once the destination is made.
  void openAtStart() { fd_ = open(true); }
  void closeChannel();

  const Settings settings_;
  int fd_ = -1;               // the open channel; -1 while the printer is not connected
  std::string notConnected_;  // why the last open or probe found no printer; empty when it did

 private:
  const std::string name_;  // LPT1 as messages name it
  const WriteCall call_;    // the channel's write system call
};

}  // namespace destinations
