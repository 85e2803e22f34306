/*
 * Loads forms from their stored descriptions and checks the widgets that result, the handlers that
 * get bound and the errors raised when a description does not fit its form class. TTestForm serves
 * the tests of layout, focus and events, and records handler calls with their senders in Calls.
 * TOneButtonForm takes its description as text, so the tests of look and of errors can each supply
 * their own. Many values are checked on the Qt widgets as well as on the form, which catches a
 * setting that is stored but not applied. Tests that depend on the window frame, the focus or
 * clicks show the form first.
 */
#include "TestForms.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <ostream>

namespace {

class FormTest : public testing::Test {
protected:
    // Made anew for each test and fully loaded before the test body runs, so Calls already holds
    // the FormCreate entry by then.
    TTestForm Form{nullptr};
};

TEST_F(FormTest, PlacesTheWindowAndEveryControlAsTheDescriptionSays)
{
    EXPECT_EQ(Form.Left(), 192);
    EXPECT_EQ(Form.Top(), 107);
    EXPECT_EQ(Form.Width(), 696);
    EXPECT_EQ(Form.Height(), 480);
    // Caption holds UTF-8 bytes, two of them for the "ö", while the window title must have them
    // decoded to one character.
    EXPECT_EQ(Form.Caption(), "Sch\xc3\xb6n");
    EXPECT_EQ(Form.Widget()->windowTitle(), QString::fromUtf8("Sch\xc3\xb6n"));
    EXPECT_EQ(Form.Button1->Button()->text(), "list database");
    EXPECT_EQ(Form.ListBox1->ItemHeight(), 13);
    EXPECT_EQ(Form.TreeView1->Indent(), 19);

    Form.Widget()->resize(900, 700); // the controls stay where they are
    // Each rectangle is left, top, width, height: the button covers 46 to 70 down the form, and
    // the list starts below it at 76.
    const std::pair<TControl*, QRect> Places[] = {
        {Form.ListBox1, {12, 76, 150, 160}},
        {Form.Button1, {12, 46, 150, 25}},
        {Form.TreeView1, {18, 258, 161, 161}},
    };
    for (const auto& [Control, Place] : Places) {
        // A widget's geometry is relative to its parent, so the places mean what the description
        // says only if that parent is the client area.
        EXPECT_EQ(Control->Widget()->parentWidget(), Form.ClientArea()) << Control->Name();
        EXPECT_EQ(Control->Widget()->geometry(), Place) << Control->Name();
    }
}

TEST_F(FormTest, ItsOuterSizeIncludesTheWindowFrame)
{
    Form.Show();
    // The frame's margins are dependable only once the window is on screen, so they are read after
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.Widget()));
    const QMargins Frame = Form.Widget()->windowHandle()->frameMargins();

    EXPECT_EQ(Form.Widget()->frameGeometry().size(), QSize(696, 480));
    // The stored width is the outer one, and the client area gets what the frame leaves: side
    // borders of 4 each would make it 688. Without a frame both are 696.
    EXPECT_EQ(Form.ClientWidth(), 696 - Frame.left() - Frame.right());
    EXPECT_EQ(Form.ClientHeight(), 480 - Frame.top() - Frame.bottom());
}

TEST_F(FormTest, DrawsInTheStoredFontOnTheButtonFaceColour)
{
    // QFontInfo reports the font actually used for drawing, where the widget's QFont would only
    // repeat what was asked for.
    const QFontInfo Font(Form.Button1->Widget()->font());
    // Where the stored face is not installed, the system's own sans-serif is expected instead, so
    // the test does not depend on the machine's fonts.
    const QString Face = QFontDatabase::hasFamily("MS Sans Serif") ? "MS Sans Serif"
                                                                   : QFontInfo(QFont("sans-serif")).family();
    EXPECT_EQ(Font.pixelSize(), 11);
    EXPECT_EQ(Font.family(), Face);
    EXPECT_EQ(Form.Widget()->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Button));
}

// Settings that repeat the defaults change nothing; the others reach the
// window and its controls, each setting in turn.
TEST(FormLook, AStoredFontAndColoursOtherThanTheDefaultsReachTheControls)
{
    // Each property is set first to its default and then to another value, and the later setting
    // must win. The button has no settings of its own, so whatever it shows came from the form.
    TOneButtonForm Form("object Form1: TOneButtonForm\n"
                        "  Color = clBtnFace\n"
                        "  Font.Height = -11\n"
                        "  Font.Height = -17\n"
                        "  Color = clWindow\n"
                        "  Font.Color = clWindowText\n"
                        "  Font.Color = clBtnFace\n"
                        "  object Button1: TButton\n"
                        "  end\n"
                        "end\n");
    const QPalette& Base = QApplication::palette();
    const QWidget& Button = *Form.Button1->Widget();
    // A negative height counts pixels without its sign, so -17 gives 17.
    EXPECT_EQ(QFontInfo(Button.font()).pixelSize(), 17);
    EXPECT_EQ(Form.Widget()->palette().color(QPalette::Window), Base.color(QPalette::Base));
    // The form's font colour has to arrive in the role the button draws its caption with. The
    // button-face colour is an unlikely one for text, which makes it easy to tell from the
    // default.
    EXPECT_EQ(Button.palette().color(QPalette::ButtonText), Base.color(QPalette::Button));
    EXPECT_EQ(Form.Font().Height(), -17);
    EXPECT_EQ(Form.Font().Color(), clBtnFace);
}

TEST_F(FormTest, TabMovesThroughTheControlsInTabOrder)
{
    Form.Show();
    Form.Button1->Widget()->setFocus();

    // The window's own focus, so that no window manager is needed to activate it.
    std::vector<QWidget*> Visited;
    // Three steps for three controls: the focused widget is noted before each Tab, so the third
    // press is the one that wraps round to the button.
    for (int Step = 0; Step < 3; ++Step) {
        Visited.push_back(Form.Widget()->focusWidget());
        QTest::keyClick(Visited.back(), Qt::Key_Tab);
    }
    const std::vector<QWidget*> InTabOrder = {Form.Button1->Widget(), Form.ListBox1->Widget(),
                                              Form.TreeView1->Widget()};
    EXPECT_EQ(Visited, InTabOrder);
    EXPECT_EQ(Form.Widget()->focusWidget(), Form.Button1->Widget());
}

TEST_F(FormTest, FiresOnCreateOnceWhenTheWholeDescriptionIsLoaded)
{
    EXPECT_TRUE(Form.ReadyAtCreate);
    // Comparing the whole list also catches a second FormCreate or any other handler that ran
    // during loading.
    EXPECT_EQ(Form.Calls, (std::vector<TTestForm::TCall>{{"FormCreate", &Form}}));
}

TEST_F(FormTest, ControlEventsReachTheHandlersTheyAreBoundTo)
{
    Form.Show();
    QTest::mouseClick(Form.Button1->Button(), Qt::LeftButton);
    TTreeNode* Node = Form.TreeView1->Items().AddChildObject(nullptr, "db", nullptr);
    // The node has no children yet. The mark makes it count as openable, so that Expand has a
    // reason to call the handler.
    Node->SetHasChildren(true);
    Node->Expand();

    // Each call carries its sender: the form for its own creation, the control itself for the
    // other two.
    EXPECT_EQ(Form.Calls, (std::vector<TTestForm::TCall>{
                              {"FormCreate", &Form},
                              {"Button1Click", Form.Button1},
                              {"TreeView1Expanding", Form.TreeView1},
                          }));
}

struct TBadDescription {
    const char* Name;
    const char* Text;
    // Counted from 1 at the outermost object line. A missing component has no line of its own, so
    // it is reported at the line of the form that lacks it, 1.
    int Line;

    // Names the case in test listings, in place of a dump of its bytes.
    friend void PrintTo(const TBadDescription& Case, std::ostream* Out) { *Out << Case.Name; }
};

// Each error is reported at the line that causes it.
const TBadDescription BadDescriptions[] = {
    {"UnknownHandler",
     "object Form1: TOneButtonForm\n"
     "  object Button1: TButton\n"
     "    OnClick = Button2Click\n"
     "  end\n"
     "end\n",
     3},
    {"HandlerOfAnotherEventType",
     "object Form1: TOneButtonForm\n"
     "  object Button1: TButton\n"
     "    OnClick = TreeExpanding\n"
     "  end\n"
     "end\n",
     3},
    {"UnknownClass",
     "object Form1: TOneButtonForm\n"
     "  object Button1: TButton\n"
     "  end\n"
     "  object Label1: TLabel\n"
     "  end\n"
     "end\n",
     4},
    {"UnknownProperty",
     "object Form1: TOneButtonForm\n"
     "  object Button1: TButton\n"
     "    Colour = clBtnFace\n"
     "  end\n"
     "end\n",
     3},
    {"UnknownFormProperty",
     "object Form1: TOneButtonForm\n"
     "  Colour = clBtnFace\n"
     "  object Button1: TButton\n"
     "  end\n"
     "end\n",
     2},
    {"UnknownColour",
     "object Form1: TOneButtonForm\n"
     "  Color = clPink\n"
     "  object Button1: TButton\n"
     "  end\n"
     "end\n",
     2},
    {"MissingComponent",
     "object Form1: TOneButtonForm\n"
     "end\n",
     1},
    {"ComponentOfAnotherClass",
     "object Form1: TOneButtonForm\n"
     "  object Button1: TListBox\n"
     "  end\n"
     "end\n",
     2},
    {"AnotherFormClass",
     "object Form1: TForm1\n"
     "  object Button1: TButton\n"
     "  end\n"
     "end\n",
     1},
};

class BadDescriptionTest : public testing::TestWithParam<TBadDescription> {};

TEST_P(BadDescriptionTest, IsAReadErrorAtItsLine)
{
    try {
        // Reading happens in the constructor, so the error leaves from here and no form exists
        // afterwards.
        TOneButtonForm Form(GetParam().Text);
        // Without this, a description that loads with no error would pass unnoticed.
        FAIL() << "the description was read";
    } catch (const EReadError& E) {
        // The message is printed on a mismatch, to show which error was raised in place of the
        // expected one.
        EXPECT_EQ(E.Line(), GetParam().Line) << E.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadDescriptionTest, testing::ValuesIn(BadDescriptions),
                         [](const testing::TestParamInfo<TBadDescription>& Info) { return Info.param.Name; });

} // namespace
