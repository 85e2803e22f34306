// The mysql_options calls that a login makes for the encryption settings,
// in the numbers of the bound client library's family.
#pragma once

#include "connection/Settings.h"
#include "mysql/ClientOptions.h"
#include "mysql/ClientTypes.h"

#include <vector>

// One mysql_options call: the option, and the value its argument points to.
struct TLoginOption {
    const TClientOption* Option;
    unsigned Value = 0; // UInt and Bool kinds
    String Text;        // Text kind
    const void* Function = nullptr; // Callback kind
};

// What a login with a library of Family does for Direct's encryption
// settings (nothing over the local socket). Must is true when the session
// has to be encrypted, so that the login checks it afterwards; CanCheck
// tells whether the bound library lets it check. CheckGreeting is true
// where the library would log in to a server that offers no encryption, so
// that the login goes through the program's relay, which first sees in the
// server's greeting that it does (EncryptionRelay.h). Empty Reason: the login goes on with Calls, in order,
// after the connect timeout. Else the library cannot honour the settings:
// Reason says why, in the program's words, and nothing is to be sent.
struct TEncryptionPlan {
    std::vector<TLoginOption> Calls;
    bool Must = false;
    bool CheckGreeting = false;
    String Reason;
};
TEncryptionPlan PlanEncryption(const TMySQLDirectConnect& Direct, TClientLibFamily Family, bool CanCheck);

// The mysql_options calls that make a session fail once the server has sent
// or taken nothing for Direct's ReadTimeOut, and, with MariaDB Connector/C,
// make the library wait on its socket through the program's wait function
// (Interruption.h), which a request may end from another thread or let wait
// as long as the server works. Made after the connect timeout, before the
// encryption settings; none for a library of unknown family, whose option
// numbers are not known.
std::vector<TLoginOption> PlanWaiting(const TMySQLDirectConnect& Direct, TClientLibFamily Family);

// The mysql_options calls that keep a login to what it may send, made at
// every login after the encryption settings: no local file is ever offered
// to the server (MYSQL_OPT_LOCAL_INFILE), and with MariaDB Connector/C only
// the login methods of LoginMethods(Direct) are allowed. None for a library
// of unknown family.
std::vector<TLoginOption> PlanLoginLimits(const TMySQLDirectConnect& Direct, TClientLibFamily Family);
// The login methods that a login with Direct allows, comma-separated: those
// that never send the password (challenge and response); those that may
// send it to a key the server gave, or as typed over encryption, only where
// the session is sure to be encrypted or is the local socket; and those
// that send it as typed only where the server's certificate is checked or
// over the local socket.
String LoginMethods(const TMySQLDirectConnect& Direct);
// Why a login was refused where the client library refused the method that
// the server asked for (its error CR_PLUGIN_NOT_ALLOWED, whose message is
// Message), in the program's words; empty for any other error.
String MethodRefusedReason(const TMySQLDirectConnect& Direct, unsigned Error, std::string_view Message);
