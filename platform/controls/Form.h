// A form: a window of the program, built from a stored description.
#pragma once

#include "platform/StoredDescription.h"
#include "platform/controls/Graphics.h"

#include <QSize>
#include <QWidget>
#include <memory>
#include <variant>
#include <vector>

class QMenuBar;
class TForm;

// A form's handlers, called with the form they belong to.
using TNotifyHandler = std::function<void(TForm& Form, TObject* Sender)>;
using TExpandingHandler =
    std::function<void(TForm& Form, TObject* Sender, TTreeNode* Node, bool& AllowExpansion)>;

// One entry of a form's handler table: the name by which a description
// binds an event, and the method it stands for. A form class writes its
// table out with Notify and Expanding; nothing is guessed from names.
struct THandler {
    std::string_view Name;
    std::variant<TNotifyHandler, TExpandingHandler> Call;
};
using THandlerTable = std::vector<THandler>;

template <class F>
THandler Notify(std::string_view Name, void (F::*Method)(TObject*))
{
    return {Name, TNotifyHandler([Method](TForm& Form, TObject* Sender) {
                (static_cast<F&>(Form).*Method)(Sender);
            })};
}

template <class F>
THandler Expanding(std::string_view Name, void (F::*Method)(TObject*, TTreeNode*, bool&))
{
    return {Name, TExpandingHandler([Method](TForm& Form, TObject* Sender, TTreeNode* Node, bool& Allow) {
                (static_cast<F&>(Form).*Method)(Sender, Node, Allow);
            })};
}

// One entry of a form's field table: a component named in the description
// and the member of the form that is to point to it.
struct TComponentField {
    std::string_view Name;
    // Sets the member; false when the component is not of the member's class.
    std::function<bool(TForm& Form, TComponent& Component)> Assign;
};
using TFieldTable = std::vector<TComponentField>;

template <class F, class C>
TComponentField Field(std::string_view Name, C* F::*Member)
{
    return {Name, [Member](TForm& Form, TComponent& Component) {
                C* Typed = dynamic_cast<C*>(&Component);
                static_cast<F&>(Form).*Member = Typed;
                return Typed != nullptr;
            }};
}

class TForm : public TComponent {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;
    std::string_view ClassName() const override { return "TForm"; }
    TPropTable Published() const override;

    const String& Caption() const { return FCaption; }
    void SetCaption(String Value);

    // The window's outer rectangle on the screen, frame included.
    int Left() const;
    void SetLeft(int Value);
    int Top() const;
    void SetTop(int Value);
    int Width() const;
    void SetWidth(int Value);
    int Height() const;
    void SetHeight(int Value);
    // The client area, where the controls are placed: the whole window, or
    // what is below the menu bar.
    int ClientWidth() const;
    int ClientHeight() const;
    QWidget* ClientArea() const { return FClient; }
    // Puts Bar (made by the caller, taken by the form) above the client area.
    // The window's outer height grows by the bar's, so that the client area
    // and every control keep their sizes and places.
    void SetMenuBar(QMenuBar* Bar);
    QMenuBar* MenuBar() const { return FMenuBar; }

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TFont& Font() { return FFont; }

    // Held for the description's sake; the layout is not scaled.
    int PixelsPerInch = 96;
    int TextHeight = 13;
    // Either way OnCreate fires once the whole description is loaded.
    bool OldCreateOrder = false;

    TNotifyEvent OnCreate;

    void Show();
    void Close();
    bool Visible() const;
    QWidget* Widget() const { return FWidget.get(); }

    // The entry of the handler table in use while a description is loaded.
    const THandler* FindHandler(std::string_view Name) const;

protected:
    // Reads Text into this form (whose class must be the one Text names):
    // its settings, then its components in stored order, binding events
    // through Handlers and members through Fields; then fires OnCreate.
    // An unknown class, property or handler, or a component missing from
    // Fields' point of view, raises EReadError.
    void LoadFromDescription(std::string_view Text, const THandlerTable& Handlers,
                             const TFieldTable& Fields = {});
    void Loaded() override;

private:
    friend class TFormWidget;
    void ReadDescription(std::string_view Text, const THandlerTable& Handlers, const TFieldTable& Fields);
    void AssignField(const TFieldTable& Fields, TComponent& Component, const TDescObject& Desc);
    void CheckFields(const TFieldTable& Fields, const TDescObject& Desc) const;
    void ArrangeTabOrder();
    void ApplyLook();
    void SetOuterSize(QSize Size);
    QSize ClientSizeFor(QSize Outer) const;
    void FrameChanged();
    void PlaceClientArea();
    int MenuBarHeight() const;

    std::unique_ptr<QWidget> FWidget;
    QWidget* FClient;               // the controls' parent, in FWidget
    QMenuBar* FMenuBar = nullptr;   // in FWidget, above FClient
    TFont FFont;
    String FCaption;
    TColor FColor = clBtnFace;
    QSize FOuterSize{320, 240};
    bool FFrameFitted = false;
    const THandlerTable* FHandlers = nullptr;
};
