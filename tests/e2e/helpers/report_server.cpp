// A loopback HTTPS server standing in for the maker's report and update
// hosts while the real program runs: it writes every request it gets as one
// JSON line to a log file and answers 200, with a feed that offers nothing
// newer for the update check. It listens on the given port, or on a free one
// when that is 0, and prints "listening <port>" once it does.
//   vantora_e2e_report_server <port> <log file>
#include "support/HttpsServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using vantora::test::HttpsServer;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <port> <log file>\n", argv[0]);
        return 2;
    }
    if (!HttpsServer::available()) {
        std::fprintf(stderr, "%s\n", qPrintable(HttpsServer::unavailableReason()));
        return 77;
    }
    HttpsServer server(HttpsServer::Certificate::trusted, quint16(QString::fromLocal8Bit(argv[1]).toUInt()));
    if (!server.isListening()) {
        std::fprintf(stderr, "cannot listen on port %s\n", argv[1]);
        return 1;
    }
    QFile log(QString::fromLocal8Bit(argv[2]));
    if (!log.open(QIODevice::Append)) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    server.setResponder([&log](const HttpsServer::Request& request) {
        QJsonObject line{
            {QStringLiteral("method"), QString::fromLatin1(request.method)},
            {QStringLiteral("target"), QString::fromLatin1(request.target)},
            {QStringLiteral("contentType"), QString::fromLatin1(request.header("Content-Type"))},
            {QStringLiteral("body"), QString::fromUtf8(request.body)},
        };
        log.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
        log.flush();
        if (request.target == "/vantora/feed.json")
            return HttpsServer::Answer::http(200, R"({"version": "0.0.1"})");
        return HttpsServer::Answer::http(200);
    });
    std::printf("listening %u\n", unsigned(server.port()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}
