/*
 * Parses fault texts into CloudFault for HTTP and RelayFault for the relay; a null result means
 * the text names no fault.
 */
#include "CloudFault.h"

#include <QList>

namespace {

std::optional<int> milliseconds(const QString &text)
{
    bool ok = false;
    // Non-numeric text, including empty text, is refused, as are negative values; zero is allowed.
    const int value = text.toInt(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<CloudFault> CloudFault::parse(const QString &text)
{
    // Only the first colon splits, so "refuse:a:b" keeps info "a:b". "slow" alone fails on its
    // empty delay, "refuse:" gives empty info, and "stall:5" is refused because plain faults take
    // no argument.
    const qsizetype colon = text.indexOf(u':');
    const QString name = colon < 0 ? text : text.left(colon);
    const QString argument = colon < 0 ? QString() : text.mid(colon + 1);
    CloudFault fault;
    if (name == QStringLiteral("slow")) {
        const auto delay = milliseconds(argument);
        if (!delay)
            return std::nullopt;
        fault.kind = Kind::Slow;
        fault.delayMs = *delay;
        return fault;
    }
    if (name == QStringLiteral("refuse") && colon >= 0) {
        fault.kind = Kind::Refuse;
        fault.info = argument;
        return fault;
    }
    if (colon >= 0)
        return std::nullopt;
    static const QList<std::pair<QString, Kind>> plain = {
        {QStringLiteral("none"), Kind::None},
        {QStringLiteral("stall"), Kind::Stall},
        {QStringLiteral("http500"), Kind::Http500},
        {QStringLiteral("badjson"), Kind::BadJson},
        {QStringLiteral("notobject"), Kind::NotObject},
        {QStringLiteral("redirect-loop"), Kind::RedirectLoop},
    };
    for (const auto &[word, kind] : plain) {
        if (word == name) {
            fault.kind = kind;
            return fault;
        }
    }
    return std::nullopt;
}

std::optional<RelayFault> RelayFault::parse(const QString &text)
{
    RelayFault fault;
    if (text == QStringLiteral("none"))
        return fault;
    if (text == QStringLiteral("no")) {
        fault.kind = Kind::Refuse;
        return fault;
    }
    if (text.startsWith(QStringLiteral("close:"))) {
        // Six characters skip "close:", so "close:250" closes each connection 250 ms after
        // accepting it.
        const auto delay = milliseconds(text.mid(6));
        if (!delay)
            return std::nullopt;
        fault.kind = Kind::CloseAfter;
        fault.closeAfterMs = *delay;
        return fault;
    }
    return std::nullopt;
}
