/*
 * Serves the monitor's HTTP endpoint on Qt's QAbstractHttpServer. handleRequest accepts only "/"
 * and "/metrics": other paths return false, so the base server calls missingHandler, which answers
 * 404. On those two paths, anything but GET gets 405 with an Allow header, "/" gets a fixed HTML
 * page, and "/metrics" calls the render callback for the current text on every request.
 */
#include "monitor/metrics_server.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QUrl>

#include "monitor/metrics_text.h"

namespace q58 {
namespace {

constexpr char kIndexPage[] =
    "<!DOCTYPE html>\n"
    "<html><head><title>Q58 receiver monitor</title></head>\n"
    "<body><h1>Q58 receiver monitor</h1>\n"
    "<p>The status of the receivers in the device list, for Prometheus: "
    "<a href=\"/metrics\">/metrics</a></p></body></html>\n";

}  // namespace

MetricsServer::MetricsServer(Render render, QObject* parent)
    : QAbstractHttpServer(parent), render_(std::move(render)) {}

// listen returns the port actually bound, which is how a request for port 0 learns its assigned
// port.
quint16 MetricsServer::Listen(const QHostAddress& address, quint16 port) {
    return listen(address, port);
}

bool MetricsServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    const QString path = request.url().path();
    if (path != QLatin1String("/metrics") && path != QLatin1String("/")) {
        return false;
    }
    QHttpServerResponder responder = makeResponder(request, socket);
    // Checked after the path, so a POST to an unknown path still ends as 404, not 405.
    if (request.method() != QHttpServerRequest::Method::Get) {
        responder.write(QByteArray("Only GET is served here.\n"),
                        {{"Content-Type", "text/plain; charset=utf-8"}, {"Allow", "GET"}},
                        QHttpServerResponder::StatusCode::MethodNotAllowed);
        return true;
    }
    if (path == QLatin1String("/")) {
        responder.write(QByteArray(kIndexPage), {{"Content-Type", "text/html; charset=utf-8"}});
        return true;
    }
    // Rendered anew for each scrape; the text is only as fresh as what the callback reads.
    const std::string text = render_();
    responder.write(
        QByteArray(text.data(), static_cast<qsizetype>(text.size())),
        {{"Content-Type", QByteArray(kMetricsContentType.data(),
                                     static_cast<qsizetype>(kMetricsContentType.size()))}});
    return true;
}

void MetricsServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    makeResponder(request, socket)
        .write(QByteArray("Not found: the metrics are at /metrics.\n"),
               {{"Content-Type", "text/plain; charset=utf-8"}},
               QHttpServerResponder::StatusCode::NotFound);
}

}  // namespace q58
