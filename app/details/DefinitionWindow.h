// A table's or view's definition, as the server states it (SHOW CREATE
// TABLE / SHOW CREATE VIEW), read-only in a fixed font, with copy and find
// (Ctrl+F); and its foreign keys both ways, each a link that shows the
// other table in the schema tree.
#pragma once

#include "connection/Listing.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;

class TDefinitionWindow : public QWidget {
public:
    // A window of its own over Owner, deleted when closed.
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

    String FDatabase, FTable;
    String FDefinition;
    QLabel* FStatus;
    QPlainTextEdit* FText;
    QLineEdit* FFind;
    QPushButton* FCopy;
    QLabel* FKeysLabel;
    QListWidget* FKeys;
};
