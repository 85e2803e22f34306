// A throwaway OpenSSH server for tests (ssh-server.sh) on a free loopback port, and a person's
// ssh setup that reaches it: their own config and known hosts, an `ssh` first on PATH that reads
// them, no agent. Same shape as the other servers here: the constructor starts it, the
// destructor stops it, and it stops by itself if this process dies.
#pragma once

#include "Subprocess.h"

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

class TSshServer {
public:
    static constexpr const char* kPassphrase = "correct horse battery";

    TSshServer();  // throws std::runtime_error
    ~TSshServer();
    TSshServer(const TSshServer&) = delete;
    TSshServer& operator=(const TSshServer&) = delete;

    unsigned Port() const { return FPort; }
    const std::string& Directory() const { return FDirectory; }
    // Keys: one that the server lets in, one that it lets in with kPassphrase, one it does not.
    std::string KeyFile() const { return FDirectory + "/client_key"; }
    std::string LockedKeyFile() const { return FDirectory + "/locked_key"; }
    std::string OtherKeyFile() const { return FDirectory + "/other_key"; }
    // The line of a known_hosts file that knows this server's host key.
    std::string KnownHostsLine() const;
    // What sshd has logged.
    std::string Log() const;

private:
    std::string FDirectory;
    std::unique_ptr<TBackgroundProcess> FProcess;
    unsigned FPort = 0;
};

// While it lives, `ssh` on this process's PATH is the system's ssh reading a config of the
// test's own (as a person's ~/.ssh/config would), with known hosts of its own (the server's
// host key among them when KnowsHostKey) and strict host-key checking; SSH_AUTH_SOCK is unset.
// ConfigLines are added to that config.
class TSshClientSetup {
public:
    explicit TSshClientSetup(const TSshServer& Server, bool KnowsHostKey = true,
                             const std::string& ConfigLines = {});
    ~TSshClientSetup();
    TSshClientSetup(const TSshClientSetup&) = delete;
    TSshClientSetup& operator=(const TSshClientSetup&) = delete;

    // The SSH host setting that reaches the server: user@127.0.0.1:port.
    std::string SshHost() const { return FSshHost; }
    const std::string& Directory() const { return FDirectory; }

private:
    std::string FDirectory;
    std::string FSshHost;
    std::string FOldPath;
    std::string FOldAgent;
    bool FHadAgent = false;
};

// This process's children whose program is ssh.
std::vector<pid_t> SshChildren();

// A program for SSH_ASKPASS that answers every question with Answer; made in Directory.
std::string AskPassScript(const std::string& Directory, const std::string& Answer);
