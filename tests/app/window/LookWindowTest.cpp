// The window under a dark palette and at large scales: texts, icons and the
// selection contrast with what they are drawn on, texts fit their controls,
// and icons are drawn at the device's pixels. Run once more with
// QT_SCALE_FACTOR=2 (tests/app/CMakeLists.txt).
#include "app/details/ShapeIcon.h"
#include "platform/controls/FilterField.h"
#include "platform/controls/TreeItemView.h"
#include "tests/app/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <optional>
#include <cstdlib>

namespace {

QPalette DarkPalette()
{
    QPalette P;
    const auto Set = [&P](QPalette::ColorRole Role, QColor Color) {
        for (QPalette::ColorGroup Group : {QPalette::Active, QPalette::Inactive})
            P.setColor(Group, Role, Color);
    };
    Set(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    Set(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
    Set(QPalette::Base, QColor(0x1c, 0x1c, 0x1c));
    Set(QPalette::AlternateBase, QColor(0x26, 0x26, 0x26));
    Set(QPalette::Text, QColor(0xea, 0xea, 0xea));
    Set(QPalette::Button, QColor(0x35, 0x35, 0x35));
    Set(QPalette::ButtonText, QColor(0xe6, 0xe6, 0xe6));
    Set(QPalette::Highlight, QColor(0x1f, 0x4f, 0x8f));
    Set(QPalette::HighlightedText, QColor(0xff, 0xff, 0xff));
    Set(QPalette::Light, QColor(0x50, 0x50, 0x50));
    Set(QPalette::Mid, QColor(0x40, 0x40, 0x40));
    Set(QPalette::Dark, QColor(0x18, 0x18, 0x18));
    return P;
}

// The dark palette while it lives, the one before it after.
class TDarkPalette {
public:
    TDarkPalette() { QApplication::setPalette(DarkPalette()); }
    ~TDarkPalette() { QApplication::setPalette(FBefore); }

private:
    QPalette FBefore = QApplication::palette();
};

// How far the lightest or darkest pixel of Area strays from Background's
// lightness (0 to 255): text or an icon on it shows as much.
int Contrast(const QWidget& Widget, const QRect& Area, const QColor& Background)
{
    const QPixmap Grab = const_cast<QWidget&>(Widget).grab();
    const QImage Image = Grab.toImage();
    const qreal Ratio = Grab.devicePixelRatio();
    const QRect Pixels(QPoint(int(Area.left() * Ratio), int(Area.top() * Ratio)), Area.size() * Ratio);
    int Largest = 0;
    for (int Y = std::max(0, Pixels.top()); Y <= std::min(Image.height() - 1, Pixels.bottom()); ++Y)
        for (int X = std::max(0, Pixels.left()); X <= std::min(Image.width() - 1, Pixels.right()); ++X)
            Largest = std::max(Largest, std::abs(Image.pixelColor(X, Y).lightness() - Background.lightness()));
    return Largest;
}

// Readable: a fifth of the scale away from the background at least.
constexpr int kReadable = 110;

TEST(Look, UnderADarkPaletteTextsIconsAndTheSelectionContrastWithTheirBackground)
{
    const TDarkPalette Dark; // as a dark style gives it before the window is made
    auto W = NewWindow();
    for (const char* Name : {"information_schema", "mysql", "shop"})
        W->ListBox1->Items().Add(Name);
    TTreeNode* Shop = W->TreeView1->Items().AddChildObject(nullptr, "shop", nullptr);
    W->TreeView1->Items().AddChildObject(Shop, "orders", nullptr);
    W->Show();
    const QPalette P = DarkPalette();
    EXPECT_EQ(W->Widget()->palette().color(QPalette::Window), P.color(QPalette::Button));
    EXPECT_EQ(W->ListBox1->View()->palette().color(QPalette::Base), P.color(QPalette::Base));

    QAbstractItemView& List = *W->ListBox1->View();
    W->ListBox1->SetItemIndex(1);
    const QRect Plain = List.visualRect(List.model()->index(0, 0)), Selected = List.visualRect(List.model()->index(1, 0));
    EXPECT_GE(Contrast(*List.viewport(), Plain, P.color(QPalette::Base)), kReadable) << "an item's text";
    EXPECT_GE(Contrast(*List.viewport(), Selected, P.color(QPalette::Highlight)), kReadable) << "the selected item's text";
    // The selection itself shows against the list.
    EXPECT_GE(std::abs(P.color(QPalette::Highlight).lightness() - P.color(QPalette::Base).lightness()), 30);
    EXPECT_EQ(List.viewport()->grab().toImage().pixelColor(QPoint(Selected.right() - 2, Selected.center().y()) *
                                                          List.viewport()->devicePixelRatioF()),
              P.color(QPalette::Highlight));

    QPushButton& Button = *static_cast<QPushButton*>(W->Button1->Widget());
    EXPECT_GE(Contrast(Button, Button.rect().adjusted(4, 4, -4, -4), P.color(QPalette::Button)), kReadable) << "a caption";

    // The tree's branch mark beside a node with children.
    auto& Tree = *W->TreeView1->View();
    const QRect Row = Tree.visualRect(Tree.model()->index(0, 0));
    EXPECT_GE(Contrast(*Tree.viewport(), QRect(0, Row.top(), W->TreeView1->Indent(), Row.height()), P.color(QPalette::Base)),
              kReadable)
        << "a branch mark";

    // The filter field's clear button, once it has faded in, as readable as
    // the filter's text: drawn in the palette's colours, not a fixed grey.
    QTest::keyClick(&List, Qt::Key_M);
    QLineEdit& Edit = W->ListBox1->FilterField()->Edit();
    auto* Clear = Edit.findChild<QToolButton*>();
    ASSERT_NE(Clear, nullptr);
    ASSERT_TRUE(Clear->isVisible());
    const int Text = Contrast(Edit, QRect(2, 2, 12, Edit.height() - 4), P.color(QPalette::Base));
    EXPECT_GE(Text, kReadable) << "the filter's text";
    EXPECT_TRUE(QTest::qWaitFor([&] { return Contrast(Edit, Clear->geometry(), P.color(QPalette::Base)) >= Text * 3 / 4; }, 2000))
        << "the clear button: " << Contrast(Edit, Clear->geometry(), P.color(QPalette::Base)) << " against the text's " << Text;
}

// Under QT_SCALE_FACTOR the window's pixels are that many device pixels
// each; every caption and row still fits, and icons have the device's pixels.
TEST(Look, AtTheScreensScaleTextsFitTheirControlsAndIconsAreSharp)
{
    auto W = NewWindow();
    W->ListBox1->Items().Add("information_schema");
    W->Show();
    const qreal Ratio = W->Widget()->devicePixelRatioF();
    const qreal Asked = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble() : 1;
    EXPECT_DOUBLE_EQ(Ratio, Asked);

    for (TButton* B : {W->Button1, W->Button2, W->Button3, W->Button4}) {
        QWidget& Button = *B->Widget();
        const QFontMetrics Metrics(Button.font());
        const int Margin = Button.style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &Button);
        const QString Caption = static_cast<QPushButton&>(Button).text();
        EXPECT_LE(Metrics.horizontalAdvance(Caption) + 2 * Margin, Button.width()) << Caption.toStdString();
        EXPECT_LE(Metrics.height() + 4, Button.height()) << Caption.toStdString();
        EXPECT_EQ(Button.grab().size(), Button.size() * Ratio) << Caption.toStdString();
    }
    QAbstractItemView& List = *W->ListBox1->View();
    EXPECT_GE(List.visualRect(List.model()->index(0, 0)).height(), QFontMetrics(List.font()).height());

    QTest::keyClick(&List, Qt::Key_I);
    auto* Clear = W->ListBox1->FilterField()->Edit().findChild<QToolButton*>();
    ASSERT_NE(Clear, nullptr);
    for (const QIcon& Icon : {Clear->icon(), ShapeIcon(TTableKind::BaseTable)}) {
        const QPixmap Sharp = Icon.pixmap(QSize(16, 16), Ratio);
        EXPECT_EQ(Sharp.size(), QSize(16, 16) * Ratio);
        EXPECT_DOUBLE_EQ(Sharp.devicePixelRatio(), Ratio);
        if (Ratio >= 2) { // drawn at every pixel, not a small picture enlarged
            const QImage Enlarged = Icon.pixmap(QSize(16, 16), 1.0).toImage().scaled(Sharp.size(), Qt::IgnoreAspectRatio,
                                                                                   Qt::SmoothTransformation);
            EXPECT_NE(Sharp.toImage().convertToFormat(QImage::Format_ARGB32),
                      Enlarged.convertToFormat(QImage::Format_ARGB32));
        }
    }
}

// A palette set while the program runs (the desktop turned dark): the window
// takes it as it would at its start. Qt tells windows of a new palette only
// from within the event loop, so this one runs it, last of these tests.
TEST(Look, TheWindowTakesANewPaletteWhileTheProgramRuns)
{
    auto W = NewWindow();
    W->Show();
    std::optional<TDarkPalette> Dark;
    QTimer::singleShot(0, [&] {
        Dark.emplace();
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });
    QTimer Limit; // a loop that never got to quit ends anyway, and the test fails
    Limit.setSingleShot(true);
    QObject::connect(&Limit, &QTimer::timeout, qApp, &QCoreApplication::quit);
    Limit.start(10000);
    QApplication::exec();
    ASSERT_TRUE(Dark.has_value());
    const QPalette P = DarkPalette();
    EXPECT_EQ(W->Widget()->palette().color(QPalette::Window), P.color(QPalette::Button));
    EXPECT_EQ(W->ListBox1->View()->palette().color(QPalette::Base), P.color(QPalette::Base));
    EXPECT_EQ(W->Button1->Widget()->palette().color(QPalette::ButtonText), P.color(QPalette::ButtonText));
}

} // namespace
