// Ends the event loop once the widget it watches has painted: how the start
// probes stop at their window's first paint.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

class TQuitOnPaint : public QObject {
protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::Paint)
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        return QObject::eventFilter(Watched, Event);
    }
};
