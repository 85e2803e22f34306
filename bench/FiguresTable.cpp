/*
 * Gathers rows under a fixed header and prints them as a Markdown table, in two passes: the first
 * finds each column's width, the second pads to it.
 */
#include "bench/FiguresTable.h"

#include <algorithm>
#include <cstdio>

namespace {

void PrintRow(const std::vector<std::string>& Row, const std::vector<size_t>& Widths)
{
    std::string Line = "|";
    for (size_t I = 0; I < Widths.size(); ++I) {
        const std::string Cell = I < Row.size() ? Row[I] : "";
        // Print has widened each column to its longest cell, so this unsigned subtraction can't
        // wrap. A short row gets blank cells; cells beyond the header's are dropped.
        Line += " " + Cell + std::string(Widths[I] - Cell.size(), ' ') + " |";
    }
    std::printf("%s\n", Line.c_str());
}

} // namespace

void TFiguresTable::Print() const
{
    std::vector<size_t> Widths;
    // The minimum of 3 gives the rule row at least three dashes.
    for (const std::string& H : FHeader)
        Widths.push_back(std::max<size_t>(H.size(), 3));
    for (const auto& Row : FRows)
        for (size_t I = 0; I < Row.size() && I < Widths.size(); ++I)
            Widths[I] = std::max(Widths[I], Row[I].size());
    PrintRow(FHeader, Widths);
    std::vector<std::string> Rule;
    for (size_t W : Widths)
        Rule.push_back(std::string(W, '-'));
    PrintRow(Rule, Widths);
    for (const auto& Row : FRows)
        PrintRow(Row, Widths);
    std::printf("\n");
}

std::string Fixed(double Value, int Decimals)
{
    char Text[64];
    std::snprintf(Text, sizeof Text, "%.*f", Decimals, Value);
    return Text;
}

std::string TGoalCount::Check(bool IsMet)
{
    ++(IsMet ? Met : Missed);
    return IsMet ? "met" : "NOT met";
}
