// Acts on the login dialog as a user does while it runs modally.
#pragma once

#include "app/login/LoginDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <functional>

// Once the next modal loop is running, calls Act with the login dialog that
// is shown. A dialog that is not modal, or that Act leaves open, is a
// failure and is cancelled, so that a test never hangs.
inline void OnLoginDialog(std::function<void(TLoginDialog&)> Act)
{
    QTimer::singleShot(0, [Act = std::move(Act)] {
        for (QWidget* Top : QApplication::topLevelWidgets()) {
            auto* Dialog = dynamic_cast<TLoginDialog*>(Top);
            if (!Dialog || !Dialog->isVisible())
                continue;
            EXPECT_EQ(QApplication::activeModalWidget(), Dialog);
            Act(*Dialog);
            if (Dialog->isVisible()) {
                ADD_FAILURE() << "the login dialog is still open";
                Dialog->reject();
            }
            return;
        }
        ADD_FAILURE() << "no login dialog is shown";
    });
}
