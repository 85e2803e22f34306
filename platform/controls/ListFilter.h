// The rows of a filtered list: the indexes of the items whose names match,
// in item order, as 32-bit numbers beside the unchanged items.
//
// A new text is matched a slice at a time, among the last matches alone when
// it narrows the text they were found with; the rows change to the new
// matches once all are found, and until then show the last ones. Items that
// arrive are matched as the list announces them, their matches appended.
#pragma once

#include "platform/controls/FilterCore.h"

#include <cstdint>
#include <vector>

class TListModel;

class TListFilter : public TFilterCore {
public:
    explicit TListFilter(TListModel& Model);

    int RowCount() const { return static_cast<int>(FRows.size()); }
    int ItemAt(int Row) const { return static_cast<int>(FRows[static_cast<std::size_t>(Row)]); }
    // The row of Item; -1 when it is not shown.
    int RowOf(int Item) const;

    // The list announced new items: they are matched too.
    void ItemsAnnounced();
    void ItemsCleared();

private:
    void ShowEveryName() override;
    void CatchUp() override { ItemsAnnounced(); }
    void StartMatching(bool Refine) override;
    bool MatchSlice(const TSliceTime& Time);
    void ShowFound();
    void MakeRoom();

    TListModel& FModel;
    std::vector<std::uint32_t> FRows; // while Hides()
    std::uint32_t FScanned = 0;       // the items the rows account for: the first FScanned

    // Matching, towards FWanted or of arrived items: the candidates are the
    // first FFromRows rows, then the items from FNextItem on.
    std::size_t FFromRows = 0;
    std::size_t FNextRow = 0;
    std::uint32_t FNextItem = 0;
    std::vector<std::uint32_t> FFound; // also, between matchings, room for the next
    QTimer FRoom; // makes room for the next matching once the event loop is idle
};
