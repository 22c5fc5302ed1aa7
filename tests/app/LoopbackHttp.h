// A tiny HTTP(S) server on 127.0.0.1 for the network tests: canned replies by path.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMap>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <memory>

namespace pimoli::testing {

// A self-signed certificate for IP 127.0.0.1, valid for a hundred years, made with
//   openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 36500
//     -subj /CN=127.0.0.1 -addext "subjectAltName=IP:127.0.0.1"   (one command line)
inline constexpr char LoopbackKeyPem[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQghk/XG8VVn3T85qsw
AM3vJ0/Q416qV1jwmHllijrZyuChRANCAAQETezcQON+lgWl2+6qQgfElxuJYFQr
WbRsHflCOJhsVPfNvPmTiUO3yWQzMbxRTIFep5bWnN5BkneolqS8/gLS
-----END PRIVATE KEY-----
)";
inline constexpr char LoopbackCertPem[] = R"(-----BEGIN CERTIFICATE-----
MIIBkDCCATagAwIBAgIUe7IyLdwweYfNSxLKoKGw6gDdurMwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIyNjA2MjcwM1oYDzIxMjYxMjAy
MDYyNzAzWjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAAQETezcQON+lgWl2+6qQgfElxuJYFQrWbRsHflCOJhsVPfNvPmTiUO3
yWQzMbxRTIFep5bWnN5BkneolqS8/gLSo2QwYjAdBgNVHQ4EFgQUIivoSEzKCl91
B+Js6azj/TbhfMgwHwYDVR0jBBgwFoAUIivoSEzKCl91B+Js6azj/TbhfMgwDwYD
VR0TAQH/BAUwAwEB/zAPBgNVHREECDAGhwR/AAABMAoGCCqGSM49BAMCA0gAMEUC
IQCn+1kox0x+HIs2sCa5hyOjyfRnVaNe1F6QxgtJnrpphwIgCWA049iJ4pJ2EYEI
6cvb6+pzNXuZ2hCaIywTIwMRpqk=
-----END CERTIFICATE-----
)";

inline QSslCertificate LoopbackCertificate() { return QSslCertificate(QByteArray(LoopbackCertPem)); }

// A whole HTTP/1.1 response that closes the connection.
inline QByteArray HttpResponse(int Status, const QByteArray& Body, const QByteArray& ExtraHeaders = {},
                               bool WithLength = true)
{
    QByteArray r = "HTTP/1.1 " + QByteArray::number(Status) + " X\r\nContent-Type: text/plain\r\nConnection: close\r\n";
    if (WithLength) r += "Content-Length: " + QByteArray::number(Body.size()) + "\r\n";
    return r + ExtraHeaders + "\r\n" + Body;
}

class LoopbackHttp : public QObject {
public:
    // Tls: serve HTTPS with the certificate above.
    explicit LoopbackHttp(bool Tls = false)
    {
        if (Tls) {
            auto* ssl = new QSslServer(this);
            QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
            conf.setLocalCertificate(LoopbackCertificate());
            conf.setPrivateKey(QSslKey(QByteArray(LoopbackKeyPem), QSsl::Ec));
            conf.setPeerVerifyMode(QSslSocket::VerifyNone);
            ssl->setSslConfiguration(conf);
            FServer = ssl;
        } else {
            FServer = new QTcpServer(this);
        }
        connect(FServer, &QTcpServer::pendingConnectionAvailable, this, [this] { Accept(); });
    }

    bool Listen(quint16 Port = 0) { return FServer->listen(QHostAddress::LocalHost, Port); }
    void Close() { FServer->close(); }
    quint16 Port() const { return FServer->serverPort(); }
    QString Base() const
    {
        return QStringLiteral("%1://127.0.0.1:%2/").arg(FTls() ? "https" : "http").arg(Port());
    }

    // The reply for a path; an empty one keeps the connection open and silent. A HEAD request
    // gets the reply's head only.
    QMap<QByteArray, QByteArray> Replies;
    // Paths whose reply is written but whose connection then stays open (a body cut short hangs).
    QList<QByteArray> KeepOpen;
    int Connections = 0;
    int Requests = 0;
    QList<QByteArray> Paths;
    QList<QByteArray> Methods;

private:
    bool FTls() const { return qobject_cast<QSslServer*>(FServer) != nullptr; }

    void Accept()
    {
        while (QTcpSocket* s = FServer->nextPendingConnection()) {
            ++Connections;
            auto buffer = std::make_shared<QByteArray>();
            connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                *buffer += s->readAll();
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0) return;
                const QList<QByteArray> first = buffer->left(buffer->indexOf("\r\n")).split(' ');
                buffer->clear();
                ++Requests;
                const QByteArray path = first.size() > 1 ? first[1] : QByteArray();
                Paths << path;
                Methods << first.value(0);
                QByteArray reply = Replies.value(path, HttpResponse(404, "none"));
                if (reply.isEmpty()) return;
                if (first.value(0) == "HEAD" && reply.indexOf("\r\n\r\n") >= 0)
                    reply.truncate(reply.indexOf("\r\n\r\n") + 4);
                s->write(reply);
                if (!KeepOpen.contains(path)) s->disconnectFromHost();
            });
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    }

    QTcpServer* FServer;
};

// Runs the event loop until Done or the time is up; true when Done came.
inline bool WaitFor(const std::function<bool()>& Done, int Ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!Done()) {
        if (t.elapsed() > Ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Runs the event loop for Ms milliseconds.
inline void Pump(int Ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < Ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace pimoli::testing
