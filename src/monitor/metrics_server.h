#pragma once

// The monitor's HTTP endpoint: /metrics in the Prometheus text format, / says what this is,
// every other path is 404. Qt HTTP Server parses the requests.

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <functional>
#include <string>

namespace q58 {

class MetricsServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    using Render = std::function<std::string()>;

    explicit MetricsServer(Render render, QObject* parent = nullptr);

    // The port it listens on (the one asked for, or the one given for port 0); 0 on failure.
    quint16 Listen(const QHostAddress& address, quint16 port);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    Render render_;
};

}  // namespace q58
