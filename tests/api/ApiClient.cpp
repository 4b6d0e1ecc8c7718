/*
 * Sends one HTTP request and holds its caller in a nested event loop until the reply finishes or
 * 15 seconds pass, then copies status, body and headers into an Answer that outlives the reply.
 */
#include "ApiClient.h"

#include <QBuffer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QTimer>

QJsonObject ApiClient::Answer::json() const
{
    return QJsonDocument::fromJson(body).object();
}

QByteArray ApiClient::Answer::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

ApiClient::ApiClient(const QString &base)
    : m_base(base)
{
}

ApiClient::Answer ApiClient::request(const QByteArray &method, const QString &path, const QByteArray &token,
                                     const QByteArray &body, const QList<QPair<QByteArray, QByteArray>> &extraHeaders)
{
    QNetworkRequest req(QUrl(m_base + path));
    if (!token.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + token);
    if (!body.isEmpty())
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // Set last, so an extra header replaces the token or content type set above under the same
    // name.
    for (const auto &h : extraHeaders)
        req.setRawHeader(h.first, h.second);
    auto *data = new QBuffer;
    data->setData(body);
    data->open(QIODevice::ReadOnly);
    QNetworkReply *reply = m_nam.sendCustomRequest(req, method, data);
    // The upload reads from the buffer while the loop runs, so it must live as long as the reply,
    // which now deletes it.
    data->setParent(reply);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    loop.exec();
    Answer a;
    if (!reply->isFinished()) {
        a.networkError = QStringLiteral("no answer within 15 s");
        reply->abort();
    }
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.body = reply->readAll();
    a.headers = reply->rawHeaderPairs();
    // Qt reports a 404 as an error too, but its status is not 0, so it stays an ordinary answer.
    if (reply->error() != QNetworkReply::NoError && a.status == 0)
        a.networkError = reply->errorString();
    reply->deleteLater();
    return a;
}
