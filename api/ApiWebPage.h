#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

namespace ApiHttp {
struct Response;
}

// The floor web page, compiled into the program (":/web/"), served by the API server. The files are read
// once at construction: they are small, and the HTTP threads then only copy bytes.
class ApiWebPage
{
public:
    ApiWebPage();

    // The policy every page answer carries: only this server's own scripts, styles and connections; no inline
    // script or style attribute, no frames, blob URLs only for audio and the map the page fetched itself.
    static const char *contentSecurityPolicy();

    // Answers a request for path ("/", "/app.css", "/js/app.js"); false when the page has no such file.
    bool serve(const std::string &path, ApiHttp::Response &res) const;

private:
    struct File
    {
        QByteArray body;
        QByteArray type;
    };
    QMap<QString, File> m_files;
};
