#pragma once
// The program's options. --help and --version print text only, so they are
// answered before any window system is opened: they work without a display.

#include <QCommandLineParser>

class CommandLine
{
public:
    CommandLine();

    QCommandLineParser &parser() { return m_parser; }

    // True when argv asks for the help or the version text. Looks at whole
    // words only: the window system's own options (-reverse, -platform ...)
    // must not read as compacted short options.
    static bool asksForText(int argc, char *argv[]);

    // Prints the help or the version text for QCoreApplication's arguments
    // and ends the process. Needs a QCoreApplication, not a QApplication.
    [[noreturn]] void printTextAndExit();

private:
    QCommandLineParser m_parser;
};
