// The floor for the program's cold start: a bare Qt program that shows the
// same kinds of widget as the main window, as many, at the same places and
// size and in the same font, and exits on its first paint, printing its
// memory then ("rss_kb N", "peak_rss_kb N").
#include "bench/ProcessMemory.h"
#include "bench/QuitOnPaint.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QListView>
#include <QPushButton>
#include <QTreeView>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace {

struct TPlace {
    int Left, Top, Width, Height;
};

template <class TWidget>
TWidget* Put(QWidget& Window, TPlace Place)
{
    auto* Widget = new TWidget(&Window);
    Widget->setGeometry(Place.Left, Place.Top, Place.Width, Place.Height);
    return Widget;
}

void PutButton(QWidget& Window, TPlace Place, const char* Caption)
{
    Put<QPushButton>(Window, Place)->setText(QString::fromLatin1(Caption));
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication Gui(argc, argv);
    QWidget Window;
    Window.setWindowTitle(QStringLiteral("Form1"));
    Window.setGeometry(192, 107, 696, 480);
    // The main window's font, chosen as the main window chooses it.
    const QString Family = QStringLiteral("MS Sans Serif");
    QFont Font(QFontDatabase::hasFamily(Family) ? Family : QStringLiteral("sans-serif"));
    Font.setStyleHint(QFont::SansSerif);
    Font.setPixelSize(11);
    Window.setFont(Font);
    for (const TPlace Place : {TPlace{12, 76, 150, 160}, TPlace{169, 76, 150, 160}, TPlace{326, 76, 150, 160}})
        Put<QListView>(Window, Place)->setUniformItemSizes(true);
    PutButton(Window, {12, 46, 150, 25}, "list database");
    PutButton(Window, {169, 46, 150, 25}, "list tables");
    PutButton(Window, {326, 46, 150, 25}, "list fields");
    auto* Tree = Put<QTreeView>(Window, {18, 258, 161, 161});
    Tree->setHeaderHidden(true);
    Tree->setUniformRowHeights(true);
    PutButton(Window, {188, 258, 75, 25}, "Build Tree");
    TQuitOnPaint QuitOnPaint;
    Window.installEventFilter(&QuitOnPaint);
    Window.show();
    QApplication::exec();
    const TProcessMemory Memory = ReadProcessMemory();
    std::printf("rss_kb %ld\npeak_rss_kb %ld\n", Memory.ResidentKB, Memory.PeakResidentKB);
    return 0;
}
