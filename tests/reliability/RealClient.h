// The component and the window over the real client library, pointed at a server on this
// machine with a short connect timeout, so that a server that stops answering never holds a test.
#pragma once

#include "TestServer.h"
#include "tests/app/WindowTestSupport.h"

#include <memory>

inline constexpr unsigned kShortTimeOut = 2;  // seconds

inline void PointAt(TMySQLDirectConnect& Direct, unsigned Port)
{
    Direct.Port = Port;
    Direct.TimeOut = kShortTimeOut;
}

inline std::unique_ptr<TMySQLConnection> NewConnection(unsigned Port)
{
    auto C = std::make_unique<TMySQLConnection>(nullptr);
    C->LibraryPath = TestServer::ClientLibraryDir();
    TMySQLDirectConnect& Direct = *C->ServerOption()->DirectConnection();
    Direct.LibraryName = TestServer::ClientLibraryName();
    PointAt(Direct, Port);
    return C;
}

// The real window, its login prompt answered with the stored settings.
inline std::unique_ptr<TForm1> NewWindowOn(unsigned Port)
{
    auto W = NewWindow();
    PointAt(*W->MySQLConnection1->ServerOption()->DirectConnection(), Port);
    return W;
}
