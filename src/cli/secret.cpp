/*
 * Obtains passwords without putting them on the command line: SecretFrom prefers the option over
 * the environment variable, SecretValue turns "-" into a read, and ReadSecretLine reads one line
 * of standard input with echo off on a terminal.
 */
#include "cli/secret.h"

#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace yx::cli {

std::optional<QString> ReadSecretLine(const QString &prompt)
{
    const bool terminal = ::isatty(STDIN_FILENO);
    termios saved{};
    bool quieted = false;
    if (terminal) {
        std::cerr << prompt.toStdString() << std::flush;
        // When the terminal settings cannot be read, the line is read with echo left on.
        if (::tcgetattr(STDIN_FILENO, &saved) == 0) {
            quieted = true;
            termios quiet = saved;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        }
    }
    // Read through std::cin, line by line, so that several secrets can come
    // one after another from the same input.
    std::string line;
    const bool read = bool(std::getline(std::cin, line));
    // Echo is restored whether or not a line was read.
    if (quieted)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    if (terminal)
        std::cerr << std::endl;
    if (!read)
        return std::nullopt;
    // A line ended by CR LF loses its CR too.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

QString SecretValue(const QString &given, const QString &prompt)
{
    if (given != QLatin1String("-"))
        return given;
    return ReadSecretLine(prompt).value_or(QString());
}

QString SecretFrom(bool optionGiven, const QString &optionValue, const char *environmentVariable, const QString &prompt)
{
    if (optionGiven)
        return SecretValue(optionValue, prompt);
    return qEnvironmentVariable(environmentVariable);
}

} // namespace yx::cli
