/*
 * Redirects file descriptor 2 to a temporary file while a QuietStderr lives, one instance at a
 * time across threads, and puts the saved descriptor back in the destructor.
 */
#include "common/quiet_stderr.h"

#include <QByteArray>

#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace yx {

namespace {
std::mutex &captureLock()
{
    static std::mutex m;
    return m;
}
} // namespace

struct QuietStderr::Impl {
    // Declared first, so the lock is taken before the file is created and released only after the
    // destructor has restored stderr and closed the file.
    std::unique_lock<std::mutex> lock{captureLock()};
    FILE *sink = std::tmpfile();
    int saved = -1;
};

QuietStderr::QuietStderr() : d(std::make_unique<Impl>())
{
    // Flushing first sends text already buffered to the real stderr, not into the capture.
    std::fflush(stderr);
    if (!d->sink)
        return;     // nowhere to put it: stderr stays as it is
    d->saved = ::dup(STDERR_FILENO);
    if (d->saved < 0 || ::dup2(::fileno(d->sink), STDERR_FILENO) < 0) {
        if (d->saved >= 0)
            ::close(d->saved);
        d->saved = -1;
    }
}

QuietStderr::~QuietStderr()
{
    if (d->saved >= 0) {
        std::fflush(stderr);
        ::dup2(d->saved, STDERR_FILENO);
        ::close(d->saved);
    }
    if (d->sink)
        std::fclose(d->sink);
}

QString QuietStderr::text() const
{
    if (!d->sink || d->saved < 0)
        return {};
    std::fflush(stderr);
    // The stream and stderr share one file offset: it is where stderr's text ends.
    const off_t end = ::lseek(::fileno(d->sink), 0, SEEK_CUR);
    QByteArray bytes;
    if (end > 0) {
        bytes.resize(end);
        // pread reads from the start without moving the shared offset, so later writes still
        // append.
        if (::pread(::fileno(d->sink), bytes.data(), size_t(end), 0) != end)
            return {};
    }
    const QString utf8 = QString::fromUtf8(bytes);
    return utf8.contains(QChar::ReplacementCharacter) ? QString::fromLatin1(bytes) : utf8;
}

} // namespace yx
