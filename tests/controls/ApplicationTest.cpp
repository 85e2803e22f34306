/*
 * Takes the global Application through one whole life: two forms are created, the loop runs until
 * the first of them, the main form, closes, and Terminate destroys both.
 */
#include "TestForms.h"

#include "platform/controls/Application.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(ApplicationTest, RunsTheMainFormUntilItClosesAndTerminateDestroysEveryForm)
{
    TTestForm* First = nullptr;
    TTestForm* Second = nullptr;
    Application->Initialize();
    Application->CreateForm(First);
    Application->CreateForm(Second);
    ASSERT_NE(First, nullptr);
    EXPECT_EQ(Application->MainForm(), First);
    EXPECT_FALSE(First->Visible());

    bool ShownWhileRunning = false;
    // Fires only once the loop turns, so the form is seen and closed from inside Run.
    QTimer::singleShot(0, qApp, [&] {
        ShownWhileRunning = First->Visible();
        First->Close();
    });
    // Ends a loop that would hang; if still active afterwards, it was not what ended Run.
    QTimer Watchdog;
    Watchdog.setSingleShot(true);
    QObject::connect(&Watchdog, &QTimer::timeout, qApp, &QCoreApplication::quit);
    Watchdog.start(5000);
    Application->Run();

    EXPECT_TRUE(ShownWhileRunning);
    EXPECT_TRUE(Watchdog.isActive()) << "the loop ran on after the main form closed";
    // Taken before Terminate, since QPointer turns null when its widget is deleted.
    const QPointer<QWidget> Windows[] = {First->Widget(), Second->Widget()};
    Application->Terminate();
    EXPECT_EQ(Application->ComponentCount(), 0);
    EXPECT_EQ(Application->MainForm(), nullptr);
    for (const QPointer<QWidget>& Window : Windows)
        EXPECT_TRUE(Window.isNull());
}

} // namespace
