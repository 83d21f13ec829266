#include "untCommandLine.h"

#include <QCoreApplication>

#include <cstring>

TCommandLine::TCommandLine()
{
    FParser.setApplicationDescription(
        QStringLiteral("Desktop client for Tavorin networked IO controllers."));
    FParser.addHelpOption();
    FParser.addVersionOption();
}

bool TCommandLine::AsksForText(int argc, char *argv[])
{
    static constexpr const char *TextOptions[] = {"-h", "-?", "--help", "--help-all", "-v", "--version"};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        for (const char *option : TextOptions) {
            if (std::strcmp(argv[i], option) == 0)
                return true;
        }
    }
    return false;
}

void TCommandLine::ShowText()
{
    // Without a QGuiApplication the window system's options are unknown
    // words here; they do not change the text, so parse errors are ignored.
    const QStringList arguments = QCoreApplication::arguments();
    FParser.parse(arguments);
    if (FParser.isSet(QStringLiteral("version")))
        FParser.showVersion();
    if (FParser.isSet(QStringLiteral("help-all")))
        FParser.process({arguments.first(), QStringLiteral("--help-all")});
    FParser.showHelp(0);
}
