// The server client's option files (/etc/mysql/my.cnf, ~/.my.cnf): the login
// settings of the groups [client], [client-mariadb] and [mysql], read as the
// client reads them.
//
// The format: [group] lines; key=value or a key alone; blanks around both
// are dropped; a value in matching single or double quotes loses them; the
// escapes \n \t \r \b \s \" \' \\ in a value; a line that starts with # or ;
// is a comment, and so is the rest of a line from a # outside quotes;
// !include FILE and !includedir FOLDER (its files ending in .cnf, in name
// order); a key's loose- prefix is dropped, and dashes and underscores in
// keys are alike. Later settings win, in a file and across files. Keys the
// program has no use for are ignored.
#pragma once

#include "app/startup/ClientSettings.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct TOptionFileRead {
    TClientSettings Settings;
    // One line for each file that could not be read and each setting that
    // was ignored; never a value of a password.
    std::vector<std::string> Notes;
};

// The files the server's client reads by default, in order: /etc/mysql/my.cnf,
// then ~/.my.cnf (in $HOME).
std::vector<std::string> DefaultOptionFiles();

// Reads Files in order. A file of Files that does not exist is skipped
// silently (there is often no ~/.my.cnf); one that exists but cannot be
// read, and an included file that is missing or cannot be read, is skipped
// with a note. So is, as the server's client has it, a file anyone may
// write (its words: "Warning: World-writable config file '...' is
// ignored"); and a file that is not a regular file (it is never opened to
// wait on), a file that includes itself through any chain of includes, and
// every file past the hundredth of one reading.
TOptionFileRead ReadOptionFiles(const std::vector<std::string>& Files);

// A way to read option files: ReadOptionFiles itself, or a TOptionFilesOnce's.
using TOptionFilesReader = std::function<TOptionFileRead(const std::vector<std::string>& Files)>;

// Option files read at most once: the first login dialog's fields and its "From option files"
// offer come from one reading. Other files than the last ones asked for are read anew.
class TOptionFilesOnce {
public:
    const TOptionFileRead& Read(const std::vector<std::string>& Files);

private:
    std::vector<std::string> FFiles;
    std::optional<TOptionFileRead> FRead;
};
