// The libcurl HTTP client against servers on 127.0.0.1 that the tests start themselves: what it
// answers for good, failing, hanging, huge and redirected requests, that it refuses to leave
// https on a redirect, that it keeps one worker however many requests it makes, that it lets go
// of a hanging request at once when it is destroyed, and that without a libcurl to open it fails
// every request.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/curl/curl_http.h"
#include "platform/trace.h"
#include "tests/files.h"
#include "tests/local_http_server.h"

namespace tessary {
namespace {

using namespace std::string_literals;

using platform::HttpClient;
using platform::HttpResponse;
using testing::LocalHttpServer;

// A client with its own trace, and a way to wait for one answer as the headless runner does.
struct Client {
    explicit Client(platform::CurlHttpSettings settings = {})
        : trace(clock),
          http(platform::makeCurlHttpClient(
              trace, [this] { ++wakes; }, std::move(settings))) {
        trace.keepInMemory(true);
        trace.setConsole(false);
    }

    HttpResponse fetch(const std::string& url) {
        std::optional<HttpResponse> answer;
        http->get(url, [&](const HttpResponse& r) { answer = r; });
        // Never inside get, even for a request refused on the spot.
        EXPECT_FALSE(answer.has_value());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!answer && std::chrono::steady_clock::now() < deadline) {
            http->waitForAny(100);
            http->deliver();
        }
        EXPECT_TRUE(answer.has_value()) << url << ": no answer";
        return answer.value_or(HttpResponse{true, 0, "", "no answer"});
    }

    platform::VirtualClock clock{0};
    platform::Trace trace;
    std::atomic<int> wakes{0};
    std::unique_ptr<HttpClient> http;
};

std::string repeat(const std::string& piece, std::size_t bytes) {
    std::string out;
    while (out.size() < bytes)
        out += piece;
    out.resize(bytes);
    return out;
}

int threadsOfThisProcess() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

// The address space the process has reserved, in kB: every thread that was never joined keeps
// its stack reserved here even after it has finished.
long virtualSizeKb() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmSize:", 0) == 0) return std::stol(line.substr(7));
    return -1;
}

TEST(CurlHttp, AnswersEachKindOfResponse) {
    LocalHttpServer server;
    const std::string bulletin = "news-7\nHello!\nhttps://example.com/\nVisit\nSHOWBUTTON\n";
    const std::string withNul = "a\0b\nc\nd\ne\n"s;
    server.answer("/good.txt", LocalHttpServer::ok(bulletin));
    server.answer("/crlf.txt", LocalHttpServer::ok("a\r\nb\r\nc\r\nd\r\n"));
    server.answer("/nul.txt", LocalHttpServer::ok(withNul));
    server.answer("/empty.txt", LocalHttpServer::ok(""));
    server.answer("/limit.txt", LocalHttpServer::ok(repeat("x", HttpClient::kMaxBody)));
    server.answer("/huge.txt", LocalHttpServer::ok(repeat("x", 2 * HttpClient::kMaxBody)));
    server.answer("/huge-unsized.txt",
                  LocalHttpServer::okUntilClose(repeat("y", HttpClient::kMaxBody + 1)));
    server.answer("/error.txt", LocalHttpServer::status(500, "Oops", "broken\n"));
    server.answer("/moved.txt", LocalHttpServer::redirect(server.url("/good.txt")));
    server.answer("/loop.txt", LocalHttpServer::redirect(server.url("/loop.txt")));

    struct Case {
        const char* path;
        bool isError;
        long status;
        std::string body;
    };
    const Case cases[] = {
        {"/good.txt", false, 200, bulletin},
        {"/crlf.txt", false, 200, "a\r\nb\r\nc\r\nd\r\n"},
        // The client hands bytes over as they came; judging them is the caller's business.
        {"/nul.txt", false, 200, withNul},
        {"/empty.txt", false, 200, ""},
        {"/limit.txt", false, 200, repeat("x", HttpClient::kMaxBody)},
        // Over the limit: refused from the announced size, or while receiving without one.
        {"/huge.txt", true, 200, ""},
        {"/huge-unsized.txt", true, 200, ""},
        {"/missing.txt", true, 404, ""},
        {"/error.txt", true, 500, ""},
        {"/moved.txt", false, 200, bulletin},
        {"/loop.txt", true, 302, ""},
    };
    Client client;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const HttpResponse r = client.fetch(server.url(c.path));
        EXPECT_EQ(r.isError, c.isError) << r.error;
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.body);
        EXPECT_EQ(r.error.empty(), !c.isError);
    }
    EXPECT_GE(client.wakes, static_cast<int>(std::size(cases)));
}

TEST(CurlHttp, RefusesWhatIsNoWebAddressWithoutTouchingIt) {
    const testing::TempDir dir("tessary-http-");
    const auto secret = dir / "secret.txt";
    std::ofstream(secret) << "a\nb\nc\nd\n";
    Client client;
    for (const std::string& url :
         {"file://" + secret.string(), std::string("javascript:alert(1)"),
          std::string("ftp://127.0.0.1/x"), std::string("gopher://127.0.0.1/"), std::string()}) {
        SCOPED_TRACE(url);
        const HttpResponse r = client.fetch(url);
        EXPECT_TRUE(r.isError);
        EXPECT_TRUE(r.body.empty());
    }
}

TEST(CurlHttp, ARefusedConnectionIsAnError) {
    int port = 0;
    {
        LocalHttpServer gone;
        port = gone.port();
    }
    Client client;
    const HttpResponse r = client.fetch("http://127.0.0.1:" + std::to_string(port) + "/x.txt");
    EXPECT_TRUE(r.isError);
    EXPECT_EQ(r.status, 0);
}

TEST(CurlHttp, AHangingServerTimesOutAndOthersAreAnsweredMeanwhile) {
    LocalHttpServer server;
    server.hang("/hang.txt");
    server.answer("/good.txt", LocalHttpServer::ok("fine"));
    Client client(platform::CurlHttpSettings{800, {}});
    std::optional<HttpResponse> hung;
    const auto start = std::chrono::steady_clock::now();
    client.http->get(server.url("/hang.txt"), [&](const HttpResponse& r) { hung = r; });
    // One worker carries both: the hanging request does not hold the next one up.
    EXPECT_EQ(client.fetch(server.url("/good.txt")).body, "fine");
    EXPECT_FALSE(hung.has_value());
    EXPECT_TRUE(client.http->pending());
    while (!hung) {
        client.http->waitForAny(100);
        client.http->deliver();
    }
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(hung->isError);
    EXPECT_GE(took, std::chrono::milliseconds(700));
    EXPECT_LT(took, std::chrono::seconds(10));
    EXPECT_FALSE(client.http->pending());
}

TEST(CurlHttp, TheClientsOwnTimeOutIsFifteenSeconds) {
    EXPECT_EQ(HttpClient::kTimeoutMs, 15000);
    EXPECT_EQ(platform::CurlHttpSettings{}.timeoutMs, 15000);
}

TEST(CurlHttp, DestroyingTheClientAbandonsAHangingRequestAtOnce) {
    LocalHttpServer server;
    server.hang("/hang.txt");
    bool heard = false;
    auto client = std::make_unique<Client>();  // the full 15 s time-out
    client->http->get(server.url("/hang.txt"), [&](const HttpResponse&) { heard = true; });
    // Until the server has the request, the transfer is surely under way.
    while (server.requests() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto start = std::chrono::steady_clock::now();
    client.reset();
    // Well under the time-out: the worker is woken, not left to find out on its own.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(heard);
}

TEST(CurlHttp, ManyRequestsShareOneWorker) {
    LocalHttpServer server;
    server.answer("/a.txt", LocalHttpServer::ok("a"));
    Client client;
    EXPECT_EQ(client.fetch(server.url("/a.txt")).body, "a");
    const int threads = threadsOfThisProcess();
    const long reserved = virtualSizeKb();
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(client.fetch(server.url("/a.txt")).body, "a");
    // A thread per request, never joined, reserved 8 MiB of stack each.
    EXPECT_LT(virtualSizeKb() - reserved, 64 * 1024);
    // A margin for a name-resolver thread of libcurl's that may be finishing.
    EXPECT_LE(threadsOfThisProcess(), threads + 1);
    // Requests issued together, each completed once.
    int done = 0;
    for (int i = 0; i < 20; ++i)
        client.http->get(server.url("/a.txt"), [&](const HttpResponse& r) {
            EXPECT_EQ(r.body, "a");
            ++done;
        });
    while (done < 20) {
        client.http->waitForAny(100);
        client.http->deliver();
    }
    EXPECT_EQ(done, 20);
}

TEST(CurlHttp, WithoutALibcurlToOpenEveryRequestFailsAndTheReasonIsLoggedOnce) {
    LocalHttpServer server;
    server.answer("/a.txt", LocalHttpServer::ok("a"));
    platform::CurlHttpSettings settings;
    settings.library = "libtessary-no-such-curl.so.4";
    Client client(settings);
    for (int i = 0; i < 3; ++i) {
        const HttpResponse r = client.fetch(server.url("/a.txt"));
        EXPECT_TRUE(r.isError);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.body.empty());
        EXPECT_NE(r.error.find("libcurl cannot be loaded: "), std::string::npos) << r.error;
        EXPECT_NE(r.error.find("libtessary-no-such-curl.so.4"), std::string::npos) << r.error;
    }
    EXPECT_EQ(server.requests(), 0);
    const std::string& log = client.trace.recent();
    const std::string reason = "http: no requests will be made in this run: libcurl cannot be";
    const auto first = log.find(reason);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(reason, first + 1), std::string::npos) << "logged more than once";
    // The client still goes at once.
    const auto start = std::chrono::steady_clock::now();
    client.http.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(CurlHttp, NoWorkerBeforeTheFirstRequest) {
    const int threads = threadsOfThisProcess();
    {
        Client client;
        EXPECT_EQ(threadsOfThisProcess(), threads);
        EXPECT_FALSE(client.http->pending());
    }
    EXPECT_EQ(threadsOfThisProcess(), threads);
}

// An https server of the test's own, with a certificate made for 127.0.0.1 that only this
// client trusts; it can answer with a redirect to any address.
class TlsServer {
  public:
    TlsServer(const std::filesystem::path& dir, const std::string& redirectTo) {
        cert_ = dir / "cert.pem";
        const auto key = dir / "key.pem";
        const std::string make =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "
            "/CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
            key.string() + " -out " + cert_.string() + " >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0) return;
        const auto script = dir / "serve.py";
        std::ofstream(script) << R"(import http.server, ssl, sys
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path == "/down":
            self.send_response(302)
            self.send_header("Location", sys.argv[3])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        body = b"secure"
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[1], sys.argv[2])
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
import threading
threading.Thread(target=server.serve_forever, daemon=True).start()
sys.stdin.read()
)";
        const auto portFile = dir / "port";
        const std::string run = "python3 " + script.string() + " " + cert_.string() + " " +
                                key.string() + " " + redirectTo + " >" + portFile.string() +
                                " 2>/dev/null";
        process_ = ::popen(run.c_str(), "w");  // the server ends when its input closes
        if (process_ == nullptr) return;
        for (int i = 0; i < 200 && port_ == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            std::ifstream in(portFile);
            in >> port_;
        }
    }
    ~TlsServer() {
        if (process_) ::pclose(process_);
    }
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    bool running() const { return port_ != 0; }
    std::string url(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(port_) + path;
    }
    const std::filesystem::path& certificate() const { return cert_; }

  private:
    std::filesystem::path cert_;
    std::FILE* process_ = nullptr;
    int port_ = 0;
};

TEST(CurlHttp, ARedirectMayNotLeaveHttps) {
    LocalHttpServer plain;
    plain.answer("/good.txt", LocalHttpServer::ok("plain"));
    const testing::TempDir dir("tessary-tls-");
    const TlsServer secure(dir.path(), plain.url("/good.txt"));
    if (!secure.running()) GTEST_SKIP() << "needs openssl and python3 to serve https";
    Client client(platform::CurlHttpSettings{platform::HttpClient::kTimeoutMs,
                                             secure.certificate().string()});
    // The server and its certificate work ...
    const HttpResponse direct = client.fetch(secure.url("/file"));
    ASSERT_FALSE(direct.isError) << direct.error;
    EXPECT_EQ(direct.body, "secure");
    // ... so the refusal is the downgrade's alone.
    const HttpResponse down = client.fetch(secure.url("/down"));
    EXPECT_TRUE(down.isError);
    EXPECT_TRUE(down.body.empty());
    EXPECT_EQ(plain.requests(), 0);
    // Plain http may still move to plain http.
    plain.answer("/moved.txt", LocalHttpServer::redirect(plain.url("/good.txt")));
    EXPECT_EQ(client.fetch(plain.url("/moved.txt")).body, "plain");
}

}  // namespace
}  // namespace tessary
