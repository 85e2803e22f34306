// What the list filter and the tree filter share: the text the rows show and
// the one they are to show, matching a slice at a time with the clock read
// by the bytes of names looked at, and how a model holds its filter and
// changes its rows to new matches.
#pragma once

#include "platform/controls/NameFilter.h"
#include "platform/controls/SlicedWork.h"

#include <QAbstractItemModel>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

// Within a slice of matching: reads the clock only once it has seen this
// many bytes of names, so that a slice ends in time however long the names
// are, and costs nothing much when they are short.
class TReadClock {
public:
    explicit TReadClock(const TSliceTime& Time) : FTime(Time) {}
    // Counts a name of Bytes; whether the slice is to end now.
    bool Up(std::size_t Bytes)
    {
        FRead += Bytes + 32;
        if (FRead < BytesBetweenClocks)
            return false;
        FRead = 0;
        return FTime.Up();
    }

private:
    static constexpr std::size_t BytesBetweenClocks = 64 << 10;
    const TSliceTime& FTime;
    std::size_t FRead = 0;
};

// The steps of a new text, whatever the rows are made of.
class TFilterCore {
public:
    TFilterCore(const TFilterCore&) = delete;
    TFilterCore& operator=(const TFilterCore&) = delete;
    virtual ~TFilterCore() = default;

    // What the rows show, and what they are to show once matching is done.
    const TNameFilter& Shown() const { return FShown; }
    const TNameFilter& Wanted() const { return FWanted; }
    // Whether the rows leave names out; while not, every name is a row.
    bool Hides() const { return !FShown.SelectsAll(); }
    bool Busy() const { return FWork.Busy(); }

    // Drops the matching under way; a text that selects every name shows at
    // once, the text already shown only takes in what arrived since, and any
    // other is matched, among the rows alone when it narrows what they show.
    void SetText(const QString& Text);

protected:
    TFilterCore() = default;
    // FWanted selects every name: the rows are to show them all.
    virtual void ShowEveryName() = 0;
    // FWanted is the text shown: names that arrived since are matched.
    virtual void CatchUp() = 0;
    // Matches towards FWanted in FWork, among the rows alone when Refine.
    virtual void StartMatching(bool Refine) = 0;

    TNameFilter FShown;
    TNameFilter FWanted;
    TSlicedWork FWork;
};

// A model of TBase whose rows a TFilter chooses while a text is set.
template <class TBase, class TFilter>
class TFilteredModel : public TBase {
public:
    using TBase::TBase;

    // Shows only the names that match Text (see TNameFilter); an empty text
    // shows every one. Much to match is matched over several turns of the
    // event loop; the rows change once all its matches are found.
    void SetFilter(const QString& Text)
    {
        if (!FFilter && Text.isEmpty())
            return;
        if (!FFilter)
            FFilter = NewFilter();
        FFilter->SetText(Text);
        if (Text.isEmpty())
            FFilter.reset(); // its rows are every name: nothing is kept
    }
    // The text the rows show.
    QString FilterText() const { return FFilter ? FFilter->Shown().Text() : QString(); }
    // Whether matching is still going on.
    bool FilterBusy() const { return FFilter && FFilter->Busy(); }
    // Fires once the rows show what the filter selects: of a new text, or of
    // names that arrived.
    std::function<void(bool NewText)> Filtered;

protected:
    virtual std::unique_ptr<TFilter> NewFilter() = 0;
    bool Hiding() const { return FFilter && FFilter->Hides(); }

    // Runs Change, which gives the rows other entries. Each persistent index
    // follows its entry: KeyOf names the entry of an index before, IndexOf
    // gives that entry's index after (invalid where it is no longer shown).
    template <class TKeyOf, class TIndexOf>
    void ChangeRowsKeeping(const std::function<void()>& Change, const TKeyOf& KeyOf, const TIndexOf& IndexOf)
    {
        emit this->layoutAboutToBeChanged();
        const QModelIndexList Before = this->persistentIndexList();
        std::vector<decltype(KeyOf(QModelIndex()))> Keys;
        Keys.reserve(static_cast<std::size_t>(Before.size()));
        for (const QModelIndex& Index : Before)
            Keys.push_back(KeyOf(Index));
        Change();
        QModelIndexList After;
        After.reserve(Before.size());
        for (const auto& Key : Keys)
            After.append(IndexOf(Key));
        this->changePersistentIndexList(Before, After);
        emit this->layoutChanged();
    }

    std::unique_ptr<TFilter> FFilter; // only while a text is set
};
