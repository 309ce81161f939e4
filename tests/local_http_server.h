/*
 * One background thread accepts loopback connections, reads a request head from each, looks its
 * path up and sends back the stored bytes before it closes the socket. A path marked as hanging
 * passes its socket to a separate thread, which closes it later. The test's thread and the
 * accepting thread share the routes under one mutex. Each blocking wait also polls the read end of
 * a pipe, so the single byte that the destructor writes wakes them together. Routes come first,
 * then requests, and destruction joins the accepting thread before the hanging ones.
 */
#pragma once

// A small HTTP server on 127.0.0.1 for tests of the real HTTP client: each path answers with
// bytes the test chose, or holds the connection open without a word until the server stops.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace tessary::testing {

class LocalHttpServer {
  public:
    // Whole responses, head and body.
    static std::string ok(const std::string& body) {
        // The length counts the bytes of the body, so "abc" announces 3, and the close header
        // agrees with acceptLoop, which serves one request per connection.
        return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }
    // No length given: the client learns the size only by receiving it.
    static std::string okUntilClose(const std::string& body) {
        return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n" + body;
    }
    static std::string status(int code, const std::string& reason, const std::string& body) {
        return "HTTP/1.1 " + std::to_string(code) + " " + reason +
               "\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    }
    static std::string redirect(const std::string& location) {
        // The location goes into the header as given, so a test can pass a full url() or anything
        // else it wants the client to follow.
        return "HTTP/1.1 302 Found\r\nLocation: " + location +
               "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }

    LocalHttpServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (listener_ < 0) throw std::system_error(errno, std::generic_category(), "socket");
        const int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port, so tests running side by side do not collide;
        // getsockname then reads back the port chosen.
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 64) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::system_error(errno, std::generic_category(), "bind/listen");
        port_ = ntohs(address.sin_port);
        if (::pipe(stopPipe_) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
        // Started last, because the loop uses the listener and the pipe at once.
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    ~LocalHttpServer() {
        stopping_ = true;
        // Nobody reads this byte: the pipe stays readable, so one write is enough for the
        // accepting thread and for however many hanging ones there are.
        const char byte = 1;
        (void)!::write(stopPipe_[1], &byte, 1);
        // Only the accepting thread adds to connections_, so once it has ended the list is final.
        // The descriptors are closed after the last join, since the threads poll them until then.
        acceptor_.join();
        std::vector<std::thread> connections;
        {
            std::lock_guard lock(mutex_);
            connections.swap(connections_);
        }
        for (std::thread& t : connections)
            t.join();
        ::close(listener_);
        ::close(stopPipe_[0]);
        ::close(stopPipe_[1]);
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // Set the routes before the first request.
    void answer(const std::string& path, std::string response) {
        std::lock_guard lock(mutex_);
        // A second answer for the same path replaces the first; a path that is also marked as
        // hanging hangs, whatever is stored here.
        responses_[path] = std::move(response);
    }
    void hang(const std::string& path) {
        std::lock_guard lock(mutex_);
        hanging_.insert(path);
    }

    int port() const { return port_; }
    std::string url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Counts a connection as soon as its head has been read or given up, so hanging paths and 404s
    // count too, and a client that has its answer is already included.
    int requests() const { return requests_; }

  private:
    // Answers each request itself, one after another; only a connection that hangs gets a
    // thread of its own, so that the others are still answered meanwhile.
    void acceptLoop() {
        while (!stopping_) {
            pollfd fds[2] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
            // After an interrupted poll, revents still holds the zeroes set above, so the loop
            // simply goes round again.
            if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
            if (fds[1].revents) return;
            if (!(fds[0].revents & POLLIN)) continue;
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            const std::string path = readRequest(client);
            bool hangs = false;
            std::string response;
            {
                // The response is copied under the lock, so a slow client does not keep the mutex
                // held while the bytes are sent.
                std::lock_guard lock(mutex_);
                hangs = hanging_.count(path) > 0;
                const auto it = responses_.find(path);
                response = it != responses_.end()
                               ? it->second
                               : status(404, "Not Found", "<h1>Not Found</h1>\n");
            }
            if (hangs) {
                std::lock_guard lock(mutex_);
                connections_.emplace_back([this, client] {
                    // Says nothing and keeps the line open until the server stops or the
                    // client gives up.
                    waitUnlessStopping(client, 0);
                    ::close(client);
                });
                continue;
            }
            std::size_t sent = 0;
            while (sent < response.size() && waitUnlessStopping(client, POLLOUT)) {
                // send may take only a part, so the loop resumes at `sent`. MSG_NOSIGNAL turns a
                // client that has gone into an error return instead of a SIGPIPE that would end
                // the test process.
                const ssize_t n =
                    ::send(client, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
            ::close(client);
        }
    }

    // Waits for the server's end; false when it came.
    bool waitUnlessStopping(int fd, short events) {
        // With events 0, poll still reports a hang-up or an error on `fd`. The result is true then
        // as well, and the caller's own recv or send finds out what happened.
        pollfd fds[2] = {{fd, events, 0}, {stopPipe_[0], POLLIN, 0}};
        while (::poll(fds, 2, -1) < 0)
            if (errno != EINTR) return false;
        return fds[1].revents == 0;
    }

    // The path of the request on `client`, once its head has arrived.
    std::string readRequest(int client) {
        std::string request;
        char buffer[4096];
        // The blank line ends the head; the size limit stops a client that never sends one. A body
        // is not waited for.
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            if (!waitUnlessStopping(client, POLLIN)) break;
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        ++requests_;
        // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so two characters from 4 give "/a". A
        // query stays part of the path. Without two spaces the path is empty, which ends as a 404
        // unless a test registered an empty path.
        const auto first = request.find(' ');
        const auto second = request.find(' ', first + 1);
        if (first == std::string::npos || second == std::string::npos) return {};
        return request.substr(first + 1, second - first - 1);
    }

    int listener_ = -1;
    int stopPipe_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    std::mutex mutex_;
    std::map<std::string, std::string> responses_;
    std::set<std::string> hanging_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

}  // namespace tessary::testing
