#pragma once
// Clicks on the painted parts of a device row, where a user's pointer
// would press and release.

#include "DeviceRow.h"

#include <QTest>

inline void clickRowPart(DeviceRow *row, RowPart part)
{
    QVERIFY(row);
    const QRect area = row->partRect(part);
    // The background's middle lies under the name: take its free corner.
    const QPoint at = part == RowPart::Background ? area.topLeft() + QPoint(5, 5) : area.center();
    QVERIFY2(row->partAt(at) == part, "the part is covered where it is clicked");
    QTest::mouseClick(row, Qt::LeftButton, {}, at);
}
