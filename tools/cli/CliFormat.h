#pragma once
// How the command line writes devices and tasks, as JSON and as text.

#include "untPublic.h"

#include <QJsonObject>
#include <QString>

QJsonObject SearchReplyJson(const TUDPRcvRcd &reply);
QString SearchReplyText(const TUDPRcvRcd &reply);
QJsonObject StoredDeviceJson(const TIniDev &dev);
QString StoredDeviceText(const TIniDev &dev);
QJsonObject TaskJson(const TTaskRcd &task);
QString TaskText(const TTaskRcd &task);
