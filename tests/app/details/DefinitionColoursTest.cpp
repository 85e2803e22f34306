// The definition window's colours and place: the SQL of definitions marked
// token by token in the real window (offscreen), the text left as it was,
// colours that read on light and dark palettes, long definitions, and the
// window put beside its owner.
#include "Catalogue.h"
#include "TestServer.h"
#include "tests/app/WindowTestSupport.h"

#include "app/details/DefinitionWindow.h"
#include "app/details/SqlHighlighter.h"
#include "platform/controls/DisplayText.h"

#include <QApplication>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>

namespace {

// The format a block's layout holds at Position of the document, if any.
std::optional<QTextCharFormat> FormatAt(const QTextDocument& Document, int Position)
{
    // Highlighting lives in the block's layout and not in the document's own character formats, so
    // a text cursor would not report it. Ranges count from the start of the block: in "ab\ncd",
    // position 4 lies in the block that starts at 3, so its offset is 1.
    const QTextBlock Block = Document.findBlock(Position);
    const int Offset = Position - Block.position();
    for (const QTextLayout::FormatRange& Range : Block.layout()->formats())
        if (Offset >= Range.start && Offset < Range.start + Range.length)
            return Range.format;
    // Reached for a character that no range covers, which the tests read as unmarked text.
    return std::nullopt;
}

// Gives words for failure messages, and "nothing" for a character without a mark.
const char* NameOf(std::optional<TSqlToken> Kind)
{
    // Indexed by the enumerator's value, so the order must follow TSqlToken; a kind added there
    // needs its word here.
    static const char* const kNames[] = {"keyword", "name", "string", "number", "comment"};
    return Kind ? kNames[static_cast<int>(*Kind)] : "nothing";
}

// The kind of token the window marked at Position: the one whose colour and
// style the format there has.
std::optional<TSqlToken> KindAt(const TDefinitionWindow& Window, int Position)
{
    // Compares the whole format, not the colour alone, with what the highlighter uses now. After a
    // change of palette this still matches only if the text was marked again with the new colours.
    const std::optional<QTextCharFormat> Format = FormatAt(*Window.Text()->document(), Position);
    if (!Format)
        return std::nullopt;
    // The first equal format wins, so two kinds with the same colour and style could not be told
    // apart here.
    for (int Kind = 0; Kind < kSqlTokenKinds; ++Kind)
        if (*Format == Window.Highlighter()->Format(static_cast<TSqlToken>(Kind)))
            return static_cast<TSqlToken>(Kind);
    // A format that matches no kind fails the test but does not stop it; the caller goes on with
    // no kind.
    ADD_FAILURE() << "a format of no token at " << Position;
    return std::nullopt;
}

// Relative luminance as WCAG defines it, from 0 for black to 1 for white; the three weights add up
// to 1.
double Luminance(const QColor& Colour)
{
    // Undoes the sRGB curve, since the weights apply to linear light; the darkest values follow a
    // straight line instead of the power.
    auto Linear = [](double C) { return C <= 0.03928 ? C / 12.92 : std::pow((C + 0.055) / 1.055, 2.4); };
    return 0.2126 * Linear(Colour.redF()) + 0.7152 * Linear(Colour.greenF()) + 0.0722 * Linear(Colour.blueF());
}

// The WCAG contrast ratio. The lighter colour goes on top, so the order of the arguments does not
// matter: black and white give 1.05 / 0.05 = 21, equal colours give 1.
double Contrast(const QColor& A, const QColor& B)
{
    const double La = Luminance(A), Lb = Luminance(B);
    return (std::max(La, Lb) + 0.05) / (std::min(La, Lb) + 0.05);
}

// Base is the background that the contrast is measured against, and Text the colour that the marks
// must differ from.
QPalette DarkPalette()
{
    QPalette Dark;
    Dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    Dark.setColor(QPalette::WindowText, QColor(0xdd, 0xdd, 0xdd));
    Dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    Dark.setColor(QPalette::Text, QColor(0xdd, 0xdd, 0xdd));
    return Dark;
}

// Set explicitly, so that results do not depend on the palette of the machine that runs the tests.
QPalette LightPalette()
{
    QPalette Light;
    Light.setColor(QPalette::Window, QColor(0xef, 0xef, 0xef));
    Light.setColor(QPalette::WindowText, Qt::black);
    Light.setColor(QPalette::Base, Qt::white);
    Light.setColor(QPalette::Text, Qt::black);
    return Light;
}

// Each test gets a main window of its own, which owns the definition windows made by Shown; a
// reference from Shown is good until the test ends.
class DefinitionColours : public testing::Test {
protected:
    void SetUp() override { W = NewWindow(); }

    // A definition window of the main window's (deleted with it) showing
    // Definition, as a request for it ends.
    TDefinitionWindow& Shown(const String& Definition)
    {
        auto* Window = new TDefinitionWindow(*W->Widget(), "db", "t");
        Window->setPalette(LightPalette());
        Window->show();
        // EXPECT and not ASSERT, because an ASSERT returns without a value and this function has
        // to return a reference.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Window));
        TListingResult Result;
        // The result is made by hand and passed straight to the window, so these tests need no
        // server.
        Result.Outcome = TRequestOutcome::Listed;
        Result.Definition = Definition;
        Window->ShowDefinition(Result);
        return *Window;
    }

    std::unique_ptr<TForm1> W;
};

// Where a token is: the Offset-th character of the first Around in the text.
struct TMark {
    // Must be long enough for its first occurrence to be the one meant: {"int(11)", 4} is the
    // first digit, while "11" alone could match earlier text.
    const char* Around;
    int Offset;
    std::optional<TSqlToken> Kind;
};

// One definition with the marks to look up in it. A mark without a kind expects the character to
// be left unmarked, which catches colouring that runs too far.
struct TColoursCase {
    const char* Name;
    String Definition;
    std::vector<TMark> Marks;
};

// Named in the tests' list by its name, not by its bytes.
void PrintTo(const TColoursCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

// Joins the fixture's window with a case as parameter, so that each definition is a test of its
// own with a fresh window.
class ColouredDefinitions : public DefinitionColours, public testing::WithParamInterface<TColoursCase> {};

TEST_P(ColouredDefinitions, MarkEachTokenAndLeaveTheTextAsItWas)
{
    const TColoursCase& Case = GetParam();
    TDefinitionWindow& Window = Shown(Case.Definition);
    const QString Plain = Window.Text()->toPlainText();
    // The view holds the text made for display, while Definition() must keep the original bytes,
    // also where these are not valid text.
    EXPECT_EQ(Plain, DisplayText(Case.Definition));
    EXPECT_EQ(Window.Definition(), Case.Definition);
    for (const TMark& Mark : Case.Marks) {
        // An index into the plain text serves as a document position because each line break is
        // one character in both.
        const qsizetype At = Plain.indexOf(QString::fromUtf8(Mark.Around));
        // Without this stop a mark whose text is missing would be looked up at -1 plus its offset.
        ASSERT_GE(At, 0) << Mark.Around;
        const std::optional<TSqlToken> Kind = KindAt(Window, static_cast<int>(At + Mark.Offset));
        // Compared as words, so that a failure reads "keyword" against "name" and not as two
        // numbers.
        EXPECT_EQ(NameOf(Kind), std::string(NameOf(Mark.Kind))) << "at " << Mark.Offset << " of " << Mark.Around;
    }
}

// Short names that keep the table of cases readable; Str avoids a clash with the type String.
constexpr auto Keyword = TSqlToken::Keyword;
constexpr auto Name = TSqlToken::Name;
constexpr auto Str = TSqlToken::String;
constexpr auto Number = TSqlToken::Number;
constexpr auto Comment = TSqlToken::Comment;

const TColoursCase kColoursCases[] = {
    {"TableWithKeysAndComments",
     "CREATE TABLE `parent` (\n"
     "  `id` int(11) NOT NULL AUTO_INCREMENT COMMENT 'the key''s SELECT',\n"
     "  `price` decimal(10,2) DEFAULT 1.5e3,\n"
     "  `code` varchar(10) DEFAULT 'x' /* a SELECT here */,\n"
     "  PRIMARY KEY (`id`),\n"
     "  KEY `code` (`code`),\n"
     "  CONSTRAINT `fk` FOREIGN KEY (`id`) REFERENCES `other` (`id`) ON DELETE CASCADE\n"
     ") ENGINE=InnoDB AUTO_INCREMENT=42 DEFAULT CHARSET=utf8mb4 COMMENT='-- not a comment'",
     {{"CREATE", 0, Keyword},
      {"`parent`", 0, Name},
      {"`parent`", 3, Name},
      {"int(11)", 1, Keyword},
      {"int(11)", 4, Number},
      {"int(11)", 3, std::nullopt},
      {"NOT NULL", 5, Keyword},
      {"'the key", 5, Str},
      {"''s SELECT", 1, Str},
      {"''s SELECT", 5, Str},
      {"1.5e3", 4, Number},
      {"/* a SELECT", 5, Comment},
      {"PRIMARY KEY", 8, Keyword},
      {"CASCADE", 0, Keyword},
      {"=InnoDB", 1, std::nullopt},
      {"=42", 1, Number},
      {"'-- not", 2, Str}}},
    {"VersionedView",
     "/*!50001 CREATE ALGORITHM=UNDEFINED */\n"
     "/*!50013 DEFINER=`root`@`localhost` SQL SECURITY DEFINER */\n"
     "/*!50001 VIEW `v` AS select `t`.`a` AS `a` from `t` /* where KEY */ */ /*M!100101 ENGINE */ -- UNION\n"
     "select 1",
     {{"/*!50001", 0, Comment},
      {"/*!50001", 7, Comment},
      {"CREATE", 0, Keyword},
      {"UNDEFINED", 0, Keyword},
      {"UNDEFINED */", 10, Comment},
      {"`root`", 1, Name},
      {"SECURITY", 0, Keyword},
      {"select `t`", 0, Keyword},
      {"from", 0, Keyword},
      {"where KEY", 6, Comment},
      {"*/ */", 3, Comment},
      {"/*M!100101", 9, Comment},
      {"ENGINE */", 0, Keyword},
      {"UNION", 0, Comment},
      {"select 1", 0, Keyword},
      {"select 1", 7, Number}}},
    {"NamesHoldingQuotesAndComments",
     "CREATE TABLE `child``tick` (\n"
     "  `a /* not a comment */ b` int,\n"
     "  `select` int, `x'y` int,\n"
     "  `long\nname` int\n"
     ")",
     {{"`child``tick`", 6, Name},
      {"`child``tick`", 7, Name},
      {"`child``tick`", 9, Name},
      {"` (\n", 2, std::nullopt},
      {"/* not", 0, Name},
      {"b` int,", 3, Keyword},
      {"`select`", 1, Name},
      {"x'y", 1, Name},
      {"name`", 0, Name},
      {"name` int", 6, Keyword}}},
    {"StringsWithEscapedQuotes",
     "CREATE TABLE `t` (`a` text DEFAULT 'it\\'s FROM here' COMMENT \"say \\\"WHERE\\\" \"\"AND\"\"\" NOT NULL,\n"
     "  `b` text DEFAULT 'a\\\\' NULL, `c` text DEFAULT 'one\nSELECT two' CHECK (1))",
     {{"'it", 0, Str},
      {"\\'s FROM", 4, Str},
      {"here'", 4, Str},
      {"\\\"WHERE", 3, Str},
      {"\"\"AND", 2, Str},
      {"\"\" NOT NULL", 3, Keyword},
      {"' NULL", 2, Keyword},
      {"SELECT two", 0, Str},
      {"CHECK", 0, Keyword},
      {"(1)", 1, Number}}},
    {"CommentsOverLines",
     "CREATE TABLE `t` (\n"
     "  `a` int /* one\n"
     "  SELECT two\n"
     "\n"
     "  three */ NOT NULL,\n"
     "  `b` text -- DEFAULT here\n"
     "  # KEY there\n"
     ") ENGINE=Aria--x\n"
     "/* KEY",
     {{"/* one", 3, Comment},
      {"SELECT two", 0, Comment},
      {"three */", 0, Comment},
      {"three */", 7, Comment},
      {"*/ NOT", 3, Keyword},
      {"DEFAULT here", 0, Comment},
      {"KEY there", 0, Comment},
      {"ENGINE", 0, Keyword},
      {"--x", 0, std::nullopt},
      {"/* KEY", 3, Comment}}},
    {"BytesNoServerSends",
     String("CREATE TABLE `t\0u` (`\xff\xfe` int, \0 KEY", 35) + " COMMENT 'never closed\nSELECT",
     {{"CREATE", 0, Keyword}, {"int,", 0, Keyword}, {"KEY", 0, Keyword}, {"SELECT", 0, Str}}},
};

// The case's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Definitions, ColouredDefinitions, testing::ValuesIn(kColoursCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The colours differ from the text's and stand out from the background as
// well as text should, on a light palette and once a dark one is set; and
// keywords and comments have a style of their own beside their colour.
TEST_F(DefinitionColours, ReadOnALightAndADarkPalette)
{
    TDefinitionWindow& Window = Shown("CREATE TABLE `t` (`a` int(11) DEFAULT 'x' /* c */)");
    // Positions in the text above: 0 is the C of CREATE, 14 the t between backquotes, 26 the first
    // digit of 11, 38 the opening quote and 42 the start of the comment.
    const std::vector<std::pair<int, TSqlToken>> Tokens = {
        {0, Keyword}, {14, Name}, {26, Number}, {38, Str}, {42, Comment}};
    // The same window takes both palettes in turn, so the second round shows that text already
    // marked is coloured again.
    for (const QPalette& Palette : {LightPalette(), DarkPalette()}) {
        Window.setPalette(Palette);
        const QColor Base = Window.Text()->palette().color(QPalette::Base);
        const QColor Text = Window.Text()->palette().color(QPalette::Text);
        // Shows that the palette has reached the text view; otherwise the contrast would be
        // measured against the wrong background.
        ASSERT_EQ(Base, Palette.color(QPalette::Base));
        for (const auto& [Position, Kind] : Tokens) {
            const std::optional<QTextCharFormat> Format = FormatAt(*Window.Text()->document(), Position);
            ASSERT_TRUE(Format) << NameOf(Kind);
            const QColor Colour = Format->foreground().color();
            EXPECT_NE(Colour, Text) << NameOf(Kind);
            // 4.5 is the least contrast that WCAG level AA asks of text of normal size.
            EXPECT_GE(Contrast(Colour, Base), 4.5) << NameOf(Kind) << " on " << Base.name().toStdString();
        }
        EXPECT_EQ(FormatAt(*Window.Text()->document(), 0)->fontWeight(), QFont::Bold);
        EXPECT_TRUE(FormatAt(*Window.Text()->document(), 42)->fontItalic());
    }
    // A background between light and dark still gets colours that read.
    QPalette Grey = LightPalette();
    // The hard case: white reaches only about 3.9 on this grey and black about 5.3, so the colours
    // have to be darker than the background.
    Grey.setColor(QPalette::Base, QColor(0x80, 0x80, 0x80));
    const QColor GreyBase = Grey.color(QPalette::Base);
    // Asks for the colours directly, without a window. The lower of the two limits applies: 4.5
    // here, and black's own contrast on a background where even black falls short of it.
    for (const QColor& Colour : TSqlHighlighter::ColoursFor(Grey))
        EXPECT_GE(Contrast(Colour, GreyBase), std::min(4.5, Contrast(Qt::black, GreyBase)));
}

// A definition of 1 MB: in lines, every line coloured; on one line, the part
// shown, and the part scrolled to a moment after the scrolling.
TEST_F(DefinitionColours, OfAMegabyteAreColouredWhereShown)
{
    // Many short lines, each a block of its own; the loop stops 100 bytes early to leave room for
    // the closing lines.
    String Lines = "CREATE TABLE `wide` (\n";
    while (Lines.size() < (1u << 20) - 100)
        Lines += "  `column` decimal(10,2) NOT NULL DEFAULT 0.00 COMMENT 'the ''n''th',\n";
    Lines += "  PRIMARY KEY (`column`)\n) ENGINE=InnoDB";
    TDefinitionWindow& Tall = Shown(Lines);
    const QString TallText = Tall.Text()->toPlainText();
    EXPECT_EQ(TallText, DisplayText(Lines));
    const auto LastOf = [&](const char* Text) {
        // Searches from the end, which gives the places farthest from the part in view.
        return static_cast<int>(TallText.lastIndexOf(QString::fromUtf8(Text)));
    };
    // Checked without waiting or scrolling: when the definition is cut into lines, its end is
    // marked by the time ShowDefinition returns.
    EXPECT_EQ(NameOf(KindAt(Tall, LastOf("PRIMARY"))), std::string("keyword"));
    EXPECT_EQ(NameOf(KindAt(Tall, LastOf("''th'"))), std::string("string"));

    // The same size without a line break, so the whole definition is a single block.
    String Line = "CREATE VIEW `v` AS select ";
    while (Line.size() < (1u << 20) - 100)
        Line += "`t`.`a` * 2 AS `b`,";
    Line += "1 AS `last` from `t`";
    TDefinitionWindow& Wide = Shown(Line);
    const QString WideText = Wide.Text()->toPlainText();
    EXPECT_EQ(WideText, DisplayText(Line));
    EXPECT_EQ(NameOf(KindAt(Wide, 0)), std::string("keyword"));
    const int Last = static_cast<int>(WideText.lastIndexOf(QStringLiteral("`last`")));
    // The end is out of view and has no marks yet, which also proves that the wait below sees a
    // change.
    EXPECT_EQ(NameOf(KindAt(Wide, Last)), std::string("nothing"));
    QScrollBar& Across = *Wide.Text()->horizontalScrollBar();
    Across.setValue(Across.maximum());
    // Marks for the new part come from the event loop after the scrolling, so the test has to let
    // it run; a check made at once could be too early.
    ASSERT_TRUE(QTest::qWaitFor([&] { return KindAt(Wide, Last) == Name; }));
    // The line ends in "1 AS `last` from `t`": counted back from the backquote, 3 is the A of AS
    // and 5 the digit 1.
    EXPECT_EQ(NameOf(KindAt(Wide, Last - 3)), std::string("keyword")); // AS
    EXPECT_EQ(NameOf(KindAt(Wide, Last - 5)), std::string("number"));
    // Marks follow the view: the start, a keyword before the scrolling, has lost its mark now that
    // it is out of sight.
    EXPECT_EQ(NameOf(KindAt(Wide, 0)), std::string("nothing"));
}

// The real server's definitions of a table and a view, coloured.
TEST_F(DefinitionColours, OfTheServersTableAndViewAreColoured)
{
    // Set before the first request, so that the window connects to the test server and not to its
    // default port.
    W->MySQLConnection1->ServerOption()->DirectConnection()->Port = TestServer::Shared().Port();
    for (const char* Table : {kParentTable, kParentView}) {
        TDefinitionWindow& Window = W->Definitions().Show({kKindsDb, Table});
        // Show only starts the request; the text is complete once the event loop has run until the
        // window is no longer busy.
        AwaitRequests(*W);
        const QString Text = Window.Text()->toPlainText();
        ASSERT_TRUE(Text.startsWith(QStringLiteral("CREATE "))) << Text.toStdString();
        EXPECT_EQ(NameOf(KindAt(Window, 0)), std::string("keyword"));
        const int Quoted = static_cast<int>(Text.indexOf(QLatin1Char('`')));
        // One past the first backquote is inside a quoted name, whichever name the server puts
        // first; in a view that can be the definer's.
        EXPECT_EQ(NameOf(KindAt(Window, Quoted + 1)), std::string("name")) << Text.toStdString();
        Window.close();
    }
}

// Where the window goes beside its owner on a screen of 1920 x 1080 (or a
// second screen beside it).
struct TPlaceCase {
    // Owner, Available and Expected are in the coordinates of the whole desktop, so a second
    // screen starts at x 1920 and not at 0.
    const char* Name;
    QRect Owner;
    QSize Size;
    QRect Available;
    QRect Expected;
};

void PrintTo(const TPlaceCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class Placed : public testing::TestWithParam<TPlaceCase> {};

TEST_P(Placed, BesideTheOwnerAndOnTheScreen)
{
    const TPlaceCase& Case = GetParam();
    const QRect Got = PlaceBeside(Case.Owner, Case.Size, Case.Available);
    // QRect has no readable output in a failure by itself, so the numbers are added.
    EXPECT_EQ(Got, Case.Expected) << Got.x() << "," << Got.y() << " " << Got.width() << "x" << Got.height();
    // Holds for all cases, also for an owner that is partly off the screen or a window larger than
    // it.
    EXPECT_TRUE(Case.Available.contains(Got));
}

const QRect kScreen(0, 0, 1920, 1080);
// A gap of 8 pixels is kept: 100 + 800 + 8 = 908 on the right, 1000 - 8 - 640 = 352 on the left.
// The right side comes first, and 1272 + 8 + 640 = 1920 still fits exactly. With room on neither
// side the window is centred across its owner, 949 - 320 = 629. The top follows the owner's but is
// moved to stay on the screen: 900 becomes 1080 - 480 = 600, and -200 becomes 0.
const TPlaceCase kPlaceCases[] = {
    {"RoomOnTheRight", {100, 100, 800, 600}, {640, 480}, kScreen, {908, 100, 640, 480}},
    {"RoomOnTheRightToTheEdge", {0, 0, 1272, 600}, {640, 480}, kScreen, {1280, 0, 640, 480}},
    {"OnlyOnTheLeft", {1000, 100, 800, 600}, {640, 480}, kScreen, {352, 100, 640, 480}},
    {"NoRoomEitherSide", {300, 50, 1300, 900}, {640, 480}, kScreen, {629, 50, 640, 480}},
    {"OwnerLowOnTheScreen", {100, 900, 800, 600}, {640, 480}, kScreen, {908, 600, 640, 480}},
    {"OwnerPartlyOffTheScreen", {-500, -200, 1400, 800}, {640, 480}, kScreen, {908, 0, 640, 480}},
    {"LargerThanTheScreen", {100, 100, 800, 600}, {3000, 2000}, kScreen, {0, 0, 1920, 1080}},
    {"OnASecondScreen", {2000, 100, 600, 400}, {640, 480}, {1920, 0, 1280, 1024}, {1979, 100, 640, 480}},
    {"OnASecondScreenRoomLeft", {2600, 24, 590, 400}, {640, 480}, {1920, 24, 1280, 1000}, {1952, 24, 640, 480}},
};

INSTANTIATE_TEST_SUITE_P(Windows, Placed, testing::ValuesIn(kPlaceCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The real window, as "Show definition" opens it: beside its owner.
TEST_F(DefinitionColours, OpensBesideItsOwner)
{
    QWidget Owner;
    // Small and near the corner, to leave room on the right, which the check on the left edge
    // below relies on.
    Owner.setGeometry(20, 20, 100, 100);
    Owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Owner));
    const QRect Screen = Owner.screen()->availableGeometry();
    auto* Window = new TDefinitionWindow(Owner, "db", "t");
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window));
    const QRect Frame = Window->frameGeometry();
    // The expected place is worked out from the frame's actual size, so the test does not depend
    // on the window's default size or its decoration.
    EXPECT_EQ(Frame, PlaceBeside(Owner.frameGeometry(), Frame.size(), Screen));
    // right() is the last column inside the owner, so a greater left edge means that the two do
    // not overlap.
    EXPECT_GT(Frame.left(), Owner.frameGeometry().right());
    EXPECT_TRUE(Screen.contains(Frame));
    delete Window;
}

} // namespace
