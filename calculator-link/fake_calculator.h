// The tests' own far end on the calculator's side of a line: a Kermit server small enough to
// misbehave on purpose, as a calculator (or a line) can and C-Kermit's server will not.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace calculator_link {

class FakeCalculator {
 public:
  enum class Misdeed {
    Garbage,     // sends bytes at random, never a packet: a line at another speed
    RefuseFile,  // refuses each file sent to it, in its answer to the file's attributes
    CancelFile,  // cancels each file sent to it, in its ACK of the first data packet (X)
    TwoFiles,    // answers a GET with two files, 100 bytes "A" and then 50 bytes "B"
  };

  // Serves on the device (the calculator's side of the test's line) until destroyed.
  FakeCalculator(const std::string& device, Misdeed misdeed);
  ~FakeCalculator();

  // Error packets it was sent (a PC that cancels says so).
  int errorPacketsSeen() const { return errors_; }

 private:
  struct Packet {
    int sequence = 0;
    char type = 0;
    std::string data;
  };
  void serve();
  void spoil();
  bool receive(Packet& packet);
  void send(int sequence, char type, const std::string& data);
  void writeAll(const std::string& bytes);
  bool waitFor(short events);
  void answer(const Packet& packet);
  void serveGet(const std::string& name);
  int sendFile(int sequence, const std::string& name, const std::string& bytes);

  Misdeed misdeed_;
  int fd_ = -1;                 // the device, not blocking
  int stop_[2] = {-1, -1};      // a byte here ends the server
  std::atomic<bool> stopping_{false};
  int check_ = 1;               // the block check of the packets it sends: 1 until the Send-Init
  std::string pending_;         // bytes read and not yet a packet
  std::atomic<int> errors_{0};  // error packets received
  std::thread thread_;
};

}  // namespace calculator_link
