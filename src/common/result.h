#pragma once
// Outcome of a business operation: its value, or a refusal carrying the
// system's own message text. Services may throw Refusal from deep inside;
// the operation boundary (runOperation in data/) turns it into a Result
// after rolling the transaction back.
#include <QString>
#include <optional>
#include <stdexcept>
#include <utility>

namespace yx {

class Refusal : public std::exception {
public:
    explicit Refusal(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

template <typename T>
class Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    static Result refused(QString message) { Result r; r.m_message = std::move(message); return r; }
    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T &value() const { return *m_value; }
    T &value() { return *m_value; }
    const T *operator->() const { return &*m_value; }
    const QString &message() const { return m_message; }

private:
    Result() = default;
    std::optional<T> m_value;
    QString m_message;
};

// An operation that only succeeds or is refused.
struct Done {};
using Status = Result<Done>;
inline Status done() { return Status(Done{}); }

// Inside an operation: turns a refused check into the thrown Refusal.
template <typename T>
void ThrowIfRefused(const Result<T> &r)
{
    if (!r)
        throw Refusal(r.message());
}

} // namespace yx
