/*
 * Words the failures of a login or a listing, and tells from an error number whether the session
 * survives. The client library's message passes through WithoutPassword before it is returned.
 * What the library offers is read from globals and from entry points that may be null.
 */
#include "connection/Reasons.h"

#include "mysql/mysql.h"

#include <algorithm>
#include <iterator>

String Quoted(std::string_view Text)
{
    return "\u201C" + String(Text) + "\u201D";
}

String NotLoadedReason(const String& File)
{
    // The flag is global and not tied to File, so it must still be that of the failed load.
    if (!ClientLibFileFound)
        return "The client library " + Quoted(File) + " was not found.";
    return "The client library " + Quoted(File) + " could not be loaded.";
}

String MissingEntryReason(const String& File, const char* Entry)
{
    if (!ClientLibHandle) // the embedded mode, with no library loaded before
        return "No client library is loaded: the embedded-server mode loads none.";
    return "The client library " + Quoted(File) + " has no " + Entry + ", which logging in needs.";
}

String OptionRefusedReason(std::string_view Option)
{
    return "The client library refused the setting " + String(Option) + ".";
}

String LibraryReason(clientlib::MYSQL* Handle, const String& Password)
{
    using namespace clientlib;
    // With neither a number nor a message the reason is empty; 2013 without a message gives "2013:
    // ".
    const unsigned Number = mysql_errno ? mysql_errno(Handle) : 0;
    const char* Message = mysql_error ? mysql_error(Handle) : nullptr;
    if (Number == 0 && (!Message || !*Message))
        return {};
    return std::to_string(Number) + ": " + WithoutPassword(Message ? Message : "", Password);
}

// With the password "*", "a*b" becomes "a***b" and the search resumes at 4; resuming at 1 would
// never end.
String WithoutPassword(String Text, const String& Password)
{
    constexpr std::string_view Mask = "***";
    if (Password.empty())
        return Text;
    // The search goes on after each mask, which may hold the password again.
    for (std::size_t At = 0; (At = Text.find(Password, At)) != String::npos; At += Mask.size())
        Text.replace(At, Password.size(), Mask);
    return Text;
}

bool EndsTheSession(unsigned ErrorNumber)
{
    // ER_SERVER_SHUTDOWN, ER_ABORTING_CONNECTION, ER_NET_READ_ERROR and its
    // neighbours, ER_NEW_ABORTING_CONNECTION, MariaDB's ER_CONNECTION_KILLED
    // and MySQL's ER_CLIENT_INTERACTION_TIMEOUT.
    constexpr unsigned kServerEnds[] = {1053, 1152, 1158, 1159, 1160, 1161, 1184, 1927, 4031};
    // 2013 falls in this range and ends the session; 1064 meets neither test and leaves it open.
    if (ErrorNumber >= 2000 && ErrorNumber < 3000)
        return true;
    return std::find(std::begin(kServerEnds), std::end(kServerEnds), ErrorNumber) != std::end(kServerEnds);
}
