// Reads what the command-line client prints in batch mode: one line per row, fields separated
// by tabs, with tab, newline, backslash and NUL inside a value escaped as \t \n \\ \0.
#pragma once

#include <string>
#include <vector>

// Field Column (0-based) of every row, unescaped; "" for a row with fewer fields.
std::vector<std::string> BatchColumn(const std::string& Output, int Column);
