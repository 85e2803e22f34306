// Building a form from its stored description: components by class,
// events bound through the form's handler table, members through its field
// table, and the keyboard focus order.
#include "platform/controls/Form.h"

#include "platform/controls/Control.h"
#include "platform/controls/StandardControls.h"

#include <algorithm>
#include <climits>

namespace {

// False leaves Target as it was: the root is not a form, no table is in use, the name is not in
// it, or its handler has the other signature.
template <class THandlerType, class TEvent>
bool BindTo(TComponent& Root, std::string_view Name, TEvent& Target)
{
    TForm* Form = dynamic_cast<TForm*>(&Root);
    const THandler* Handler = Form ? Form->FindHandler(Name) : nullptr;
    const THandlerType* Call = Handler ? std::get_if<THandlerType>(&Handler->Call) : nullptr;
    if (!Call)
        return false;
    // The handler is copied into the event, so the binding outlives the table. The form is held by
    // plain pointer and must outlive Target.
    Target = [Form, Call = *Call](auto&&... Args) { Call(*Form, Args...); };
    return true;
}

} // namespace

bool BindHandler(TComponent& Root, std::string_view Name, TNotifyEvent& Target)
{
    return BindTo<TNotifyHandler>(Root, Name, Target);
}

bool BindHandler(TComponent& Root, std::string_view Name, TTVExpandingEvent& Target)
{
    return BindTo<TExpandingHandler>(Root, Name, Target);
}

const THandler* TForm::FindHandler(std::string_view Name) const
{
    if (!FHandlers)
        return nullptr;
    // With duplicate names the first entry wins. The result points into the table itself, not to a
    // copy.
    const auto It = std::find_if(FHandlers->begin(), FHandlers->end(),
                                 [Name](const THandler& H) { return H.Name == Name; });
    return It == FHandlers->end() ? nullptr : &*It;
}

void TForm::LoadFromDescription(std::string_view Text, const THandlerTable& Handlers, const TFieldTable& Fields)
{
    // OnCreate comes last, so its handler finds members set and events bound; an exception while
    // reading skips it.
    ReadDescription(Text, Handlers, Fields);
    if (OnCreate)
        OnCreate(this);
}

void TForm::ReadDescription(std::string_view Text, const THandlerTable& Handlers, const TFieldTable& Fields)
{
    RegisterStandardControls();
    const TDescObject Desc = ParseDescription(Text);
    // The table is consulted only while this description is read.
    FHandlers = &Handlers;
    // A destructor does the reset, so FHandlers is also cleared when reading throws and never
    // dangles.
    struct TInUse {
        const THandlerTable*& Table;
        ~TInUse() { Table = nullptr; }
    } InUse{FHandlers};
    ReadComponent(*this, Desc, [&](TComponent& Component, const TDescObject& ComponentDesc) {
        AssignField(Fields, Component, ComponentDesc);
    });
    // This must wait until all components are read, since any of them may be the one a field
    // names.
    CheckFields(Fields, Desc);
}

void TForm::AssignField(const TFieldTable& Fields, TComponent& Component, const TDescObject& Desc)
{
    // On a class mismatch Assign has already set the member to null when the error is raised.
    for (const TComponentField& F : Fields)
        if (F.Name == Component.Name() && !F.Assign(*this, Component))
            throw EReadError(Desc.Line, Desc.Name + " cannot be a " + Desc.ClassName);
}

void TForm::CheckFields(const TFieldTable& Fields, const TDescObject& Desc) const
{
    // A missing component has no line of its own, so the error carries the line of the form's
    // description.
    for (const TComponentField& F : Fields)
        if (!FindComponent(F.Name))
            throw EReadError(Desc.Line, "component " + String(F.Name) + " missing");
}

void TForm::Loaded()
{
    ArrangeTabOrder();
}

// Chains the controls' widgets in the order of their TabOrder; controls
// without one follow in creation order.
void TForm::ArrangeTabOrder()
{
    std::vector<TControl*> Controls;
    for (int I = 0; I < ComponentCount(); ++I)
        if (auto* C = dynamic_cast<TControl*>(Components(I)))
            Controls.push_back(C);
    // A negative TabOrder sorts as INT_MAX: orders 2, -1, 0 become 0, 2, -1. The stable sort keeps
    // equal keys in creation order.
    const auto Key = [](const TControl* C) { return C->TabOrder() < 0 ? INT_MAX : C->TabOrder(); };
    std::stable_sort(Controls.begin(), Controls.end(),
                     [&](const TControl* A, const TControl* B) { return Key(A) < Key(B); });
    for (std::size_t I = 1; I < Controls.size(); ++I)
        QWidget::setTabOrder(Controls[I - 1]->Widget(), Controls[I]->Widget());
}

