#pragma once
// QtHttpServer front: every request goes to one handler with a responder that
// the handler may keep to answer later (or never).

#include <QAbstractHttpServer>
#include <QHttpServerResponder>

#include <functional>

class CloudHttpServer : public QAbstractHttpServer
{
    Q_OBJECT
public:
    using Handler = std::function<void(const QHttpServerRequest &, QHttpServerResponder &&,
                                       QTcpSocket *)>;
    explicit CloudHttpServer(Handler handler, QObject *parent = nullptr);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    Handler m_handler;
};
