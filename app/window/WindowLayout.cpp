#include "app/window/WindowLayout.h"

#include "app/startup/SettingsFile.h"
#include "platform/controls/FilterField.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <tuple>

namespace {

// The layout's keys in view.ini, and the format this program writes; a file
// of a later format is neither read nor changed.
constexpr int kFormat = 1;
const char* const kFormatKey = "window/Format";
const char* const kFillKey = "window/Fill";
const char* const kGeometryKey = "window/Geometry";
const char* const kColumnsKey = "window/Lists";
const char* const kRowsKey = "window/Rows";

// No size or share read from the file is larger.
constexpr int kLargest = 16384;
// A window smaller than this is not restored.
constexpr int kSmallest = 100;
// Below the tree, the status line's height and a margin above it.
constexpr int kBottomRoom = 34;
// A restored window shows at least this much of itself on some screen.
constexpr int kSeen = 50;

// What the window gains beyond its stored size: at first twice the gain,
// while the margin beside or below the stored controls shrinks to that of
// their other side, then the gain alone.
int Grown(int Gain, int Margin)
{
    return Gain + std::clamp(Gain, 0, std::max(Margin, 0));
}

// Total split into panes by Shares, Handle between two of them; the sizes
// add up to what the handles leave.
std::vector<int> Split(int Total, const std::vector<int>& Shares, int Handle)
{
    const std::int64_t Space = std::max<std::int64_t>(0, Total - Handle * std::int64_t(Shares.size() - 1));
    std::int64_t Sum = 0;
    for (int Share : Shares)
        Sum += Share;
    std::vector<int> Sizes;
    std::int64_t Before = 0, Cumulative = 0;
    for (int Share : Shares) {
        Cumulative += Share;
        const std::int64_t End = Sum > 0 ? (Space * Cumulative + Sum / 2) / Sum : 0;
        Sizes.push_back(int(End - Before));
        Before = End;
    }
    return Sizes;
}

QString Joined(const std::vector<int>& Values)
{
    QStringList Texts;
    for (int Value : Values)
        Texts << QString::number(Value);
    return Texts.join(QLatin1Char(' '));
}

// Count whole numbers from Least to kLargest, separated by spaces; none when
// the text is anything else.
std::optional<std::vector<int>> Numbers(const QVariant& Value, int Count, int Least)
{
    if (Value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QStringList Parts = Value.toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (Parts.size() != Count)
        return std::nullopt;
    std::vector<int> Result;
    for (const QString& Part : Parts) {
        bool Ok = false;
        const int Number = Part.toInt(&Ok);
        if (!Ok || Number < Least || Number > kLargest)
            return std::nullopt;
        Result.push_back(Number);
    }
    return Result;
}

QSplitter* NewSplitter(Qt::Orientation Orientation, QWidget* Parent, int Handle)
{
    auto* Splitter = new QSplitter(Orientation, Parent);
    Splitter->setHandleWidth(Handle);
    Splitter->setChildrenCollapsible(false);
    return Splitter;
}

// A pane of a splitter: it only marks where a control goes, and draws
// nothing.
QWidget* NewPane(QSplitter& Splitter)
{
    auto* Pane = new QWidget(&Splitter);
    Pane->setMinimumSize(1, 1);
    Splitter.addWidget(Pane);
    return Pane;
}

} // namespace

TWindowLayout::TWindowLayout(TForm& Form, std::array<TListBox*, 3> Lists, std::array<TButton*, 3> ListButtons,
                             TTreeView& Tree, TButton& Build)
    : FForm(Form), FLists(Lists), FListButtons(ListButtons), FTree(Tree), FBuild(Build),
      FClient(Form.ClientArea()),
      FStoredOuter(Form.Width(), Form.Height()), FFill(new QAction(QStringLiteral("&Fill the Window"), this))
{
    for (TControl* Control : std::initializer_list<TControl*>{Lists[0], Lists[1], Lists[2], ListButtons[0],
                                                              ListButtons[1], ListButtons[2], &Tree, &Build})
        FStored.push_back({Control, Control->Widget()->geometry()});
    const QRect First = Lists[0]->Widget()->geometry(), Second = Lists[1]->Widget()->geometry();
    const QRect TreeRect = Tree.Widget()->geometry();
    const int Handle = std::max(1, Second.x() - First.x() - First.width());
    for (TListBox* List : Lists)
        FColumnShares.push_back(std::max(1, List->Widget()->width()));
    FRowShares = {std::max(1, First.height()),
                  std::max(1, TreeRect.y() + TreeRect.height() - First.y() - First.height() - Handle)};

    FRows = NewSplitter(Qt::Vertical, FClient, Handle);
    FRows->setObjectName(QStringLiteral("TreeSplitter"));
    FColumns = NewSplitter(Qt::Horizontal, FRows, Handle);
    FColumns->setObjectName(QStringLiteral("ListSplitter"));
    FRows->addWidget(FColumns);
    NewPane(*FRows);
    for (int I = 0; I < 3; ++I)
        NewPane(*FColumns);
    FRows->lower(); // under the controls: only its handles, between them, are seen
    FRows->hide();
    QObject::connect(FRows, &QSplitter::splitterMoved, this, [this] { SplitterMoved(); });
    QObject::connect(FColumns, &QSplitter::splitterMoved, this, [this] { SplitterMoved(); });

    FFill->setCheckable(true);
    ReadSettings();
    QObject::connect(FFill, &QAction::toggled, this, [this](bool Checked) {
        SetFilled(Checked);
        Remember();
    });
    FClient->installEventFilter(this);
    Form.Widget()->installEventFilter(this);
}

TWindowLayout::~TWindowLayout()
{
    if (FFilled)
        Remember();
}

bool TWindowLayout::Say(const QString& Problem)
{
    FProblem = Problem;
    std::fprintf(stderr, "catalogue-browser: %s\n", Problem.toLocal8Bit().constData());
    return false;
}

bool TWindowLayout::eventFilter(QObject* Watched, QEvent* Event)
{
    if (!FFilled)
        return false;
    if (Watched == FClient && Event->type() == QEvent::Resize)
        Arrange();
    if (Watched == FForm.Widget() && Event->type() == QEvent::Close)
        Remember();
    return false;
}

void TWindowLayout::SetFilled(bool On)
{
    if (On == FFilled)
        return;
    FFilled = On;
    FFill->setChecked(On);
    FRows->setVisible(On);
    if (On)
        Arrange();
    else
        PutBack();
}

void TWindowLayout::Place(TControl& Control, const QRect& Rectangle)
{
    TFilterField* Filter = nullptr;
    if (auto* List = dynamic_cast<TListBox*>(&Control))
        Filter = List->FilterField();
    else if (auto* Tree = dynamic_cast<TTreeView*>(&Control))
        Filter = Tree->FilterField();
    if (Filter)
        Filter->PlaceView(Rectangle);
    else
        Control.Widget()->setGeometry(Rectangle);
}

void TWindowLayout::PutBack()
{
    for (const TPlaced& Placed : FStored)
        Place(*Placed.Control, Placed.Stored);
}

// The stored rectangles, grown with the client area beyond the size it has
// when the window has its stored size; at that size, the stored layout.
void TWindowLayout::Arrange()
{
    if (FArranging)
        return;
    FArranging = true;
    const auto Stored = [this](std::size_t I) { return FStored[I].Stored; };
    const QRect First = Stored(0), Last = Stored(2), Tree = Stored(6), Build = Stored(7);
    // The client area at the stored outer size: the outer size less what
    // the frame (and anything else about the client area) takes.
    const QSize Client = FClient->size();
    const QSize Base = FStoredOuter - (QSize(FForm.Width(), FForm.Height()) - Client);
    const int WidthGain = Client.width() - Base.width();
    const int HeightGain = Client.height() - Base.height();
    const int Handle = FColumns->handleWidth();
    const int TreeGap = std::max(0, Tree.y() - First.y() - First.height() - Handle);

    const QRect Region(First.x(), First.y(),
                       std::max(0, Last.x() + Last.width() - First.x() + Grown(WidthGain, Base.width() - Last.x() - Last.width() - First.x())),
                       std::max(0, Tree.y() + Tree.height() - First.y() +
                                       Grown(HeightGain, Base.height() - Tree.y() - Tree.height() - kBottomRoom)));
    const std::vector<int> Rows = Split(Region.height(), FRowShares, Handle);
    const std::vector<int> Columns = Split(Region.width(), FColumnShares, Handle);

    int X = Region.x();
    for (std::size_t I = 0; I < 3; ++I) {
        Place(*FLists[I], QRect(X, Region.y(), Columns[I], Rows[0]));
        const QRect Button = Stored(3 + I);
        Place(*FListButtons[I], QRect(X, Button.y(), Columns[I], Button.height()));
        X += Columns[I] + Handle;
    }
    const int TreeTop = Region.y() + Rows[0] + Handle + TreeGap;
    const int TreeWidth = std::max(0, Tree.width() + Grown(WidthGain, Base.width() - Build.x() - Build.width() - First.x()));
    Place(FTree, QRect(Tree.x(), TreeTop, TreeWidth, std::max(0, Rows[1] - TreeGap)));
    Place(FBuild, QRect(Tree.x() + TreeWidth + (Build.x() - Tree.x() - Tree.width()), TreeTop + (Build.y() - Tree.y()),
                        Build.width(), Build.height()));

    FRows->setGeometry(Region);
    FRows->setSizes(QList<int>(Rows.begin(), Rows.end()));
    FColumns->setSizes(QList<int>(Columns.begin(), Columns.end()));
    FArranging = false;
}

// A dragged splitter: its panes' sizes are the shares from now on.
void TWindowLayout::SplitterMoved()
{
    if (FArranging)
        return;
    const auto Shares = [](const QSplitter& Splitter) {
        std::vector<int> Result;
        for (int Size : Splitter.sizes())
            Result.push_back(std::clamp(Size, 1, kLargest));
        return Result;
    };
    FColumnShares = Shares(*FColumns);
    FRowShares = Shares(*FRows);
    Arrange();
}

// A layout of view.ini that is malformed in any part, or of a later format,
// is not used at all.
void TWindowLayout::ReadSettings()
{
    const QString Name = ViewSettingsFile();
    TSettingsFile File;
    if (!File.Load(Name)) {
        Say(QStringLiteral("The view file %1 is not used for the window's layout: %2.").arg(Name, File.Problem()));
        return;
    }
    if (!File.Found())
        return;
    QSettings& Settings = File.Settings();
    if (!Settings.contains(QLatin1String(kFormatKey)))
        return;
    const auto Unused = [&](const QString& Why) {
        Say(QStringLiteral("The window's layout in the view file %1 is not used: %2.").arg(Name, Why));
    };
    bool Ok = false;
    const int Format = Settings.value(QLatin1String(kFormatKey)).toString().toInt(&Ok);
    if (!Ok || Format < 1)
        return Unused(QStringLiteral("%1 is not a format number").arg(QLatin1String(kFormatKey)));
    if (Format > kFormat)
        return Unused(QStringLiteral("it is from a newer version of the program (format %1)").arg(Format));
    const QVariant Fill = Settings.value(QLatin1String(kFillKey), QStringLiteral("false"));
    if (Fill.typeId() != QMetaType::QString ||
        (Fill.toString() != QLatin1String("true") && Fill.toString() != QLatin1String("false")))
        return Unused(QStringLiteral("%1 is neither true nor false").arg(QLatin1String(kFillKey)));
    std::optional<std::vector<int>> Geometry, Columns, Rows;
    if (Settings.contains(QLatin1String(kGeometryKey))) {
        Geometry = Numbers(Settings.value(QLatin1String(kGeometryKey)), 4, -kLargest);
        if (!Geometry || (*Geometry)[2] < kSmallest || (*Geometry)[3] < kSmallest)
            return Unused(QStringLiteral("%1 is not a place and a size").arg(QLatin1String(kGeometryKey)));
    }
    for (auto [Key, Count, Result] : {std::tuple{kColumnsKey, 3, &Columns}, std::tuple{kRowsKey, 2, &Rows}}) {
        if (!Settings.contains(QLatin1String(Key)))
            continue;
        *Result = Numbers(Settings.value(QLatin1String(Key)), Count, 1);
        if (!*Result)
            return Unused(QStringLiteral("%1 is not %2 sizes").arg(QLatin1String(Key)).arg(Count));
    }
    if (Columns)
        FColumnShares = *Columns;
    if (Rows)
        FRowShares = *Rows;
    // The place and size are the filled window's: with it off the window
    // opens as the description lays it out.
    const bool Filled = Fill.toString() == QLatin1String("true");
    if (Geometry && Filled) {
        QRect Outer((*Geometry)[0], (*Geometry)[1], (*Geometry)[2], (*Geometry)[3]);
        bool Seen = false;
        for (const QScreen* Screen : QGuiApplication::screens()) {
            const QRect Shown = Screen->availableGeometry().intersected(Outer);
            Seen = Seen || (Shown.width() >= kSeen && Shown.height() >= kSeen);
        }
        if (!Seen) // off every screen: where the stored window is
            Outer.moveTo(FForm.Left(), FForm.Top());
        FForm.SetLeft(Outer.x());
        FForm.SetTop(Outer.y());
        FForm.SetWidth(Outer.width());
        FForm.SetHeight(Outer.height());
    }
    SetFilled(Filled);
}

void TWindowLayout::Remember()
{
    const QString Name = ViewSettingsFile();
    TSettingsFile File;
    if (!File.Load(Name)) {
        Say(QStringLiteral("The view file %1 is not written: %2.").arg(Name, File.Problem()));
        return;
    }
    QSettings& Settings = File.Settings();
    bool Ok = false;
    const int Format = Settings.value(QLatin1String(kFormatKey)).toString().toInt(&Ok);
    if (Ok && Format > kFormat) {
        Say(QStringLiteral("The view file %1 is not written: it is from a newer version of the program (format %2).")
                .arg(Name)
                .arg(Format));
        return;
    }
    std::vector<std::pair<const char*, QString>> Values = {
        {kFormatKey, QString::number(kFormat)},
        {kFillKey, FFilled ? QStringLiteral("true") : QStringLiteral("false")},
    };
    if (FFilled) {
        Values.push_back({kGeometryKey, Joined({FForm.Left(), FForm.Top(), FForm.Width(), FForm.Height()})});
        Values.push_back({kColumnsKey, Joined(FColumnShares)});
        Values.push_back({kRowsKey, Joined(FRowShares)});
    }
    bool Changed = false;
    for (const auto& [Key, Value] : Values) {
        const QVariant Old = Settings.value(QLatin1String(Key));
        if (Old.typeId() == QMetaType::QString && Old.toString() == Value)
            continue;
        Settings.setValue(QLatin1String(Key), Value);
        Changed = true;
    }
    if (Changed && !File.Save(Name))
        Say(QStringLiteral("The view file %1 could not be written: %2.").arg(Name, File.Problem()));
}
