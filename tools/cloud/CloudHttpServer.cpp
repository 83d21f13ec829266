/*
 * Hands every request QtHttpServer parses to the one stored handler, with a responder the handler
 * may keep and answer later.
 */
#include "CloudHttpServer.h"

CloudHttpServer::CloudHttpServer(Handler handler, QObject *parent)
    : QAbstractHttpServer(parent)
    , m_handler(std::move(handler))
{
}

bool CloudHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    m_handler(request, makeResponder(request, socket), socket);
    // Returning true tells the base server the request is taken, even when the handler answers
    // later or never.
    return true;
}

void CloudHttpServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}
