// The filter field of a list or tree view. Typing a printable character in
// the view (or Ctrl+F) opens it, holding what was typed; a line under it
// says how much the filter hides, and so does the view's accessible
// description. While it is open the view gives the bottom of its rectangle
// to it; closed, the view has all of it again: nothing else ever moves.
//
// In the field, Up, Down, Page Up and Page Down move through the view,
// Enter does what a double click on the view's item would (by default it
// gives the focus back to the view), Ctrl+C with no text selected copies as
// the view does, and Escape clears the filter and closes the field, before
// any shortcut of the window can take it.
#pragma once

#include <QIcon>
#include <QAbstractItemView>
#include <QModelIndex>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;

class TFilterField : public QWidget {
public:
    // The most characters a filter text holds; no name is drawn longer.
    static constexpr int MaxLength = 256;

    // For View, which has its model already.
    explicit TFilterField(QAbstractItemView& View);
    ~TFilterField() override;

    bool IsOpen() const { return FOpen; }
    // The view it filters.
    QAbstractItemView* View() const { return FView; }
    QString Text() const;
    // The field's widgets, made now if they are not yet.
    QLineEdit& Edit();
    QLabel& Summary();

    // Opens the field, focused, with Typed added at the end of its text.
    void Open(const QString& Typed = {});
    // Clears the filter, closes the field and gives the view the focus.
    void Close();
    // Asks Summarize again what the line under the field says, while open.
    void Refresh();
    // Gives the view the rectangle Whole in its parent; while the field is
    // open it takes the bottom of it, as when it opened.
    void PlaceView(const QRect& Whole);

    // The text changed, "" too (also when the field closes).
    std::function<void(const QString& Text)> TextChanged;
    // What the line under the field says: how much the filter hides.
    std::function<QString()> Summarize;
    // Enter in the field.
    std::function<void()> Entered;
    // Keys the view keeps for itself although they type a character
    // (a tree's + and -, which open and close its nodes).
    std::function<bool(int Key)> ViewKeepsKey;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    bool ViewKey(QKeyEvent& Key);
    bool FieldKey(QKeyEvent& Key);
    bool FieldTakesShortcut(const QKeyEvent& Key) const;
    void Build();
    void Place();
    void CopyAsTheViewDoes();

    QPointer<QAbstractItemView> FView;
    QLineEdit* FEdit = nullptr; // made with FSummary by Build
    QLabel* FSummary = nullptr;
    QRect FViewGeometry; // the view's own, while the field takes part of it
    QString FViewDescription;
    bool FOpen = false;
    bool FBuildAsked = false; // on the view's first paint
};

// The clear button's icon, drawn in the palette's colours at any scale.
QIcon FilterClearIcon();

// "1,234 of 1,000,000", or that nothing of Total matches.
QString FilterSummary(long long Shown, long long Total);

// After a filter's new text (Filtered): View keeps its selected row while it
// shows, else selects First, the first match (none when it is invalid).
void SelectAMatch(QAbstractItemView& View, bool Filtered, const std::function<QModelIndex()>& First);
