/*
 * Reads a small regular file whole, and replaces a file by renaming a finished new one over it.
 * The constructor of TRegularFile settles the outcome in checks that each return early, and
 * ReadAll goes on only from rfOpen; a failure while reading turns the outcome to rfRefused.
 * ReplaceFile writes through WriteAll and carries the first failure along, and the rename happens
 * only while there is none.
 */
#include "app/startup/RegularFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::string Reason(int Error)
{
    return std::strerror(Error);
}

// What a status that is not a regular file is.
std::string WhatIsNotRegular(const struct stat& Status)
{
    return S_ISDIR(Status.st_mode) ? "is a folder" : "is not a regular file";
}

} // namespace

bool WriteAll(int Descriptor, std::string_view Bytes)
{
    while (!Bytes.empty()) {
        const ssize_t Written = ::write(Descriptor, Bytes.data(), Bytes.size());
        if (Written < 0 && errno == EINTR)
            continue;
        if (Written <= 0) {
            // A write that returns 0 need not set errno, and callers build their message from it.
            if (Written == 0)
                errno = ENOSPC;
            return false;
        }
        // A write may take only part: of 10 bytes with 4 taken, the next turn offers the last 6.
        Bytes.remove_prefix(static_cast<std::size_t>(Written));
    }
    return true;
}

TRegularFile::TRegularFile(const std::string& Path)
{
    // The path's status first, so that a device is not even opened.
    if (::stat(Path.c_str(), &FStatus) != 0) {
        // ENOENT and ENOTDIR leave the outcome at its initial rfMissing, with an empty FWhy.
        if (errno != ENOENT && errno != ENOTDIR)
            Refuse("cannot be read (" + Reason(errno) + ")");
        return;
    }
    if (!S_ISREG(FStatus.st_mode)) {
        Refuse(WhatIsNotRegular(FStatus));
        return;
    }
    // O_NONBLOCK: a FIFO put in the file's place since is opened at once.
    FDescriptor = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (FDescriptor < 0) {
        // The file can vanish after the stat; it then counts as missing too.
        if (errno != ENOENT)
            Refuse("cannot be read (" + Reason(errno) + ")");
        return;
    }
    if (::fstat(FDescriptor, &FStatus) != 0) {
        Refuse("cannot be read (" + Reason(errno) + ")");
        return;
    }
    if (!S_ISREG(FStatus.st_mode)) {
        Refuse(WhatIsNotRegular(FStatus));
        return;
    }
    FOutcome = rfOpen;
}

TRegularFile::~TRegularFile()
{
    // This also closes a descriptor that was opened and then refused.
    if (FDescriptor >= 0)
        ::close(FDescriptor);
}

bool TRegularFile::Refuse(std::string Why)
{
    FOutcome = rfRefused;
    FWhy = std::move(Why);
    return false;
}

bool TRegularFile::ReadAll(std::string& Bytes)
{
    Bytes.clear();
    if (FOutcome != rfOpen)
        return false;
    char Block[16384];
    for (;;) {
        const ssize_t Read = ::read(FDescriptor, Block, sizeof Block);
        if (Read < 0 && errno == EINTR)
            continue;
        if (Read < 0)
            return Refuse("could not be read to its end (" + Reason(errno) + ")");
        if (Read == 0)
            return true;
        // Counting the bytes read, not the status's size, holds the limit for a growing file too:
        // 1048576 bytes pass, one more is refused.
        if (Bytes.size() + static_cast<std::size_t>(Read) > kLargest)
            return Refuse("is larger than " + std::to_string(kLargest >> 20) + " MiB");
        Bytes.append(Block, static_cast<std::size_t>(Read));
    }
}

std::string ReplaceFile(const std::string& Path, std::string_view Bytes)
{
    const std::size_t Slash = Path.rfind('/');
    // "/a/b" gives "/a", "/b" gives "/" and "b" gives ".".
    const std::string Folder = Slash == std::string::npos ? "." : Slash == 0 ? "/" : Path.substr(0, Slash);
    // For "/a/b" this is "/a/.b-XXXXXX": the same folder, since a rename cannot cross file
    // systems. mkostemp fills in the X's in place, so Next then names the real file.
    std::string Next = Folder + "/." + Path.substr(Slash == std::string::npos ? 0 : Slash + 1) + "-XXXXXX";
    const int Descriptor = ::mkostemp(Next.data(), O_CLOEXEC); // made 0600
    if (Descriptor < 0)
        return "a new file cannot be made beside it (" + Reason(errno) + ")";
    std::string Failure;
    if (!WriteAll(Descriptor, Bytes))
        Failure = "the new file cannot be written (" + Reason(errno) + ")";
    else if (::fsync(Descriptor) != 0)
        Failure = "the new file cannot be synced (" + Reason(errno) + ")";
    // The close runs after a failure too, but does not overwrite the earlier reason.
    if (::close(Descriptor) != 0 && Failure.empty())
        Failure = "the new file cannot be closed (" + Reason(errno) + ")";
    if (Failure.empty() && std::rename(Next.c_str(), Path.c_str()) != 0)
        Failure = "the new file cannot take its place (" + Reason(errno) + ")";
    if (!Failure.empty()) {
        ::unlink(Next.c_str());
        return Failure;
    }
    // The rename itself reaches the disk with the folder.
    const int FolderDescriptor = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Path already holds the new bytes here, so a failure to open or sync the folder is not
    // reported.
    if (FolderDescriptor >= 0) {
        ::fsync(FolderDescriptor);
        ::close(FolderDescriptor);
    }
    return {};
}
