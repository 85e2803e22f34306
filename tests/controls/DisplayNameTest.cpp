// How a name is drawn: whole up to 256 characters, else cut after the 256th
// with an ellipsis, never inside a character.
#include "platform/controls/DisplayText.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

using namespace std::string_literals;

// Piece Count times, by doubling.
String Bytes(const String& Piece, std::size_t Count)
{
    const std::size_t Total = Piece.size() * Count;
    String Result = Count ? Piece : String();
    Result.reserve(Total);
    // For "a" 257 times this doubles up to 256 bytes and stops, as 512 would be too many; the
    // append below adds the last one. Both lengths are multiples of the piece's, so no piece is
    // cut.
    while (Result.size() * 2 <= Total)
        Result += Result;
    Result.append(Result, 0, Total - Result.size());
    return Result;
}

QString Chars(const char* Utf8, qsizetype Count)
{
    return QString::fromUtf8(Utf8).repeated(Count);
}

const QString Ellipsis = QString(QChar(0x2026));
const QString Replacement = QString(QChar::ReplacementCharacter);

// The name is made when its test runs: gtest copies its cases at every start of the test
// program, and some names are megabytes long.
struct TDrawnCase {
    const char* Name;
    // A plain function pointer, so copying a case copies no name; the lambdas below convert to it
    // because they capture nothing.
    String (*Bytes)();
    QString Drawn;
};

void PrintTo(const TDrawnCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class DrawnNameTest : public testing::TestWithParam<TDrawnCase> {};

TEST_P(DrawnNameTest, IsWholeUpTo256CharactersElseCutWithAnEllipsis)
{
    const QString Drawn = DisplayName(GetParam().Bytes());
    EXPECT_EQ(Drawn.size(), GetParam().Drawn.size());
    // Compared inside EXPECT_TRUE so that a failure prints 40 characters, not both whole strings.
    EXPECT_TRUE(Drawn == GetParam().Drawn) << Drawn.left(40).toStdString();
}

// Shows that the limit counts characters, not code units: 256 of these are 512 units and are still
// drawn whole.
const char* const Smile = "\xf0\x9f\x98\x80"; // two UTF-16 code units

// Invalid bytes count by the replacement characters they turn into. Each \xff makes one, so 256
// are drawn before the ellipsis, while the unfinished pair \xe2\x82 makes a single one, here the
// 256th. A NUL is a character like the others and does not end the name; the s suffix keeps the
// literal from stopping at it.
INSTANTIATE_TEST_SUITE_P(Names, DrawnNameTest, testing::Values(
    TDrawnCase{"Empty", [] { return String(""); }, ""},
    TDrawnCase{"Ascii", [] { return String("orders"); }, "orders"},
    TDrawnCase{"Exactly256", [] { return Bytes("a", 256); }, Chars("a", 256)},
    TDrawnCase{"Ascii257", [] { return Bytes("a", 257); }, Chars("a", 256) + Ellipsis},
    TDrawnCase{"FourMegabytes", [] { return Bytes("a", 4 << 20); }, Chars("a", 256) + Ellipsis},
    TDrawnCase{"TwoByte256", [] { return Bytes("\xc3\xa9", 256); }, Chars("\xc3\xa9", 256)},
    TDrawnCase{"TwoByte257", [] { return Bytes("\xc3\xa9", 257); }, Chars("\xc3\xa9", 256) + Ellipsis},
    TDrawnCase{"ThreeByteIsThe256th", [] { return Bytes("a", 255) + "\xe2\x82\xac" + "b"; },
               Chars("a", 255) + Chars("\xe2\x82\xac", 1) + Ellipsis},
    TDrawnCase{"FourByte256", [] { return Bytes(Smile, 256); }, Chars(Smile, 256)},
    TDrawnCase{"FourByte257", [] { return Bytes(Smile, 257); }, Chars(Smile, 256) + Ellipsis},
    TDrawnCase{"FourByteMegabytes", [] { return Bytes(Smile, 1 << 20); }, Chars(Smile, 256) + Ellipsis},
    TDrawnCase{"InvalidShort", [] { return String("caf\xe9"); }, "caf" + Replacement},
    TDrawnCase{"InvalidLong", [] { return Bytes("\xff", 4 << 20); }, Replacement.repeated(256) + Ellipsis},
    TDrawnCase{"BrokenSequenceAtTheCut", [] { return Bytes("a", 255) + "\xe2\x82" + Bytes("a", 9); },
               Chars("a", 255) + Replacement + Ellipsis},
    TDrawnCase{"Nul", [] { return "a\0b"s; }, QString("a") + QChar(0) + "b"},
    TDrawnCase{"Nul257", [] { return String(257, '\0'); }, QString(256, QChar(0)) + Ellipsis}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
