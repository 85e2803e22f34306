// Reading stored descriptions into objects: settings by property path, and
// components by registered class.
#include "platform/StoredDescription.h"

#include <map>

namespace {

// One checked setting: where it goes and the value its setter takes.
struct TCheckedSetting {
    // The object that holds the property: for a dotted path an owned object, not the one being
    // read.
    TPersistent* Target;
    const TPropInfo* Prop;
    TStoredValue Value;
};

[[noreturn]] void Fail(const TDescSetting& S, const std::string& What)
{
    throw EReadError(S.Line, What);
}

// Follows S.Path through Object properties from Obj to its last property.
TCheckedSetting Resolve(TPersistent& Obj, const TDescSetting& S)
{
    TPersistent* Target = &Obj;
    std::string_view Rest = S.Path;
    // For "A.B" the first round finds A in Obj and moves Target to the object it owns; the second
    // finds no further dot and returns B with that object as its target.
    for (;;) {
        const std::size_t Dot = Rest.find('.');
        const std::string_view Name = Rest.substr(0, Dot);
        const TPropInfo* Prop = FindProperty(*Target, Name);
        if (!Prop)
            Fail(S, "unknown property " + S.Path);
        if (Dot == std::string_view::npos)
            return {Target, Prop, S.Value};
        // A property of another kind, one without an accessor and an owned object that is null all
        // end in the same error.
        TPersistent* Owned = Prop->Kind == TPropKind::Object && Prop->Object ? Prop->Object(*Target) : nullptr;
        if (!Owned)
            Fail(S, String(Name) + " in " + S.Path + " is not an object property");
        Target = Owned;
        Rest.remove_prefix(Dot + 1);
    }
}

const char* KindName(TPropKind Kind)
{
    switch (Kind) {
    case TPropKind::String: return "text";
    case TPropKind::UInt32: return "an integer";
    case TPropKind::Int32: return "an integer";
    case TPropKind::Boolean: return "False or True";
    case TPropKind::Enum: return "an identifier";
    case TPropKind::Object: return "settings of its own properties";
    case TPropKind::Event: return "a handler name";
    }
    return "?";
}

// Object matches no value, so a path that stops at an object property is refused.
bool HoldsKind(TPropKind Kind, const TStoredValue& V)
{
    switch (Kind) {
    case TPropKind::String: return std::holds_alternative<String>(V);
    case TPropKind::UInt32:
    case TPropKind::Int32: return std::holds_alternative<std::int64_t>(V);
    case TPropKind::Boolean: return std::holds_alternative<bool>(V);
    case TPropKind::Enum:
    case TPropKind::Event: return std::holds_alternative<TIdent>(V);
    case TPropKind::Object: return false;
    }
    return false;
}

void CheckRange(const TDescSetting& S, std::int64_t V, std::int64_t Min, std::int64_t Max)
{
    if (V < Min || V > Max)
        Fail(S, "value out of range for " + S.Path + ": " + std::to_string(V));
}

// The ordinal of the enumeration value named by V.
std::int64_t Ordinal(const TDescSetting& S, const TPropInfo& P, const TStoredValue& V)
{
    // The get cannot throw: CheckValue has already made sure through HoldsKind that V is an
    // identifier. The third name in EnumNames gives 2.
    const String& Name = std::get<TIdent>(V).Name;
    for (std::size_t I = 0; I < P.EnumNames.size(); ++I)
        if (P.EnumNames[I] == Name)
            return static_cast<std::int64_t>(I);
    Fail(S, Name + " is not a value of " + S.Path);
}

// Brings C.Value into the form that the property's setter takes.
void CheckValue(const TDescSetting& S, TCheckedSetting& C, const TComponent* Root)
{
    const TPropInfo& P = *C.Prop;
    if (!HoldsKind(P.Kind, C.Value))
        Fail(S, S.Path + " takes " + KindName(P.Kind));
    // Once this has passed, ApplySettings can call Bind or Set without testing the pointer.
    if (P.Kind == TPropKind::Event ? !P.Bind : !P.Set)
        Fail(S, S.Path + " cannot be set");
    if (P.Kind == TPropKind::Event && !Root)
        Fail(S, "no root component to bind " + S.Path + " to");
    if (P.Kind == TPropKind::UInt32)
        CheckRange(S, std::get<std::int64_t>(C.Value), 0, 4294967295);
    if (P.Kind == TPropKind::Int32)
        CheckRange(S, std::get<std::int64_t>(C.Value), -2147483648LL, 2147483647);
    // From here on the value is an integer instead of an identifier, as the setter expects.
    if (P.Kind == TPropKind::Enum)
        C.Value = Ordinal(S, P, C.Value);
}

// A static inside a function is constructed on first use, so classes can also be registered while
// other static objects are still being initialized.
std::map<String, TComponentFactory, std::less<>>& Registry()
{
    static std::map<String, TComponentFactory, std::less<>> Classes;
    return Classes;
}

// The components created by one read, in creation order. Unless the read
// completes, they are destroyed again, the most recent first.
class TCreated {
public:
    TCreated() = default;
    TCreated(const TCreated&) = delete;
    TCreated& operator=(const TCreated&) = delete;
    // Each deleted component takes itself off its owner's list, so Root does not delete it a
    // second time.
    ~TCreated()
    {
        while (!FKeep && !FItems.empty()) {
            delete FItems.back();
            FItems.pop_back();
        }
    }
    void Add(TComponent* C) { FItems.push_back(C); }
    // Keeps the components and returns them.
    const std::vector<TComponent*>& Keep()
    {
        // Set before the caller runs any Loaded, so an exception from there leaves the components
        // with Root instead of destroying them.
        FKeep = true;
        return FItems;
    }

private:
    std::vector<TComponent*> FItems;
    bool FKeep = false;
};

TComponent& CreateChild(TComponent& Root, const TDescObject& Desc, TCreated& Created)
{
    const auto It = Registry().find(Desc.ClassName);
    if (It == Registry().end())
        throw EReadError(Desc.Line, "unknown class " + Desc.ClassName);
    TComponent* C = It->second(&Root);
    if (!C)
        throw EReadError(Desc.Line, "cannot create a " + Desc.ClassName);
    // Entered before anything else can fail, so that an error in the name or the settings still
    // gets the component destroyed.
    Created.Add(C);
    C->SetName(Desc.Name);
    return *C;
}

// Creates the nested objects of Desc, in stored order, all owned by Root.
void ReadChildren(TComponent& Root, const TDescObject& Desc, TCreated& Created,
                  const std::function<void(TComponent&, const TDescObject&)>& OnChild)
{
    // Goes depth first: a component has its settings and has been passed to OnChild before its own
    // nested objects are created. Since Root owns them all, the nesting shows only in the
    // descriptions and the order of calls.
    for (const TDescObject& ChildDesc : Desc.Children) {
        TComponent& Child = CreateChild(Root, ChildDesc, Created);
        ApplySettings(Child, ChildDesc, &Root);
        if (OnChild)
            OnChild(Child, ChildDesc);
        ReadChildren(Root, ChildDesc, Created, OnChild);
    }
}

} // namespace

// Works in three passes so that a bad setting is found before Obj changes: resolve and check
// everything, bind the events, then set the values. Binding comes before setting because it can
// still fail on an unknown handler. Targets are resolved up front, so a setter must not replace an
// owned object that a later setting leads into.
void ApplySettings(TPersistent& Obj, const TDescObject& Desc, TComponent* Root)
{
    std::vector<TCheckedSetting> Checked;
    Checked.reserve(Desc.Settings.size());
    for (const TDescSetting& S : Desc.Settings) {
        Checked.push_back(Resolve(Obj, S));
        CheckValue(S, Checked.back(), Root);
    }
    // Checked and Desc.Settings run in parallel; the index finds the setting whose line number
    // goes into the error.
    for (std::size_t I = 0; I < Checked.size(); ++I) {
        const TCheckedSetting& C = Checked[I];
        if (C.Prop->Kind == TPropKind::Event &&
            !C.Prop->Bind(*C.Target, *Root, std::get<TIdent>(C.Value).Name))
            Fail(Desc.Settings[I], "unknown event handler " + std::get<TIdent>(C.Value).Name);
    }
    for (const TCheckedSetting& C : Checked)
        if (C.Prop->Kind != TPropKind::Event)
            C.Prop->Set(*C.Target, C.Value);
}

void RegisterComponentClass(std::string_view ClassName, TComponentFactory Factory)
{
    // A second registration of a name replaces the first, and a null factory removes the name.
    if (Factory)
        Registry()[String(ClassName)] = Factory;
    else
        Registry().erase(String(ClassName));
}

// Loaded is held back until every object has been created and set, so a component may look up the
// others in it. The children get it in creation order, Root last. If a child fails, the children
// created so far are destroyed, but Root keeps the settings and name it was given.
void ReadComponent(TComponent& Root, const TDescObject& Desc,
                   const std::function<void(TComponent&, const TDescObject&)>& OnChild)
{
    if (Desc.ClassName != Root.ClassName())
        throw EReadError(Desc.Line, "class " + Desc.ClassName + " does not match " + String(Root.ClassName()));
    ApplySettings(Root, Desc, &Root);
    Root.SetName(Desc.Name);
    TCreated Created;
    ReadChildren(Root, Desc, Created, OnChild);
    for (TComponent* C : Created.Keep())
        C->Loaded();
    Root.Loaded();
}
