#pragma once
// Clicks on the painted parts of a device row, where a user's pointer
// would press and release.

#include "DeviceRow.h"

#include <QTest>

// Where a pointer presses a part: the background's middle lies under the
// name, so its free corner.
inline QPoint rowPartPoint(const DeviceRow *row, RowPart part)
{
    const QRect area = row->partRect(part);
    return part == RowPart::Background ? area.topLeft() + QPoint(5, 5) : area.center();
}

inline void clickRowPart(DeviceRow *row, RowPart part)
{
    QVERIFY(row);
    const QPoint at = rowPartPoint(row, part);
    QVERIFY2(row->partAt(at) == part, "the part is covered where it is clicked");
    QTest::mouseClick(row, Qt::LeftButton, {}, at);
}
