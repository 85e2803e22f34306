#include "platform/controls/WindowAccessible.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {

// Its role follows the widget's kind of window as it is when asked; its name
// is the window's title, as for any window.
class TWindowAccessible : public QAccessibleWidget {
public:
    explicit TWindowAccessible(QWidget* Window) : QAccessibleWidget(Window) {}

    QAccessible::Role role() const override
    {
        switch (widget()->windowType()) {
        case Qt::Window:
            return QAccessible::Window;
        case Qt::Dialog:
            return QAccessible::Dialog;
        default:
            return QAccessibleWidget::role();
        }
    }
};

// Qt asks for each class of a widget in turn, its own first: "QWidget" is
// reached only by a widget that no class below it describes (a QDialog or a
// QMainWindow is described as one before).
QAccessibleInterface* WindowFactory(const QString& ClassName, QObject* Object)
{
    if (ClassName != QLatin1String("QWidget") || !Object || !Object->isWidgetType())
        return nullptr;
    auto* Widget = static_cast<QWidget*>(Object);
    return Widget->isWindow() ? new TWindowAccessible(Widget) : nullptr;
}

} // namespace

void InstallWindowAccessibility()
{
    static const bool Installed = [] {
        QAccessible::installFactory(&WindowFactory);
        return true;
    }();
    (void)Installed;
}
