// "Fill the Window": the stored layout at the stored size either way, the
// lists and the tree growing with a larger window only while it is on, and
// the choice, the size and the splitters kept in view.ini.
#include "app/startup/SettingsFile.h"
#include "platform/controls/FilterField.h"
#include "tests/app/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QSplitter>
#include <QTest>

namespace {

struct Stored {
    const char* Name;
    QRect Rectangle;
};

const Stored kStored[] = {
    {"ListBox1", {12, 76, 150, 160}},  {"Button1", {12, 46, 150, 25}},  {"Button2", {169, 46, 150, 25}},
    {"ListBox2", {169, 76, 150, 160}}, {"ListBox3", {326, 76, 150, 160}}, {"Button3", {326, 46, 150, 25}},
    {"TreeView1", {18, 258, 161, 161}}, {"Button4", {188, 258, 75, 25}},
};

QRect RectangleOf(TForm1& W, const char* Name)
{
    auto* C = dynamic_cast<TControl*>(W.FindComponent(Name));
    return C ? C->Widget()->geometry() : QRect();
}

void ExpectStored(TForm1& W, const char* When)
{
    for (const Stored& S : kStored)
        EXPECT_EQ(RectangleOf(W, S.Name), S.Rectangle) << S.Name << " " << When;
}

void Resize(TForm1& W, int Width, int Height)
{
    W.SetWidth(Width);
    W.SetHeight(Height);
    QCoreApplication::processEvents();
}

// Drags the splitter's handle Index by Distance along it.
void Drag(QSplitter& Splitter, int Index, int Distance)
{
    QSplitterHandle* Handle = Splitter.handle(Index);
    const QPoint From = Handle->rect().center();
    const QPoint To = Splitter.orientation() == Qt::Horizontal ? From + QPoint(Distance, 0) : From + QPoint(0, Distance);
    QTest::mousePress(Handle, Qt::LeftButton, {}, From);
    QTest::mouseMove(Handle, To);
    QTest::mouseRelease(Handle, Qt::LeftButton, {}, To);
}

class FillWindow : public testing::Test {
protected:
    void SetUp() override { QFile::remove(ViewSettingsFile()); }
    void TearDown() override { QFile::remove(ViewSettingsFile()); }

    static void WriteViewFile(const QByteArray& Text)
    {
        QDir().mkpath(QFileInfo(ViewSettingsFile()).path());
        QFile File(ViewSettingsFile());
        ASSERT_TRUE(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
        File.write(Text);
    }
    static QByteArray ViewFile()
    {
        QFile File(ViewSettingsFile());
        return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
    }
};

TEST_F(FillWindow, AtTheStoredSizeEveryControlIsAtItsStoredRectangleOnAndOff)
{
    auto W = NewWindow();
    W->Show();
    EXPECT_FALSE(W->FillAction().isChecked());
    EXPECT_EQ(W->FillAction().text(), "&Fill the Window");
    EXPECT_TRUE(W->FillAction().isCheckable());
    ExpectStored(*W, "off");
    W->FillAction().setChecked(true);
    ExpectStored(*W, "on");
    EXPECT_TRUE(W->Layout().ListSplitter().isVisible());
    // Offered in each view's context menu.
    for (QWidget* View : {W->ListBox1->Widget(), W->ListBox2->Widget(), W->ListBox3->Widget(), W->TreeView1->Widget()})
        EXPECT_TRUE(View->actions().contains(&W->FillAction())) << View->accessibleName().toStdString();
}

// Enlarged, the lists and the tree grow and fill the client area without
// covering one another; off, every control goes back to its stored place.
TEST_F(FillWindow, EnlargedTheListsAndTheTreeGrowOnlyWhileItIsOn)
{
    auto W = NewWindow();
    W->Show();
    Resize(*W, 1600, 1000);
    ExpectStored(*W, "off, enlarged");
    W->FillAction().setChecked(true);
    for (const Stored& S : kStored) {
        const QRect R = RectangleOf(*W, S.Name);
        EXPECT_TRUE(W->Widget()->rect().contains(R)) << S.Name;
        if (S.Rectangle.width() == 150 && S.Rectangle.height() == 160) {
            EXPECT_TRUE(R.width() > 400 && R.height() > 300) << S.Name; // a third of the width each
        }
        for (const Stored& Other : kStored) {
            const bool Overlaps = &Other != &S && R.intersects(RectangleOf(*W, Other.Name));
            EXPECT_FALSE(Overlaps) << S.Name << " and " << Other.Name;
        }
    }
    const QRect Tree = RectangleOf(*W, "TreeView1"), Lists = RectangleOf(*W, "ListBox3");
    EXPECT_GT(Tree.width(), 1000);
    EXPECT_GT(Tree.height(), 400);
    EXPECT_GE(Lists.right(), 1500);
    EXPECT_EQ(RectangleOf(*W, "Button4").right(), Lists.right()); // beside the tree, at the lists' edge
    // A filter field open meanwhile keeps to its view's new rectangle.
    QTest::keyClick(W->ListBox2->Widget(), Qt::Key_A);
    ASSERT_TRUE(W->ListBox2->FilterField()->isVisible());
    const QRect Whole = RectangleOf(*W, "ListBox2").united(W->ListBox2->FilterField()->geometry());
    Resize(*W, 1200, 900);
    const QRect Smaller = RectangleOf(*W, "ListBox2").united(W->ListBox2->FilterField()->geometry());
    EXPECT_LT(Smaller.width(), Whole.width());
    EXPECT_EQ(Smaller.bottom(), RectangleOf(*W, "ListBox1").bottom());

    W->FillAction().setChecked(false);
    QTest::keyClick(&W->ListBox2->FilterField()->Edit(), Qt::Key_Escape);
    ExpectStored(*W, "turned off");
    EXPECT_FALSE(W->Layout().ListSplitter().isVisible());
    Resize(*W, 900, 700);
    ExpectStored(*W, "off, resized");
}

// Dragged splitters move the panes; a second window reads the choice, the
// window's size and the splitters back, and nothing is written that did not
// change.
TEST_F(FillWindow, TheChoiceTheSizeAndTheSplittersSurviveARestart)
{
    QRect Lists[3], Tree;
    {
        auto W = NewWindow();
        W->Show();
        W->FillAction().setChecked(true);
        Resize(*W, 1000, 700);
        const int Before = RectangleOf(*W, "ListBox1").width();
        const int BeforeHeight = RectangleOf(*W, "ListBox1").height();
        Drag(W->Layout().ListSplitter(), 1, 80);
        Drag(W->Layout().TreeSplitter(), 1, -40);
        EXPECT_EQ(RectangleOf(*W, "ListBox1").width(), Before + 80);
        EXPECT_EQ(RectangleOf(*W, "ListBox1").height(), BeforeHeight - 40);
        for (int I = 0; I < 3; ++I)
            Lists[I] = RectangleOf(*W, kStored[I == 0 ? 0 : I == 1 ? 3 : 4].Name);
        Tree = RectangleOf(*W, "TreeView1");
    }
    const QByteArray Written = ViewFile();
    ASSERT_TRUE(Written.contains("Fill=true")) << Written.toStdString();
    const QDateTime Long = QDateTime::fromSecsSinceEpoch(946684800);
    {
        QFile File(ViewSettingsFile());
        ASSERT_TRUE(File.open(QIODevice::ReadWrite) && File.setFileTime(Long, QFileDevice::FileModificationTime));
    }
    auto Again = NewWindow();
    Again->Show();
    EXPECT_TRUE(Again->FillAction().isChecked());
    EXPECT_EQ(Again->Width(), 1000);
    EXPECT_EQ(Again->Height(), 700);
    for (int I = 0; I < 3; ++I)
        EXPECT_EQ(RectangleOf(*Again, kStored[I == 0 ? 0 : I == 1 ? 3 : 4].Name), Lists[I]) << I;
    EXPECT_EQ(RectangleOf(*Again, "TreeView1"), Tree);
    EXPECT_EQ(Again->Layout().Problem(), "");
    Again.reset();
    EXPECT_EQ(ViewFile(), Written); // nothing changed, nothing written
    EXPECT_EQ(QFileInfo(ViewSettingsFile()).lastModified(), Long);

    // Off again: the next window has the stored size and layout.
    {
        auto W = NewWindow();
        W->FillAction().setChecked(false);
    }
    auto Off = NewWindow();
    Off->Show();
    EXPECT_FALSE(Off->FillAction().isChecked());
    EXPECT_EQ(Off->Width(), 696); // the stored size and layout, whatever the filled window's were
    EXPECT_EQ(Off->Height(), 480 + Off->MenuBar()->height());
    ExpectStored(*Off, "off after a restart");
}

// A layout that is malformed in any part, or of a newer format, is not used,
// with a word; the window is then the stored one. A place off every screen
// is the stored place.
TEST_F(FillWindow, AMalformedOrNewerViewFileIsIgnoredWithAWord)
{
    const struct {
        const char* Text;
        const char* Says;
    } Cases[] = {
        {"[window]\nFormat=2\nFill=true\n", "newer version of the program (format 2)"},
        {"[window]\nFormat=one\nFill=true\n", "window/Format is not a format number"},
        {"[window]\nFormat=1\nFill=maybe\n", "window/Fill is neither true nor false"},
        {"[window]\nFormat=1\nFill=true\nGeometry=0 0 99999999 600\n", "window/Geometry is not a place and a size"},
        {"[window]\nFormat=1\nFill=true\nGeometry=0 0 20 20\n", "window/Geometry is not a place and a size"},
        {"[window]\nFormat=1\nFill=true\nGeometry=1, 2, 3, 4\n", "window/Geometry is not a place and a size"},
        {"[window]\nFormat=1\nFill=true\nLists=-5 100 100\n", "window/Lists is not 3 sizes"},
        {"[window]\nFormat=1\nFill=true\nLists=100 100\n", "window/Lists is not 3 sizes"},
        {"[window]\nFormat=1\nFill=true\nRows=0 100\n", "window/Rows is not 2 sizes"},
        {"[window]\nFormat=1\nFill=true\nRows=\xff\xfe 1\n", "window/Rows is not 2 sizes"},
    };
    for (const auto& Case : Cases) {
        WriteViewFile(Case.Text);
        auto W = NewWindow();
        W->Show();
        EXPECT_TRUE(W->Layout().Problem().contains(QLatin1String(Case.Says))) << W->Layout().Problem().toStdString();
        EXPECT_FALSE(W->FillAction().isChecked()) << Case.Text;
        EXPECT_EQ(W->Width(), 696) << Case.Text;
        ExpectStored(*W, Case.Text);
    }
    // A newer file is not changed either.
    WriteViewFile("[window]\nFormat=2\nFill=false\n");
    {
        auto W = NewWindow();
        W->FillAction().setChecked(true);
        EXPECT_TRUE(W->Layout().Problem().contains(QLatin1String("is not written"))) << W->Layout().Problem().toStdString();
    }
    EXPECT_EQ(ViewFile(), "[window]\nFormat=2\nFill=false\n");

    WriteViewFile("[window]\nFormat=1\nFill=true\nGeometry=16000 -16000 800 600\n");
    auto W = NewWindow();
    W->Show();
    EXPECT_EQ(W->Layout().Problem(), "");
    EXPECT_TRUE(W->FillAction().isChecked());
    EXPECT_EQ(QRect(W->Left(), W->Top(), W->Width(), W->Height()), QRect(192, 107, 800, 600));
}

} // namespace
