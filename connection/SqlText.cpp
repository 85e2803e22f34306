/*
 * Builds pieces of statement text that carry their own quotes, so a caller adds none. Names and
 * raw bytes are quoted by rule alone, while a string value borrows the escaping of a live
 * connection.
 */
#include "connection/SqlText.h"

#include "mysql/mysql.h"

#include <stdexcept>

String QuotedIdentifier(const String& Name)
{
    String Quoted;
    Quoted.reserve(Name.size() + 2);
    Quoted += '`';
    for (char C : Name) {
        Quoted += C;
        if (C == '`')
            Quoted += '`';
    }
    Quoted += '`';
    return Quoted;
}

String HexLiteral(const String& Bytes)
{
    static const char Digits[] = "0123456789abcdef";
    String Literal = "X'";
    Literal.reserve(Bytes.size() * 2 + 3);
    for (const char C : Bytes) {
        // Where char is signed, a byte such as 0xE9 would be negative and index before Digits; as
        // unsigned it gives "e9".
        const auto Byte = static_cast<unsigned char>(C);
        Literal += Digits[Byte >> 4];
        Literal += Digits[Byte & 15];
    }
    return Literal + "'";
}

String StringLiteral(clientlib::MYSQL* Handle, const String& Value)
{
    using namespace clientlib;
    // The library's worst case doubles the bytes and adds a closing NUL: 3 bytes need room for 7.
    String Escaped(Value.size() * 2 + 1, '\0');
    unsigned long Length = 0;
    // No escaping without the connection's own.
    if (!mysql_real_escape_string)
        throw std::runtime_error("the client library has no mysql_real_escape_string to quote a value with");
    Length = mysql_real_escape_string(Handle, Escaped.data(), Value.c_str(), static_cast<unsigned long>(Value.size()));
    if (Length == static_cast<unsigned long>(-1))
        throw std::runtime_error("the client library could not quote a value");
    Escaped.resize(Length);
    return "'" + Escaped + "'";
}
