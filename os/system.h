// System calls as every program here makes them: an open that a signal does not cut short,
// SIGPIPE and SIGXFSZ turned into write errors, the signals that end a program, and a clock for
// time-outs.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <vector>

#include "os/fatal.h"

namespace os {

// open(2), made again when a signal interrupts it: the descriptor, or -1 with errno set.
int openRetrying(const char* path, int flags, mode_t mode = 0);

// A pipe, FIFO or socket whose reader has gone fails the write with EPIPE instead of ending the
// program with the terminal still raw. The program ends with the fatal I/O error report when the
// signal cannot be ignored.
void ignoreSigpipe(CodeLocation where = codeLocation());

// A write past the file-size limit (ulimit -f) fails with EFBIG, a write error that the program
// reports as a full disk, instead of SIGXFSZ ending the program with half a file. The program ends
// with the fatal I/O error report when the signal cannot be ignored.
void ignoreSigxfsz(CodeLocation where = codeLocation());

// Every signal whose default action ends the process, in the order of their numbers, the
// real-time signals SIGRTMIN to SIGRTMAX of this system included; without SIGKILL, which no
// handler can catch, and the signals that the C library keeps for its own use.
std::vector<int> endingSignals();

// Milliseconds of the monotonic clock, which no change of the system time moves.
int64_t monotonicMs();

}  // namespace os
