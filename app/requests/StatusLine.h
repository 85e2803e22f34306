// The status line at the bottom of the window, in the band below the tree:
// what runs and, after half a second, for how long, with a Cancel button;
// then how it ended. Screen readers hear each new message once.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QLabel;
class QPushButton;
class QStatusBar;
class QWidget;

class TStatusLine : public QObject {
public:
    // Places itself along the bottom edge of Window's client area and keeps
    // there as the window is resized; no other control moves.
    explicit TStatusLine(QWidget& Window);

    // Something runs; Text says what, asked again at each tick since it may
    // change as the work goes on.
    void ShowRunning(std::function<QString()> Text);
    // Nothing runs any more; Text says how the last of it ended.
    void ShowFinished(const QString& Text);

    // Runs when Cancel is clicked.
    std::function<void()> OnCancel;

    QStatusBar* Bar() const { return FBar; }
    QLabel* Message() const { return FMessage; }
    QPushButton* CancelButton() const { return FCancel; }

    // How long a request runs before the time it has run and Cancel show.
    static constexpr int kQuietMs = 500;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Place();
    void Tick();
    void Say(const QString& Text);

    QWidget& FWindow;
    QStatusBar* FBar;
    QLabel* FMessage;
    QPushButton* FCancel;
    QTimer FTicker;
    QElapsedTimer FSince;
    std::function<QString()> FRunning;
    QString FSaid; // what screen readers were last told
};
