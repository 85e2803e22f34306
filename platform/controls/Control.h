// A control: a component shown as a Qt widget inside its form, at a fixed
// position and size in the form's client area.
#pragma once

#include "platform/controls/Accessors.h"

#include <QPointer>
#include <QWidget>

class TControl : public TComponent {
public:
    ~TControl() override;
    TPropTable Published() const override;

    int Left() const { return FWidget->x(); }
    void SetLeft(int Value) { FWidget->move(Value, Top()); }
    int Top() const { return FWidget->y(); }
    void SetTop(int Value) { FWidget->move(Left(), Value); }
    int Width() const { return FWidget->width(); }
    void SetWidth(int Value) { FWidget->resize(Value, Height()); }
    int Height() const { return FWidget->height(); }
    void SetHeight(int Value) { FWidget->resize(Width(), Value); }

    // Position in the form's keyboard focus order; the form arranges its
    // controls by it once its description is loaded.
    int TabOrder() const { return FTabOrder; }
    void SetTabOrder(int Value) { FTabOrder = Value; }

    QWidget* Widget() const { return FWidget; }

protected:
    // Takes ownership of Widget. When the owner is a form, the widget is
    // placed in the form's client area and shown with it.
    TControl(TComponent* AOwner, QWidget* Widget);

private:
    // Guarded, since the form's widget deletes its children when it goes.
    QPointer<QWidget> FWidget;
    int FTabOrder = -1;
};

inline constexpr std::array ControlProperties{
    accessors::Int32<&TControl::Left, &TControl::SetLeft>("Left"),
    accessors::Int32<&TControl::Top, &TControl::SetTop>("Top"),
    accessors::Int32<&TControl::Width, &TControl::SetWidth>("Width"),
    accessors::Int32<&TControl::Height, &TControl::SetHeight>("Height"),
    accessors::Int32<&TControl::TabOrder, &TControl::SetTabOrder>("TabOrder"),
};
