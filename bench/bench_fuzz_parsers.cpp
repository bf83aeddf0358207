// A random-input loop over the parsers that take text from the outside:
// amounts and readings, dates, resident ID numbers, INI files. Runs for the
// given number of seconds (default 60) and prints how many inputs each
// parser saw, how many it accepted, and every broken promise it found:
//   bench_fuzz_parsers [SECONDS] [SEED]
// Not part of the tests: a finding is a new case for the test tables.
#include "common/amount.h"
#include "common/ini.h"
#include "common/money.h"
#include "tenants/id_number.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <cmath>
#include <random>

using namespace yx;

namespace {

std::mt19937_64 dice;

int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(dice); }

// Pieces that parsers trip over: signs, dots, exponents, spaces of both
// widths, full-width digits, NUL, long digit runs, words for infinity.
const char16_t *const kPieces[] = {u"0", u"9", u"1", u".", u"-", u"+", u"e", u"E", u" ", u"\u3000", u"１", u"x", u"X",
                                   u",", u"inf", u"nan", u"0x", u"\t", u"\n", u"=", u"[", u"]", u";", u"#", u"\0",
                                   u"99999999", u"00000000", u"2099", u"1900", u"-12-31", u"-02-29", u"110101",
                                   u"19900101", u"[login1]", u"ip", u"postgresql://", u"一", u"\xFFFF", u"\xD800"};

QString randomText()
{
    QString s;
    const int kind = between(0, 3);
    const int parts = between(0, kind == 0 ? 40 : 12);
    for (int i = 0; i < parts; ++i) {
        if (kind == 1) {
            s += QChar(char16_t(between(0, 0xFFFF)));
        } else if (kind == 2 && between(0, 9) == 0) {
            s += QString(between(1, 500), QChar(u'0' + between(0, 9)));
        } else {
            const char16_t *p = kPieces[between(0, int(std::size(kPieces)) - 1)];
            s += p[0] == 0 ? QString(QChar(u'\0')) : QString::fromUtf16(p);
        }
    }
    return s;
}

struct Tally {
    qint64 runs = 0, accepted = 0, faults = 0;
};

QTextStream out(stdout);

void fault(Tally &t, const char *what, const QString &input)
{
    ++t.faults;
    if (t.faults <= 5)
        out << "FAULT " << what << ": " << input.left(120).toUtf8().toHex() << "\n";
}

void fuzzAmount(Tally &t, const QString &in)
{
    for (const NumberKind kind : {NumberKind::Amount, NumberKind::Reading}) {
        ++t.runs;
        const Result<double> r = ParseAmount(in, kind);
        if (!r) {
            if (r.message().isEmpty())
                fault(t, "refusal without a message", in);
            continue;
        }
        ++t.accepted;
        const double v = r.value();
        const double limit = kind == NumberKind::Reading ? kMaxReading : kMaxAmount;
        if (!std::isfinite(v) || std::fabs(v) > limit || (kind == NumberKind::Reading && v < 0))
            fault(t, "value out of range", in);
        if (std::fabs(v * 100 - std::round(v * 100)) > 1e-6 * std::max(1.0, std::fabs(v)))
            fault(t, "more than two decimals", in);
        // What is accepted can be written in words and read back the same.
        try {
            MoneyInCapitals(v);
        } catch (...) {
            fault(t, "money words throw", in);
        }
        const Result<double> again = ParseAmount(AmountText(v), kind);
        if (!again || !SameMoney(again.value(), v))
            fault(t, "does not read back", in);
    }
}

void fuzzDate(Tally &t, const QString &in)
{
    ++t.runs;
    const Result<QDate> r = ParseDate(in);
    if (!r)
        return;
    ++t.accepted;
    if (!IsAcceptedDate(r.value()) || ParseDate(r.value().toString(Qt::ISODate)).value() != r.value())
        fault(t, "date out of range or not read back", in);
}

void fuzzIdNumber(Tally &t, const QString &in, const QString &valid)
{
    // Random text, and a valid number with one character changed.
    QString mutated = valid;
    mutated[between(0, int(mutated.size()) - 1)] = QChar(u'0' + between(0, 10));
    for (const QString &s : {in, mutated}) {
        ++t.runs;
        IdNumberInfo info;
        if (!ParseIdNumber(s, &info))
            continue;
        ++t.accepted;
        if (!info.birthDate.isValid() || (s.size() == 18 && IdCheckCharacter(s) != s.at(17).toUpper()))
            fault(t, "accepted a number with a bad date or check character", s);
        IdNumberAutofill(s);
    }
}

void fuzzIni(Tally &t, const QString &dir, const QString &in)
{
    ++t.runs;
    const QString path = dir + QStringLiteral("/fuzz.ini");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        // Raw bytes as well as text: files come damaged.
        f.write(between(0, 1) ? in.toUtf8() : QByteArray(reinterpret_cast<const char *>(in.utf16()), in.size() * 2));
    }
    IniFile ini(path);
    if (ini.damaged())
        return;
    ++t.accepted;
    // What is set and saved reads back (values are kept trimmed, on one line).
    const QString value = in.simplified().remove(QChar(u'\0')).left(40).trimmed();
    // Half a surrogate pair is no character: no encoding can keep it.
    if (!value.isValidUtf16())
        return;
    ini.setValue(QStringLiteral("login1"), QStringLiteral("fuzz"), value);
    if (!ini.save())
        return;
    const IniFile back(path);
    if (back.value(QStringLiteral("login1"), QStringLiteral("fuzz")) != value && !value.contains(QChar(0xFFFD)))
        fault(t, "INI value not read back", value);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int seconds = args.size() > 1 ? args[1].toInt() : 60;
    dice.seed(args.size() > 2 ? args[2].toULongLong() : 20261213);
    QTemporaryDir dir;
    const QString validId = QStringLiteral("11010519491231002X");

    Tally amount, date, id, ini;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < seconds * 1000LL) {
        for (int i = 0; i < 200; ++i) {
            const QString in = randomText();
            fuzzAmount(amount, in);
            fuzzDate(date, in);
            fuzzIdNumber(id, in, validId);
            if (i % 20 == 0)
                fuzzIni(ini, dir.path(), in);
        }
    }
    const double secs = timer.elapsed() / 1000.0;
    out << QStringLiteral("parser     inputs     accepted  faults   (%1 s)\n").arg(secs, 0, 'f', 0);
    for (const auto &[name, t] : {std::pair{"amount", amount}, {"date", date}, {"id number", id}, {"ini", ini}})
        out << QStringLiteral("%1 %2 %3 %4\n")
                   .arg(QString::fromLatin1(name), -10)
                   .arg(t.runs, 10)
                   .arg(t.accepted, 10)
                   .arg(t.faults, 7);
    out.flush();
    return amount.faults + date.faults + id.faults + ini.faults == 0 ? 0 : 1;
}
