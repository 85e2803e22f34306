// Names and values as text of a statement: quoted so that the server reads
// each as the bytes it is, whatever they hold.
#pragma once

#include "mysql/ClientTypes.h"
#include "platform/Classes.h"

// A name between backquotes with every backquote in it doubled.
String QuotedIdentifier(const String& Name);

// Bytes as a hexadecimal string literal, X'6462'.
String HexLiteral(const String& Bytes);

// Value as a string literal in the escaping of the connection Handle: only
// the connection knows whether a backslash escapes (sql_mode) and which
// bytes make one character. Throws std::runtime_error where the library
// cannot escape it.
String StringLiteral(clientlib::MYSQL* Handle, const String& Value);
