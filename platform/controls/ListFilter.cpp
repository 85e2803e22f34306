#include "platform/controls/ListFilter.h"

#include "platform/controls/ListModel.h"

#include <algorithm>

namespace {

// Matching goes a block of candidates at a time, and looks at the clock
// after each: a block ends at this many names, or once its names hold this
// many bytes, so that a slice ends in time however long the names are.
constexpr std::size_t BlockNames = 4096;
constexpr std::size_t BlockBytes = 64 << 10;

} // namespace

TListFilter::TListFilter(TListModel& Model) : FModel(Model) {}

int TListFilter::RowOf(int Item) const
{
    const auto Found = std::lower_bound(FRows.begin(), FRows.end(), static_cast<std::uint32_t>(Item));
    return Found != FRows.end() && *Found == static_cast<std::uint32_t>(Item) ? static_cast<int>(Found - FRows.begin())
                                                                              : -1;
}

void TListFilter::SetText(const QString& Text)
{
    if (Text == FWanted.Text())
        return;
    FWanted = TNameFilter(Text);
    FWork.Stop();
    if (FWanted.SelectsAll())
        ShowEveryItem();
    else if (Text == FShown.Text())
        ItemsAnnounced(); // back to what shows: only arrived items are left to match
    else
        StartMatching(Hides() && FWanted.Narrows(FShown));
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

// The next candidates: rows first, then items.
TListFilter::TBlock TListFilter::NextBlock()
{
    TBlock Block;
    std::size_t Bytes = 0;
    const auto Take = [&](std::uint32_t Item) {
        Bytes += FModel.FItems[Item].size() + 32;
        ++Block.Count;
    };
    if (FNextRow < FFromRows) {
        Block.Rows = FRows.data() + FNextRow;
        while (FNextRow < FFromRows && Block.Count < BlockNames && Bytes < BlockBytes)
            Take(FRows[FNextRow++]);
        return Block;
    }
    const auto Announced = static_cast<std::uint32_t>(FModel.Announced());
    Block.First = FNextItem;
    while (FNextItem < Announced && Block.Count < BlockNames && Bytes < BlockBytes)
        Take(FNextItem++);
    return Block;
}

void TListFilter::MatchBlock(const TBlock& Block)
{
    for (std::size_t I = 0; I < Block.Count; ++I) {
        const std::uint32_t Item = Block.At(I);
        if (FWanted.Matches(FModel.FItems[Item]))
            FFound.push_back(Item);
    }
}

bool TListFilter::MatchSlice(const TSliceTime& Time)
{
    const bool Arrivals = FWanted.Text() == FShown.Text();
    for (TBlock Block = NextBlock(); Block.Count > 0; Block = NextBlock()) {
        MatchBlock(Block);
        if (!Time.Up())
            continue;
        if (Arrivals)
            ShowFound(); // arrived matches show as they are found
        return false;
    }
    ShowFound();
    return true;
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
    if (FModel.Filtered)
        FModel.Filtered(true);
}

void TListFilter::ShowEveryItem()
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
