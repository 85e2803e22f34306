// "Fill the Window": the three lists share the window's width and the tree
// the height below them, with splitters between them; off, every control is
// at its stored place and size whatever the window's size. The choice, the
// window's place and size and the splitters' positions are kept in view.ini.
#pragma once

#include "platform/controls/Button.h"
#include "platform/controls/Form.h"
#include "platform/controls/ListBox.h"
#include "platform/controls/TreeView.h"

#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <vector>

class QAction;
class QSplitter;
class QWidget;

class TWindowLayout : public QObject {
public:
    // The controls as the stored description placed them.
    TWindowLayout(TForm& Form, std::array<TListBox*, 3> Lists, std::array<TButton*, 3> ListButtons, TTreeView& Tree,
                  TButton& Build);
    // Keeps what changed while the window filled.
    ~TWindowLayout() override;

    // Checkable, off unless view.ini says it was on.
    QAction& FillAction() const { return *FFill; }
    bool Filled() const { return FFilled; }
    // Why view.ini's layout was not used or could not be written; empty
    // when it was.
    const QString& Problem() const { return FProblem; }

    // The splitter between the lists, and the one between them and the tree
    // (shown while the window fills).
    QSplitter& ListSplitter() const { return *FColumns; }
    QSplitter& TreeSplitter() const { return *FRows; }

    // Writes the choice, the window's place and size and the splitters'
    // positions to view.ini where they differ from what it holds.
    void Remember();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    struct TPlaced {
        TControl* Control;
        QRect Stored;
    };

    void SetFilled(bool On);
    void Arrange();
    void PutBack();
    void Place(TControl& Control, const QRect& Rectangle);
    void SplitterMoved();
    void ReadSettings();
    bool Say(const QString& Problem);

    TForm& FForm;
    std::array<TListBox*, 3> FLists;
    std::array<TButton*, 3> FListButtons;
    TTreeView& FTree;
    TButton& FBuild;
    std::vector<TPlaced> FStored;
    QWidget* FClient; // the controls' parent: the client area
    QSize FStoredOuter;
    QAction* FFill;
    QSplitter* FRows = nullptr;    // owned by the window's widget, which outlives this
    QSplitter* FColumns = nullptr; // the first of FRows' panes
    // The splitters' panes as shares of their length; the stored layout's
    // sizes unless dragged or read.
    std::vector<int> FColumnShares;
    std::vector<int> FRowShares;
    bool FFilled = false;
    bool FArranging = false;
    QString FProblem;
};
