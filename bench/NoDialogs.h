#pragma once
// Benchmarks run unattended: a dialog means something went wrong, so it says
// what and ends the program instead of waiting for a click.

#include "Dialogs.h"

#include <cstdio>
#include <cstdlib>

class NoDialogs : public Dialogs
{
public:
    void message(const QString &text) override { stop(text); }
    bool question(const QString &text) override { stop(text); }
    std::optional<QString> getText(const QString &, const QString &prompt, const QString &) override
    {
        stop(prompt);
    }
    QString getOpenFileName(const QString &filter) override { stop(filter); }

private:
    [[noreturn]] static void stop(const QString &text)
    {
        std::fprintf(stderr, "unexpected dialog: %s\n", qPrintable(text));
        std::exit(1);
    }
};
