// The link to a printer on a descriptor: a non-blocking connect and the whole write of one
// operation.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include <cstddef>
#include <string_view>

#include "destinations/destination.h"

namespace destinations {

// Connects the non-blocking socket, waiting up to `timeoutMs` for the connection to be made; the
// connect's errno (ETIMEDOUT when it did not finish in time), 0 when it is made.
int connectWithin(int fd, const struct sockaddr* address, socklen_t length, int timeoutMs);

// One write system call of the destination: write(2), or send(2) without SIGPIPE.
using WriteCall = ssize_t (*)(int fd, const char* bytes, size_t length);

// Writes the whole of `bytes` as one operation: one system call unless the destination takes only
// part of it. 0, or the errno of the failure; ETIMEDOUT when the destination took nothing for
// `timeoutMs`. `beforeBlocking` (none when null) runs once the destination holds the write back.
// `written` (when not null) gets how many of the bytes the destination took.
int writeWhole(int fd, WriteCall call, std::string_view bytes, int timeoutMs,
               BeforeBlocking beforeBlocking, size_t* written = nullptr);

}  // namespace destinations
