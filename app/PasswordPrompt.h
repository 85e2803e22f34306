// Asks for the password of a connection before an attempt to connect.
#pragma once

#include "platform/Classes.h"

#include <cstdint>
#include <functional>

// Returns false when the user cancels; then no attempt is made. Password is
// written only on true.
using TPasswordPrompt =
    std::function<bool(const String& User, const String& Host, std::uint32_t Port, String& Password)>;

// A modal prompt with the text hidden as it is typed; it names user, host and
// port so the user knows which login it is for.
bool AskPassword(const String& User, const String& Host, std::uint32_t Port, String& Password);
