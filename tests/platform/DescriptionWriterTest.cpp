/*
 * Checks which properties DescribeComponent puts into a description, in what order, and that the
 * result can be read back. The first two tests look at the paths chosen by the storing rules in
 * the property tables of the sample classes. The last one sends a form with awkward values through
 * text into a fresh form and compares the two texts.
 */
#include "SampleClasses.h"

#include <gtest/gtest.h>

namespace {

using namespace sample;

std::vector<String> Paths(const TDescObject& D)
{
    std::vector<String> Out;
    for (const TDescSetting& S : D.Settings)
        Out.push_back(S.Path);
    return Out;
}

TEST(DescribeTest, DefaultsWriteOnlyWhatTheRulesDemand)
{
    TControl C(nullptr);
    C.Secret = "pw";
    // Left is written even at 0, since its entry names no rule. Caption is empty, Tag, Visible,
    // Color and Font.Bold have their defaults, no handler is bound, and Secret is left out
    // although it is set.
    EXPECT_EQ(Paths(DescribeComponent(C)), (std::vector<String>{"Left", "Font.Name", "Font.Height"}));
}

TEST(DescribeTest, ChangedValuesAreWrittenInTableOrderButNeverTheSecret)
{
    TControl C(nullptr);
    C.Caption = "x";
    // Zero is a change here, because the default of Tag is 7.
    C.Tag = 0;
    C.Visible = false;
    C.Color = clWindow;
    // From a String, not a literal: g++ 12 at -O3 wrongly warns that the
    // literal's assignment reads an uninitialised byte (-Wmaybe-uninitialized).
    C.Secret = String("pw");
    // An empty text is not written, so Font.Name disappears from the paths expected below.
    C.Font.Name.clear();
    C.Font.Bold = true;
    C.OnClick = "ButtonClick";
    const TDescObject D = DescribeComponent(C);
    EXPECT_EQ(Paths(D), (std::vector<String>{"Caption", "Left", "Tag", "Visible", "Color", "Font.Height",
                                             "Font.Bold", "OnClick"}));
    EXPECT_EQ(D.Settings[4].Value, TStoredValue(TIdent{"clWindow"}));
    EXPECT_EQ(D.Settings[7].Value, TStoredValue(TIdent{"ButtonClick"}));
    EXPECT_EQ(WriteDescription(D).find("pw"), String::npos);
}

TEST(DescribeTest, WrittenFormReadsBackIntoAnEqualForm)
{
    RegisterClasses();
    TForm Source(nullptr);
    Source.SetName("Main");
    // The length of 7 is needed because the text holds a NUL, at which the constructor would
    // otherwise stop.
    Source.Caption = std::string("it's\0\n\xFF", 7);
    Source.Style.Font.Height = -20;
    Source.Style.Color = clNone;
    Source.OnCreate = "FormCreate";
    // Source owns the control and destroys it, so the test does not delete it.
    auto* Button = new TControl(&Source);
    Button->SetName("Button1");
    Button->Left = INT32_MIN;
    Button->Tag = UINT32_MAX;
    Button->Secret = "pw";
    Button->OnClick = "ButtonClick";
    const String Text = WriteDescription(DescribeComponent(Source));

    TForm Copy(nullptr);
    // Copy is its own root, so FormCreate and ButtonClick are looked up in a TForm and accepted.
    ReadComponent(Copy, ParseDescription(Text));
    EXPECT_EQ(WriteDescription(DescribeComponent(Copy)), Text);
    EXPECT_EQ(Copy.Caption, Source.Caption);
    ASSERT_EQ(Copy.ComponentCount(), 1);
    // The secret was never in the text, so the copy keeps the empty default. Comparing the two
    // texts could not show this.
    EXPECT_EQ(dynamic_cast<TControl&>(*Copy.Components(0)).Secret, "");
}

} // namespace
