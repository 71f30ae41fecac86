// The lock and the socket that keep one program per configuration folder.
// The first start holds an flock on "instance.lock" in the folder for as
// long as it lives and listens on an abstract socket (nothing to clean up
// after a crash); a later start connects, writes its request, waits for the
// "ok" and ends. Only connections of the same user are heard.
#include "app/instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace instance {

namespace {

constexpr int kConnectTries = 50;      // 100 ms apart: a first start still setting up
constexpr int kAnswerMs = 10000;       // the running program answers within a frame or so
constexpr int kReadMs = 1000;          // a connected start writes at once
constexpr std::size_t kMaxMessage = 1 << 20;

int g_lock = -1;
int g_listen = -1;

socklen_t address_of(const std::string& config_dir, sockaddr_un* a) {
    std::memset(a, 0, sizeof *a);
    a->sun_family = AF_UNIX;
    const std::string name = socket_name(config_dir);
    // Abstract: a leading NUL byte, then the name (not NUL-terminated).
    std::memcpy(a->sun_path + 1, name.data(), name.size());
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

int listen_on(const std::string& config_dir) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un a{};
    const socklen_t len = address_of(config_dir, &a);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Waits until `fd` is readable (or the time is up); false on time-out.
bool readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

bool send_all(int fd, const std::string& data) {
    std::size_t at = 0;
    while (at < data.size()) {
        const ssize_t n = ::send(fd, data.data() + at, data.size() - at, MSG_NOSIGNAL);
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

// One connection to the running program: the request out, its "ok" back.
bool hand_over(const std::string& config_dir, const app::Start& start, bool* sent) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un a{};
    const socklen_t len = address_of(config_dir, &a);
    bool ok = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), len) == 0) {
        if (send_all(fd, encode(start))) {
            *sent = true;
            ::shutdown(fd, SHUT_WR);
            char answer[2] = {0, 0};
            ok = readable(fd, kAnswerMs) && ::recv(fd, answer, 2, 0) == 2 && answer[0] == 'o' && answer[1] == 'k';
        }
    }
    ::close(fd);
    return ok;
}

// Reads one handed-over request; answers "ok" when it was understood.
bool serve(int fd, app::Start* start) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) return false;
    std::string message;
    char buf[4096];
    while (message.size() < kMaxMessage && readable(fd, kReadMs)) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        message.append(buf, static_cast<std::size_t>(n));
    }
    if (!decode(message, start)) return false;
    return send_all(fd, "ok");
}

}  // namespace

Claim claim(const std::string& config_dir, const app::Start& start) {
    const std::string lock_path = config_dir + "/instance.lock";
    const int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) == 0) {
        g_lock = lock;
        g_listen = listen_on(config_dir);
        return Claim::First;
    }
    if (lock >= 0) ::close(lock);
    for (int i = 0; i < kConnectTries; ++i) {
        bool sent = false;
        if (hand_over(config_dir, start, &sent)) return Claim::HandedOver;
        // Written but not answered: the request may still be acted on, so
        // it is not sent twice.
        if (sent) return Claim::HandedOver;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return Claim::Alone;
}

std::vector<app::Start> take_requests() {
    std::vector<app::Start> out;
    if (g_listen < 0) return out;
    for (;;) {
        const int fd = ::accept4(g_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) break;
        app::Start s;
        if (serve(fd, &s)) out.push_back(std::move(s));
        ::close(fd);
    }
    return out;
}

void release() {
    if (g_listen >= 0) ::close(g_listen);
    if (g_lock >= 0) ::close(g_lock);
    g_listen = g_lock = -1;
}

}  // namespace instance
