#pragma once
// Counts every signal a QObject of the program raises (its own signals, not
// QObject's), whatever their arguments.

#include <QMetaMethod>
#include <QObject>

class SignalCounter : public QObject
{
    Q_OBJECT
public:
    explicit SignalCounter(QObject *source)
    {
        const QMetaObject *meta = source->metaObject();
        const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("count()"));
        for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
            if (meta->method(i).methodType() == QMetaMethod::Signal)
                connect(source, meta->method(i), this, slot);
        }
    }
    int Count = 0;

public slots:
    void count() { ++Count; }
};
