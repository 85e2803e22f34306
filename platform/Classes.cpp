#include "platform/Classes.h"

#include <algorithm>
#include <iterator>
#include <new>

void TPersistent::Assign(const TPersistent* Source)
{
    if (Source)
        Source->AssignTo(this);
    else
        AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) const
{
    Dest->AssignError(this);
}

void TPersistent::AssignError(const TPersistent* Source) const
{
    const std::string SourceName = Source ? std::string(Source->ClassName()) : "nil";
    throw EConvertError("Cannot assign a " + SourceName + " to a " + std::string(ClassName()));
}

TComponent::TComponent(TComponent* AOwner) : FOwner(AOwner)
{
    if (FOwner)
        FOwner->FComponents.push_back(this);
}

TComponent::~TComponent()
{
    // Read back() afresh each round: the deleted component erases itself from FComponents, which
    // would invalidate an iterator held across the delete.
    while (!FComponents.empty()) {
        TComponent* Last = FComponents.back();
        delete Last; // removes itself from FComponents
    }
    if (FOwner)
        FOwner->RemoveComponent(this);
}

TComponent* TComponent::FindComponent(std::string_view AName) const
{
    for (TComponent* C : FComponents)
        if (C->Name() == AName)
            return C;
    return nullptr;
}

void TComponent::RemoveComponent(TComponent* C)
{
    auto It = std::find(FComponents.begin(), FComponents.end(), C);
    if (It != FComponents.end())
        FComponents.erase(It);
}

void TStrings::BeginUpdate()
{
    if (FUpdateCount++ == 0)
        SetUpdateState(true);
}

void TStrings::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is ignored, so the count never goes negative.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        SetUpdateState(false);
}

void TStrings::AddStrings(std::vector<String>&& Strings)
{
    TUpdateGuard Batch(*this);
    for (String& S : Strings)
        Add(std::move(S));
}

void TStringList::AddStrings(std::vector<String>&& Strings)
{
    if (FItems.empty())
        FItems = std::move(Strings);
    else
        FItems.insert(FItems.end(), std::make_move_iterator(Strings.begin()), std::make_move_iterator(Strings.end()));
}

// Room that cannot be had is left to the appends, which grow the list as far
// as memory lets them.
void TStringList::Reserve(std::size_t More)
{
    try {
        if (More <= FItems.max_size() - FItems.size())
            FItems.reserve(FItems.size() + More);
    } catch (const std::bad_alloc&) {
    }
}

int TStringList::Add(String S)
{
    FItems.push_back(std::move(S));
    return Count() - 1;
}
