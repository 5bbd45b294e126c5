/*
 * Serves canned replies over real sockets, so that a client's handling of good and bad servers can
 * be tested. The accept loop hands each connection to serve(), which reads the request header,
 * counts the hit, copies the reply set for that path and then acts on its mode. Replies, counts
 * and the worker list are shared between threads under one mutex. Waiting loops wake every 50 ms
 * to look at the stop flag, so stopping does not depend on the clients.
 */
#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 (a free port) for tests and the local promotion server:
// each path answers with a fixed reply, or misbehaves on purpose (stalls, never ends, loops
// redirects). One thread per connection; stop() (or the destructor) ends them all.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qf_test {

class FixtureHttpServer {
 public:
  enum class Mode { Normal, Stall, Endless, Redirect };
  // Callers fill this by position, as in {302, "", Mode::Redirect, target}, so the order of the
  // fields matters.
  struct Reply {
    int status = 200;
    std::string body;
    Mode mode = Mode::Normal;
    std::string location;  // for Redirect
    std::string content_type = "application/octet-stream";
    /// More header lines, each ending in "\r\n" (a CORS header for a browser).
    std::string headers;
  };

  FixtureHttpServer() : FixtureHttpServer(0) {}
  // Port 0 lets the system choose a free port, which is read back below. If binding fails, no
  // thread is started and running() stays false.
  explicit FixtureHttpServer(int port) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listen_fd_, 16) != 0) {
      ::close(listen_fd_);
      listen_fd_ = -1;
      return;
    }
    socklen_t len = sizeof addr;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, as the thread reads listen_fd_ without a lock.
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  ~FixtureHttpServer() { stop(); }
  FixtureHttpServer(const FixtureHttpServer&) = delete;
  FixtureHttpServer& operator=(const FixtureHttpServer&) = delete;

  bool running() const { return listen_fd_ >= 0; }
  int port() const { return port_; }
  /// "http://127.0.0.1:<port>/"
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

  /// What `path` (with its query, e.g. "/a/b.php?x=1") answers from now on.
  void set(const std::string& path, Reply reply) {
    std::lock_guard lock(mutex_);
    replies_[path] = std::move(reply);
  }
  /// Requests seen for `path` so far.
  int hits(const std::string& path) {
    std::lock_guard lock(mutex_);
    // A path never requested gets an entry of 0 here, which does not alter the total.
    return hits_[path];
  }
  int total_hits() {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (auto& [p, h] : hits_) n += h;
    return n;
  }

  void stop() {
    // Only the first call does the work, so an explicit stop() followed by the destructor is fine.
    if (stopping_.exchange(true)) return;
    if (listen_fd_ >= 0) ::shutdown(listen_fd_, SHUT_RDWR);
    // The socket is closed only after this join, otherwise the loop could poll a descriptor number
    // already reused. After it, no new worker can be added either.
    if (acceptor_.joinable()) acceptor_.join();
    if (listen_fd_ >= 0) ::close(listen_fd_);
    std::vector<std::thread> workers;
    {
      std::lock_guard lock(mutex_);
      // The workers are taken out under the lock but joined without it, because serve() needs the
      // same mutex to finish.
      workers.swap(workers_);
    }
    for (auto& w : workers) w.join();
  }

 private:
  void accept_loop() {
    while (!stopping_) {
      pollfd p{listen_fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int fd = ::accept(listen_fd_, nullptr, nullptr);
      if (fd < 0) continue;
      std::lock_guard lock(mutex_);
      workers_.emplace_back([this, fd] { serve(fd); });
    }
  }

  /// Waits up to 50 ms; false once the peer has gone or the server stops.
  bool peer_still_there(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) > 0) {
      char c;
      // Peeking leaves the data unread; a result of 0 means the peer closed the connection.
      if (::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) return false;
    }
    return !stopping_;
  }

  static bool send_all(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
      // send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer
      // into an error instead of a signal that would end the process.
      const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  void serve(int fd) {
    std::string request;
    char buffer[4096];
    // Reading stops at the blank line after the header or at 64 KiB, and a request body is not
    // waited for.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) {
        if (stopping_) break;
        continue;
      }
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request.append(buffer, static_cast<std::size_t>(n));
    }
    const std::size_t sp1 = request.find(' ');
    // For "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, so the path is the 6 characters from
    // 4, query included.
    const std::size_t sp2 = request.find(' ', sp1 + 1);
    const std::string path = sp1 == std::string::npos || sp2 == std::string::npos
                                 ? ""
                                 : request.substr(sp1 + 1, sp2 - sp1 - 1);
    Reply reply;
    bool known = false;
    {
      std::lock_guard lock(mutex_);
      // Counted before any reply is sent, so a client that has its answer is already in the count.
      // Unknown paths count too.
      ++hits_[path];
      if (auto it = replies_.find(path); it != replies_.end()) reply = it->second, known = true;
    }
    if (!known) reply = {404, "not found"};
    switch (reply.mode) {
      case Mode::Stall:
        while (peer_still_there(fd)) {
        }
        break;
      case Mode::Endless: {
        send_all(fd, "HTTP/1.1 200 OK\r\nContent-Type: " + reply.content_type +
                         "\r\nConnection: close\r\n\r\n");
        const std::string chunk(16384, 'x');
        // No length is announced, so the client can't know the size in advance; sending ends when
        // the client leaves or the server stops.
        while (!stopping_ && send_all(fd, chunk)) {
        }
        break;
      }
      case Mode::Redirect:
        send_all(fd, "HTTP/1.1 302 Found\r\nLocation: " + reply.location +
                         "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        break;
      case Mode::Normal:
        send_all(fd, "HTTP/1.1 " + std::to_string(reply.status) + " X\r\n" + reply.headers +
                         "Content-Type: " + reply.content_type +
                         "\r\nContent-Length: " + std::to_string(reply.body.size()) +
                         "\r\nConnection: close\r\n\r\n" + reply.body);
        break;
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
  }

  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::mutex mutex_;
  std::map<std::string, Reply> replies_;
  std::map<std::string, int> hits_;
  // Finished threads stay here until stop() joins them.
  std::vector<std::thread> workers_;
};

}  // namespace qf_test
