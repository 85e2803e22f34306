// The floor for the program's cold start: a bare Qt program that shows the
// same kinds of widget as the main window, as many, at the same places and
// size and in the same font, below a menu bar of the same menus and items,
// and exits on its first paint, printing its memory then ("rss_kb N",
// "peak_rss_kb N").
#include "bench/ProcessMemory.h"
#include "bench/QuitOnPaint.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QKeySequence>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeView>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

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

struct TItem {
    const char* Text;
    QKeySequence Key;
};

// The main window's menus and their items, as many and with their keys;
// the items do nothing here.
QMenuBar* PutMenuBar(QWidget& Window)
{
    const struct {
        const char* Title;
        std::initializer_list<TItem> Items;
    } Menus[] = {
        {"&Server",
         {{"&Connect to Another Server…", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
          {"&New Window", QKeySequence::New},
          {"&Forget This Server…", {}},
          {"&Quit", QKeySequence(Qt::CTRL | Qt::Key_Q)}}},
        {"&Edit",
         {{"&Copy Name", QKeySequence::Copy},
          {"Copy as &Identifier", {}},
          {"F&ilter…", QKeySequence(Qt::CTRL | Qt::Key_F)},
          {"&Find in the Catalogue…", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)}}},
        {"&View",
         {{"&Refresh", QKeySequence(Qt::Key_F5)},
          {"Show &Definition", QKeySequence(Qt::Key_F4)},
          {"&Table Details", {}},
          {"&Fill the Window", {}},
          {"&Cancel", QKeySequence(Qt::Key_Escape)}}},
        {"&Help", {{"&Keyboard Shortcuts", QKeySequence(Qt::Key_F1)}, {"&About Catalogue Browser", {}}}},
    };
    auto* Bar = new QMenuBar(&Window);
    for (const auto& Menu : Menus) {
        QMenu* Shown = Bar->addMenu(QString::fromUtf8(Menu.Title));
        for (const TItem& Item : Menu.Items) {
            QAction* Action = Shown->addAction(QString::fromUtf8(Item.Text));
            Action->setShortcut(Item.Key);
            Window.addAction(Action);
        }
    }
    return Bar;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication Gui(argc, argv);
    QWidget Window;
    Window.setWindowTitle(QStringLiteral("Form1"));
    // The main window's font, chosen as the main window chooses it.
    const QString Family = QStringLiteral("MS Sans Serif");
    QFont Font(QFontDatabase::hasFamily(Family) ? Family : QStringLiteral("sans-serif"));
    Font.setStyleHint(QFont::SansSerif);
    Font.setPixelSize(11);
    Window.setFont(Font);
    // The bar across the top, and below it the client area at its stored size.
    QMenuBar* Bar = PutMenuBar(Window);
    const int BarHeight = Bar->sizeHint().height();
    Window.setGeometry(192, 107, 696, 480 + BarHeight);
    Bar->setGeometry(0, 0, 696, BarHeight);
    auto* Client = new QWidget(&Window);
    Client->setGeometry(0, BarHeight, 696, 480);
    for (const TPlace Place : {TPlace{12, 76, 150, 160}, TPlace{169, 76, 150, 160}, TPlace{326, 76, 150, 160}})
        Put<QListView>(*Client, Place)->setUniformItemSizes(true);
    PutButton(*Client, {12, 46, 150, 25}, "list database");
    PutButton(*Client, {169, 46, 150, 25}, "list tables");
    PutButton(*Client, {326, 46, 150, 25}, "list fields");
    auto* Tree = Put<QTreeView>(*Client, {18, 258, 161, 161});
    Tree->setHeaderHidden(true);
    Tree->setUniformRowHeights(true);
    PutButton(*Client, {188, 258, 75, 25}, "Build Tree");
    TQuitOnPaint QuitOnPaint;
    Window.installEventFilter(&QuitOnPaint);
    Window.show();
    QApplication::exec();
    const TProcessMemory Memory = ReadProcessMemory();
    std::printf("rss_kb %ld\npeak_rss_kb %ld\n", Memory.ResidentKB, Memory.PeakResidentKB);
    return 0;
}
