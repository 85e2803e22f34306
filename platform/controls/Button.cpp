/*
 * Wraps a QPushButton whose clicked signal, raised by the user or through Click, runs OnClick with
 * this button as Sender.
 */
#include "platform/controls/Button.h"

#include "platform/controls/DisplayText.h"

#include <QPushButton>

TButton::TButton(TComponent* AOwner) : TControl(AOwner, new QPushButton)
{
    QObject::connect(Button(), &QPushButton::clicked, Button(), [this] {
        // OnClick is read at each click, so a handler bound after construction still runs.
        if (OnClick)
            OnClick(this);
    });
}

TPropTable TButton::Published() const
{
    static constexpr auto Table =
        accessors::Join(ControlProperties, std::array{
                                               accessors::Text<&TButton::Caption, &TButton::SetCaption>("Caption"),
                                               accessors::Event<&TButton::OnClick>("OnClick"),
                                           });
    return Table;
}

void TButton::SetCaption(String Value)
{
    FCaption = std::move(Value);
    // FCaption keeps the exact bytes, which decoding may not preserve.
    Button()->setText(DisplayText(FCaption));
}

void TButton::Click()
{
    Button()->click();
}

QPushButton* TButton::Button() const
{
    return static_cast<QPushButton*>(Widget());
}
