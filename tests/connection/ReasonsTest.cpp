// The password is masked wherever a client library's message repeats it,
// whatever the password is.
#include "connection/Reasons.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct MaskCase {
    const char* Name;
    String Password;
    String Message;
    String Masked;

    friend void PrintTo(const MaskCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class PasswordMasking : public testing::TestWithParam<MaskCase> {};

TEST_P(PasswordMasking, ReplacesEachOccurrenceOnceAndEnds)
{
    EXPECT_EQ(WithoutPassword(GetParam().Message, GetParam().Password), GetParam().Masked);
}

// Passwords made of the mask's own character are masked once per
// occurrence: the mask holds them again, and the search goes on after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordMasking,
    testing::Values(MaskCase{"OneStar", "*", "bad * and *", "bad *** and ***"},
                    MaskCase{"TwoStars", "**", "x**y", "x***y"},
                    MaskCase{"ThreeStars", "***", "a***b***", "a***b***"},
                    MaskCase{"StarsInARow", "*", "***", "*********"},
                    MaskCase{"ASubstringOfTheMaskInIt", "**", "a***b", "a****b"},
                    MaskCase{"AtStartAndEnd", "s3cret", "s3cret denied s3cret", "*** denied ***"},
                    MaskCase{"TwiceInARow", "ab", "abab", "******"},
                    MaskCase{"Overlapping", "aa", "aaa", "***a"},
                    MaskCase{"TheWholeMessage", "s3cret", "s3cret", "***"},
                    MaskCase{"EmptyPassword", "", "any *** text", "any *** text"},
                    MaskCase{"NotInTheMessage", "s3cret", "Access denied", "Access denied"},
                    MaskCase{"EmptyMessage", "s3cret", "", ""}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
