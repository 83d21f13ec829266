#include "untCommandLine.h"

#include <QCoreApplication>

namespace {

const QStringList &TextOptions()
{
    static const QStringList options{QStringLiteral("-h"), QStringLiteral("-?"),
                                     QStringLiteral("--help"), QStringLiteral("--help-all"),
                                     QStringLiteral("-v"), QStringLiteral("--version")};
    return options;
}

// The program name and the text options of `arguments`, up to "--".
QStringList TextWords(const QStringList &arguments)
{
    QStringList words{arguments.value(0)};
    for (qsizetype i = 1; i < arguments.size() && arguments.at(i) != QStringLiteral("--"); ++i) {
        if (TextOptions().contains(arguments.at(i)))
            words.append(arguments.at(i));
    }
    return words;
}

} // namespace

TCommandLine::TCommandLine()
{
    FParser.setApplicationDescription(
        QStringLiteral("Desktop client for Tavorin networked IO controllers."));
    FParser.addHelpOption();
    FParser.addVersionOption();
    FParser.addOption({QStringLiteral("cloud"),
                       QStringLiteral("Show the cloud pages (User, Message) and the device "
                                      "activation; the same as Cloud=1 in program.ini.")});
}

bool TCommandLine::AsksForText(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return TextWords(arguments).size() > 1;
}

void TCommandLine::ShowText()
{
    // Only the text options are parsed: without a QGuiApplication the window
    // system's options are unknown words, and "-reverse" would read as "-v".
    const QStringList words = TextWords(QCoreApplication::arguments());
    FParser.parse(words);
    if (FParser.isSet(QStringLiteral("version")))
        FParser.showVersion();
    if (FParser.isSet(QStringLiteral("help-all")))
        FParser.process(words); // the Qt options' help has no other public entry
    FParser.showHelp(0);
}
