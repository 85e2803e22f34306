// Which names a filter text selects: case-folded substrings, `*` and `?`
// patterns over the whole name, every other sign standing for itself.
#include "platform/controls/NameFilter.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <random>

namespace {

using namespace std::string_literals;

struct TMatchCase {
    const char* Label;
    String Name;
    const char* Text; // UTF-8
    bool Selected;

    friend void PrintTo(const TMatchCase& Case, std::ostream* Out) { *Out << Case.Label; }
};

const TMatchCase MatchCases[] = {
    {"EmptyTextSelectsAll", "orders", "", true},
    {"EmptyTextSelectsEmptyName", "", "", true},
    {"Substring", "order_lines", "der_l", true},
    {"NotASubstring", "order_lines", "lines_", false},
    {"AsciiCase", "Order_Lines", "oRDER_l", true},
    {"AccentedCase", "CAF\xc3\x89", "caf\xc3\xa9", true},
    {"AccentedIsNotPlain", "caf\xc3\xa9", "cafe", false},
    {"Cjk", "\xe5\x90\x8d\xe5\x89\x8d_table", "\xe5\x89\x8d_T", true},
    {"SharpSFoldsWithCapitalSharpS", "Stra\xc3\x9f" "e", "STRA\xe1\xba\x9e" "E", true},
    {"SharpSIsNotDoubleS", "Stra\xc3\x9f" "e", "strasse", false},
    {"DottedCapitalIStaysItself", "\xc4\xb0stanbul", "\xc4\xb0STANBUL", true},
    {"DottedCapitalIIsNotI", "\xc4\xb0stanbul", "istanbul", false},
    {"DotlessIIsNotI", "\xc4\xb1ndex", "index", false},
    {"KelvinSignFoldsToK", "\xe2\x84\xaailo", "kilo", true},
    {"LongSFoldsToS", "\xc5\xbf" "chema", "SCHEMA", true},
    {"PercentIsItself", "100%_done", "%_", true},
    {"PercentIsNoWildcard", "100x_done", "%_", false},
    {"UnderscoreIsItself", "ab", "_", false},
    {"BackslashIsItself", "a\\b", "a\\b", true},
    {"RegexSignsAreThemselves", "f(x)+[y].{z}^$|", "(x)+[y].{z}^$|", true},
    {"DotIsNoWildcard", "abc", "a.c", false},
    {"Backquote", "t`1", "T`", true},
    {"BinaryNameWithoutNul", "\x01\x02\xff\xfe" "abc", "ABC", true},
    {"MalformedSequenceIsAReplacementCharacter", "a\xff" "b", "a\xef\xbf\xbd" "b", true},
    {"AsciiBesideAMalformedSequence", "\xc3" "abc", "abc", true},
    {"NulInName", "a\0b"s, "B", true},
    {"StarIsAnyRun", "order_lines", "or*es", true},
    {"PatternSpansTheWholeName", "order_lines", "der*", false},
    {"PatternPrefix", "order_lines", "ORDER*", true},
    {"PatternSuffix", "order_lines", "*LINES", true},
    {"StarAlone", "", "*", true},
    {"StarsInARow", "ab", "a***b", true},
    {"QuestionIsOneCharacter", "order", "ord?r", true},
    {"QuestionIsNotTwo", "order", "or?r", false},
    {"QuestionIsNotNone", "ab", "a?b", false},
    {"QuestionIsOneNonAsciiCharacter", "caf\xc3\xa9", "caf?", true},
    {"QuestionIsOneCjkCharacter", "\xe6\x97\xa5\xe6\x9c\xac", "??", true},
    {"PatternPartsInOrder", "a_b_c", "*c*a*", false},
    {"PatternPartsMayNotOverlap", "aba", "*ab*ba*", false},
    {"PatternWithQuestionInAMiddlePart", "xx_abXcd_yy", "*ab?cd*", true},
    {"PatternOverMalformedBytes", "\xff" "x", "?X", true},
    {"PatternWithNonAsciiAndAsciiName", "cafe", "caf\xc3\xa9*", false},
    {"PatternWithBackquote", "back`tick", "*`T*", true},
    {"PercentInAPattern", "50%", "*%", true},
};

class MatchTest : public testing::TestWithParam<TMatchCase> {};

TEST_P(MatchTest, SelectsTheNamesItShould)
{
    const TMatchCase& Case = GetParam();
    EXPECT_EQ(TNameFilter(QString::fromUtf8(Case.Text)).Matches(Case.Name), Case.Selected);
}

INSTANTIATE_TEST_SUITE_P(Cases, MatchTest, testing::ValuesIn(MatchCases),
                         [](const testing::TestParamInfo<TMatchCase>& Info) { return Info.param.Label; });

// What the filter must find, computed the slow and obvious way: decode,
// fold, then a plain search or a backtracking pattern match.
bool GlobMatches(const QString& Name, qsizetype N, const QString& Text, qsizetype T)
{
    if (T == Text.size())
        return N == Name.size();
    if (Text[T] == '*')
        return GlobMatches(Name, N, Text, T + 1) || (N < Name.size() && GlobMatches(Name, N + 1, Text, T));
    if (N == Name.size() || (Text[T] != '?' && Text[T] != Name[N]))
        return false;
    return GlobMatches(Name, N + 1, Text, T + 1);
}

bool ExpectedMatch(const String& Name, const QString& Text)
{
    const QString Folded = QString::fromUtf8(Name.data(), qsizetype(Name.size())).toCaseFolded();
    const QString Wanted = Text.toCaseFolded();
    if (Text.contains('*') || Text.contains('?'))
        return GlobMatches(Folded, 0, Wanted, 0);
    return Folded.contains(Wanted);
}

// Names and texts drawn from pieces that fold in every way that matters:
// ASCII both cases, letters that fold into ASCII, letters that do not,
// malformed bytes (one that is never UTF-8, and characters cut after their
// first bytes, which then stand beside ASCII or another character's start)
// and the wildcards.
const std::vector<String> Pieces = {"a", "B", "b", "_", "%", "\xc5\xbf", "S", "\xc3\xa9", "\xc3\x89",
                                    "\xe2\x84\xaa", "k", "\xff", "\xe6\x97\xa5", "\xc3", "\xe6\x97",
                                    "\xf0\x9f\x98"};

String Drawn(std::mt19937& Random, std::size_t Count, bool Wildcards)
{
    String Result;
    std::uniform_int_distribution<std::size_t> Pick(0, Wildcards ? Pieces.size() + 1 : Pieces.size() - 1);
    for (std::size_t I = 0; I < Count; ++I) {
        const std::size_t P = Pick(Random);
        Result += P < Pieces.size() ? Pieces[P] : P == Pieces.size() ? "*" : "?";
    }
    return Result;
}

TEST(NameFilter, AgreesWithDecodingAndFoldingEveryName)
{
    std::mt19937 Random(21);
    std::vector<String> Names;
    for (int I = 0; I < 300; ++I)
        Names.push_back(Drawn(Random, I % 7, false));
    for (int I = 0; I < 300; ++I) {
        const QString Text = QString::fromUtf8(Drawn(Random, 1 + I % 4, I % 2 == 0));
        const TNameFilter Filter(Text);
        for (const String& Name : Names)
            ASSERT_EQ(Filter.Matches(Name), ExpectedMatch(Name, Text))
                << "name " << testing::PrintToString(Name) << ", text " << Text.toStdString();
    }
}

// ASCII names, and ASCII texts over other names, are matched on bytes: that
// holds as long as no other character folds into ASCII than these two.
TEST(NameFilter, OnlyTheLongSAndTheKelvinSignFoldIntoAscii)
{
    std::vector<char32_t> IntoAscii;
    for (char32_t C = 0x80; C < 0x110000; ++C) {
        if (C >= 0xd800 && C < 0xe000)
            continue;
        const QString Folded = QString::fromUcs4(&C, 1).toCaseFolded();
        if (std::any_of(Folded.begin(), Folded.end(), [](QChar F) { return F.unicode() < 0x80; }))
            IntoAscii.push_back(C);
    }
    EXPECT_EQ(IntoAscii, (std::vector<char32_t>{0x17f, 0x212a}));
}

// Narrows is what lets a keystroke search only the last matches: wherever
// it says so, the narrower text selects no name the wider one does not.
TEST(NameFilter, NarrowsOnlyWhereEveryMatchIsAlreadyAMatch)
{
    struct TPair {
        const char* Wider;
        const char* Narrower;
        bool Narrows;
    };
    const TPair Pairs[] = {
        {"", "a", true},         {"a", "ab", true},        {"b", "ab", true},       {"ab", "aB_", true},
        {"ab", "a", false},      {"a", "", false},         {"a", "a*", true},       {"a", "*ba*", true},
        {"b", "a?b*", true},     {"ab", "a?b", false},     {"a*", "a*b", true},     {"a*", "a?", false},
        {"a?", "a?b", false},    {"*a", "*ab", false},     {"a*", "ab", false},     {"\xc3\xa9", "\xc3\x89_", true},
    };
    std::mt19937 Random(7);
    std::vector<String> Names;
    for (int I = 0; I < 2000; ++I)
        Names.push_back(Drawn(Random, I % 6, false));
    for (const TPair& P : Pairs) {
        const TNameFilter Wider(QString::fromUtf8(P.Wider)), Narrower(QString::fromUtf8(P.Narrower));
        EXPECT_EQ(Narrower.Narrows(Wider), P.Narrows) << P.Wider << " -> " << P.Narrower;
        if (!Narrower.Narrows(Wider))
            continue;
        for (const String& Name : Names)
            EXPECT_TRUE(!Narrower.Matches(Name) || Wider.Matches(Name)) << P.Wider << " -> " << P.Narrower;
    }
}

// Any input has a defined outcome soon: a name of 4 MB, a text of a
// megabyte, a pattern that would make a naive matcher backtrack.
TEST(NameFilter, HugeNamesAndTextsTakeTimeInStepWithTheirLength)
{
    const String Huge = String(4 << 20, 'a');
    const String HugeMixed = String(2 << 20, 'a') + "\xc3\xa9" + String(2 << 20, 'a');
    const QString MegabyteText = QString(1 << 20, 'a') + "b";
    EXPECT_FALSE(TNameFilter(MegabyteText).Matches(Huge));
    EXPECT_FALSE(TNameFilter(MegabyteText).Matches(HugeMixed));
    EXPECT_TRUE(TNameFilter(QString(1 << 20, 'A')).Matches(Huge));
    const QString Backtracking = "*" + QString(200, 'a') + "?b*a*";
    EXPECT_FALSE(TNameFilter(Backtracking).Matches(Huge));
    EXPECT_FALSE(TNameFilter(Backtracking).Matches(HugeMixed));
    EXPECT_TRUE(TNameFilter("*" + QString(100, '?') + "\xc3\xa9*").Matches(HugeMixed));
}

} // namespace
