// Which names a filter text selects. A text without `*` or `?` selects the
// names that contain it; a text with either is a pattern over the whole name,
// `*` standing for any run of characters and `?` for one character. Every
// other character stands for itself. Both sides are compared case-folded, as
// Qt folds them, the name decoded from UTF-8 as it is drawn (a malformed
// sequence as a replacement character); the names themselves never change.
//
// A name of ASCII only is matched on its bytes, with the same outcome as
// decoding and folding it. The work for one name grows with its length and
// the text's, never with their product, but for a pattern: with the name's
// length times its longest run between two `*`, in steps of 64 characters.
#pragma once

#include "platform/Classes.h"

#include <QString>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

class TNameFilter {
public:
    TNameFilter() = default; // selects every name
    explicit TNameFilter(const QString& Text);

    const QString& Text() const { return FText; }
    bool SelectsAll() const { return FText.isEmpty(); }
    bool Matches(std::string_view Name) const;
    // Whether every name this filter selects is one that Wider selects, so
    // that this filter finds all its names among Wider's. Recognises what
    // typing does: a text grown at either end, a pattern grown after a `*`.
    bool Narrows(const TNameFilter& Wider) const;

private:
    // A run of the text between two `*`: `?` in it stands for any character.
    class TPart {
    public:
        explicit TPart(std::u32string Chars);
        std::size_t Size() const { return FChars.size(); }
        template <class TText>
        bool MatchesAt(const TText& Text, std::size_t At) const;
        // Where the part first occurs whole in Text between From and End;
        // npos when it does not.
        template <class TText>
        std::size_t Find(const TText& Text, std::size_t From, std::size_t End) const;

    private:
        std::uint32_t SlotOf(char32_t C) const;
        std::size_t FindInAscii(std::string_view Bytes, std::size_t From, std::size_t End) const;

        std::u32string FChars;
        std::size_t FWords;
        // Per slot, a bit per position where its character may stand;
        // slot 0 is every character the part does not hold.
        std::vector<std::uint64_t> FMasks;
        std::array<std::uint32_t, 128> FAsciiSlots{};
        std::array<std::uint64_t, 128> FByteMasks{}; // the first word's mask of each ASCII byte, folded
        std::vector<std::pair<char32_t, std::uint32_t>> FOtherSlots; // sorted
    };

    template <class TText>
    bool MatchesFolded(const TText& Text) const;

    QString FText;
    bool FPattern = false;
    bool FAscii = false;       // the folded text is ASCII only
    std::u32string FFolded;    // the folded text, a character each
    std::string FFoldedUtf8;   // the same in UTF-8
    std::vector<TPart> FParts; // a pattern's runs between `*`
};
