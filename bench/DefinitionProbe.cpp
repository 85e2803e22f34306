// Times the definition window with a definition of 1 MB, offscreen and with
// no server, in two shapes: a table of many short lines, and a view on one
// line, as SHOW CREATE VIEW writes it. Prints a line per figure,
// "KEY MILLISECONDS":
//   definition_lines_ms, definition_line_ms
//       from the definition's arrival until the window is painted with it
//   definition_lines_end_ms, definition_line_end_ms
//       scrolling to its end (the last line; the line's right end), painted
//   definition_lines_plain_ms, definition_line_plain_ms
//       the same arrival with no colours, for reference
//   definition_lines_whole_ms, definition_line_whole_ms
//       colouring the whole document again in one go (what a change of the
//       palette costs)
#include "bench/BenchWindow.h"
#include "app/details/DefinitionWindow.h"
#include "app/details/SqlHighlighter.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <functional>
#include <stdexcept>

namespace {

constexpr std::size_t kSize = 1 << 20;

void Print(const std::string& Key, long Value)
{
    std::printf("%s %ld\n", Key.c_str(), Value);
    std::fflush(stdout);
}

void PrintStep(const std::string& Key, const std::function<void()>& Step)
{
    const auto Begin = std::chrono::steady_clock::now();
    Step();
    const std::chrono::duration<double, std::milli> Took = std::chrono::steady_clock::now() - Begin;
    Print(Key, static_cast<long>(Took.count() + 0.5));
}

// A table of many columns, each on a line of its own, to 1 MB.
String TableOfLines()
{
    String Text = "CREATE TABLE `wide` (\n";
    for (int I = 0; Text.size() < kSize - 200; ++I) {
        const String N = std::to_string(I);
        Text += "  `column_" + N + "` decimal(10,2) NOT NULL DEFAULT 0.00 COMMENT 'the ''" + N + "''th',\n";
    }
    Text += "  PRIMARY KEY (`column_0`)\n) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci";
    return Text;
}

// A view of many columns on one line, to 1 MB.
String ViewOnOneLine()
{
    String Text = "CREATE ALGORITHM=UNDEFINED DEFINER=`root`@`localhost` SQL SECURITY DEFINER VIEW `v` AS select ";
    for (int I = 0; Text.size() < kSize - 100; ++I) {
        const String N = std::to_string(I);
        Text += "`t`.`column_" + N + "` * 2 AS `c" + N + "`,";
    }
    Text += "1 AS `last` from `t` where `t`.`a` = 'x'";
    return Text;
}

void Paint(QPlainTextEdit& Text)
{
    Text.viewport()->repaint();
    QApplication::processEvents();
}

void Time(QWidget& Owner, const std::string& Shape, const String& Definition)
{
    TListingResult Result;
    Result.Outcome = TRequestOutcome::Listed;
    Result.Definition = Definition;
    for (const bool Coloured : {false, true}) {
        auto* Window = new TDefinitionWindow(Owner, "bench", "t");
        if (!Coloured)
            Window->Highlighter()->setDocument(nullptr);
        Window->show();
        if (!QTest::qWaitForWindowExposed(Window))
            throw std::runtime_error("the definition window was not shown");
        QPlainTextEdit& Text = *Window->Text();
        const std::string Key = "definition_" + Shape;
        PrintStep(Coloured ? Key + "_ms" : Key + "_plain_ms", [&] {
            Window->ShowDefinition(Result);
            Paint(Text);
        });
        if (Coloured) {
            PrintStep(Key + "_end_ms", [&] {
                Text.verticalScrollBar()->setValue(Text.verticalScrollBar()->maximum());
                Text.horizontalScrollBar()->setValue(Text.horizontalScrollBar()->maximum());
                Paint(Text);
            });
            PrintStep(Key + "_whole_ms", [&] {
                Window->Highlighter()->rehighlight();
                Paint(Text);
            });
        }
        Window->close();
        QApplication::processEvents();
    }
}

} // namespace

int main(int, char**)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    try {
        auto Window = NewShownWindow(0); // never connects
        Time(*Window->Widget(), "lines", TableOfLines());
        Time(*Window->Widget(), "line", ViewOnOneLine());
        return 0;
    } catch (const std::exception& E) {
        std::fprintf(stderr, "definition_probe: %s\n", E.what());
        return 1;
    }
}
