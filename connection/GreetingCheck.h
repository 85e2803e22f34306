// Whether a server offers encryption, as its greeting says before any login
// is sent. MariaDB Connector/C, asked to encrypt without checking the
// certificate (MYSQL_OPT_SSL_ENFORCE), logs in unencrypted to a server that
// offers no encryption; so for encryption "Required" with that library the
// program first reads the server's greeting on a connection of its own,
// which sends nothing and is closed at once.
#pragma once

#include "connection/MySQLConnection.h"

// Connects to Direct's Host and Port over TCP, reads the server's first
// packet and closes. Empty when that packet is a greeting that offers
// encryption (protocol 10 with CLIENT_SSL); else why the login is not sent,
// in the program's words. Whatever the server sends, the check ends within
// Direct.TimeOut seconds (0: no limit) after the host name is resolved; each
// wait goes through WaitForSocket, so cancelling the request ends it.
String GreetingRefusal(const TMySQLDirectConnect& Direct);
