// The ssh process of a tunnel: started with no terminal, in a session of
// its own, ended with everything it started, reaped.
#pragma once

#include "platform/Classes.h"

#include <sys/types.h>
#include <vector>

struct TSpawned {
    pid_t Pid = -1;  // -1: not started, and Error says why
    int Done = -1;   // a process descriptor, readable once ssh has ended
    int Words = -1;  // the reading end of ssh's standard error, non-blocking
    String Error;
};

// Runs Program with Arguments (after its name) and this process's
// environment with Environment's "NAME=value" entries in place of their
// names'. Standard input and output are /dev/null; no descriptor of ours
// but those is inherited. ssh ends when the thread that started it ends.
TSpawned SpawnSsh(const String& Program, const std::vector<String>& Arguments,
                  const std::vector<String>& Environment);

// Asks ssh and what it started to end, and kills them where they do not
// within a moment; then reaps ssh.
void EndSsh(pid_t Pid, int Done);

// Whatever Descriptor (non-blocking) holds now, without waiting.
String ReadAvailable(int Descriptor);

// True when Pid owns a socket that listens on 127.0.0.1 at Port. Where the
// system does not tell which process owns a socket, true when something
// there takes a connection.
bool ForwardListens(pid_t Pid, unsigned Port);
// The same for a Unix socket at Path: Pid owns a socket listening there;
// where the system does not tell, a socket at Path takes a connection.
bool SocketForwardListens(pid_t Pid, const String& Path);
