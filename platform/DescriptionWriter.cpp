// Writing stored descriptions: a component's stored settings, and the text
// form of a description.
#include "platform/StoredDescription.h"

namespace {

// Takes an unsigned char because a plain char may be signed, which would make bytes from 0x80 up
// negative. 0x7F is left out and is written as #127.
bool IsQuotable(unsigned char C) { return (C >= 0x20 && C <= 0x7E) || C >= 0x80; }

// Quoted pieces for printable bytes and bytes >= 0x80, #NNN for the rest.
String QuoteText(const String& S)
{
    // The loop would write nothing here, and the parser requires a value after '='.
    if (S.empty())
        return "''";
    String Out;
    bool InQuotes = false;
    for (char C : S) {
        const bool Quotable = IsQuotable(static_cast<unsigned char>(C));
        // A quote is written only where the text changes between printable and coded bytes. The
        // bytes a, line feed, b become 'a'#10'b', and a quote within the text is doubled.
        if (Quotable != InQuotes)
            Out += '\'';
        InQuotes = Quotable;
        if (!Quotable)
            Out += '#' + std::to_string(static_cast<unsigned char>(C));
        else if (C == '\'')
            Out += "''";
        else
            Out += C;
    }
    if (InQuotes)
        Out += '\'';
    return Out;
}

struct TValueText {
    String operator()(const TIdent& V) const { return V.Name; }
    String operator()(const String& V) const { return QuoteText(V); }
    String operator()(std::int64_t V) const { return std::to_string(V); }
    String operator()(bool V) const { return V ? "True" : "False"; }
};

void WriteObject(const TDescObject& Obj, const String& Indent, String& Out)
{
    Out += Indent + "object ";
    // An unnamed object is written as its class alone; the parser takes a single word without ':'
    // as the class name.
    Out += Obj.Name.empty() ? Obj.ClassName : Obj.Name + ": " + Obj.ClassName;
    Out += '\n';
    const String Inner = Indent + "  ";
    for (const TDescSetting& S : Obj.Settings)
        Out += Inner + S.Path + " = " + std::visit(TValueText{}, S.Value) + '\n';
    for (const TDescObject& Child : Obj.Children)
        WriteObject(Child, Inner, Out);
    Out += Indent + "end\n";
}

// A boolean is compared with Default as zero or nonzero. Text and identifiers never count as
// default, so WhenNotDefault writes them regardless of content.
bool IsDefault(const TPropInfo& Prop, const TStoredValue& V)
{
    if (const auto* I = std::get_if<std::int64_t>(&V))
        return *I == Prop.Default;
    if (const auto* B = std::get_if<bool>(&V))
        return *B == (Prop.Default != 0);
    return false;
}

// Numbers and booleans are never empty: WhenNotEmpty writes a 0 or False.
bool IsEmpty(const TStoredValue& V)
{
    if (const auto* S = std::get_if<String>(&V))
        return S->empty();
    if (const auto* I = std::get_if<TIdent>(&V))
        return I->Name.empty();
    return false;
}

bool IsStored(const TPropInfo& Prop, const TStoredValue& V)
{
    switch (Prop.Stored) {
    case TStoredRule::Always: return true;
    case TStoredRule::WhenNotEmpty: return !IsEmpty(V);
    case TStoredRule::WhenNotDefault: return !IsDefault(Prop, V);
    case TStoredRule::Never: return false;
    }
    return false;
}

// An enumeration's ordinal as its identifier; an ordinal outside the names
// stays an integer.
TStoredValue StoredForm(const TPropInfo& Prop, TStoredValue V)
{
    // With three names, ordinal 1 becomes the second name, while 3 and -1 stay integers. Both
    // bounds are tested before the index is used.
    const auto* Ordinal = std::get_if<std::int64_t>(&V);
    if (Prop.Kind == TPropKind::Enum && Ordinal && *Ordinal >= 0 &&
        *Ordinal < static_cast<std::int64_t>(Prop.EnumNames.size()))
        return TIdent{String(Prop.EnumNames[*Ordinal])};
    return V;
}

// Owned objects are flattened into dotted paths: a property B of the object under A is stored as
// "A.B", the form that Resolve follows when reading. The rule Never on an object property leaves
// out everything below it.
void DescribeSettings(const TPersistent& Obj, const String& Prefix, std::vector<TDescSetting>& Out)
{
    for (const TPropInfo& Prop : Obj.Published()) {
        const String Path = Prefix + String(Prop.Name);
        if (Prop.Kind == TPropKind::Object) {
            // Reading an owned object changes nothing; the getter is shared
            // with the reading side, which needs it writable.
            if (Prop.Object && Prop.Stored != TStoredRule::Never)
                if (const TPersistent* Sub = Prop.Object(const_cast<TPersistent&>(Obj)))
                    DescribeSettings(*Sub, Path + ".", Out);
            continue;
        }
        // A property that cannot be read, such as an event with no Get, does not appear in the
        // description.
        if (!Prop.Get)
            continue;
        const TStoredValue V = Prop.Get(Obj);
        // The rule is tested on the raw value, since Default is an ordinal and could not be
        // compared once StoredForm has put the identifier in its place.
        if (IsStored(Prop, V))
            Out.push_back(TDescSetting{.Path = Path, .Value = StoredForm(Prop, V)});
    }
}

} // namespace

String WriteDescription(const TDescObject& Desc)
{
    String Out;
    WriteObject(Desc, "", Out);
    return Out;
}

// Nesting follows ownership: each owned component becomes a child, in the order in which it was
// added to its owner.
TDescObject DescribeComponent(const TComponent& C)
{
    TDescObject Desc;
    Desc.Name = C.Name();
    Desc.ClassName = C.ClassName();
    DescribeSettings(C, "", Desc.Settings);
    for (int I = 0; I < C.ComponentCount(); ++I)
        Desc.Children.push_back(DescribeComponent(*C.Components(I)));
    return Desc;
}
