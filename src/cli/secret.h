#pragma once
// Secrets that are not typed on the command line, where other users of the
// machine could read them in the process list.
#include <QString>
#include <optional>

namespace yx::cli {

// One line of standard input without its line end. On a terminal the
// prompt goes to stderr and the typing is not echoed. Nothing at the end of
// the input.
std::optional<QString> ReadSecretLine(const QString &prompt);

// The value of a password option: "-" reads the next line of standard
// input (through ReadSecretLine, so that two passwords can come down one
// pipe, one a line); anything else is the password itself.
QString SecretValue(const QString &given, const QString &prompt = QStringLiteral("密码: "));

// A password from, in this order: the option (through SecretValue) when it
// was given, the environment variable when it is set, else empty.
QString SecretFrom(bool optionGiven, const QString &optionValue, const char *environmentVariable,
                   const QString &prompt = QStringLiteral("密码: "));

} // namespace yx::cli
