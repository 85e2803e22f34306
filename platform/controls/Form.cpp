// The form's window: its place, size, title, colour and font.
#include "platform/controls/Form.h"

#include "platform/controls/DisplayText.h"
#include "platform/controls/WindowAccessible.h"

#include <QApplication>
#include <QEvent>
#include <QMenuBar>
#include <QWindow>
#include <algorithm>

// The form's window. Once the window system has put a frame around it, the
// client area is sized so that the frame's outer size is the form's Width
// and Height: the frame's margins are only known after the window is shown
// (and on some window systems only after it has been moved into its frame),
// so every Show, Move and Resize checks for them until they are known. Where
// the window gets no frame the client area takes the whole size.
class TFormWidget : public QWidget {
public:
    explicit TFormWidget(TForm& Form) : FForm(Form) {}

protected:
    bool event(QEvent* Event) override
    {
        const bool Result = QWidget::event(Event);
        const QEvent::Type Type = Event->type();
        if (Type == QEvent::Resize)
            FForm.PlaceClientArea();
        if (Type == QEvent::Show || Type == QEvent::Move || Type == QEvent::Resize)
            FForm.FrameChanged();
        if (Type == QEvent::ApplicationPaletteChange)
            FForm.ApplyLook(); // a new palette, a dark one say: the window's colours follow it
        return Result;
    }

private:
    TForm& FForm;
};

namespace {

QMargins FrameMargins(const QWidget& Window)
{
    const QWindow* Handle = Window.windowHandle();
    return Handle ? Handle->frameMargins() : QMargins();
}

void SetTextColor(QPalette& Palette, const QColor& Color)
{
    for (QPalette::ColorGroup Group : {QPalette::Active, QPalette::Inactive})
        for (QPalette::ColorRole Role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            Palette.setColor(Group, Role, Color);
}

} // namespace

TForm::TForm(TComponent* AOwner)
    : TComponent(AOwner), FWidget(std::make_unique<TFormWidget>(*this)), FClient(new QWidget(FWidget.get()))
{
    InstallWindowAccessibility();
    FFont.OnChange = [this] { ApplyLook(); };
    ApplyLook();
    SetOuterSize(FOuterSize);
}

TForm::~TForm()
{
    // The controls' widgets are children of the form's widget: destroy the
    // controls while it still stands.
    while (ComponentCount() > 0)
        delete Components(ComponentCount() - 1);
}

TPropTable TForm::Published() const
{
    using namespace accessors;
    static constexpr TPropInfo Table[] = {
        Text<&TForm::Caption, &TForm::SetCaption>("Caption"),
        Int32<&TForm::Left, &TForm::SetLeft>("Left"),
        Int32<&TForm::Top, &TForm::SetTop>("Top"),
        Int32<&TForm::Width, &TForm::SetWidth>("Width"),
        Int32<&TForm::Height, &TForm::SetHeight>("Height"),
        Enum<&TForm::Color, &TForm::SetColor>("Color", ColorNames),
        Object<&TForm::Font>("Font"),
        props::Boolean<&TForm::OldCreateOrder>("OldCreateOrder"),
        Event<&TForm::OnCreate>("OnCreate"),
        props::Int32<&TForm::PixelsPerInch>("PixelsPerInch"),
        props::Int32<&TForm::TextHeight>("TextHeight"),
    };
    return Table;
}

void TForm::SetCaption(String Value)
{
    FCaption = std::move(Value);
    FWidget->setWindowTitle(DisplayText(FCaption));
}

int TForm::Left() const { return FWidget->x(); }
void TForm::SetLeft(int Value) { FWidget->move(Value, Top()); }
int TForm::Top() const { return FWidget->y(); }
void TForm::SetTop(int Value) { FWidget->move(Left(), Value); }
int TForm::Width() const { return FWidget->frameGeometry().width(); }
void TForm::SetWidth(int Value) { SetOuterSize({Value, Height()}); }
int TForm::Height() const { return FWidget->frameGeometry().height(); }
void TForm::SetHeight(int Value) { SetOuterSize({Width(), Value}); }
int TForm::ClientWidth() const { return FClient->width(); }
int TForm::ClientHeight() const { return FClient->height(); }

void TForm::SetColor(TColor Value)
{
    if (Value == FColor)
        return;
    FColor = Value;
    ApplyLook();
}

void TForm::Show() { FWidget->show(); }
void TForm::Close() { FWidget->close(); }
bool TForm::Visible() const { return FWidget->isVisible(); }

// The window's colour and font; the controls take both from it.
void TForm::ApplyLook()
{
    const QPalette Base = QApplication::palette();
    QPalette Palette = Base;
    Palette.setColor(QPalette::Window, ToQColor(FColor, Base));
    SetTextColor(Palette, ToQColor(FFont.Color(), Base));
    FWidget->setPalette(Palette);
    FWidget->setFont(FFont.ToQFont());
}

void TForm::SetOuterSize(QSize Size)
{
    FOuterSize = Size;
    FWidget->resize(ClientSizeFor(Size));
}

QSize TForm::ClientSizeFor(QSize Outer) const
{
    const QMargins M = FrameMargins(*FWidget);
    return {std::max(0, Outer.width() - M.left() - M.right()), std::max(0, Outer.height() - M.top() - M.bottom())};
}

// The menu bar is kept inside the window (not handed to a desktop's global
// menu), so that the client area's place is the same on every desktop.
void TForm::SetMenuBar(QMenuBar* Bar)
{
    const int Before = MenuBarHeight();
    delete FMenuBar;
    FMenuBar = Bar;
    if (Bar) {
        Bar->setParent(FWidget.get());
        Bar->setNativeMenuBar(false);
        Bar->show();
    }
    SetOuterSize({FOuterSize.width(), FOuterSize.height() - Before + MenuBarHeight()});
    PlaceClientArea();
}

int TForm::MenuBarHeight() const
{
    return FMenuBar ? FMenuBar->sizeHint().height() : 0;
}

// The bar across the top, the client area below it.
void TForm::PlaceClientArea()
{
    const int Bar = MenuBarHeight();
    if (FMenuBar)
        FMenuBar->setGeometry(0, 0, FWidget->width(), Bar);
    FClient->setGeometry(0, Bar, FWidget->width(), std::max(0, FWidget->height() - Bar));
}

void TForm::FrameChanged()
{
    if (FFrameFitted || FrameMargins(*FWidget).isNull())
        return;
    FFrameFitted = true;
    FWidget->resize(ClientSizeFor(FOuterSize));
}
