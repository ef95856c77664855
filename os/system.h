// System calls as every program here makes them: an open that a signal does not cut short,
// SIGPIPE turned into a write error, and a clock for time-outs.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "os/fatal.h"

namespace os {

// open(2), made again when a signal interrupts it: the descriptor, or -1 with errno set.
int openRetrying(const char* path, int flags, mode_t mode = 0);

// A pipe, FIFO or socket whose reader has gone fails the write with EPIPE instead of ending the
// program with the terminal still raw. The program ends with the fatal I/O error report when the
// signal cannot be ignored.
void ignoreSigpipe(CodeLocation where = codeLocation());

// Milliseconds of the monotonic clock, which no change of the system time moves.
int64_t monotonicMs();

}  // namespace os
