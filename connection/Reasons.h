// Why a login or a listing failed, in the client library's words or in the
// program's own.
#pragma once

#include "mysql/ClientTypes.h"
#include "platform/Classes.h"

#include <string_view>

// Text between curly quotes, as a reason names a file or a mode.
String Quoted(std::string_view Text);

// Why a load found no library at File.
String NotLoadedReason(const String& File);
// Why a login cannot go on: File has no entry point Entry.
String MissingEntryReason(const String& File, const char* Entry);
String OptionRefusedReason(std::string_view Option);

// The client library's own words for the last failed call on Handle,
// "<errno>: <message>", without Password wherever the message repeats it;
// empty when the library gives none.
String LibraryReason(clientlib::MYSQL* Handle, const String& Password);
// Text with each occurrence of Password, from left to right, replaced by
// "***"; Text itself when Password is empty.
String WithoutPassword(String Text, const String& Password);

// Whether a failure numbered ErrorNumber means that the session is over:
// the client library could not finish the exchange (its own errors, from
// 2000: the connection is gone, timed out, or no longer in step), or the
// server said it is ending the connection (shut down, killed, idle too
// long). A statement the server refused leaves the session as it was.
bool EndsTheSession(unsigned ErrorNumber);
