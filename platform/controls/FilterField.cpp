#include "platform/controls/FilterField.h"

#include "platform/controls/VectorIcon.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Shift is not among the modifiers tested, so capitals count as typing. Arrow keys carry no text
// and Backspace carries a control character, so neither passes.
bool IsTyping(const QKeyEvent& Key)
{
    if (Key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString Text = Key.text();
    return !Text.isEmpty() && std::all_of(Text.begin(), Text.end(), [](QChar C) { return C.isPrint(); });
}

// Keys of the field that move through the view.
bool IsMove(int Key)
{
    return Key == Qt::Key_Up || Key == Qt::Key_Down || Key == Qt::Key_PageUp || Key == Qt::Key_PageDown;
}

bool IsEnter(int Key)
{
    return Key == Qt::Key_Return || Key == Qt::Key_Enter;
}

} // namespace

QString FilterSummary(long long Shown, long long Total)
{
    const QLocale Numbers(QLocale::English); // 1,234 whatever the user's settings
    if (Shown == 0 && Total > 0)
        return QStringLiteral("No match among %1").arg(Numbers.toString(Total));
    return QStringLiteral("%1 of %2").arg(Numbers.toString(Shown), Numbers.toString(Total));
}

// First is called only when a filter is set and nothing is selected, so no match is looked for
// otherwise. With no match, clear drops the current index too.
void SelectAMatch(QAbstractItemView& View, bool Filtered, const std::function<QModelIndex()>& First)
{
    QItemSelectionModel& Selection = *View.selectionModel();
    if (!Filtered || Selection.hasSelection())
        return; // every row shows, or the selected one still does
    const QModelIndex Match = First();
    if (Match.isValid())
        Selection.setCurrentIndex(Match, QItemSelectionModel::ClearAndSelect);
    else
        Selection.clear();
}

// The clear button's cross in a disc: the disc in the text's colour (the
// highlight's while the pointer is on it), the cross cut out of it in the
// field's background.
QIcon FilterClearIcon()
{
    return VectorIcon(QStringLiteral("filter-clear"),
                      [](QPainter& Painter, const QPalette& Palette, QPalette::ColorGroup Group, QIcon::Mode Mode) {
                          Painter.setPen(Qt::NoPen);
                          Painter.setBrush(
                              Palette.color(Group, Mode == QIcon::Active ? QPalette::Highlight : QPalette::Text));
                          Painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
                          Painter.setPen(QPen(Palette.color(Group, QPalette::Base), 1.6, Qt::SolidLine, Qt::RoundCap));
                          Painter.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
                          Painter.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
                      });
}

// The field goes beside the view, in its parent; a view without one gets
// the field over its own bottom edge instead.
TFilterField::TFilterField(QAbstractItemView& View)
    : QWidget(View.parentWidget() ? View.parentWidget() : &View), FView(&View)
{
    View.installEventFilter(this);
    // Whatever changes the rows may change what the line under the field says.
    if (QAbstractItemModel* Model = View.model()) {
        QObject::connect(Model, &QAbstractItemModel::rowsInserted, this, [this] { Refresh(); });
        QObject::connect(Model, &QAbstractItemModel::modelReset, this, [this] { Refresh(); });
        QObject::connect(Model, &QAbstractItemModel::layoutChanged, this, [this] { Refresh(); });
    }
    hide();
}

// The field's own widgets. A window's first paint would wait a millisecond
// or so for them, most of it the clear button's icon (the first one starts
// Qt's icon theme and its image readers), and the field is hidden until it
// opens: they are made on the event loop's turn after the view's first
// paint, so that they are there, memory and all, before any filter opens;
// or at once when the field is wanted sooner.
void TFilterField::Build()
{
    if (FEdit)
        return;
    FEdit = new QLineEdit(this);
    FSummary = new QLabel(this);
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    Layout->addWidget(FEdit);
    Layout->addWidget(FSummary);
    FSummary->setTextFormat(Qt::PlainText);
    FEdit->setClearButtonEnabled(true);
    // The style's own picture is a small bitmap in a fixed grey, blurred at
    // large scales and lost on a dark background.
    const QList<QAction*> Actions = FEdit->findChildren<QAction*>();
    for (QAction* Action : Actions)
        Action->setIcon(FilterClearIcon());
    FEdit->setMaxLength(MaxLength);
    FEdit->installEventFilter(this);
    QObject::connect(FEdit, &QLineEdit::textChanged, this, [this](const QString& Text) {
        if (TextChanged)
            TextChanged(Text);
    });
}

QLineEdit& TFilterField::Edit()
{
    Build();
    return *FEdit;
}

QLabel& TFilterField::Summary()
{
    Build();
    return *FSummary;
}

TFilterField::~TFilterField()
{
    if (FView)
        FView->removeEventFilter(this);
}

QString TFilterField::Text() const
{
    return FEdit ? FEdit->text() : QString();
}

void TFilterField::Open(const QString& Typed)
{
    Build();
    if (!FOpen && FView) {
        FOpen = true;
        FViewDescription = FView->accessibleDescription();
        FEdit->setAccessibleName(QStringLiteral("Filter %1").arg(FView->accessibleName()).trimmed());
        Place();
        show();
        raise();
        if (parentWidget() != FView.data())
            QWidget::setTabOrder(FView.data(), FEdit); // next after its view
        Refresh();
    }
    FEdit->setFocus(Qt::ShortcutFocusReason);
    if (Typed.isEmpty()) {
        FEdit->selectAll();
        return;
    }
    FEdit->end(false);
    FEdit->insert(Typed);
}

void TFilterField::Close()
{
    if (!FOpen)
        return;
    // Set before the edit is emptied below: that can change the rows and so call Refresh, which
    // must then return early.
    FOpen = false;
    // Read before hide, which takes the focus away.
    const bool HadFocus = FEdit->hasFocus();
    hide();
    if (FView && parentWidget() != FView.data())
        FView->setGeometry(FViewGeometry);
    FEdit->clear();
    if (!FView)
        return;
    FView->setAccessibleDescription(FViewDescription);
    // Done after the geometry is restored and the text cleared, since both can move the current
    // row out of sight.
    if (FView->currentIndex().isValid())
        FView->scrollTo(FView->currentIndex());
    if (HadFocus)
        FView->setFocus(Qt::OtherFocusReason);
}

void TFilterField::Refresh()
{
    if (!FOpen || !FView)
        return;
    const QString Summary = Summarize ? Summarize() : QString();
    FSummary->setText(Summary);
    FView->setAccessibleDescription(Summary);
}

void TFilterField::PlaceView(const QRect& Whole)
{
    if (!FView)
        return;
    FView->setGeometry(Whole);
    if (FOpen && parentWidget() != FView.data())
        Place();
}

// The field takes the bottom of the view's rectangle: the view keeps the
// rest of it, so no other control is covered or moved.
void TFilterField::Place()
{
    const int Height = FEdit->sizeHint().height() + FSummary->sizeHint().height();
    if (parentWidget() == FView.data()) {
        setGeometry(0, FView->height() - Height, FView->width(), Height);
        return;
    }
    FViewGeometry = FView->geometry();
    const QRect& G = FViewGeometry;
    // With a view 300 high and a Height of 40, the view keeps 260 and the field gets the lower 40.
    // A view only 30 high shrinks to 0 and the field gets 30, so together they still fill the old
    // rectangle.
    const int ViewHeight = std::max(G.height() - Height, 0);
    FView->setGeometry(G.x(), G.y(), G.width(), ViewHeight);
    setGeometry(G.x(), G.y() + ViewHeight, G.width(), G.height() - ViewHeight);
    if (FView->currentIndex().isValid())
        FView->scrollTo(FView->currentIndex());
}

bool TFilterField::eventFilter(QObject* Watched, QEvent* Event)
{
    const QEvent::Type Type = Event->type();
    if (Type == QEvent::Paint && Watched == FView.data() && !FBuildAsked) {
        FBuildAsked = true;
        QMetaObject::invokeMethod(this, &TFilterField::Build, Qt::QueuedConnection);
        return false;
    }
    if (Type == QEvent::InputMethod && Watched == FView.data()) {
        // What an input method composed, as typing does.
        const QString Committed = static_cast<QInputMethodEvent*>(Event)->commitString();
        if (Committed.isEmpty())
            return false;
        Open(Committed);
        return true;
    }
    if (Type != QEvent::KeyPress && Type != QEvent::ShortcutOverride)
        return false;
    auto& Key = static_cast<QKeyEvent&>(*Event);
    if (Watched == FEdit && Type == QEvent::ShortcutOverride) {
        if (!FieldTakesShortcut(Key))
            return false;
        Key.accept(); // the key comes to the field as a key press
        return true;
    }
    if (Type != QEvent::KeyPress)
        return false;
    if (Watched == FEdit)
        return FieldKey(Key);
    if (Watched == FView.data())
        return ViewKey(Key);
    return false;
}

// Typing in the view filters it; Ctrl+F goes to the field.
bool TFilterField::ViewKey(QKeyEvent& Key)
{
    if (Key.matches(QKeySequence::Find)) {
        Open();
        return true;
    }
    if (!IsTyping(Key) || (ViewKeepsKey && ViewKeepsKey(Key.key())))
        return false;
    Open(Key.text());
    return true;
}

bool TFilterField::FieldTakesShortcut(const QKeyEvent& Key) const
{
    // Keypad arrows and Enter carry KeypadModifier, masked out here so that they count as plain. A
    // movement key with Shift or Ctrl is left to the edit.
    const bool Plain = (Key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    return (Plain && (Key.key() == Qt::Key_Escape || IsMove(Key.key()) || IsEnter(Key.key()))) ||
           Key.matches(QKeySequence::Copy);
}

bool TFilterField::FieldKey(QKeyEvent& Key)
{
    if (!FieldTakesShortcut(Key))
        return false;
    if (Key.matches(QKeySequence::Copy)) {
        // Text selected in the edit is copied by the edit itself; without a selection the key
        // triggers the view's copy action.
        if (FEdit->hasSelectedText())
            return false;
        CopyAsTheViewDoes();
    } else if (Key.key() == Qt::Key_Escape) {
        Close();
    } else if (IsMove(Key.key())) {
        // The event passes through eventFilter again, now with the view watched. ViewKey returns
        // false for it, as a movement key has no printable text, so the view handles the key while
        // the focus stays in the edit.
        if (FView)
            QCoreApplication::sendEvent(FView.data(), &Key);
    } else if (Entered) {
        Entered();
    } else if (FView) {
        FView->setFocus(Qt::OtherFocusReason);
    }
    return true;
}

void TFilterField::CopyAsTheViewDoes()
{
    if (!FView)
        return;
    // Only the first action with the copy shortcut is triggered. Without one nothing is copied,
    // though FieldKey still consumes the key.
    for (QAction* Action : FView->actions())
        if (Action->shortcut() == QKeySequence(QKeySequence::Copy)) {
            Action->trigger();
            return;
        }
}
