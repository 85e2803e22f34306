// The reference for every listing: the client library's own loop over the
// result (mysql_query, mysql_store_result, mysql_fetch_row), through the
// bound slots, touching each name and copying none.
#pragma once

#include "platform/Classes.h"

class TRawClient {
public:
    // Loads the client library at LibraryFile and logs in as root with an
    // empty password; with a CaFile, over an encrypted connection whose
    // server certificate must chain to it and name the host; with a Socket,
    // through that Unix socket in place of 127.0.0.1 at Port. Throws
    // std::runtime_error on failure; a refused statement's error names what
    // the server said.
    TRawClient(const String& LibraryFile, unsigned Port, const String& CaFile = {}, const String& Socket = {});
    ~TRawClient();
    TRawClient(const TRawClient&) = delete;
    TRawClient& operator=(const TRawClient&) = delete;

    // Runs Statement and walks field Column of every row; returns the rows.
    int List(const String& Statement, int Column);
    // The same, reading each row as it arrives (mysql_use_result); FirstRowMs:
    // the time from sending Statement to its first row.
    int Stream(const String& Statement, int Column, double& FirstRowMs);
    // Runs Statement and returns field Column of every row.
    std::vector<String> Values(const String& Statement, int Column);
    // Ends the session Id (KILL); false when it had ended already. A
    // session listed a moment ago may have logged out since.
    bool Kill(const String& Id);

private:
    // Runs Statement and stores its whole result, which the caller frees.
    void* StoredResult(const String& Statement);

    void* FHandle = nullptr;
};
