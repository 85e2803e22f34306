/*
 * Draws a bar along the window's bottom edge and drives it with a 100 ms timer. ShowRunning stores
 * a callable that Tick asks for the words at each timeout, adding the elapsed seconds and the
 * Cancel button once kQuietMs has passed. ShowFinished drops the callable, stops the timer and
 * leaves a last text. Both pass their words to Say, which tells screen readers only of a change.
 */
#include "app/requests/StatusLine.h"

#include <QAccessible>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

namespace {

constexpr int kHeight = 22;
constexpr int kTickMs = 100;

} // namespace

TStatusLine::TStatusLine(QWidget& Window)
    : FWindow(Window), FBar(new QStatusBar(&Window)), FMessage(new QLabel(FBar)), FCancel(new QPushButton(FBar))
{
    FBar->setObjectName(QStringLiteral("StatusLine"));
    FBar->setAccessibleName(QStringLiteral("Status"));
    FBar->setSizeGripEnabled(false);
    // A server's words are shown as they are, never as markup.
    FMessage->setTextFormat(Qt::PlainText);
    FMessage->setAccessibleName(QStringLiteral("Status"));
    FBar->addWidget(FMessage, 1);
    FCancel->setText(QStringLiteral("Cancel"));
    FCancel->setAccessibleName(QStringLiteral("Cancel"));
    // Takes the focus by Tab only, so a click on it leaves the keyboard focus where it was.
    FCancel->setFocusPolicy(Qt::TabFocus);
    FCancel->hide();
    FBar->addPermanentWidget(FCancel);
    QObject::connect(FCancel, &QPushButton::clicked, this, [this] {
        if (OnCancel)
            OnCancel();
    });
    FTicker.setInterval(kTickMs);
    QObject::connect(&FTicker, &QTimer::timeout, this, [this] { Tick(); });
    Window.installEventFilter(this);
    Place();
    FBar->show();
}

void TStatusLine::ShowRunning(std::function<QString()> Text)
{
    // A call while something already runs swaps the text but keeps the clock; after ShowFinished
    // the clock starts from zero again.
    const bool Started = !FRunning;
    FRunning = std::move(Text);
    if (Started) {
        FSince.start();
        FTicker.start();
    }
    Tick();
}

void TStatusLine::ShowFinished(const QString& Text)
{
    FRunning = nullptr;
    FTicker.stop();
    FCancel->hide();
    FMessage->setText(Text);
    Say(Text);
}

void TStatusLine::Tick()
{
    if (!FRunning)
        return;
    const QString Text = FRunning();
    const qint64 Ms = FSince.elapsed();
    if (Ms < kQuietMs) {
        FMessage->setText(Text);
    } else {
        // 1234 ms shows as "1.2 s".
        FMessage->setText(Text + ' ' + QString::number(double(Ms) / 1000.0, 'f', 1) + " s");
        FCancel->show();
    }
    Say(Text); // without the seconds, which would be read out at every tick
}

// Screen readers read the message under its accessible name; it changes,
// and is announced, only when the words change.
void TStatusLine::Say(const QString& Text)
{
    if (Text == FSaid)
        return;
    FSaid = Text;
    FMessage->setAccessibleName(Text);
    FBar->setAccessibleDescription(Text);
}

bool TStatusLine::eventFilter(QObject* Watched, QEvent* Event)
{
    // Resize arrives once the window has its new size, so Place can read it from FWindow.
    if (Watched == &FWindow && Event->type() == QEvent::Resize)
        Place();
    return QObject::eventFilter(Watched, Event);
}

void TStatusLine::Place()
{
    FBar->setGeometry(0, FWindow.height() - kHeight, FWindow.width(), kHeight);
}
