// The SSH host setting as ssh is given it, and ssh's command line: only the
// forward and what it needs, nothing that weakens the person's checks, and
// no setting that ssh could take for an option.
#include "connection/SshTunnel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

namespace {

// Port is 0 both where the setting names no port and where it is refused, so only an empty
// Destination tells a refusal from a plain host.
struct HostCase {
    const char* Name;
    String Setting;
    String Destination; // empty: refused
    std::uint32_t Port;

    // gtest finds this by argument-dependent lookup and prints the case's name on a failure
    // instead of its raw bytes.
    friend void PrintTo(const HostCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class SshHostSetting : public testing::TestWithParam<HostCase> {};

TEST_P(SshHostSetting, GivesTheDestinationAndPortOrARefusal)
{
    const TSshDestination Parsed = ParseSshHost(GetParam().Setting);
    EXPECT_EQ(Parsed.Destination, GetParam().Destination);
    EXPECT_EQ(Parsed.Port, GetParam().Port);
    // Comparing the two truths checks both directions: "bastion" must come without a reason, and
    // "host:0" must come with one.
    EXPECT_EQ(Parsed.Reason.empty(), !GetParam().Destination.empty()) << Parsed.Reason;
}

// Brackets only separate an IPv6 address from its port and are dropped: "me@[::1]:22" gives me@::1
// and 22. Without them no colon is taken for the port's, so "::1" stays whole with port 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, SshHostSetting,
    testing::Values(HostCase{"AnAlias", "bastion", "bastion", 0},
                    HostCase{"UserHostPort", "me@db.example:2222", "me@db.example", 2222},
                    HostCase{"AnAtInTheUserName", "me@corp@jump", "me@corp@jump", 0},
                    HostCase{"BracketedIPv6WithPort", "me@[::1]:22", "me@::1", 22},
                    HostCase{"BracketedIPv6", "[fe80::1]", "fe80::1", 0},
                    HostCase{"BareIPv6IsAHostAlone", "::1", "::1", 0},
                    HostCase{"PortZero", "host:0", "", 0},
                    HostCase{"PortTooLarge", "host:65536", "", 0},
                    HostCase{"PortNotANumber", "host:ssh", "", 0},
                    HostCase{"EmptyPort", "host:", "", 0},
                    HostCase{"NoHost", "me@", "", 0},
                    HostCase{"UnclosedBracket", "[::1:22", "", 0},
                    HostCase{"AnOption", "-oProxyCommand=touch x", "", 0},
                    HostCase{"AnOptionAfterTheUser", "-l@host", "", 0},
                    HostCase{"ABlank", "my host", "", 0},
                    HostCase{"ANewline", "host\nProxyCommand x", "", 0},
                    HostCase{"Empty", "", "", 0}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(SshArguments, AreTheForwardAndWhatTheRequestNamesOnly)
{
    // No connection sharing, whatever the person's configuration says.
    const TTunnelRequest Plain{.SshHost = "bastion", .KeyFile = {}, .TargetHost = "db.internal",
                               .TargetPort = 3306, .AskPass = {}, .TimeOut = 30};
    EXPECT_EQ(SshArguments(Plain, ParseSshHost(Plain.SshHost), "/run/user/1000/catalogue-ssh.a1B2c3/forward"),
              (std::vector<String>{"-N", "-T", "-o", "ExitOnForwardFailure=yes", "-o", "ControlMaster=no", "-o",
                                   "ControlPath=none", "-o", "BatchMode=yes", "-L",
                                   "/run/user/1000/catalogue-ssh.a1B2c3/forward:db.internal:3306", "--", "bastion"}));

    // With a prompt for passphrases ssh may ask; a key file and a port.
    const TTunnelRequest Full{.SshHost = "me@[::1]:2222", .KeyFile = "-odd key", .TargetHost = "::1",
                              .TargetPort = 3307, .AskPass = "askpass", .TimeOut = 30};
    EXPECT_EQ(SshArguments(Full, ParseSshHost(Full.SshHost), "127.0.0.1:40002"),
              (std::vector<String>{"-N", "-T", "-o", "ExitOnForwardFailure=yes", "-o", "ControlMaster=no", "-o",
                                   "ControlPath=none", "-L", "127.0.0.1:40002:[::1]:3307", "-i", "-odd key", "-p",
                                   "2222", "--", "me@::1"}));
}

TEST(SshProgram, IsFoundOnPathOrTheReasonSaysSo)
{
    const char* Path = std::getenv("PATH");
    // A copy, because setenv below may invalidate the pointer getenv gave.
    const String Saved = Path ? Path : "";
    setenv("PATH", "/nonexistent-folder", 1);
    // These checks are EXPECT, not ASSERT: a fatal failure would return before PATH, which the
    // whole test process shares, is restored.
    EXPECT_EQ(FindSshProgram(), "");
    EXPECT_NE(NoSshReason().find("No ssh program"), String::npos);
    TSshTunnel Tunnel;
    String Reason;
    EXPECT_FALSE(Tunnel.Open({.SshHost = "bastion", .KeyFile = {}, .TargetHost = "db", .TargetPort = 3306,
                              .AskPass = {}, .TimeOut = 30},
                             Reason));
    EXPECT_NE(Reason.find("No ssh program"), String::npos) << Reason;
    setenv("PATH", Saved.c_str(), 1);
    // Where the machine has no ssh, this half has nothing to check.
    if (!FindSshProgram().empty()) {
        EXPECT_EQ(NoSshReason(), "");
    }
}

} // namespace
