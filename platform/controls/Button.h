// A push button with a click event.
#pragma once

#include "platform/controls/Control.h"

class QPushButton;

class TButton : public TControl {
public:
    explicit TButton(TComponent* AOwner);
    std::string_view ClassName() const override { return "TButton"; }
    TPropTable Published() const override;

    const String& Caption() const { return FCaption; }
    void SetCaption(String Value);

    // Clicks the button as the user would: OnClick runs when it is enabled.
    void Click();

    TNotifyEvent OnClick;

    QPushButton* Button() const;

private:
    String FCaption;
};
