// Published properties: one table per class that names each setting, its
// kind, how it is stored and how to read and write it. Reading, writing and
// copying stored descriptions all walk these tables.
#pragma once

#include "platform/Classes.h"

#include <cstdint>
#include <type_traits>
#include <variant>

// An identifier in a stored description: an enumeration value or the name
// of an event handler.
struct TIdent {
    String Name;
    bool operator==(const TIdent&) const = default;
};

// A value as it stands in a stored description.
using TStoredValue = std::variant<TIdent, String, std::int64_t, bool>;

enum class TPropKind : std::uint8_t {
    String,  // quoted text
    UInt32,  // integer 0..4294967295
    Int32,   // integer -2147483648..2147483647
    Boolean, // False or True
    Enum,    // identifier out of EnumNames
    Object,  // an owned object; its settings are stored under Name + "."
    Event,   // identifier naming a handler of the root component
};

enum class TStoredRule : std::uint8_t {
    Always,
    WhenNotEmpty,   // strings: only when not empty
    WhenNotDefault, // integers, booleans, enumerations: only when not Default
    Never,          // read when present, never written (secrets)
};

struct TPropInfo {
    std::string_view Name;
    TPropKind Kind;
    TStoredRule Stored = TStoredRule::Always;
    std::int64_t Default = 0;                 // for WhenNotDefault
    std::span<const std::string_view> EnumNames = {}; // ordinal order

    // Value kinds. Get returns the value and Set receives it already checked
    // against the kind: String as String, the integer kinds and Enum (its
    // ordinal) as std::int64_t, Boolean as bool.
    TStoredValue (*Get)(const TPersistent&) = nullptr;
    void (*Set)(TPersistent&, const TStoredValue&) = nullptr;
    // Object kind: the owned object that a dotted path leads into.
    TPersistent* (*Object)(TPersistent&) = nullptr;
    // Event kind: binds the handler named Handler of Root; false when Root
    // has no such handler.
    bool (*Bind)(TPersistent& Obj, TComponent& Root, std::string_view Handler) = nullptr;
};

// Finds a property of Obj's class by name; null when there is none.
const TPropInfo* FindProperty(const TPersistent& Obj, std::string_view Name);

// Table builders for settings held in public data members.
namespace props {

template <class T> struct MemberOf;
template <class C, class M> struct MemberOf<M C::*> {
    using Class = C;
    using Type = M;
};

template <auto Member>
auto& Field(TPersistent& O)
{
    return static_cast<typename MemberOf<decltype(Member)>::Class&>(O).*Member;
}

template <auto Member>
const auto& Field(const TPersistent& O)
{
    return static_cast<const typename MemberOf<decltype(Member)>::Class&>(O).*Member;
}

// A value in the form that Get returns and Set receives: text and booleans
// as they are, integers and enumerations as std::int64_t.
template <class T>
TStoredValue ToStored(const T& V)
{
    if constexpr (std::is_same_v<T, String> || std::is_same_v<T, bool>)
        return V;
    else
        return static_cast<std::int64_t>(V);
}

template <class T>
T FromStored(const TStoredValue& V)
{
    if constexpr (std::is_same_v<T, String> || std::is_same_v<T, bool>)
        return std::get<T>(V);
    else
        return static_cast<T>(std::get<std::int64_t>(V));
}

// A setting held in the data member Member, of the given kind.
template <auto Member>
constexpr TPropInfo Value(std::string_view Name, TPropKind Kind, TStoredRule Stored, std::int64_t Default,
                          std::span<const std::string_view> EnumNames = {})
{
    using T = typename MemberOf<decltype(Member)>::Type;
    return {Name, Kind, Stored, Default, EnumNames,
            [](const TPersistent& O) { return ToStored(Field<Member>(O)); },
            [](TPersistent& O, const TStoredValue& V) { Field<Member>(O) = FromStored<T>(V); }};
}

template <auto Member>
constexpr TPropInfo Text(std::string_view Name, TStoredRule Stored = TStoredRule::WhenNotEmpty)
{
    return Value<Member>(Name, TPropKind::String, Stored, 0);
}

template <auto Member>
constexpr TPropInfo UInt32(std::string_view Name, TStoredRule Stored = TStoredRule::Always, std::int64_t Default = 0)
{
    return Value<Member>(Name, TPropKind::UInt32, Stored, Default);
}

template <auto Member>
constexpr TPropInfo Int32(std::string_view Name, TStoredRule Stored = TStoredRule::Always, std::int64_t Default = 0)
{
    return Value<Member>(Name, TPropKind::Int32, Stored, Default);
}

template <auto Member>
constexpr TPropInfo Boolean(std::string_view Name, TStoredRule Stored = TStoredRule::Always, bool Default = false)
{
    return Value<Member>(Name, TPropKind::Boolean, Stored, Default);
}

// An enumeration stored by identifier; Get and Set carry the ordinal as an
// integer, and Names maps ordinals to identifiers.
template <auto Member>
constexpr TPropInfo Enum(std::string_view Name, std::span<const std::string_view> Names,
                         TStoredRule Stored = TStoredRule::Always, std::int64_t Default = 0)
{
    return Value<Member>(Name, TPropKind::Enum, Stored, Default, Names);
}

} // namespace props
