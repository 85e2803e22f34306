// Ends the event loop once the widget it watches has painted: how the start
// probes stop at their window's first paint. On the turn after the first
// paint, once every child of the window has painted too, it prints
// "first_paint 1" to the standard output, where the benchmark times its
// arrival: work that the program leaves until after its first paint, and
// the probe's own exit, are no part of its start.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <cstdio>

class TQuitOnPaint : public QObject {
protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::Paint && !FPainted) {
            FPainted = true;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [] {
                    std::fputs("first_paint 1\n", stdout);
                    std::fflush(stdout);
                    QCoreApplication::quit();
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    bool FPainted = false;
};
