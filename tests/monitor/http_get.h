#pragma once

// A plain HTTP GET for the monitor's tests, through Qt's network access in the test's own event
// loop.

#include <QByteArray>
#include <QString>
#include <chrono>

namespace q58::test {

struct HttpReply {
    int status = 0;  // 0: no answer
    QByteArray contentType;
    QByteArray body;
};

HttpReply HttpGet(const QString& url, std::chrono::milliseconds limit = std::chrono::seconds(5),
                  const QByteArray& method = "GET");

}  // namespace q58::test
