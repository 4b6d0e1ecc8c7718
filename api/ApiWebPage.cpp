/*
 * Reads the page's files from the compiled-in resources once, at construction, and then answers
 * requests from that map with the page's security headers.
 */
#include "ApiWebPage.h"

#include "ApiHttp.h"

#include <QDirIterator>
#include <QFile>

// The resource lives in this static library; a static library's resources register only when asked.
static void initWebResource()
{
    // The macro declares an external function, so this wrapper has to stay outside any namespace.
    Q_INIT_RESOURCE(web);
}

ApiWebPage::ApiWebPage()
{
    initWebResource();
    QDirIterator it(QStringLiteral(":/web"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // Drops the resource prefix, so ":/web/js/app.js" gets the key "/js/app.js", the form a
        // request path has.
        const QString rel = path.mid(int(qstrlen(":/web")));
        QByteArray type = "application/octet-stream";
        if (rel.endsWith(QLatin1String(".html")))
            type = "text/html; charset=utf-8";
        else if (rel.endsWith(QLatin1String(".css")))
            type = "text/css; charset=utf-8";
        else if (rel.endsWith(QLatin1String(".js")))
            type = "text/javascript; charset=utf-8";
        m_files.insert(rel, File { f.readAll(), type });
    }
}

const char *ApiWebPage::contentSecurityPolicy()
{
    return "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' blob:; media-src 'self' blob:; "
           "connect-src 'self'; font-src 'self'; object-src 'none'; base-uri 'none'; form-action 'none'; "
           "frame-ancestors 'none'";
}

bool ApiWebPage::serve(const std::string &path, ApiHttp::Response &res) const
{
    // The path is only a key into the map: one with ".." in it finds no entry and opens no file.
    const QString key = path == "/" ? QStringLiteral("/index.html") : QString::fromStdString(path);
    const auto it = m_files.constFind(key);
    if (it == m_files.constEnd())
        return false;
    res.status = 200;
    res.set_header("Content-Security-Policy", contentSecurityPolicy());
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("X-Frame-Options", "DENY");
    // A browser may keep its copy but must ask again before using it, so a new build's page shows
    // at once.
    res.set_header("Cache-Control", "no-cache");
    res.set_content(it->body.constData(), std::size_t(it->body.size()), it->type.constData());
    return true;
}
