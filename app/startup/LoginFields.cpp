#include "app/startup/LoginFields.h"

#include <ostream>

namespace {

// A secret shows only whether it is given, and its length.
void Show(std::ostream& Out, const TLoginField& Field, const String& Value)
{
    if (Field.Secret() && !Value.empty())
        Out << "*** (" << Value.size() << " bytes)";
    else
        Out << '"' << Value << '"';
}

void Show(std::ostream& Out, const TLoginField&, std::uint32_t Value)
{
    Out << Value;
}

void Show(std::ostream& Out, const TLoginField&, TMySQLEncryption Mode)
{
    Out << EncryptionModeName(Mode);
}

// A value as its command-line option reads it; empty for none given.
std::string OptionText(const String& Value)
{
    return Value;
}

std::string OptionText(std::uint32_t Value)
{
    return Value == 0 ? std::string() : std::to_string(Value);
}

std::string OptionText(TMySQLEncryption Mode)
{
    return std::string(SslModeName(Mode));
}

} // namespace

std::vector<std::string> CommandLineOf(const TLoginDetails& Details)
{
    std::vector<std::string> Options;
    ForEachLoginField([&](const TLoginField& Field, const auto& Slots) {
        if (Field.Secret() || Field.Flag.Long.empty() || !Slots.Details)
            return;
        const std::string Value = OptionText(Details.*Slots.Details);
        if (!Value.empty())
            Options.push_back(std::string("--").append(Field.Flag.Long).append("=").append(Value));
    });
    return Options;
}

void DetailsFromDirect(const TMySQLDirectConnect& Direct, TLoginDetails& Details)
{
    ForEachLoginField([&](const TLoginField& Field, const auto& Slots) {
        if (!Slots.Details || !Slots.Direct)
            return;
        if (Field.Secret())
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

void PrintTo(const TLoginDetails& Details, std::ostream* Out)
{
    *Out << "{";
    ForEachLoginField([&](const TLoginField& Field, const auto& Slots) {
        if (!Slots.Details)
            return;
        *Out << Field.Name << " ";
        Show(*Out, Field, Details.*Slots.Details);
        *Out << ", ";
    });
    *Out << "LastAttemptFailed " << Details.LastAttemptFailed << ", FailureReason \"" << Details.FailureReason
         << "\"}";
}

void PrintTo(const TClientSettings& Settings, std::ostream* Out)
{
    *Out << "{";
    const char* Separator = "";
    ForEachLoginField([&](const TLoginField& Field, const auto& Slots) {
        if (!Slots.Client || !(Settings.*Slots.Client))
            return;
        *Out << Separator << Field.Name << " ";
        Show(*Out, Field, *(Settings.*Slots.Client));
        Separator = ", ";
    });
    *Out << "}";
}
