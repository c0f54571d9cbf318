/*
 * Tests MetricsServer over real HTTP on localhost, with each fixture listening on port 0 to take a
 * free port and counting how often its render callback runs. /metrics answers with the callback's
 * text in the Prometheus text format, the root with an HTML page linking to it, and other paths or
 * methods with 404 or 405 without rendering. A second server on a port already taken gets 0 from
 * Listen.
 */
#include "monitor/metrics_server.h"

#include <gtest/gtest.h>

#include "monitor/http_get.h"
#include "monitor/metrics_text.h"

namespace q58 {
namespace {

class Endpoint : public ::testing::Test {
protected:
    Endpoint() {
        // Listen returns the bound port, and 0 when it cannot bind, which the tests assert
        // against.
        port = server.Listen(QHostAddress::LocalHost, 0);
        base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    }

    int renders = 0;
    MetricsServer server{[this] {
        ++renders;
        return std::string("# HELP q58_up Up.\n# TYPE q58_up gauge\n");
    }};
    quint16 port = 0;
    QString base;
};

TEST_F(Endpoint, ServesTheMetricsInTheTextFormat) {
    ASSERT_NE(port, 0);
    const test::HttpReply reply = test::HttpGet(base + "/metrics");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.contentType, "text/plain; version=0.0.4; charset=utf-8");
    EXPECT_EQ(reply.body, "# HELP q58_up Up.\n# TYPE q58_up gauge\n");
    EXPECT_EQ(renders, 1);
    // Each scrape is rendered afresh.
    EXPECT_EQ(test::HttpGet(base + "/metrics?x=1").status, 200);
    EXPECT_EQ(renders, 2);
}

TEST_F(Endpoint, TheRootSaysWhatThisIsAndOtherPathsAreNotFound) {
    const test::HttpReply root = test::HttpGet(base + "/");
    EXPECT_EQ(root.status, 200);
    EXPECT_EQ(root.contentType, "text/html; charset=utf-8");
    EXPECT_TRUE(root.body.contains("Q58 receiver monitor")) << root.body.toStdString();
    EXPECT_TRUE(root.body.contains("href=\"/metrics\""));

    struct Case {
        const char* path;
        const char* method;
        int status;
    } cases[] = {
        {"/metric", "GET", 404},   {"/metrics/", "GET", 404}, {"/favicon.ico", "GET", 404},
        {"/metrics", "POST", 405}, {"/", "DELETE", 405},      {"/nothing", "POST", 404},
    };
    // A wrong method on a known path is 405, but on an unknown path 404 comes first, as POST
    // /nothing shows.
    for (const Case& c : cases) {
        EXPECT_EQ(test::HttpGet(base + c.path, std::chrono::seconds(5), c.method).status, c.status)
            << c.method << " " << c.path;
    }
    // None of these requests, the root included, calls the renderer.
    EXPECT_EQ(renders, 0);
}

TEST_F(Endpoint, APortInUseIsRefused) {
    MetricsServer second([] { return std::string(); });
    EXPECT_EQ(second.Listen(QHostAddress::LocalHost, port), 0);
}

}  // namespace
}  // namespace q58
