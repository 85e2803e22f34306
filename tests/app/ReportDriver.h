// What the report drivers share: each is linked into a build of a program,
// its main unchanged, looks every 20 ms for the window it reports on, and
// writes what that window shows on standard output, one "what: value" line
// each. A run that hangs (its window never opens) ends after a minute with
// "gave up" and exit status 3.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace report {

inline void Line(const char* What, const QString& Value)
{
    std::printf("%s: %s\n", What, Value.toUtf8().constData());
}

// Calls Look every 20 ms from the start of the program's event loop.
inline void Watch(void (*Look)())
{
    constexpr int kGiveUpMs = 60000;
    auto* Timer = new QTimer(QCoreApplication::instance());
    QObject::connect(Timer, &QTimer::timeout, Look);
    Timer->start(20);
    QTimer::singleShot(kGiveUpMs, [] {
        std::printf("gave up\n");
        std::fflush(stdout);
        std::_Exit(3);
    });
}

} // namespace report
