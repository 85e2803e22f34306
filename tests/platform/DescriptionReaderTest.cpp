/*
 * Checks how a parsed description is applied to live objects, at two levels. ReaderTest::Apply
 * runs ApplySettings on a single control, while the later tests let ReadComponent fill a form and
 * create the controls it owns. Failures are judged by the line in EReadError and by what is left
 * behind: unchanged fields, no owned components and an empty LoadedLog. That log is global, so the
 * fixture clears it before a test starts.
 */
#include "SampleClasses.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

using namespace sample;

const char* const FormText = R"(object Main: TForm
  Caption = 'Main'
  Style.Font.Height = 20
  Style.Color = clWindow
  OnCreate = FormCreate
  object Button1: TControl
    Caption = 'list database'
    Font.Name = 'Serif'
    OnClick = ButtonClick
  end
  object List1: TControl
    Tag = 4294967295
    Left = -2147483648
    Visible = False
  end
end
)";

class ReaderTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Runs before each test of the fixture, so registering the same class again in one process
        // has to be accepted.
        RegisterClasses();
        LoadedLog.clear();
    }

    // Applies the settings of one object description to Control.
    void Apply(const std::string& Settings, TComponent* Root)
    {
        ApplySettings(Control, ParseDescription("object C: TControl\n" + Settings + "end\n"), Root);
    }

    // Form serves only as the root that events are looked up in; Control has no owner and is not
    // part of it.
    TForm Form{nullptr};
    TControl Control{nullptr};
};

TEST_F(ReaderTest, DottedPathsWriteStraightIntoOwnedObjects)
{
    const TFont* Font = &Control.Font;
    Apply("  Font.Name = 'Serif'\n  Font.Bold = True\n", &Form);
    EXPECT_EQ(&Control.Font, Font);
    EXPECT_EQ(Control.Font.Name, "Serif");
    EXPECT_TRUE(Control.Font.Bold);
    EXPECT_EQ(Control.Font.Height, -11); // not carried: keeps its default
    // The setter of the Font property raises FontWrites, so zero shows that the dotted path went
    // through the owned object itself and did not assign the property as a whole.
    EXPECT_EQ(Control.FontWrites, 0);
}

TEST_F(ReaderTest, EventsNeedARootThatHasTheHandler)
{
    Apply("  OnClick = ButtonClick\n", &Form);
    EXPECT_EQ(Control.OnClick, "ButtonClick");
    // Without a root there is nothing to look the handler up in, so the same line that was
    // accepted above is refused.
    EXPECT_THROW(Apply("  OnClick = ButtonClick\n", nullptr), EReadError);
}

// A setting that ApplySettings refuses, on the third line of a description
// whose second line alone would be fine.
struct TRefusedCase {
    const char* Name;
    const char* Setting;

    // Names the case in test listings, in place of a dump of its bytes.
    friend void PrintTo(const TRefusedCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

// Takes the Control and Apply of ReaderTest and adds a parameter; SetUp still runs before each
// case.
class RefusedSettingTest : public ReaderTest, public testing::WithParamInterface<TRefusedCase> {};

TEST_P(RefusedSettingTest, NamesTheLineAndChangesNothing)
{
    try {
        Apply(std::string("  Caption = 'changed'\n  ") + GetParam().Setting + "\n", &Form);
        FAIL() << "no EReadError";
    } catch (const EReadError& E) {
        EXPECT_EQ(E.Line(), 3) << E.what();
    }
    EXPECT_EQ(Control.Caption, "");
    EXPECT_EQ(Control.OnClick, "");
}

// The number cases lie just outside their ranges: 4294967296 is one more than an unsigned 32-bit
// Tag can hold, and 2147483648 and -2147483649 are one past either end of Left. The others parse
// as text but do not fit the property, such as Yes, which is an identifier and not a Boolean, or
// Button9Click, which TForm::HasHandler does not know.
INSTANTIATE_TEST_SUITE_P(Refused, RefusedSettingTest, testing::Values(
    TRefusedCase{"UnknownProperty", "Width = 1"},
    TRefusedCase{"PathThroughValue", "Caption.Text = 'x'"},
    TRefusedCase{"UnknownNested", "Font.Size = 1"},
    TRefusedCase{"ValueForObject", "Font = 1"},
    TRefusedCase{"IntegerForText", "Caption = 1"},
    TRefusedCase{"TextForInteger", "Left = '1'"},
    TRefusedCase{"IdentifierForBoolean", "Visible = Yes"},
    TRefusedCase{"BooleanForInteger", "Tag = True"},
    TRefusedCase{"UInt32Negative", "Tag = -1"},
    TRefusedCase{"UInt32TooBig", "Tag = 4294967296"},
    TRefusedCase{"Int32TooBig", "Left = 2147483648"},
    TRefusedCase{"Int32TooSmall", "Left = -2147483649"},
    TRefusedCase{"UnknownEnumValue", "Color = clPurple"},
    TRefusedCase{"OrdinalForEnum", "Color = 1"},
    TRefusedCase{"TextForEvent", "OnClick = 'ButtonClick'"},
    TRefusedCase{"UnknownHandler", "OnClick = Button9Click"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(ReaderTest, ReadComponentBuildsTheOwnedComponentsInStoredOrder)
{
    std::vector<String> Seen;
    // The callback gets a component that already has its name, together with the description it
    // came from, whose Line is that of the object header.
    ReadComponent(Form, ParseDescription(FormText),
                  [&](TComponent& C, const TDescObject& D) { Seen.push_back(C.Name() + "@" + std::to_string(D.Line)); });

    EXPECT_EQ(Form.Name(), "Main");
    EXPECT_EQ(Form.Style.Font.Height, 20);
    EXPECT_EQ(Form.Style.Color, clWindow);
    EXPECT_EQ(Form.OnCreate, "FormCreate");
    EXPECT_EQ(Seen, (std::vector<String>{"Button1@6", "List1@11"}));
    // Loaded runs for the owned components in stored order and for the root last, so a root's
    // Loaded can count on its children.
    EXPECT_EQ(LoadedLog, (std::vector<String>{"Button1", "List1", "Main"}));

    ASSERT_EQ(Form.ComponentCount(), 2);
    const auto& Button = dynamic_cast<const TControl&>(*Form.FindComponent("Button1"));
    EXPECT_EQ(Button.Caption, "list database");
    EXPECT_EQ(Button.OnClick, "ButtonClick");
    const auto& List = dynamic_cast<const TControl&>(*Form.Components(1));
    EXPECT_EQ(List.Tag, 4294967295u);
    EXPECT_EQ(List.Left, INT32_MIN);
    EXPECT_FALSE(List.Visible);
}

// A read that fails part-way leaves no component behind and calls no Loaded.
struct TFailedReadCase {
    const char* Name;
    std::string Text;
    int Line;

    // Names the case in test listings, in place of a dump of its bytes.
    friend void PrintTo(const TFailedReadCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class FailedReadTest : public ReaderTest, public testing::WithParamInterface<TFailedReadCase> {};

TEST_P(FailedReadTest, DestroysWhatItCreated)
{
    try {
        // Stands for an owner that refuses a component after it has been created. Only the
        // RefusedByOwner case has an object named Bad; in the others the callback lets everything
        // pass.
        ReadComponent(Form, ParseDescription(GetParam().Text), [](TComponent& C, const TDescObject& D) {
            if (C.Name() == "Bad")
                throw EReadError(D.Line, "no field named Bad");
        });
        FAIL() << "no EReadError";
    } catch (const EReadError& E) {
        EXPECT_EQ(E.Line(), GetParam().Line) << E.what();
    }
    EXPECT_EQ(Form.ComponentCount(), 0);
    EXPECT_TRUE(LoadedLog.empty());
}

INSTANTIATE_TEST_SUITE_P(Failures, FailedReadTest, testing::Values(
    TFailedReadCase{"UnknownClass", "object M: TForm\n  object A: TControl\n  end\n  object B: TNothing\n  end\nend\n", 4},
    TFailedReadCase{"BadChildSetting", "object M: TForm\n  object A: TControl\n  end\n  object B: TControl\n    Tag = -5\n  end\nend\n", 5},
    TFailedReadCase{"RefusedByOwner", "object M: TForm\n  object A: TControl\n  end\n  object Bad: TControl\n  end\nend\n", 4},
    TFailedReadCase{"WrongRootClass", "object M: TControl\n  object A: TControl\n  end\nend\n", 1}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
