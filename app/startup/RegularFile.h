// Files read and written without trusting what is at their path: a file is
// read only when it is a regular file, opened so that a FIFO, a device or a
// socket in its place can never block; a file is replaced only by a whole,
// synced new one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <sys/stat.h>

// A regular file opened for reading. Opening never waits: a path that is
// not a regular file is refused by its status, and again by the status of
// the descriptor, since the path may change between the two.
class TRegularFile {
public:
    // The most a file may hold; a larger one is refused rather than read.
    static constexpr std::size_t kLargest = std::size_t(1) << 20;

    enum TOutcome { rfOpen, rfMissing, rfRefused };

    explicit TRegularFile(const std::string& Path);
    ~TRegularFile();
    TRegularFile(const TRegularFile&) = delete;
    TRegularFile& operator=(const TRegularFile&) = delete;

    TOutcome Outcome() const { return FOutcome; }
    // Why it was refused or could not be read, as the end of a sentence
    // about the file: "is a folder", "is not a regular file",
    // "cannot be read (Permission denied)".
    const std::string& Why() const { return FWhy; }
    // The status of the file as opened.
    const struct stat& Status() const { return FStatus; }

    // Reads the file whole; false, with Why() set, if it cannot be read or
    // holds more than kLargest bytes.
    bool ReadAll(std::string& Bytes);

private:
    bool Refuse(std::string Why);

    int FDescriptor = -1;
    TOutcome FOutcome = rfMissing;
    std::string FWhy;
    struct stat FStatus {};
};

// Writes all of Bytes to Descriptor; false, with errno set, on a failed or
// short write (a full disk, a file size limit).
bool WriteAll(int Descriptor, std::string_view Bytes);

// Puts a file holding Bytes in the place of Path in one step: a new file
// beside it (mode 0600), every write checked, synced and closed, then
// renamed over Path. Empty on success, else why it failed; Path is then as
// it was.
std::string ReplaceFile(const std::string& Path, std::string_view Bytes);
