#include "app/startup/LoginFields.h"

void DetailsFromDirect(const TMySQLDirectConnect& Direct, TLoginDetails& Details)
{
    ForEachLoginField([&](const TLoginField& Field, const auto& Slots) {
        if (!Slots.Details || !Slots.Direct)
            return;
        if (Field.Secret)
            Details.*Slots.Details = {};
        else
            Details.*Slots.Details = Direct.*Slots.Direct;
    });
}

void DetailsToDirect(const TLoginDetails& Details, TMySQLDirectConnect& Direct)
{
    ForEachLoginField([&](const TLoginField&, const auto& Slots) {
        if (Slots.Details && Slots.Direct)
            Direct.*Slots.Direct = Details.*Slots.Details;
    });
}
