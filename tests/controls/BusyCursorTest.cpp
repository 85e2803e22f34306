/*
 * Checks that nested busy cursors keep Qt's override cursor in place until the outermost one ends.
 */
#include "platform/controls/BusyCursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

TEST(BusyCursorTest, ShowsTheBusyCursorForItsLifetime)
{
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        TBusyCursor Outer;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            TBusyCursor Inner;
        }
        // Inner's end must undo only its own cursor, not Outer's.
        EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
