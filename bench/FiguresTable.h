// The table of figures that a benchmark run ends with, as Markdown, so that
// it can go into a document as it is.
#pragma once

#include <string>
#include <vector>

class TFiguresTable {
public:
    explicit TFiguresTable(std::vector<std::string> Header) : FHeader(std::move(Header)) {}
    void Add(std::vector<std::string> Row) { FRows.push_back(std::move(Row)); }
    void Print() const;

private:
    std::vector<std::string> FHeader;
    std::vector<std::vector<std::string>> FRows;
};

// Value with Decimals digits after the point.
std::string Fixed(double Value, int Decimals);

// The goals checked in a run, for the closing count.
struct TGoalCount {
    int Met = 0;
    int Missed = 0;
    int WrongCounts = 0; // listings that did not list what the server holds
    // "met" or "NOT met", counting it.
    std::string Check(bool IsMet);
};
