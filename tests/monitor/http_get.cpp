/*
 * Sends one request with the given method and waits in a local event loop until the reply finishes
 * or the limit passes, whichever comes first; a reply still unfinished is aborted and the empty
 * HttpReply, status 0, is returned.
 */
#include "monitor/http_get.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace q58::test {

HttpReply HttpGet(const QString& url, std::chrono::milliseconds limit, const QByteArray& method) {
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    const std::unique_ptr<QNetworkReply> reply(manager.sendCustomRequest(request, method));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    // A reply already finished would emit no further signal, so the loop would wait out the whole
    // limit.
    if (!reply->isFinished()) {
        loop.exec();
    }
    HttpReply result;
    if (!reply->isFinished()) {
        reply->abort();
        return result;
    }
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.contentType = reply->rawHeader("Content-Type");
    result.body = reply->readAll();
    return result;
}

}  // namespace q58::test
