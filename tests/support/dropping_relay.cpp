#include "support/dropping_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace sqldb::testing {
namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

bool SendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

DroppingRelay::DroppingRelay(int serverPort) : serverPort_(serverPort) {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  if (listener_ < 0) throw std::runtime_error("relay: socket");
  sockaddr_in address = Loopback(0);
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 8) != 0) {
    close(listener_);
    throw std::runtime_error("relay: bind");
  }
  socklen_t length = sizeof address;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { Accept(); });
}

DroppingRelay::~DroppingRelay() {
  stop_ = true;
  acceptor_.join();
  for (std::thread& pump : pumps_) pump.join();
  close(listener_);
}

void DroppingRelay::DropAfter(std::string text) {
  std::lock_guard<std::mutex> lock(mutex_);
  trigger_ = std::move(text);
}

void DroppingRelay::Accept() {
  while (!stop_) {
    pollfd waiting{listener_, POLLIN, 0};
    if (poll(&waiting, 1, 50) <= 0) continue;
    const int client = accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    const int server = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(serverPort_);
    if (server < 0 || connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      if (server >= 0) close(server);
      close(client);
      continue;
    }
    pumps_.emplace_back([this, client, server] { Pump(client, server); });
  }
}

void DroppingRelay::Pump(int client, int server) {
  char buffer[65536];
  bool awaitingReply = false;  // the trigger went to the server
  while (!stop_) {
    pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    if (poll(fds, 2, 50) <= 0) continue;
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!trigger_.empty() && std::string_view(buffer, static_cast<size_t>(n)).find(trigger_) !=
                                     std::string_view::npos) {
          trigger_.clear();
          awaitingReply = true;
        }
      }
      if (!SendAll(server, buffer, static_cast<size_t>(n))) break;
    }
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = recv(server, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      if (awaitingReply) {
        dropped_ = true;  // the server answered: its reply is lost
        break;
      }
      if (!SendAll(client, buffer, static_cast<size_t>(n))) break;
    }
  }
  shutdown(client, SHUT_RDWR);
  close(client);
  close(server);
}

int PortOf(const std::u16string& connection) {
  const size_t at = connection.find(u"Port=");
  if (at == std::u16string::npos) return 0;
  int port = 0;
  for (size_t i = at + 5; i < connection.size() && connection[i] >= u'0' && connection[i] <= u'9';
       ++i)
    port = port * 10 + (connection[i] - u'0');
  return port;
}

std::u16string WithPort(const std::u16string& connection, int port) {
  const size_t at = connection.find(u"Port=");
  if (at == std::u16string::npos)
    throw std::runtime_error("relay: the connection string has no Port=");
  size_t end = at + 5;
  while (end < connection.size() && connection[end] >= u'0' && connection[end] <= u'9') ++end;
  std::u16string port16;
  for (char c : std::to_string(port)) port16 += static_cast<char16_t>(c);
  return connection.substr(0, at + 5) + port16 + connection.substr(end);
}

}  // namespace sqldb::testing
