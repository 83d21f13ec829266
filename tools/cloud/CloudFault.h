#pragma once
// Misbehaviour on demand, for tests of the client's failure paths.

#include <QString>

#include <optional>

struct CloudFault {
    enum class Kind {
        None,
        Slow,         // answer normally after delayMs
        Stall,        // never answer; the connection stays open
        Http500,      // HTTP 500
        BadJson,      // a truncated JSON object
        NotObject,    // a JSON array
        RedirectLoop, // 302 to the same path, without end
        Refuse,       // {"status":"0","info":info}
    };
    Kind kind = Kind::None;
    int delayMs = 0;
    QString info;

    // "slow:N", "stall", "http500", "badjson", "notobject", "redirect-loop",
    // "refuse:TEXT", "none".
    static std::optional<CloudFault> parse(const QString &text);
};

struct RelayFault {
    enum class Kind {
        None,
        Refuse,     // answer "NO" to every password line
        CloseAfter, // close the client's connection closeAfterMs after accepting it
    };
    Kind kind = Kind::None;
    int closeAfterMs = 0;

    // "no", "close:N", "none".
    static std::optional<RelayFault> parse(const QString &text);
};
