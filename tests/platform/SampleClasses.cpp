/*
 * Holds the property tables through which the reader and writer reach the fields of the sample
 * classes. A table entry carries the name, the kind, the storing rule and functions bound at
 * compile time to one member; the helpers at the top supply those for owned objects and events,
 * and the props functions those for plain values. A path such as Style.Font.Height is followed
 * from table to table through the Object entries. RegisterClasses must run before ReadComponent
 * meets a TControl.
 */
#include "SampleClasses.h"

namespace sample {

namespace {

// Gives the address of the member inside O, so a nested write lands in the object itself. O keeps
// ownership; the pointer must not be deleted.
template <auto Member>
TPersistent* Owned(TPersistent& O)
{
    return &props::Field<Member>(O);
}

// Binds an event by storing the handler's name, when the root is a TForm
// that has the handler.
template <auto Member>
bool Bind(TPersistent& Obj, TComponent& Root, std::string_view Handler)
{
    // The cast only tests the root's class, as HasHandler is static. On false the field keeps its
    // old handler.
    if (!dynamic_cast<TForm*>(&Root) || !TForm::HasHandler(Handler))
        return false;
    props::Field<Member>(Obj) = String(Handler);
    return true;
}

// Wraps the name as an identifier, so it is written bare, as in OnClick = ButtonClick; plain text
// would come out in quotes and be refused for an event on reading.
template <auto Member>
TStoredValue BoundName(const TPersistent& O)
{
    return TIdent{props::Field<Member>(O)};
}

} // namespace

TPropTable TFont::Published() const
{
    // Built on the first call and then shared by all fonts, so it must hold nothing that belongs
    // to one instance. Settings are written in the order of the entries.
    static const TPropInfo Table[] = {
        props::Text<&TFont::Name>("Name"),
        props::Int32<&TFont::Height>("Height"),
        props::Boolean<&TFont::Bold>("Bold", TStoredRule::WhenNotDefault),
    };
    return Table;
}

void TFont::Assign(const TPersistent* Source)
{
    if (const auto* F = dynamic_cast<const TFont*>(Source)) {
        Name = F->Name;
        Height = F->Height;
        Bold = F->Bold;
        return;
    }
    // Reached for null and for any source that is not a TFont; the base raises EConvertError.
    TPersistent::Assign(Source);
}

TPropTable TStyle::Published() const
{
    static const TPropInfo Table[] = {
        {.Name = "Font", .Kind = TPropKind::Object, .Object = Owned<&TStyle::Font>},
        props::Enum<&TStyle::Color>("Color", ColorNames),
    };
    return Table;
}

TPropTable TControl::Published() const
{
    // The defaults 7, true and clNone repeat the initialisers in the class and must stay equal to
    // them. A value equal to its default here is not written, and the reader then keeps whatever
    // the constructor set.
    static const TPropInfo Table[] = {
        props::Text<&TControl::Caption>("Caption"),
        props::Int32<&TControl::Left>("Left"),
        props::UInt32<&TControl::Tag>("Tag", TStoredRule::WhenNotDefault, 7),
        props::Boolean<&TControl::Visible>("Visible", TStoredRule::WhenNotDefault, true),
        props::Enum<&TControl::Color>("Color", ColorNames, TStoredRule::WhenNotDefault, clNone),
        props::Text<&TControl::Secret>("Secret", TStoredRule::Never),
        {.Name = "Font",
         .Kind = TPropKind::Object,
         // Writing the property copies into the owned font, like Assign.
         .Set = [](TPersistent& O, const TStoredValue&) { ++static_cast<TControl&>(O).FontWrites; },
         .Object = Owned<&TControl::Font>},
        {.Name = "OnClick",
         .Kind = TPropKind::Event,
         .Stored = TStoredRule::WhenNotEmpty,
         .Get = BoundName<&TControl::OnClick>,
         .Bind = Bind<&TControl::OnClick>},
    };
    return Table;
}

TPropTable TForm::Published() const
{
    static const TPropInfo Table[] = {
        props::Text<&TForm::Caption>("Caption"),
        props::Int32<&TForm::Left>("Left"),
        {.Name = "Style", .Kind = TPropKind::Object, .Object = Owned<&TForm::Style>},
        {.Name = "OnCreate",
         .Kind = TPropKind::Event,
         .Stored = TStoredRule::WhenNotEmpty,
         .Get = BoundName<&TForm::OnCreate>,
         .Bind = Bind<&TForm::OnCreate>},
    };
    return Table;
}

void RegisterClasses()
{
    // The new control belongs to Owner, which destroys it. TForm is not registered, because the
    // tests create the form themselves and pass it in as the root.
    RegisterComponentClass("TControl", [](TComponent* Owner) -> TComponent* { return new TControl(Owner); });
}

} // namespace sample
