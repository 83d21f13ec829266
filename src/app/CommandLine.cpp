#include "CommandLine.h"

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

CommandLine::CommandLine()
{
    m_parser.setApplicationDescription(
        QStringLiteral("Desktop client for Tavorin networked IO controllers."));
    m_parser.addHelpOption();
    m_parser.addVersionOption();
    m_parser.addOption({QStringLiteral("cloud"),
                       QStringLiteral("Show the cloud pages (User, Message) and the device "
                                      "activation; the same as Cloud=1 in program.ini.")});
}

bool CommandLine::asksForText(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return TextWords(arguments).size() > 1;
}

void CommandLine::printTextAndExit()
{
    // Only the text options are parsed: without a QGuiApplication the window
    // system's options are unknown words, and "-reverse" would read as "-v".
    const QStringList words = TextWords(QCoreApplication::arguments());
    m_parser.parse(words);
    if (m_parser.isSet(QStringLiteral("version")))
        m_parser.showVersion();
    if (m_parser.isSet(QStringLiteral("help-all")))
        m_parser.process(words); // the Qt options' help has no other public entry
    m_parser.showHelp(0);
}
