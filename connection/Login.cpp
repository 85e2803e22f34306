// Loading the client library and logging in.
#include "connection/Session.h"

#include "connection/Interruption.h"
#include "connection/LoginOptions.h"
#include "connection/Reasons.h"
#include "mysql/mysql.h"
#include "platform/Loader.h"

namespace {

constexpr char kPathDelimiter = '/';

int SetOption(clientlib::MYSQL* H, const TLoginOption& Call)
{
    using namespace clientlib;
    const auto Number = static_cast<mysql_option>(Call.Option->Number);
    switch (Call.Option->Kind) {
    case TClientOptionKind::UInt:
        return mysql_options(H, Number, &Call.Value);
    case TClientOptionKind::Bool: {
        const my_bool On = Call.Value != 0;
        return mysql_options(H, Number, &On);
    }
    case TClientOptionKind::Text:
        return mysql_options(H, Number, Call.Text.c_str());
    case TClientOptionKind::Callback:
        return mysql_options(H, Number, Call.Function);
    }
    return 1;
}

// True when the session on H is encrypted.
bool Encrypted(clientlib::MYSQL* H)
{
    const char* Cipher = clientlib::mysql_get_ssl_cipher ? clientlib::mysql_get_ssl_cipher(H) : nullptr;
    return Cipher && *Cipher;
}

// The tunnel's end, where a login through it goes.
constexpr std::string_view kTunnelHost = "127.0.0.1";

// The server as the SSH host reaches it: its own name for itself where no
// host is given.
String TargetHost(const TMySQLDirectConnect& Direct)
{
    return Direct.Host.empty() ? String(kLocalSocketHost) : Direct.Host;
}

// A tunnel's end is a Unix socket that only this user can reach, except
// where the session cannot go through one, and the forward is a port on
// 127.0.0.1 that ssh is seen to own: Verify server, since the library
// checks the certificate against the host it connects to, 127.0.0.1 and
// never "localhost"; and a library of the MySQL family with encryption
// on, since it does not establish TLS over a local socket.
bool TunnelNeedsTcp(const TMySQLDirectConnect& Direct)
{
    return Direct.Encryption == meVerifyServer || (ClientLibFamily == clfMySQL && Direct.Encryption != meOff);
}

String LibraryFile(const String& LibraryPath, const String& LibraryName)
{
    String Path = LibraryPath;
    if (Path.empty() || Path.back() != kPathDelimiter)
        Path += kPathDelimiter;
    return Path + LibraryName;
}

} // namespace

bool TSession::Open(const TLoginSettings& Settings)
{
    if (FConnected)
        return true;

    {
        std::lock_guard Lock(FLock);
        FConnectError.clear();
    }
    const TMySQLDirectConnect& Direct = *Settings.Direct;
    const String File = LibraryFile(Settings.LibraryPath, Direct.LibraryName);
    if (Settings.ConnectionType == myDirectConnection) {
        HMODULE Module = nullptr;
        if (LoadClientLibrary(File, Module) == clsNotFound)
            return Refuse(NotLoadedReason(File));
    }
    // The library connects to the server named, or to the tunnel's end; what
    // the login may send is judged by the settings the person gave. A socket
    // file is where the local socket host is reached, never another host.
    TEndpoint To{.Host = Direct.Host,
                 .Port = Direct.Port,
                 .Socket = IsLocalSocketHost(Direct.Host) ? Direct.Socket : String()};
    if (!Direct.SshHost.empty() && !OpenTunnel(Settings, To))
        return false;
    // The embedded mode loads nothing and logs in through whatever client
    // library is bound already.
    FConnected = LogIn(Direct, To, File);
    if (FConnected)
        return true;
    FInterruption.Release();
    // ssh tells of a forward that failed beyond the SSH host.
    if (const String Said = FTunnel.News(); !Said.empty())
        Refuse(ConnectError() + " ssh said: " + Said);
    FTunnel.Close();
    return false;
}

String TSession::ServerVersion() const
{
    const char* Version =
        FConnected && FClientHandle && clientlib::mysql_get_server_info ? clientlib::mysql_get_server_info(FClientHandle)
                                                                         : nullptr;
    return Version ? String(Version) : String();
}

bool TSession::OpenTunnel(const TLoginSettings& Settings, TEndpoint& To)
{
    const TMySQLDirectConnect& Direct = *Settings.Direct;
    // The client library checks a certificate against the host it connects
    // to, the tunnel's end, and has no setting for another name.
    if (Direct.Encryption == meVerifyServer && Direct.Host != kTunnelHost)
        return Refuse("Encryption " + Quoted(EncryptionModeName(meVerifyServer)) +
                      " through an SSH host is refused for " + Quoted(Direct.Host) +
                      ": the client library would check the server's certificate against the tunnel's end, " +
                      String(kTunnelHost) + ", not against that name, and it has no setting for another name. "
                      "\u201CRequired\u201D encrypts without that check.");
    const TTunnelRequest Request{.SshHost = Direct.SshHost, .KeyFile = Direct.SshKeyFile,
                                 .TargetHost = TargetHost(Direct), .TargetPort = Direct.Port,
                                 .AskPass = Settings.SshAskPass, .TimeOut = Direct.TimeOut,
                                 .OverTcp = TunnelNeedsTcp(Direct)};
    String Reason;
    if (!FTunnel.Open(Request, Reason))
        return Refuse(std::move(Reason));
    if (Request.OverTcp)
        To = {.Host = String(kTunnelHost), .Port = FTunnel.LocalPort(), .Socket = {}};
    else
        To = {.Host = String(kLocalSocketHost), .Port = 0, .Socket = FTunnel.LocalSocket()};
    return true;
}

void TSession::Close()
{
    CloseHandle();
    FConnected = false;
    FInterruption.Release();
    FTunnel.Close();
}

// The one place where the handle is closed.
void TSession::CloseHandle()
{
    if (FClientHandle && clientlib::mysql_close)
        clientlib::mysql_close(FClientHandle);
    FClientHandle = nullptr;
    FRelay.Close();
}

String TSession::ConnectError() const
{
    std::lock_guard Lock(FLock);
    return FConnectError;
}

bool TSession::Refuse(String Reason)
{
    std::lock_guard Lock(FLock);
    FConnectError = std::move(Reason);
    return false;
}

bool TSession::RefuseWithLibraryReason(const String& Password, const String& Otherwise)
{
    String Reason = LibraryReason(FClientHandle, Password);
    return Refuse(Reason.empty() ? Otherwise : std::move(Reason));
}

bool TSession::LogIn(const TMySQLDirectConnect& Direct, const TEndpoint& To, const String& File)
{
    using namespace clientlib;
    if (!mysql_init)
        return Refuse(MissingEntryReason(File, "mysql_init"));
    // A mode the library cannot honour is refused before anything is sent.
    const TEncryptionPlan Plan = PlanEncryption(Direct, ClientLibFamily, mysql_get_ssl_cipher != nullptr);
    if (!Plan.Reason.empty())
        return Refuse(Plan.Reason);
    CloseHandle();
    if (!Plan.CheckGreeting)
        return LogInAt(Direct, To, Plan, File);
    // The library logs in over the very connection whose greeting the relay
    // judged, and only encrypted.
    if (String Reason = FRelay.Open(Direct, To); !Reason.empty())
        return Refuse(std::move(Reason));
    if (LogInAt(Direct, {.Host = String(kLocalSocketHost), .Port = 0, .Socket = FRelay.SocketPath()}, Plan, File))
        return true;
    FRelay.Close();
    return false;
}

bool TSession::LogInAt(const TMySQLDirectConnect& Direct, const TEndpoint& To, const TEncryptionPlan& Plan,
                       const String& File)
{
    using namespace clientlib;
    FClientHandle = mysql_init(nullptr);
    if (!FClientHandle)
        return Refuse("The client library gave no client handle.");
    if (!mysql_options)
        return Refuse(MissingEntryReason(File, "mysql_options"));

    std::uint32_t TimeOut = Direct.TimeOut;
    if (mysql_options(FClientHandle, MYSQL_OPT_CONNECT_TIMEOUT, &TimeOut) != 0)
        return RefuseWithLibraryReason(Direct.UserPassword, OptionRefusedReason("MYSQL_OPT_CONNECT_TIMEOUT"));
    for (const std::vector<TLoginOption>& Calls :
         {PlanWaiting(Direct, ClientLibFamily), Plan.Calls, PlanLoginLimits(Direct, ClientLibFamily)})
        for (const TLoginOption& Call : Calls)
            if (SetOption(FClientHandle, Call) != 0)
                return RefuseWithLibraryReason(Direct.UserPassword, OptionRefusedReason(Call.Option->Name));
    if (!mysql_real_connect)
        return Refuse(MissingEntryReason(File, "mysql_real_connect"));
    if (CurrentInterruption() && CurrentInterruption()->Cancelled())
        return Refuse("The login was cancelled before it was sent.");
    // Empty settings go as empty texts, never as null.
    // No socket file: the library's own.
    const char* Socket = To.Socket.empty() ? nullptr : To.Socket.c_str();
    if (!mysql_real_connect(FClientHandle, To.Host.c_str(), Direct.UserName.c_str(), Direct.UserPassword.c_str(),
                            nullptr, To.Port, Socket, 0))
        return RefuseFailedLogin(Direct, Plan.CheckGreeting);
    if (Plan.Must && !Encrypted(FClientHandle))
        return CloseUnencrypted(Direct.Encryption);
    // From now on until the session ends, Cancel reaches its socket, also
    // where the library waits without telling (an encrypted session, or a
    // library without the wait function).
    if (mysql_get_socket)
        FInterruption.Watch(mysql_get_socket(FClientHandle));
    return true;
}

// Why the library's login failed: the relay's words where it closed the
// connection, the program's where the library refused the server's login
// method, else the library's.
bool TSession::RefuseFailedLogin(const TMySQLDirectConnect& Direct, bool Relayed)
{
    using namespace clientlib;
    FRelay.Close();
    if (String Reason = Relayed ? FRelay.Refusal() : String(); !Reason.empty())
        return Refuse(std::move(Reason));
    if (ClientLibFamily == clfMariaDB && mysql_errno && mysql_error)
        if (String Reason = MethodRefusedReason(Direct, mysql_errno(FClientHandle),
                                                WithoutPassword(mysql_error(FClientHandle), Direct.UserPassword));
            !Reason.empty())
            return Refuse(std::move(Reason));
    return RefuseWithLibraryReason(Direct.UserPassword, "The client library gave no reason.");
}

// A client library may log in unencrypted where the mode forbids it; the
// session is closed before any statement is sent on it.
bool TSession::CloseUnencrypted(TMySQLEncryption Mode)
{
    CloseHandle();
    return Refuse("The server did not encrypt the connection, which encryption " + Quoted(EncryptionModeName(Mode)) +
                  " asks for: the login was sent, and the connection was closed before any statement was.");
}
