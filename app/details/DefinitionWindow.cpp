/*
 * Shows one table's definition and foreign keys in a window of its own, placed beside its owner.
 * The window opens with a waiting text; ShowDefinition and ShowKeys each fill their own part when
 * an answer arrives, and neither needs the other to come first. FDefinition holds the full bytes
 * for Copy, while the text box may hold only their start. A key's line carries the linked table's
 * names as bytes, which Follow hands to Reveal when the line is activated.
 */
#include "app/details/DefinitionWindow.h"

#include "app/details/SqlHighlighter.h"
#include "app/requests/StatusTexts.h"
#include "platform/controls/DisplayText.h"
#include "platform/controls/WindowAccessible.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

constexpr int kNameRole = Qt::UserRole;      // the linked table's database, as bytes
constexpr int kTableRole = Qt::UserRole + 1; // the linked table's name

QString Table(const String& Database, const String& Table)
{
    return QuotedName(Database) + '.' + QuotedName(Table);
}

QString Columns(const std::vector<String>& Names)
{
    QStringList Quoted;
    for (const String& Name : Names)
        Quoted << QuotedName(Name);
    return '(' + Quoted.join(QStringLiteral(", ")) + ')';
}

// Item data keeps names in this form, so that a name that is not valid UTF-8 reaches Follow
// unchanged.
QByteArray Bytes(const String& Text)
{
    return QByteArray(Text.data(), static_cast<qsizetype>(Text.size()));
}

// The room left between the owner and the window beside it.
constexpr int kGap = 8;

} // namespace

// Tries the right side of Owner, then the left, then centres over it. On a screen spanning 0 to
// 1919, an owner from 0 to 999 and a width of 640 give 999 + 8 + 640 = 1647, which fits, so the
// window starts at 1008. With an owner from 1000 to 1899 the right side has no room, and the
// window spans 352 to 991 on the left.
QRect PlaceBeside(const QRect& Owner, const QSize& Size, const QRect& Available)
{
    // With the size cut to the available area, the last pushes to the left and top edges cannot
    // move the window past the right or bottom edge again.
    const QSize Fits = Size.boundedTo(Available.size());
    QRect Placed(QPoint(), Fits);
    if (Owner.right() + kGap + Fits.width() <= Available.right())
        Placed.moveLeft(Owner.right() + 1 + kGap);
    else if (Owner.left() - kGap - Fits.width() >= Available.left())
        Placed.moveRight(Owner.left() - 1 - kGap);
    else
        Placed.moveLeft(Owner.center().x() - Fits.width() / 2);
    Placed.moveTop(Owner.top());
    // Within the screen: pushed back from its right and bottom edges first,
    // so that a window as large as the screen starts at its top left.
    if (Placed.right() > Available.right())
        Placed.moveRight(Available.right());
    if (Placed.bottom() > Available.bottom())
        Placed.moveBottom(Available.bottom());
    if (Placed.left() < Available.left())
        Placed.moveLeft(Available.left());
    if (Placed.top() < Available.top())
        Placed.moveTop(Available.top());
    return Placed;
}

TDefinitionWindow::TDefinitionWindow(QWidget& Owner, const String& Database, const String& Table)
    : QWidget(&Owner, Qt::Window), FDatabase(Database), FTable(Table), FStatus(new QLabel(this)),
      FText(new QPlainTextEdit(this)), FFind(new QLineEdit(this)), FCopy(new QPushButton(QStringLiteral("Copy"), this)),
      FKeysLabel(new QLabel(QStringLiteral("Foreign keys"), this)), FKeys(new QListWidget(this)),
      FHighlighter(new TSqlHighlighter(*FText))
{
    InstallWindowAccessibility();
    setAttribute(Qt::WA_DeleteOnClose);
    // The parameter Table hides the helper function of that name here, hence the "::".
    setWindowTitle(PlainWindowTitle("Definition of " + ::Table(Database, Table)));
    resize(640, 480);
    FStatus->setText(QStringLiteral("Reading the definition\u2026"));
    // A failure's reason is shown in this label later; as plain text, any markup in it appears as
    // written instead of being rendered.
    FStatus->setTextFormat(Qt::PlainText);
    FStatus->setWordWrap(true);
    FText->setReadOnly(true);
    FText->setLineWrapMode(QPlainTextEdit::NoWrap);
    FText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    FText->setAccessibleName(QStringLiteral("Definition"));
    FFind->setPlaceholderText(QStringLiteral("Find"));
    FFind->setAccessibleName(QStringLiteral("Find in the definition"));
    FFind->hide();
    FKeys->setAccessibleName(QStringLiteral("Foreign keys"));
    // The keys' line may hold a server's words: plain text, and no buddy,
    // which would read a "&" there as a shortcut's mark.
    FKeysLabel->setTextFormat(Qt::PlainText);
    FKeysLabel->setWordWrap(true);

    auto* Buttons = new QHBoxLayout;
    Buttons->addWidget(FFind, 1);
    Buttons->addStretch();
    Buttons->addWidget(FCopy);
    auto* Layout = new QVBoxLayout(this);
    Layout->addWidget(FStatus);
    Layout->addWidget(FText, 3);
    Layout->addLayout(Buttons);
    Layout->addWidget(FKeysLabel);
    Layout->addWidget(FKeys, 1);

    auto* Find = new QShortcut(QKeySequence::Find, this);
    QObject::connect(Find, &QShortcut::activated, this, [this] {
        FFind->show();
        FFind->setFocus();
        // Selecting the old search text lets the next typing replace it.
        FFind->selectAll();
    });
    QObject::connect(FFind, &QLineEdit::returnPressed, this, [this] { FindNext(); });
    QObject::connect(FCopy, &QPushButton::clicked, this, [this] { Copy(); });
    QObject::connect(FKeys, &QListWidget::itemActivated, this, [this](QListWidgetItem* Item) { Follow(Item); });
    // Placing starts from the current size, so it has to come after the resize above.
    PlaceBesideOwner(Owner);
}

// The owner's frame, and this window's as large as the owner's decorations
// make it, on the owner's screen; the window manager may still move it.
void TDefinitionWindow::PlaceBesideOwner(const QWidget& Owner)
{
    const QWidget& Top = *Owner.window();
    const QScreen* Screen = Top.screen();
    if (!Screen)
        return;
    const QRect OwnerFrame = Top.frameGeometry();
    // This window has not been shown yet, so its own frame is unknown and the owner's stands in.
    // An owner framed at 1016 by 739 around 1000 by 700 gives 16 by 39, so a 640 by 480 window
    // asks for 656 by 519; the same amount is taken off again before resizing, since resize
    // excludes the frame while move includes it.
    const QSize Decorations = OwnerFrame.size() - Top.geometry().size();
    const QRect Frame = PlaceBeside(OwnerFrame, size() + Decorations, Screen->availableGeometry());
    resize(Frame.size() - Decorations);
    move(Frame.topLeft());
}

void TDefinitionWindow::ShowDefinition(const TListingResult& Result)
{
    if (Result.Outcome != TRequestOutcome::Listed) {
        // A result that is not a listing and has no reason is reported as a cancel.
        const String Reason = Result.Failure.Reason.empty() ? String("The request was cancelled.") : Result.Failure.Reason;
        FStatus->setText("The definition could not be read: " + DisplayCut(Reason, 512));
        return;
    }
    // The whole definition is kept before any cut, since Copy reads it from here and not from the
    // text box.
    FDefinition = Result.Definition;
    // A definition of exactly kShownBytes is still shown whole; one byte more and only its start
    // is.
    const bool Cut = static_cast<qsizetype>(FDefinition.size()) > kShownBytes;
    FText->setPlainText(Cut ? DisplayCut(FDefinition, kShownBytes) : DisplayText(FDefinition));
    FStatus->setText(Cut ? "The definition is " + DisplayCount(static_cast<long long>(FDefinition.size())) +
                               " bytes; its start is shown, and Copy copies all of it."
                         : QString());
    // The status line disappears once the whole text is shown, and stays only to tell of a cut.
    FStatus->setVisible(Cut);
}

void TDefinitionWindow::ShowKeys(const TListingResult& Result)
{
    // Clearing first means a second answer replaces the earlier keys, and a failed one leaves no
    // old keys under its message.
    FKeys->clear();
    if (Result.Outcome != TRequestOutcome::Listed) {
        const String Reason = Result.Failure.Reason.empty() ? String("The request was cancelled.") : Result.Failure.Reason;
        SayOfKeys("Foreign keys could not be read: " + DisplayCut(Reason, 512));
        return;
    }
    SayOfKeys(Result.Keys.empty() ? QStringLiteral("Foreign keys: none either way")
                                  : QStringLiteral("Foreign keys (Enter shows the table in the tree)"));
    // Two passes put the keys this table holds before those that reference it. A key from the
    // table to itself matches in both passes and is listed twice, once in each direction.
    for (const TForeignKey& Key : Result.Keys)
        if (Key.Database == FDatabase && Key.Table == FTable)
            AddKey(Key, true);
    for (const TForeignKey& Key : Result.Keys)
        if (Key.RefDatabase == FDatabase && Key.RefTable == FTable)
            AddKey(Key, false);
}

// A key it holds links to the table referenced; a key that references it,
// to the table that holds the key.
void TDefinitionWindow::AddKey(const TForeignKey& Key, bool Held)
{
    // For a key fk in shop.orders (customer_id) that references shop.customers (id), quoting
    // aside, the window of orders shows "→ shop.customers (id) by fk (customer_id)" and that of
    // customers shows "← shop.orders (customer_id) by fk, referencing (id)".
    const QString Text = Held ? "\u2192 " + Table(Key.RefDatabase, Key.RefTable) + ' ' + Columns(Key.RefColumns) +
                                    " by " + QuotedName(Key.Name) + ' ' + Columns(Key.Columns)
                              : "\u2190 " + Table(Key.Database, Key.Table) + ' ' + Columns(Key.Columns) + " by " +
                                    QuotedName(Key.Name) + ", referencing " + Columns(Key.RefColumns);
    // Passing FKeys as the parent appends the item and makes the list its owner, so clear() in
    // ShowKeys frees it.
    auto* Item = new QListWidgetItem(Text, FKeys);
    Item->setData(kNameRole, Bytes(Held ? Key.RefDatabase : Key.Database));
    Item->setData(kTableRole, Bytes(Held ? Key.RefTable : Key.Table));
    Item->setToolTip(Held ? QStringLiteral("A key this table holds") : QStringLiteral("A key that references this table"));
}

// The line above the keys, which screen readers hear as the list's description.
void TDefinitionWindow::SayOfKeys(const QString& Text)
{
    FKeysLabel->setText(Text);
    FKeys->setAccessibleDescription(Text);
}

void TDefinitionWindow::Follow(QListWidgetItem* Item)
{
    // Reveal is set from outside after construction; until then, activating a key does nothing.
    if (!Item || !Reveal)
        return;
    // The names come from the item's data, not from its text, which is quoted and made for
    // display.
    const QByteArray Database = Item->data(kNameRole).toByteArray();
    const QByteArray Table = Item->data(kTableRole).toByteArray();
    Reveal(String(Database.constData(), static_cast<std::size_t>(Database.size())),
           String(Table.constData(), static_cast<std::size_t>(Table.size())));
}

// Searches on from the cursor and wraps round once. A match becomes the selection, so pressing
// Enter again finds the one after it. Only the text shown is searched, so a match beyond the cut
// of a long definition is not found.
bool TDefinitionWindow::FindNext()
{
    const QString Wanted = FFind->text();
    if (Wanted.isEmpty())
        return false;
    if (FText->find(Wanted))
        return true;
    // Nothing was found from the cursor to the end, so the search starts over from the top; if
    // that fails too, the cursor stays at the start.
    FText->moveCursor(QTextCursor::Start);
    return FText->find(Wanted);
}

// The selection, or the whole definition when nothing is selected.
void TDefinitionWindow::Copy()
{
    // Qt separates the lines of selectedText() with U+2029 instead of a newline, so these are
    // turned back before the text reaches the clipboard. Without a selection the text comes from
    // FDefinition, including what the box does not show.
    QString Selected = FText->textCursor().selectedText();
    QGuiApplication::clipboard()->setText(Selected.isEmpty() ? DisplayText(FDefinition)
                                                             : Selected.replace(QChar::ParagraphSeparator, '\n'));
}
