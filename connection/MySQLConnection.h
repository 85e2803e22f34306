// The connection component: settings, login and the four catalogue listings.
// The chief header of connection/: it brings what its callers need.
#pragma once

#include "connection/Listing.h"
#include "connection/NameDetails.h"
#include "connection/Settings.h"
#include "platform/Classes.h"
#include "platform/Properties.h"

#include <memory>
#include <vector>

class TRequestRunner;

// The session (client handle, socket, interruption) belongs to the
// component's request thread (RequestRunner.h), which alone calls the
// client library on it. The blocking calls below hand their work to that
// thread and wait for it. The settings are the owner's, read and written on
// its thread only.
class TMySQLConnection : public TComponent {
public:
    explicit TMySQLConnection(TComponent* AOwner);
    // Ends its requests, closes the client handle, if one is held (on the
    // request thread), and then pauses 500 ms.
    ~TMySQLConnection() override;

    TmyConnectionType ConnectionType = myDirectConnection;
    String LibraryPath = "c:\\mysql\\bin";
    TMySQLversion MySQLversion = mySQLver323;
    // The program that asks for an SSH key's passphrase when a tunnel needs
    // one; empty: ssh never asks (batch mode). Not a stored setting.
    String SshAskPass;

    TMySQLServerOption* ServerOption() const { return FServerOption.get(); }
    void SetServerOption(const TPersistent* Value) { FServerOption->Assign(Value); }
    // True from a successful login until the session ends: a listing that
    // failed because the connection is gone, a cancelled request, or
    // Disconnect.
    bool Connected() const;
    // Why the last Connect failed, in the client library's words
    // ("<errno>: <message>") or the program's own; empty after a successful
    // Connect and before any.
    String ConnectError() const;

    // Loads the client library, obtains a client handle, sets the connect
    // timeout and logs in. True on a successful login; while connected it
    // does nothing more. Once the session has ended it logs in again.
    bool Connect();
    // The same with Settings in place of the component's own.
    bool Connect(const TLoginSettings& Settings);
    // A copy of what a login needs from the settings as they are now.
    TLoginSettings LoginSettings() const;
    // Closes the client handle, if one is held; no longer connected.
    void Disconnect();

    // Each listing sends one statement and appends one name per row of the
    // result to List, in the server's order. It appends all of them or none:
    // a failure, or a result without the listing's column, leaves List as it
    // was. List is never cleared. A failure that ends the session (the
    // connection is gone, or no longer in step) closes the client handle.
    void ListDatabases(TStrings* List);
    void ListTables(const String& Database, TStrings* List);
    void ListColumns(const String& Database, const String& Table, TStrings* List);
    void ListIndexes(const String& Database, const String& Table, TStrings* List);
    // The same listings, which also append to Details what each row tells
    // of its name, one entry per name appended; Details gets nothing when
    // the result lacks any field that they read.
    void ListColumns(const String& Database, const String& Table, TStrings* List,
                     std::vector<TColumnDetails>* Details);
    void ListIndexes(const String& Database, const String& Table, TStrings* List,
                     std::vector<TIndexDetails>* Details);
    // Why the last listing failed; an empty Reason after one that did not.
    TFailure ListError() const;

    // The component's requests, which run on a thread of its own, so that
    // the caller never waits on the network (RequestRunner.h).
    TRequestRunner& Requests();

    // Another server without ending this session first: the candidate's
    // requests run on a thread and session of their own (made on first use)
    // while Requests' session stays as it is. AdoptCandidate makes the
    // candidate's the component's requests and ends the old session on its
    // own thread, without waiting for it; DropCandidate ends the candidate.
    // Neither may be called from within one of the candidate's Done.
    TRequestRunner& Candidate();
    bool HasCandidate() const { return FCandidate != nullptr; }
    void AdoptCandidate();
    void DropCandidate();

    std::string_view ClassName() const override { return "TMySQLConnection"; }
    TPropTable Published() const override;

private:
    // Lists Request on the request thread and appends what came of it to
    // List and the details, on the caller's thread.
    void List(const TListingRequest& Request, TStrings* List, std::vector<TColumnDetails>* Columns,
              std::vector<TIndexDetails>* Indexes);

    std::unique_ptr<TMySQLServerOption> FServerOption = std::make_unique<TMySQLServerOption>();
    std::unique_ptr<TRequestRunner> FRunner;
    std::unique_ptr<TRequestRunner> FCandidate;
    // Runners of sessions that were ended for another server: their threads
    // close their sessions and then wait, idle, to be stopped at the next
    // switch or with the component.
    std::vector<std::unique_ptr<TRequestRunner>> FRetired;
};
