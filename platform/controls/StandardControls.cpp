/*
 * Registers three control classes by name, each with a function that makes one for a given owner.
 * A local static runs the registration on the first call and skips it afterwards.
 */
#include "platform/controls/StandardControls.h"

#include "platform/StoredDescription.h"
#include "platform/controls/Button.h"
#include "platform/controls/ListBox.h"
#include "platform/controls/TreeView.h"

namespace {

template <class T>
TComponent* Create(TComponent* Owner)
{
    return new T(Owner);
}

bool RegisterAll()
{
    RegisterComponentClass("TButton", &Create<TButton>);
    RegisterComponentClass("TListBox", &Create<TListBox>);
    RegisterComponentClass("TTreeView", &Create<TTreeView>);
    return true;
}

} // namespace

void RegisterStandardControls()
{
    static const bool Registered = RegisterAll();
    (void)Registered;
}
