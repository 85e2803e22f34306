/*
 * Holds the login settings a source gives, lays them over others, and parses the values written as
 * text. Merge and ApplyTo walk the login fields through ForEachLoginField and copy only what was
 * given, so an absent setting never overwrites one from an earlier source. The parsers write their
 * output only on success and otherwise put the reason in Why.
 */
#include "app/startup/ClientSettings.h"

#include "app/startup/LoginFields.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace {

// Decimal digits only: no sign, no blank, no base prefix.
bool ParseUnsigned(std::string_view Text, std::uint64_t Largest, std::uint64_t& Value)
{
    // Twenty digits are the most a 64-bit number can have; leading zeros count towards them, so
    // "0080" reads as 80.
    if (Text.empty() || Text.size() > 20)
        return false;
    Value = 0;
    for (const char C : Text) {
        if (C < '0' || C > '9')
            return false;
        Value = Value * 10 + std::uint64_t(C - '0');
        // Checked after every digit, so Value stays far below overflow for the limits passed here:
        // "65536" reaches 6553, then 65536, and is refused against 65535.
        if (Value > Largest)
            return false;
    }
    return true;
}

std::string Upper(std::string_view Text)
{
    std::string Result(Text);
    // Taken as unsigned char because toupper is undefined for negative values other than EOF.
    std::transform(Result.begin(), Result.end(), Result.begin(), [](unsigned char C) { return std::toupper(C); });
    return Result;
}

} // namespace

void TClientSettings::Merge(const TClientSettings& Later)
{
    ForEachLoginField([&](const TLoginField&, const auto& Slots) {
        // A field's Client slot is null where these settings have no member for it.
        if (Slots.Client && Later.*Slots.Client)
            this->*Slots.Client = Later.*Slots.Client;
    });
}

void TClientSettings::ApplyTo(TLoginDetails& Details) const
{
    ForEachLoginField([&](const TLoginField&, const auto& Slots) {
        if (Slots.Client && Slots.Details && this->*Slots.Client)
            Details.*Slots.Details = *(this->*Slots.Client);
    });
}

bool ParsePortNumber(std::string_view Text, std::uint32_t& Port, std::string& Why)
{
    std::uint64_t Value = 0;
    // Zero passes ParseUnsigned and is refused here, while ParseSeconds lets it through.
    if (!ParseUnsigned(Text, 65535, Value) || Value == 0) {
        Why = "a port is a number from 1 to 65535";
        return false;
    }
    Port = std::uint32_t(Value);
    return true;
}

bool ParseSeconds(std::string_view Text, std::uint32_t& Seconds, std::string& Why)
{
    std::uint64_t Value = 0;
    if (!ParseUnsigned(Text, std::numeric_limits<std::uint32_t>::max(), Value)) {
        Why = "a number of seconds from 0 to 4294967295";
        return false;
    }
    Seconds = std::uint32_t(Value);
    return true;
}

namespace {

// Read in both directions, by SslModeName and ParseSslMode, so a mode added here is known to both.
const struct {
    std::string_view Name;
    TMySQLEncryption Mode;
} kSslModes[] = {
    {"DISABLED", meOff},
    {"PREFERRED", mePreferred},
    {"REQUIRED", meRequired},
    {"VERIFY_IDENTITY", meVerifyServer},
};

} // namespace

std::string_view SslModeName(TMySQLEncryption Mode)
{
    for (const auto& Known : kSslModes)
        if (Known.Mode == Mode)
            return Known.Name;
    return "DISABLED";
}

bool ParseSslMode(std::string_view Text, TMySQLEncryption& Mode, std::string& Why)
{
    const std::string Name = Upper(Text);
    for (const auto& Known : kSslModes) {
        if (Name == Known.Name) {
            Mode = Known.Mode;
            return true;
        }
    }
    if (Name == "VERIFY_CA")
        Why = "VERIFY_CA is not a mode of this program, which checks the server's certificate and its host "
              "name together: use VERIFY_IDENTITY, or REQUIRED to check neither";
    else
        Why = "the mode is one of DISABLED, PREFERRED, REQUIRED, VERIFY_IDENTITY";
    return false;
}
