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

} // namespace yx::cli
