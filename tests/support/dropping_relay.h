// A TCP relay on 127.0.0.1 between a database client and its server, for
// tests of a link that breaks at a chosen moment. Once armed with a text,
// the first client message that contains it is passed on to the server; the
// relay then waits for the server's reply and closes both sides without
// passing the reply back: the server did the work, the client never hears.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sqldb::testing {

class DroppingRelay {
 public:
  explicit DroppingRelay(int serverPort);
  ~DroppingRelay();
  DroppingRelay(const DroppingRelay&) = delete;
  DroppingRelay& operator=(const DroppingRelay&) = delete;

  // The port clients connect to.
  int Port() const { return port_; }
  // Drops the link after the next client message that contains text.
  void DropAfter(std::string text);
  // True once the link was dropped.
  bool Dropped() const { return dropped_; }

 private:
  void Accept();
  void Pump(int client, int server);

  int port_ = 0;
  int serverPort_;
  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<bool> dropped_{false};
  std::mutex mutex_;
  std::string trigger_;
  std::thread acceptor_;
  std::vector<std::thread> pumps_;
};

// The connection string with its "Port=<n>" replaced by port.
std::u16string WithPort(const std::u16string& connection, int port);
// The number after "Port=" in a connection string, or 0.
int PortOf(const std::u16string& connection);

}  // namespace sqldb::testing
