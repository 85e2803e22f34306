// Any text given to the description reader is either rejected with an
// EReadError or read; what is read applies to a connection component and
// reads into a window-like root with its connection components; and the
// writer's text of anything read reads back the same.
#include "Require.h"
#include "connection/MySQLConnection.h"
#include "platform/StoredDescription.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// The root's font: a nested object that dotted paths lead into.
class TFuzzFont : public TPersistent {
public:
    String Name;
    std::int32_t Height = 0;

    std::string_view ClassName() const override { return "TFuzzFont"; }
    TPropTable Published() const override
    {
        using Self = TFuzzFont;
        static const TPropInfo Table[] = {
            props::Text<&Self::Name>("Name"),
            props::Int32<&Self::Height>("Height"),
        };
        return Table;
    }
};

// A window-like root: a caption, a position, a font and a create event with
// one handler, FormCreate.
class TFuzzForm : public TComponent {
public:
    using TComponent::TComponent;

    String Caption;
    TFuzzFont Font;
    bool CreateBound = false;

    std::string_view ClassName() const override { return "TFuzzForm"; }
    TPropTable Published() const override
    {
        using Self = TFuzzForm;
        static const TPropInfo Table[] = {
            props::Text<&Self::Caption>("Caption"),
            props::Int32<&TComponent::DesignLeft>("Left", TStoredRule::WhenNotDefault),
            props::Int32<&TComponent::DesignTop>("Top", TStoredRule::WhenNotDefault),
            {.Name = "Font",
             .Kind = TPropKind::Object,
             .Object = [](TPersistent& O) -> TPersistent* { return &static_cast<Self&>(O).Font; }},
            {.Name = "OnCreate", .Kind = TPropKind::Event, .Bind = BindCreate},
        };
        return Table;
    }

private:
    static bool BindCreate(TPersistent& O, TComponent&, std::string_view Handler)
    {
        if (Handler != "FormCreate")
            return false;
        static_cast<TFuzzForm&>(O).CreateBound = true;
        return true;
    }
};

template <class T>
TComponent* Create(TComponent* Owner)
{
    return new T(Owner);
}

// Equal in everything but the line numbers.
bool SameSetting(const TDescSetting& A, const TDescSetting& B)
{
    return A.Path == B.Path && A.Value == B.Value;
}

bool SameObject(const TDescObject& A, const TDescObject& B)
{
    return A.Name == B.Name && A.ClassName == B.ClassName &&
           std::ranges::equal(A.Settings, B.Settings, SameSetting) &&
           std::ranges::equal(A.Children, B.Children, SameObject);
}

// The value that the last setting of Path in Desc gives; null when none.
const TStoredValue* LastValue(const TDescObject& Desc, const String& Path)
{
    const auto Last = std::ranges::find(Desc.Settings.rbegin(), Desc.Settings.rend(), Path, &TDescSetting::Path);
    return Last == Desc.Settings.rend() ? nullptr : &Last->Value;
}

// Reads a text that the writer made, which must read.
TDescObject ReadWritten(const String& Text)
{
    try {
        return ParseDescription(Text);
    } catch (const EReadError& E) {
        std::fprintf(stderr, "%s\n", E.what());
        Fail("a written description does not read");
    }
}

// Text → description → text is stable from the first write on.
void CheckTextRoundTrip(const TDescObject& Desc)
{
    const String Text = WriteDescription(Desc);
    const TDescObject Again = ReadWritten(Text);
    Require(SameObject(Desc, Again), "the written text reads back as another description");
    Require(WriteDescription(Again) == Text, "writing a description twice gives two texts");
}

// Either every setting takes effect, the last one of a path winning, or
// none does.
void CheckApplyToConnection(const TDescObject& Desc)
{
    TMySQLConnection Connection(nullptr);
    const TDescObject Defaults = DescribeComponent(Connection);
    const String& Password = Connection.ServerOption()->DirectConnection()->UserPassword;
    try {
        ApplySettings(Connection, Desc, nullptr);
    } catch (const EReadError&) {
        Require(SameObject(DescribeComponent(Connection), Defaults) && Password.empty(),
                "a rejected description changed the connection's settings");
        return;
    }
    for (const TDescSetting& S : DescribeComponent(Connection).Settings)
        if (const TStoredValue* Given = LastValue(Desc, S.Path))
            Require(*Given == S.Value, "a stored setting did not take effect");
    if (const TStoredValue* Given = LastValue(Desc, "ServerOption.DirectConnection.UserPassword"))
        Require(*Given == TStoredValue(Password), "the stored password did not take effect");
}

// Reads Desc into a fresh root whose class it takes, so that every
// description reaches its settings and nested objects. What was read, once
// described and written, reads into another root that describes the same.
void CheckReadComponent(TDescObject Desc)
{
    TFuzzForm Form(nullptr);
    Desc.ClassName = Form.ClassName();
    try {
        ReadComponent(Form, Desc);
    } catch (const EReadError&) {
        Require(Form.ComponentCount() == 0, "a rejected description left components behind");
        return;
    }
    const TDescObject Described = DescribeComponent(Form);
    TFuzzForm Again(nullptr);
    try {
        ReadComponent(Again, ReadWritten(WriteDescription(Described)));
    } catch (const EReadError& E) {
        std::fprintf(stderr, "%s\n", E.what());
        Fail("the written settings of a component do not read back");
    }
    Require(SameObject(DescribeComponent(Again), Described), "written settings read back as other settings");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterComponentClass("TMySQLConnection", Create<TMySQLConnection>);
    RegisterComponentClass("TFuzzForm", Create<TFuzzForm>);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    TDescObject Desc;
    try {
        Desc = ParseDescription(std::string_view(reinterpret_cast<const char*>(Data), Size));
    } catch (const EReadError&) {
        return 0;
    }
    CheckTextRoundTrip(Desc);
    CheckApplyToConnection(Desc);
    CheckReadComponent(Desc);
    return 0;
}
