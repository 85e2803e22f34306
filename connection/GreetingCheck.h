// Whether a server offers encryption, as its greeting says before any login
// is sent. MariaDB Connector/C, asked to encrypt without checking the
// certificate (MYSQL_OPT_SSL_ENFORCE), logs in unencrypted to a server that
// offers no encryption; so for encryption "Required" with that library the
// program first reads the server's greeting on a connection of its own,
// which sends nothing and is closed at once.
#pragma once

#include "connection/Settings.h"

#include <vector>

// Connects to Direct's Host and Port over TCP, reads the server's first
// packet and closes. Empty when that packet is a greeting that offers
// encryption (protocol 10 with CLIENT_SSL); else why the login is not sent,
// in the program's words. Each of the host's addresses is tried in turn,
// as the client library does, each within Direct.TimeOut seconds (0: no
// limit), and the greeting is read within as long again; each wait goes
// through WaitForSocket, so cancelling the request ends it. Reached, when
// given, gets the numeric address whose greeting was judged, so that the
// login can go to that very server.
String GreetingRefusal(const TMySQLDirectConnect& Direct, String* Reached = nullptr);
// The same over Addresses (numeric, tried in this order) in place of those
// that Direct.Host resolves to.
String GreetingRefusal(const TMySQLDirectConnect& Direct, const std::vector<String>& Addresses, String* Reached);
