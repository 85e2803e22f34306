#include "platform/controls/NameFilter.h"

#include <algorithm>
#include <bit>
#include <type_traits>
#include <cstring>
#include <string.h> // memmem

namespace {

constexpr char32_t AnyRun = U'*';
constexpr char32_t AnyOne = U'?';
constexpr std::size_t npos = std::u32string::npos;

// A name up to this long is searched in place, a longer one folded into a
// copy first, where the library's search takes time in step with it.
constexpr std::size_t LongName = 256;

bool IsAscii(std::string_view Bytes)
{
    std::uint64_t Seen = 0;
    std::size_t I = 0;
    for (; I + 8 <= Bytes.size(); I += 8) {
        std::uint64_t Word;
        std::memcpy(&Word, Bytes.data() + I, 8);
        Seen |= Word;
    }
    for (; I < Bytes.size(); ++I)
        Seen |= static_cast<unsigned char>(Bytes[I]);
    return (Seen & 0x8080808080808080u) == 0;
}

// How Qt folds an ASCII character.
unsigned char FoldAscii(unsigned char C)
{
    return C >= 'A' && C <= 'Z' ? static_cast<unsigned char>(C + ('a' - 'A')) : C;
}

// The characters of Text, a surrogate pair as one.
std::u32string Characters(const QString& Text)
{
    std::u32string Result;
    Result.reserve(static_cast<std::size_t>(Text.size()));
    for (qsizetype I = 0; I < Text.size(); ++I) {
        const QChar C = Text[I];
        if (C.isHighSurrogate() && I + 1 < Text.size() && Text[I + 1].isLowSurrogate()) {
            Result.push_back(QChar::surrogateToUcs4(C, Text[I + 1]));
            ++I;
        } else {
            Result.push_back(C.unicode());
        }
    }
    return Result;
}

// A name as the filter compares it: decoded as drawn, then folded.
QString FoldedName(std::string_view Name)
{
    return QString::fromUtf8(Name.data(), static_cast<qsizetype>(Name.size())).toCaseFolded();
}

std::string Utf8(const QString& Text)
{
    const QByteArray Bytes = Text.toUtf8();
    return std::string(Bytes.constData(), static_cast<std::size_t>(Bytes.size()));
}

bool Contains(std::string_view Text, std::string_view Piece)
{
    return memmem(Text.data(), Text.size(), Piece.data(), Piece.size()) != nullptr;
}

// An ASCII name folded character by character, without a copy.
struct TAsciiText {
    std::string_view Bytes;
    std::size_t size() const { return Bytes.size(); }
    char32_t operator[](std::size_t I) const { return FoldAscii(static_cast<unsigned char>(Bytes[I])); }
};

// The only characters that Qt folds into ASCII: the long s (into s) and the
// Kelvin sign (into k). A name without them holds the folded ASCII of a
// text only where its own ASCII bytes do.
bool HasCharacterFoldingIntoAscii(std::string_view Name)
{
    return Name.find("\xc5\xbf") != std::string_view::npos || Name.find("\xe2\x84\xaa") != std::string_view::npos;
}

// Whether Bytes, ASCII folded, equal Folded.
bool EqualsFolded(const char* Bytes, std::string_view Folded)
{
    for (std::size_t I = 0; I < Folded.size(); ++I)
        if (FoldAscii(static_cast<unsigned char>(Bytes[I])) != static_cast<unsigned char>(Folded[I]))
            return false;
    return true;
}

constexpr std::uint64_t EveryByte = 0x0101010101010101u;
constexpr std::uint64_t HighBits = 0x8080808080808080u;

// Eight bytes of a name (fewer at its end, the rest zero), the first in the
// lowest byte.
std::uint64_t Word(const char* Bytes, std::size_t Count)
{
    std::uint64_t Result = 0;
    if (Count >= 8) {
        std::memcpy(&Result, Bytes, 8);
        if constexpr (std::endian::native == std::endian::big)
            Result = __builtin_bswap64(Result);
        return Result;
    }
    for (std::size_t I = 0; I < Count; ++I)
        Result |= std::uint64_t{static_cast<unsigned char>(Bytes[I])} << (8 * I);
    return Result;
}

enum class TFound { Yes, NoAndAscii, NoAndOther };

// Whether Name holds Needle (ASCII, folded, not empty), compared ASCII
// folded, and if not, whether Name is ASCII; one pass, a word at a time.
TFound SearchAscii(std::string_view Name, std::string_view Needle)
{
    const unsigned char First = static_cast<unsigned char>(Needle.front());
    const std::uint64_t Wanted = First * EveryByte;
    // Folds A-Z onto a-z, and no other byte onto a letter.
    const std::uint64_t Case = (First >= 'a' && First <= 'z' ? 0x20 : 0) * EveryByte;
    const std::size_t Last = Name.size() - Needle.size(); // where the last match may start
    std::uint64_t Seen = 0;
    for (std::size_t Base = 0; Base < Name.size(); Base += 8) {
        const std::uint64_t Bytes = Word(Name.data() + Base, Name.size() - Base);
        Seen |= Bytes;
        // A high bit in each byte equal to First; a few more above one that
        // is, which the comparison below turns down.
        const std::uint64_t Differ = (Bytes | Case) ^ Wanted;
        for (std::uint64_t Starts = (Differ - EveryByte) & ~Differ & HighBits; Starts != 0; Starts &= Starts - 1) {
            const std::size_t At = Base + static_cast<std::size_t>(__builtin_ctzll(Starts)) / 8;
            if (At <= Last && EqualsFolded(Name.data() + At, Needle))
                return TFound::Yes;
        }
    }
    return (Seen & HighBits) == 0 ? TFound::NoAndAscii : TFound::NoAndOther;
}

// SearchAscii for a name of any length.
TFound ContainsAscii(std::string_view Name, std::string_view Needle)
{
    if (Needle.size() > Name.size())
        return IsAscii(Name) ? TFound::NoAndAscii : TFound::NoAndOther;
    if (Name.size() <= LongName)
        return SearchAscii(Name, Needle);
    std::string Folded(Name);
    for (char& C : Folded)
        C = static_cast<char>(FoldAscii(static_cast<unsigned char>(C)));
    if (Contains(Folded, Needle))
        return TFound::Yes;
    return IsAscii(Name) ? TFound::NoAndAscii : TFound::NoAndOther;
}

// Whether Text begins or ends with Piece.
bool AtAnEnd(std::u32string_view Text, std::u32string_view Piece)
{
    return Text.starts_with(Piece) || Text.ends_with(Piece);
}

} // namespace

TNameFilter::TPart::TPart(std::u32string Chars) : FChars(std::move(Chars)), FWords((FChars.size() + 63) / 64)
{
    // Slot 0 holds the positions of `?`, which every character may take.
    std::vector<char32_t> Distinct;
    for (char32_t C : FChars)
        if (C != AnyOne)
            Distinct.push_back(C);
    std::sort(Distinct.begin(), Distinct.end());
    Distinct.erase(std::unique(Distinct.begin(), Distinct.end()), Distinct.end());
    for (std::uint32_t Slot = 1; Slot <= Distinct.size(); ++Slot) {
        const char32_t C = Distinct[Slot - 1];
        if (C < 128)
            FAsciiSlots[C] = Slot;
        else
            FOtherSlots.emplace_back(C, Slot);
    }
    FMasks.assign((Distinct.size() + 1) * FWords, 0);
    for (std::size_t At = 0; At < FChars.size(); ++At) {
        const std::uint64_t Bit = std::uint64_t{1} << (At % 64);
        const std::size_t Word = At / 64;
        if (FChars[At] != AnyOne) {
            FMasks[SlotOf(FChars[At]) * FWords + Word] |= Bit;
            continue;
        }
        for (std::size_t Slot = 0; Slot <= Distinct.size(); ++Slot)
            FMasks[Slot * FWords + Word] |= Bit;
    }
    for (unsigned char C = 0; FWords > 0 && C < 128; ++C)
        FByteMasks[C] = FMasks[SlotOf(FoldAscii(C)) * FWords];
}

std::uint32_t TNameFilter::TPart::SlotOf(char32_t C) const
{
    if (C < 128)
        return FAsciiSlots[C];
    const auto Found = std::lower_bound(FOtherSlots.begin(), FOtherSlots.end(), std::pair(C, std::uint32_t{0}));
    return Found != FOtherSlots.end() && Found->first == C ? Found->second : 0;
}

template <class TText>
bool TNameFilter::TPart::MatchesAt(const TText& Text, std::size_t At) const
{
    for (std::size_t I = 0; I < FChars.size(); ++I)
        if (FChars[I] != AnyOne && Text[At + I] != FChars[I])
            return false;
    return true;
}

// Bit-parallel search (shift-and): bit I of the state says that the first
// I+1 characters of the part end at the character just read.
template <class TText>
std::size_t TNameFilter::TPart::Find(const TText& Text, std::size_t From, std::size_t End) const
{
    const std::size_t Size = FChars.size();
    if (Size == 0)
        return From;
    if (End < From || End - From < Size)
        return npos;
    if constexpr (std::is_same_v<TText, TAsciiText>) {
        if (FWords == 1)
            return FindInAscii(Text.Bytes, From, End);
    }
    std::uint64_t Small[4] = {};
    std::vector<std::uint64_t> Large(FWords > 4 ? FWords : 0, 0);
    std::uint64_t* State = FWords > 4 ? Large.data() : Small;
    const std::uint64_t Last = std::uint64_t{1} << ((Size - 1) % 64);
    for (std::size_t I = From; I < End; ++I) {
        const std::uint64_t* Mask = &FMasks[SlotOf(Text[I]) * FWords];
        std::uint64_t Carry = 1;
        for (std::size_t W = 0; W < FWords; ++W) {
            const std::uint64_t Out = State[W] >> 63;
            State[W] = ((State[W] << 1) | Carry) & Mask[W];
            Carry = Out;
        }
        if (State[FWords - 1] & Last)
            return I + 1 - Size;
    }
    return npos;
}

// The same for a part of up to 64 characters in an ASCII name, a byte at a
// time and folded by the masks.
std::size_t TNameFilter::TPart::FindInAscii(std::string_view Bytes, std::size_t From, std::size_t End) const
{
    const std::uint64_t Last = std::uint64_t{1} << (FChars.size() - 1);
    std::uint64_t State = 0;
    for (std::size_t I = From; I < End; ++I) {
        State = ((State << 1) | 1) & FByteMasks[static_cast<unsigned char>(Bytes[I]) & 0x7f];
        if (State & Last)
            return I + 1 - FChars.size();
    }
    return npos;
}

TNameFilter::TNameFilter(const QString& Text)
    : FText(Text), FPattern(Text.contains(QLatin1Char('*')) || Text.contains(QLatin1Char('?'))),
      FFolded(Characters(Text.toCaseFolded())), FFoldedUtf8(Utf8(Text.toCaseFolded()))
{
    FAscii = std::all_of(FFolded.begin(), FFolded.end(), [](char32_t C) { return C < 128; });
    if (!FPattern)
        return;
    std::size_t Begin = 0;
    for (std::size_t At = 0; At <= FFolded.size(); ++At) {
        if (At < FFolded.size() && FFolded[At] != AnyRun)
            continue;
        FParts.emplace_back(FFolded.substr(Begin, At - Begin));
        Begin = At + 1;
    }
}

bool TNameFilter::Matches(std::string_view Name) const
{
    if (SelectsAll())
        return true;
    if (FPattern) {
        if (IsAscii(Name))
            return FAscii && MatchesFolded(TAsciiText{Name}); // an ASCII name folds to ASCII only
        return MatchesFolded(Characters(FoldedName(Name)));
    }
    if (FAscii) {
        // ASCII bytes decode as themselves, even beside a malformed sequence.
        const TFound Found = ContainsAscii(Name, FFoldedUtf8);
        if (Found != TFound::NoAndOther)
            return Found == TFound::Yes;
        if (!HasCharacterFoldingIntoAscii(Name))
            return false;
    } else if (IsAscii(Name)) {
        return false;
    }
    // UTF-8 is found whole characters at a time, as it synchronises itself.
    return Contains(Utf8(FoldedName(Name)), FFoldedUtf8);
}

// The text's parts in order: the first at the start of the name, the last
// at its end, each other one where it first occurs after the one before.
// Taking the earliest place for each leaves the most room for the rest.
template <class TText>
bool TNameFilter::MatchesFolded(const TText& Text) const
{
    const std::size_t Size = Text.size();
    const TPart& First = FParts.front();
    if (FParts.size() == 1)
        return Size == First.Size() && First.MatchesAt(Text, 0);
    const TPart& Last = FParts.back();
    if (Size < First.Size() + Last.Size() || !First.MatchesAt(Text, 0) || !Last.MatchesAt(Text, Size - Last.Size()))
        return false;
    std::size_t At = First.Size();
    const std::size_t End = Size - Last.Size();
    for (std::size_t I = 1; I + 1 < FParts.size(); ++I) {
        const std::size_t Found = FParts[I].Find(Text, At, End);
        if (Found == npos)
            return false;
        At = Found + FParts[I].Size();
    }
    return true;
}

bool TNameFilter::Narrows(const TNameFilter& Wider) const
{
    if (Wider.SelectsAll())
        return true;
    if (SelectsAll())
        return false;
    if (Wider.FPattern)
        return FPattern && Wider.FFolded.back() == AnyRun && std::u32string_view(FFolded).starts_with(Wider.FFolded);
    if (!FPattern)
        return AtAnEnd(FFolded, Wider.FFolded);
    // A pattern spans the whole name, so each of its runs without `?` is in
    // every name it selects.
    std::u32string_view Rest = FFolded;
    while (!Rest.empty()) {
        const std::size_t End = std::min(Rest.find(AnyRun), Rest.find(AnyOne));
        if (AtAnEnd(Rest.substr(0, End), Wider.FFolded))
            return true;
        Rest.remove_prefix(End == npos ? Rest.size() : End + 1);
    }
    return false;
}
