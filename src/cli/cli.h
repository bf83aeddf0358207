#pragma once
// yanxiactl: the command registry and what every command gets.
#include "common/amount.h"
#include "data/context.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>

namespace yx::cli {

// A usage error (exit code 2).
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString &m) : std::runtime_error(m.toStdString()), message(m) {}
    QString message;
};

// The words after the command name: positionals, --name value options and
// --flag switches (flags must be declared so they take no value).
class Args {
public:
    Args(const QStringList &words, const QStringList &flags);
    QString positional(int i, const QString &what) const;   // required
    QString optionalPositional(int i) const;
    int positionalCount() const { return int(m_pos.size()); }
    QStringList positionals() const { return m_pos; }
    bool has(const QString &name) const { return m_opts.contains(name); }
    QString value(const QString &name, const QString &fallback = {}) const { return m_opts.value(name, fallback); }
    // An amount (or a reading): a number with at most two decimals within
    // the kind's range. A bad, empty or too precise value is a usage error
    // (exit 2) with the screens' message.
    double number(const QString &name, double fallback, NumberKind kind = NumberKind::Amount) const;
    // The same check for an amount a service takes as typed text; empty
    // when the option is not given.
    QString amountText(const QString &name, NumberKind kind = NumberKind::Amount) const;
    // A yyyy-mm-dd date within the accepted range; a usage error otherwise.
    QDate date(const QString &name, const QDate &fallback) const;
    // Refuses options that the command does not know.
    void allowOnly(const QStringList &names) const;
    // A usage error for positionals beyond the first n.
    void atMostPositionals(int n) const;
    // Positional i as a record id (a positive whole number); a usage error otherwise.
    int id(int i, const QString &what) const;
    // A whole number within [min, max]; a usage error otherwise.
    int whole(const QString &name, int fallback, int min, int max) const;

private:
    QStringList m_pos;
    QMap<QString, QString> m_opts;
};

// The one check of a value given on the command line, shared by every
// option and every column of the edit commands; `what` names the option in
// the message. Each throws a UsageError (exit 2) for a value that is not one.
// An amount or reading: at most two decimals within the kind's range; empty
// is refused (on the screens an empty box is 0, here it is a mistake).
double AmountValue(const QString &what, const QString &text, NumberKind kind = NumberKind::Amount);
// A yyyy-mm-dd date within the accepted range.
QDate DateValue(const QString &what, const QString &text);
// A whole number within [min, max].
int WholeValue(const QString &what, const QString &text, int min, int max);
// A billing month yyyymm.
int MonthValue(const QString &what, const QString &text);

// The columns of an edit command (--COLUMN VALUE) by the kind of value they
// take; a column in none of the lists takes an amount.
struct ColumnKinds {
    QStringList dates;
    QStringList readings;
    QStringList usages;         // a changed meter's usage, which may be negative
    QStringList others;         // checked by the service: texts, ids, switches
};
// Checks one column's value with the checks above ("--COLUMN: …", exit 2).
void CheckColumnValue(const QString &column, const QString &text, const ColumnKinds &kinds);

class Env {
public:
    QString home;
    bool json = false;
    QString operatorCode = QStringLiteral("system");
    QString password;
    bool operatorGiven = false;     // --operator or YANXIA_OPERATOR
    QString command;                // the registered name of the running command
    QTextStream out{stdout};
    QTextStream err{stderr};

    // The opened installation, logged in as the operator; a Refusal when it
    // cannot be opened or the password is wrong.
    Context &context();
    bool hasContext() const { return bool(m_ctx); }
    void closeContext() { m_ctx.reset(); }

    // Prints a JSON document (with --json) or the text.
    void print(const QJsonValue &json, const QString &text);

private:
    std::shared_ptr<Context> m_ctx;
};

using Handler = std::function<int(Env &, const QStringList &words)>;

// Registers a command ("init", "building add") with its usage line and an
// example of its use, both shown by "help COMMAND" and "COMMAND --help".
// Returns true, for use in a static initialiser.
bool RegisterCommand(const QString &name, const QString &usage, const QString &example, Handler handler);
bool RegisterCommand(const QString &name, const QString &usage, Handler handler);

// Opens an installation for a command and checks the operator. Set by the
// application layer; the default accepts "system" without password.
// The command is the registered name ("pay", "bill edit"): the check also
// applies the operator's rights to it.
using LoginCheck = std::function<Status(Context &, const QString &code, const QString &password, const QString &command)>;
void SetLoginCheck(LoginCheck check);

// The caption of the right a command needs ("房屋楼栋"); empty when it needs none.
QString RightOfCommand(const QString &command);
// Whether the logged-in operator has the right of that command: for a
// command whose right depends on what it is asked to do (an operator
// changing another operator's password needs what "operator edit" needs).
Status CheckRightOf(const QString &command);

// Exit code of a refusal: prints the message to stderr.
int Refused(Env &env, const QString &message);

// What a delete prints: the removed record ({"deleted": {...}} with --json)
// and the text; or the refusal.
int Removed(Env &env, const Status &status, const QVariantMap &row, const QString &text);

// The named columns of a record (a record read whole holds columns that
// mean nothing to the caller).
QVariantMap Columns(const QVariantMap &row, const QStringList &keys);

QJsonObject ToJson(const QVariantMap &row);
QJsonArray ToJson(const QList<QVariantMap> &rows);

} // namespace yx::cli
