// Property table entries for settings read and written through a class's
// own getter and setter, so that setting a value also takes effect on the
// control (moves it, retitles the window, and so on).
#pragma once

#include "platform/Properties.h"
#include "platform/controls/Events.h"

#include <algorithm>
#include <array>
#include <type_traits>

namespace accessors {

template <class T> struct MethodOf;
template <class C, class R> struct MethodOf<R (C::*)() const> {
    using Class = C;
};
template <class C, class R> struct MethodOf<R (C::*)()> {
    using Class = C;
};
template <class C, class R, class A> struct MethodOf<R (C::*)(A)> {
    using Class = C;
    using Arg = std::decay_t<A>;
};

template <auto Get>
decltype(auto) Read(const TPersistent& O)
{
    return (static_cast<const typename MethodOf<decltype(Get)>::Class&>(O).*Get)();
}

template <auto Get, auto Set>
constexpr TPropInfo Value(std::string_view Name, TPropKind Kind, TStoredRule Stored, std::int64_t Default,
                          std::span<const std::string_view> EnumNames = {})
{
    using M = MethodOf<decltype(Set)>;
    return {.Name = Name,
            .Kind = Kind,
            .Stored = Stored,
            .Default = Default,
            .EnumNames = EnumNames,
            .Get = [](const TPersistent& O) { return props::ToStored(Read<Get>(O)); },
            .Set = [](TPersistent& O, const TStoredValue& V) {
                (static_cast<typename M::Class&>(O).*Set)(props::FromStored<typename M::Arg>(V));
            }};
}

template <auto Get, auto Set>
constexpr TPropInfo Text(std::string_view Name, TStoredRule Stored = TStoredRule::WhenNotEmpty)
{
    return Value<Get, Set>(Name, TPropKind::String, Stored, 0);
}

template <auto Get, auto Set>
constexpr TPropInfo Int32(std::string_view Name, TStoredRule Stored = TStoredRule::Always, std::int64_t Default = 0)
{
    return Value<Get, Set>(Name, TPropKind::Int32, Stored, Default);
}

template <auto Get, auto Set>
constexpr TPropInfo Enum(std::string_view Name, std::span<const std::string_view> Names,
                         TStoredRule Stored = TStoredRule::Always, std::int64_t Default = 0)
{
    return Value<Get, Set>(Name, TPropKind::Enum, Stored, Default, Names);
}

// An owned object, reached through a getter that returns a reference.
template <auto Get>
constexpr TPropInfo Object(std::string_view Name)
{
    using C = typename MethodOf<decltype(Get)>::Class;
    return {.Name = Name,
            .Kind = TPropKind::Object,
            .Object = [](TPersistent& O) -> TPersistent* { return &(static_cast<C&>(O).*Get)(); }};
}

// An event held in a public member; the description names a handler of the
// root component, which BindHandler (declared with the event types) binds.
template <auto Member>
constexpr TPropInfo Event(std::string_view Name)
{
    return {.Name = Name,
            .Kind = TPropKind::Event,
            .Bind = [](TPersistent& O, TComponent& Root, std::string_view Handler) {
                return BindHandler(Root, Handler, props::Field<Member>(O));
            }};
}

// A derived class's table: the base class's entries, then its own.
template <std::size_t N, std::size_t M>
constexpr std::array<TPropInfo, N + M> Join(const std::array<TPropInfo, N>& Base,
                                            const std::array<TPropInfo, M>& Own)
{
    std::array<TPropInfo, N + M> All{};
    std::copy(Base.begin(), Base.end(), All.begin());
    std::copy(Own.begin(), Own.end(), All.begin() + N);
    return All;
}

} // namespace accessors
