// A table's or view's definition, as the server states it (SHOW CREATE
// TABLE / SHOW CREATE VIEW), read-only in a fixed font and coloured as SQL
// (TSqlHighlighter), with copy and find
// (Ctrl+F); and its foreign keys both ways, each a link that shows the
// other table in the schema tree.
#pragma once

#include "connection/Listing.h"

#include <QRect>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class TSqlHighlighter;

// Where a window whose frame is of Size goes beside its owner, whose frame
// is Owner, on a screen whose free area is Available: to the right of the
// owner where the screen has room for it, else to the left, else over the
// owner, centred on it. Always within Available, and no larger than it.
QRect PlaceBeside(const QRect& Owner, const QSize& Size, const QRect& Available);

class TDefinitionWindow : public QWidget {
public:
    // A window of its own beside Owner's window (PlaceBeside), deleted when
    // closed.
    TDefinitionWindow(QWidget& Owner, const String& Database, const String& Table);

    // How the definition's and the keys' requests ended.
    void ShowDefinition(const TListingResult& Result);
    void ShowKeys(const TListingResult& Result);

    // Runs when a key's link is followed (Enter or a double click).
    std::function<void(const String& Database, const String& Table)> Reveal;

    // The definition as the server sent it; what Copy copies.
    const String& Definition() const { return FDefinition; }
    QPlainTextEdit* Text() const { return FText; }
    QLabel* Status() const { return FStatus; }
    QLineEdit* FindField() const { return FFind; }
    QListWidget* Keys() const { return FKeys; }
    QLabel* KeysLine() const { return FKeysLabel; }
    QPushButton* CopyButton() const { return FCopy; }
    TSqlHighlighter* Highlighter() const { return FHighlighter; }
    // Finds the find field's text after the cursor, from the top again at
    // the end; true when found.
    bool FindNext();

    // At most this much of a definition is shown; Copy copies all of it.
    static constexpr qsizetype kShownBytes = 1 << 20;

private:
    void AddKey(const TForeignKey& Key, bool Held);
    void SayOfKeys(const QString& Text);
    void Follow(QListWidgetItem* Item);
    void Copy();
    void PlaceBesideOwner(const QWidget& Owner);

    String FDatabase, FTable;
    String FDefinition;
    QLabel* FStatus;
    QPlainTextEdit* FText;
    QLineEdit* FFind;
    QPushButton* FCopy;
    QLabel* FKeysLabel;
    QListWidget* FKeys;
    TSqlHighlighter* FHighlighter;
};
