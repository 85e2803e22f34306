#include "platform/controls/ListFilter.h"

#include "platform/controls/ListModel.h"

#include <algorithm>

TListFilter::TListFilter(TListModel& Model) : FModel(Model)
{
    FRoom.setSingleShot(true);
    FRoom.setInterval(0);
    QObject::connect(&FRoom, &QTimer::timeout, [this] { MakeRoom(); });
}

int TListFilter::RowOf(int Item) const
{
    const auto Found = std::lower_bound(FRows.begin(), FRows.end(), static_cast<std::uint32_t>(Item));
    return Found != FRows.end() && *Found == static_cast<std::uint32_t>(Item) ? static_cast<int>(Found - FRows.begin())
                                                                              : -1;
}

void TListFilter::ItemsAnnounced()
{
    if (FWork.Busy() || !Hides() || FScanned == static_cast<std::uint32_t>(FModel.Announced()))
        return; // matching towards a new text takes them in
    FFromRows = 0;
    FNextRow = 0;
    FNextItem = FScanned;
    FFound.clear();
    FWork.Start([this](const TSliceTime& Time) { return MatchSlice(Time); });
}

void TListFilter::ItemsCleared()
{
    FWork.Stop();
    FRows = {};
    FFound = {};
    FScanned = 0;
    FShown = FWanted; // nothing is left to match
}

// Narrowing: the candidates are the rows, then the items that arrived after
// them. Else every item announced.
void TListFilter::StartMatching(bool Refine)
{
    FFromRows = Refine ? FRows.size() : 0;
    FNextRow = 0;
    FNextItem = Refine ? FScanned : 0;
    // As many as could match: the last rows' room is used again, since fresh
    // memory costs a page fault per 4 KB the first time it is written.
    FFound.clear();
    FFound.reserve(FFromRows + (static_cast<std::size_t>(FModel.Announced()) - FNextItem));
    FWork.Start([this](const TSliceTime& Time) { return MatchSlice(Time); });
}

// The rows first, then the items; the clock is read now and then.
bool TListFilter::MatchSlice(const TSliceTime& Time)
{
    TReadClock Clock(Time);
    // Whether it is time to end the slice, after matching Item.
    const auto Match = [&](std::uint32_t Item) {
        const String& Name = FModel.FItems[Item];
        if (FWanted.Matches(Name))
            FFound.push_back(Item);
        return Clock.Up(Name.size());
    };
    bool Up = false;
    while (!Up && FNextRow < FFromRows)
        Up = Match(FRows[FNextRow++]);
    const auto Announced = static_cast<std::uint32_t>(FModel.Announced());
    while (!Up && FNextItem < Announced)
        Up = Match(FNextItem++);
    if (Up && FWanted.Text() != FShown.Text())
        return false;
    ShowFound(); // arrived matches show as they are found
    return !Up;
}

// Arrived items' matches go after the rows; a new text's matches replace
// them. Rows that stay the same are changed without a word to the view.
void TListFilter::ShowFound()
{
    if (FWanted.Text() == FShown.Text()) {
        if (!FFound.empty())
            FModel.AppendRows([this] { FRows.insert(FRows.end(), FFound.begin(), FFound.end()); },
                              static_cast<int>(FFound.size()));
        FFound.clear();
        FScanned = FNextItem;
        if (FModel.Filtered)
            FModel.Filtered(false);
        return;
    }
    const bool Same = Hides() ? FFound == FRows : FFound.size() == static_cast<std::size_t>(FModel.Announced());
    auto Show = [this] {
        FRows.swap(FFound); // the old rows' room is kept for the next matching
        FShown = FWanted;
        FScanned = static_cast<std::uint32_t>(FModel.Announced());
    };
    if (Same)
        Show();
    else
        FModel.ChangeRows(Show);
    FRoom.start();
    if (FModel.Filtered)
        FModel.Filtered(true);
}

// Fresh memory costs a page fault per 4 KB the first time it is written: the
// room for the next matching is written once now, while nothing waits for
// it, rather than during the next keystroke. With the rows, it is at most 8
// bytes a name.
void TListFilter::MakeRoom()
{
    const auto Items = static_cast<std::size_t>(FModel.Announced());
    if (FWork.Busy() || !Hides() || FFound.capacity() >= Items)
        return;
    FFound.resize(Items);
    FFound.clear();
}

void TListFilter::ShowEveryName()
{
    auto Show = [this] {
        FRows = {};
        FShown = FWanted;
        FScanned = 0;
    };
    if (Hides())
        FModel.ChangeRows(Show);
    else
        Show();
    if (FModel.Filtered)
        FModel.Filtered(true);
}
