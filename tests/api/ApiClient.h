#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QString>

// A real HTTP client for the API tests (Qt's network client), waiting for each answer in a local event loop so
// that the GUI thread stays free to serve the server's calls meanwhile.
class ApiClient
{
public:
    struct Answer
    {
        int status = 0;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        QString networkError;
        QJsonObject json() const;
        QByteArray header(const QByteArray &name) const;
    };

    explicit ApiClient(const QString &base);
    // token: sent as "Authorization: Bearer <token>" unless empty; rawAuthorization replaces that header.
    Answer request(const QByteArray &method, const QString &path, const QByteArray &token,
                   const QByteArray &body = QByteArray(),
                   const QList<QPair<QByteArray, QByteArray>> &extraHeaders = {});

private:
    QString m_base;
    QNetworkAccessManager m_nam;
};
