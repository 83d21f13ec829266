#pragma once
// How the command line writes devices and tasks, as JSON and as text.

#include "DeviceRecords.h"
#include "SearchReply.h"
#include "StoredDevice.h"

#include <QJsonObject>
#include <QString>

QJsonObject searchReplyJson(const SearchReply &reply);
QString searchReplyText(const SearchReply &reply);
QJsonObject storedDeviceJson(const StoredDevice &dev);
QString storedDeviceText(const StoredDevice &dev);
QJsonObject taskJson(const TimedTask &task);
QString taskText(const TimedTask &task);
