#pragma once
// Some C libraries we link (the spreadsheet writer, the Access reader) print
// their own complaints to stderr, in English, where a user of the command
// line reads them as ours. While a QuietStderr lives, what the process
// writes to stderr goes to a temporary file instead; text() gives it back so
// that the caller can log it. Only one lives at a time: a second one, on
// another thread, waits for the first to end.
#include <QString>

#include <memory>

namespace yx {

class QuietStderr {
public:
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr &) = delete;
    QuietStderr &operator=(const QuietStderr &) = delete;

    // What was written to stderr so far (UTF-8, or Latin-1 where it is not).
    QString text() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace yx
