/*
 * Checks the text form of descriptions without any live components: ParseDescription turns text
 * into a tree of TDescObject, and WriteDescription turns such a tree back into text. Valid input
 * is mostly tested by a round trip, since the writer has one fixed layout while the parser accepts
 * looser ones. Malformed and truncated input must raise EReadError, with the line number both in
 * Line() and at the start of the message.
 */
#include "platform/StoredDescription.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace {

// Laid out exactly as the writer does it, with two blanks per level and one on either side of the
// equals sign, because a test below compares the written text with it byte for byte.
const char* const Sample = R"(object Form1: TForm1
  Left = 192
  Caption = 'Form1'
  Font.Name = 'MS Sans Serif'
  Font.Height = -11
  OldCreateOrder = False
  OnCreate = FormCreate
  object MySQLConnection1: TMySQLConnection
    ConnectionType = myDirectConnection
    LibraryPath = 'c:\mysql41\bin'
    ServerOption.DirectConnection.Port = 3306
    ServerOption.EmbeddedServer.Usebdb = False
  end
end
)";

TEST(DescriptionTextTest, ParsesObjectsSettingsAndLines)
{
    const TDescObject Form = ParseDescription(Sample);
    EXPECT_EQ(Form.Name, "Form1");
    EXPECT_EQ(Form.ClassName, "TForm1");
    EXPECT_EQ(Form.Line, 1);
    // Counts only the form's own settings; the four of the nested connection belong to the child.
    ASSERT_EQ(Form.Settings.size(), 6u);
    EXPECT_EQ(Form.Settings[3].Path, "Font.Height");
    EXPECT_EQ(Form.Settings[3].Value, TStoredValue(std::int64_t(-11)));
    EXPECT_EQ(Form.Settings[3].Line, 5);
    EXPECT_EQ(Form.Settings[4].Value, TStoredValue(false));
    EXPECT_EQ(Form.Settings[5].Value, TStoredValue(TIdent{"FormCreate"}));
    ASSERT_EQ(Form.Children.size(), 1u);
    const TDescObject& Conn = Form.Children[0];
    EXPECT_EQ(Conn.Name, "MySQLConnection1");
    EXPECT_EQ(Conn.Line, 8);
    // A backslash has no special meaning in a description. The doubled ones here are C++ escapes
    // for the single ones in Sample.
    EXPECT_EQ(Conn.Settings[1].Value, TStoredValue(String("c:\\mysql41\\bin")));
    EXPECT_EQ(Conn.Settings[2].Path, "ServerOption.DirectConnection.Port");
}

TEST(DescriptionTextTest, WritesTheFormItReads)
{
    EXPECT_EQ(WriteDescription(ParseDescription(Sample)), Sample);
}

TEST(DescriptionTextTest, ReadsLooseLayout)
{
    const TDescObject D = ParseDescription("\r\n\tobject  A :TA \r\n\n X\t=\t1  \r\n  object TB\r\n end\r\nend\r\n\n");
    EXPECT_EQ(D.Name, "A");
    EXPECT_EQ(D.Settings[0].Line, 4);
    EXPECT_EQ(D.Settings[0].Value, TStoredValue(std::int64_t(1)));
    ASSERT_EQ(D.Children.size(), 1u);
    EXPECT_EQ(D.Children[0].Name, "");
    EXPECT_EQ(D.Children[0].ClassName, "TB");
    // Writing brings the loose layout into the fixed one. An object without a name is written with
    // its class alone and no colon.
    EXPECT_EQ(WriteDescription(D), "object A: TA\n  X = 1\n  object TB\n  end\nend\n");
}

// A value as written, and the value it stands for.
struct TValueCase {
    const char* Name;
    std::string Written;
    TStoredValue Value;

    // Names the case in test listings, in place of a dump of its bytes.
    friend void PrintTo(const TValueCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class ValueFormTest : public testing::TestWithParam<TValueCase> {
protected:
    // Wraps a value in the smallest object that can be written, so that a case has to spell out
    // only the value itself.
    static TDescObject WithValue(const TStoredValue& V)
    {
        TDescObject D;
        D.Name = "A";
        D.ClassName = "TA";
        D.Settings.push_back(TDescSetting{.Path = "P", .Value = V});
        return D;
    }
};

TEST_P(ValueFormTest, IsWrittenAndReadBack)
{
    const TValueCase& C = GetParam();
    const String Text = WriteDescription(WithValue(C.Value));
    EXPECT_EQ(Text, "object A: TA\n  P = " + C.Written + "\nend\n");
    // Only the value is compared, because the setting built by WithValue never came from a text
    // and has no line of its own.
    EXPECT_EQ(ParseDescription(Text).Settings.at(0).Value, C.Value);
}

using namespace std::string_literals;
// Inside quotes a quote is doubled, control bytes and 127 leave the quotes as # and their decimal
// code, and bytes above 127 stay as they are. So a, tab, b, NUL becomes 'a'#9'b'#0. The s suffix
// keeps the NUL, at which a plain literal would end. True and False are matched with their
// capitals, so false is an ordinary identifier.
INSTANTIATE_TEST_SUITE_P(Values, ValueFormTest, testing::Values(
    TValueCase{"EmptyText", "''", String()},
    TValueCase{"Quotes", "'it''s '''''", "it's ''"s},
    TValueCase{"ControlBytes", "'a'#9'b'#0", "a\tb\0"s},
    TValueCase{"OnlyCodes", "#13#10#127", "\r\n\x7f"s},
    TValueCase{"HighBytesNotUtf8", "'\xC3\xA9t\xE9\xFF'", "\xC3\xA9t\xE9\xFF"s},
    TValueCase{"Hash", "'#1'", "#1"s},
    TValueCase{"NegativeInt", "-2147483648", std::int64_t(-2147483648LL)},
    TValueCase{"MaxUInt32", "4294967295", std::int64_t(4294967295LL)},
    TValueCase{"MaxInt64", "9223372036854775807", std::int64_t(INT64_MAX)},
    TValueCase{"MinInt64", "-9223372036854775808", std::int64_t(INT64_MIN)},
    TValueCase{"True", "True", true},
    TValueCase{"False", "False", false},
    TValueCase{"Identifier", "_clBtnFace2", TIdent{"_clBtnFace2"}},
    TValueCase{"IdentifierLikeBoolean", "false", TIdent{"false"}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(DescriptionTextTest, ReadsCodesWithLeadingZerosAndJoinedPieces)
{
    // #065 is decimal 65, the letter A, and pieces that touch join into one text, here of four
    // bytes with a NUL as the third. The last line needs no line end.
    const TDescObject D = ParseDescription("object A: TA\n P = #065'b'#0'c'\nend");
    EXPECT_EQ(D.Settings[0].Value, TStoredValue("Ab\0c"s));
}

// A malformed description and the line its error names.
struct TErrorCase {
    const char* Name;
    std::string Text;
    int Line;

    // Names the case in test listings, in place of a dump of its bytes.
    friend void PrintTo(const TErrorCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class ReadErrorTest : public testing::TestWithParam<TErrorCase> {};

TEST_P(ReadErrorTest, NamesTheLine)
{
    const TErrorCase& C = GetParam();
    try {
        ParseDescription(C.Text);
        FAIL() << "no EReadError";
    } catch (const EReadError& E) {
        EXPECT_EQ(E.Line(), C.Line) << E.what();
        // rfind with position 0 can match only at the start, so this tests for the prefix "line N:
        // ".
        EXPECT_EQ(std::string(E.what()).rfind("line " + std::to_string(C.Line) + ": ", 0), 0u) << E.what();
    }
}

// Opens Depth objects one inside the other and closes them all. The header of the object at depth
// N is on line N.
std::string Nested(int Depth)
{
    std::string Text;
    for (int I = 0; I < Depth; ++I)
        Text += "object A: TA\n";
    for (int I = 0; I < Depth; ++I)
        Text += "end\n";
    return Text;
}

std::string InObject(const std::string& Line)
{
    return "object A: TA\n  X = 1\n" + Line + "\nend\n";
}

INSTANTIATE_TEST_SUITE_P(Malformed, ReadErrorTest, testing::Values(
    TErrorCase{"Empty", "", 1},
    TErrorCase{"NoObject", "\nLeft = 1\n", 2},
    TErrorCase{"ObjectGlued", "objectA: TA\nend", 1},
    TErrorCase{"NoName", "object : TA\nend", 1},
    TErrorCase{"NoClass", "object A:\nend", 1},
    TErrorCase{"AfterClass", "object A: TA B\nend", 1},
    TErrorCase{"UnterminatedText", InObject("  P = 'abc"), 3},
    TErrorCase{"QuoteAtLineEnd", InObject("  P = 'abc''"), 3},
    TErrorCase{"HashWithoutDigits", InObject("  P = 'a'#"), 3},
    TErrorCase{"CodeOver255", InObject("  P = #256"), 3},
    TErrorCase{"HugeCode", InObject("  P = #99999999999999999999999"), 3},
    TErrorCase{"BlankBetweenPieces", InObject("  P = 'a' 'b'"), 3},
    TErrorCase{"IntegerOverflow", InObject("  P = 9223372036854775808"), 3},
    TErrorCase{"NegativeOverflow", InObject("  P = -9223372036854775809"), 3},
    TErrorCase{"LoneMinus", InObject("  P = -"), 3},
    TErrorCase{"DigitsThenLetters", InObject("  P = 12ab"), 3},
    TErrorCase{"NoValue", InObject("  P ="), 3},
    TErrorCase{"NoEquals", InObject("  P 1"), 3},
    TErrorCase{"EmptyPathPart", InObject("  P..Q = 1"), 3},
    TErrorCase{"PathStartsWithDigit", InObject("  1P = 1"), 3},
    TErrorCase{"StrayCarriageReturn", InObject("  P = 1\r\r"), 3},
    TErrorCase{"NulByte", InObject("  P = 1\0"s), 3},
    TErrorCase{"TextAfterEnd", InObject("  object B: TB\n  end;"), 4},
    TErrorCase{"MissingEnd", "object A: TA\n  X = 1\n", 1},
    TErrorCase{"MissingInnerEnd", "object A: TA\n\n  object B: TB\n    X = 1\n", 3},
    TErrorCase{"ExtraEnd", "object A: TA\nend\n\nend\n", 4},
    TErrorCase{"SecondRoot", "object A: TA\nend\nobject B: TB\nend\n", 3},
    TErrorCase{"TooDeep", Nested(MaxDescriptionDepth + 1), MaxDescriptionDepth + 1}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(DescriptionTextTest, NestsUpToTheLimit)
{
    // The limit itself is allowed; TooDeep above covers one level more.
    EXPECT_NO_THROW(ParseDescription(Nested(MaxDescriptionDepth)));
}

// A description cut anywhere before its last "end" raises EReadError naming
// a line of what is left; cut after it, it reads as the whole.
TEST(DescriptionTextTest, TruncatedInputRaisesAReadErrorWithinIt)
{
    const std::string Text = Sample;
    // The offset just past the last end. Sample has one line break after it, so the only cut that
    // still reads as the whole is the one that drops this line break.
    const std::size_t LastEnd = Text.rfind("end") + 3;
    for (std::size_t Cut = 0; Cut < Text.size(); ++Cut) {
        const std::string_view Part = std::string_view(Text).substr(0, Cut);
        SCOPED_TRACE(Part);
        if (Cut >= LastEnd) {
            EXPECT_EQ(WriteDescription(ParseDescription(Part)), Text);
            continue;
        }
        try {
            ParseDescription(Part);
            ADD_FAILURE() << "no EReadError";
        } catch (const EReadError& E) {
            const int Lines = 1 + static_cast<int>(std::count(Part.begin(), Part.end(), '\n'));
            EXPECT_GE(E.Line(), 1);
            EXPECT_LE(E.Line(), Lines);
            EXPECT_EQ(std::string(E.what()).rfind("line " + std::to_string(E.Line()) + ": ", 0), 0u) << E.what();
        }
    }
}

} // namespace
