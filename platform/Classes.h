// Object model of the program: persistent objects with Assign, components
// with ownership, and ordered string lists.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Names, settings and messages are 8-bit byte strings; no conversion is ever
// applied to them. Empty and missing are the same.
using String = std::string;

struct TPropInfo;
class TPersistent;
// The root of the object model, as event senders see it.
using TObject = TPersistent;
using TPropTable = std::span<const TPropInfo>;

// Raised by Assign when the source is missing or of an unrelated class.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TPersistent {
public:
    virtual ~TPersistent() = default;
    TPersistent() = default;
    TPersistent(const TPersistent&) = delete;
    TPersistent& operator=(const TPersistent&) = delete;

    // Copies Source into this object. The base asks Source to assign itself
    // to this object; a missing source ends in EConvertError.
    virtual void Assign(const TPersistent* Source);

    virtual std::string_view ClassName() const = 0;

    // The published settings of the object's class, in declaration order.
    virtual TPropTable Published() const { return {}; }

protected:
    // Overridden by a class that can copy itself into another class.
    virtual void AssignTo(TPersistent* Dest) const;
    // Raises "Cannot assign a <Source> to a <this>".
    [[noreturn]] void AssignError(const TPersistent* Source) const;
};

// A component has a name and an owner; destroying an owner destroys every
// component it owns, the most recently added first.
class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;

    TComponent* Owner() const { return FOwner; }
    const String& Name() const { return FName; }
    void SetName(String AName) { FName = std::move(AName); }

    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int Index) const { return FComponents.at(Index); }
    TComponent* FindComponent(std::string_view AName) const;

    // Called once after the component's stored settings have been applied.
    virtual void Loaded() {}

    // Where a component that is not a control sits on its owner's design;
    // stored as Left and Top, no effect at run time.
    std::int32_t DesignLeft = 0;
    std::int32_t DesignTop = 0;

private:
    void RemoveComponent(TComponent* C);

    TComponent* FOwner;
    String FName;
    std::vector<TComponent*> FComponents;
};

// An ordered list of strings. Listings append to any TStrings; a batch of
// appends between BeginUpdate and EndUpdate may be delivered by a control
// as one insertion when the outermost EndUpdate runs.
class TStrings : public TPersistent {
public:
    virtual int Count() const = 0;
    virtual const String& Get(int Index) const = 0;
    // Appends S as the last item and returns its index.
    virtual int Add(String S) = 0;
    // Appends every string of Strings, in order, as one batch.
    virtual void AddStrings(std::vector<String>&& Strings);
    virtual void Clear() = 0;
    // Makes room for More strings to come, where the list can; a hint only.
    virtual void Reserve(std::size_t /*More*/) {}

    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return FUpdateCount > 0; }

protected:
    // Called when the first BeginUpdate starts a batch (true) and when the
    // last EndUpdate ends it (false).
    virtual void SetUpdateState(bool /*Updating*/) {}

private:
    int FUpdateCount = 0;
};

// Holds a TStrings in update state for the life of the guard.
class TUpdateGuard {
public:
    explicit TUpdateGuard(TStrings& S) : FStrings(S) { FStrings.BeginUpdate(); }
    ~TUpdateGuard() { FStrings.EndUpdate(); }
    TUpdateGuard(const TUpdateGuard&) = delete;
    TUpdateGuard& operator=(const TUpdateGuard&) = delete;

private:
    TStrings& FStrings;
};

class TStringList : public TStrings {
public:
    std::string_view ClassName() const override { return "TStringList"; }
    int Count() const override { return static_cast<int>(FItems.size()); }
    const String& Get(int Index) const override { return FItems.at(Index); }
    int Add(String S) override;
    void AddStrings(std::vector<String>&& Strings) override;
    void Clear() override { FItems.clear(); }
    void Reserve(std::size_t More) override;
    const std::vector<String>& Items() const { return FItems; }
    // Hands the strings over and leaves the list empty.
    std::vector<String> Extract() { return std::exchange(FItems, {}); }

private:
    std::vector<String> FItems;
};
