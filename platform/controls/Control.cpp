#include "platform/controls/Control.h"

#include "platform/controls/Form.h"

TControl::TControl(TComponent* AOwner, QWidget* Widget) : TComponent(AOwner), FWidget(Widget)
{
    if (auto* Form = dynamic_cast<TForm*>(AOwner)) {
        FWidget->setParent(Form->ClientArea());
        FWidget->show();
    }
}

TControl::~TControl()
{
    delete FWidget.data();
}

TPropTable TControl::Published() const
{
    return ControlProperties;
}
