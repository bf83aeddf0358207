/*
 * Turns amounts into Chinese capital money words and holds the shared rounding and text forms of
 * amounts. The double overload of MoneyInCapitals goes through AmountText, which rounds to cents
 * with RoundAmount and strips trailing zeros, before the text is spelled out digit by digit.
 */
#include "common/money.h"

#include <cfenv>
#include <cmath>
#include <stdexcept>

namespace yx {

namespace {
const QString kDigits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");

bool allDigits(const QString &s)
{
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}
} // namespace

QString MoneyInCapitals(const QString &amountText)
{
    QString text = amountText.trimmed();
    QString sign;
    if (text.startsWith(u'-')) {
        text.remove(0, 1);
        sign = QStringLiteral("负");
    }
    const qsizetype dot = text.indexOf(u'.');
    const QString I = dot < 0 ? text : text.left(dot);
    const QString F = dot < 0 ? QString() : text.mid(dot + 1);
    if (I.isEmpty() && F.isEmpty())
        throw std::invalid_argument("empty amount");
    if (!allDigits(I) || !allDigits(F))
        throw std::invalid_argument("amount is not a number");

    QString R;
    // Digits are taken from the last, with i as the place (0 units, 4 ten-thousands, 8
    // hundred-millions); each digit is prepended with its unit and zeros are tidied afterwards, so
    // 101 builds 壹, then 零壹, then 壹佰零壹.
    for (qsizetype pos = I.size() - 1, i = 0; pos >= 0; --pos, ++i) {
        const int a = I.at(pos).digitValue();
        if (a == 0 && pos == 0)
            R = QStringLiteral("零");
        QString u;
        if (a > 0) {
            switch (i) {
            case 1: case 9: u = QStringLiteral("拾"); break;
            case 2: case 10: u = QStringLiteral("佰"); break;
            case 3: case 11: u = QStringLiteral("仟"); break;
            case 4: case 12: u = QStringLiteral("万"); break;
            // Places 5 to 7 add 万 only when no 万 is there yet: 120000 gives 壹拾贰万, and 100000, with
            // a zero at place 4, gives 壹拾万.
            case 5: case 6: case 7:
                u = QString(i == 5 ? u'拾' : i == 6 ? u'佰' : u'仟');
                if (!R.contains(u'万'))
                    u += u'万';
                break;
            default: break;
            }
        }
        R = kDigits.at(a) + u + R;
        if (i == 8)
            R.insert(1, u'亿');
    }
    // Runs of zeros collapse to one and a trailing zero goes, so for 10 the built 壹拾零 becomes 壹拾.
    while (R.contains(QStringLiteral("零零")))
        R.replace(QStringLiteral("零零"), QStringLiteral("零"));
    if (R.endsWith(u'零'))
        R.chop(1);
    if (const qsizetype z = R.indexOf(QStringLiteral("零亿")); z >= 0)
        R.remove(z, 1);

    if (F.isEmpty()) {
        R += QStringLiteral("元整");
    } else {
        R += u'元';
        R += kDigits.at(F.at(0).digitValue()) + QStringLiteral("角");
        if (F.size() > 1)
            R += kDigits.at(F.at(1).digitValue()) + QStringLiteral("分");
        if (R.contains(QStringLiteral("零角零分"))) {
            R.remove(QStringLiteral("零角零分"));
            R += u'整';
        }
        // A zero jiao or zero fen is dropped: 10.05 becomes 壹拾元伍分.
        if (const qsizetype z = R.indexOf(QStringLiteral("零角")); z >= 0)
            R.remove(z, 2);
        if (const qsizetype z = R.indexOf(QStringLiteral("零分")); z >= 0)
            R.remove(z, 2);
    }
    return sign + R;
}

QString AmountText(double amount)
{
    QString s = QString::number(RoundAmount(amount, false), 'f', 2);
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

QString MoneyInCapitals(double amount)
{
    // Books written before amounts were checked may hold infinity: no words,
    // rather than an exception in the middle of a payment.
    if (!std::isfinite(amount))
        return {};
    return MoneyInCapitals(AmountText(amount));
}

double RoundAmount(double amount, bool wholeUnits)
{
    if (wholeUnits) {
        // nearbyint follows the current rounding mode: to nearest, ties to even.
        const int old = std::fegetround();
        std::fesetround(FE_TONEAREST);
        // 99.49 + 0.01 is 99.5 on paper but not in binary; snap to the cent first.
        const double shifted = std::round((amount + 0.01) * 100.0) / 100.0;
        const double r = std::nearbyint(shifted);
        std::fesetround(old);
        return r == 0 ? 0.0 : r;
    }
    // The nudge moves an amount whose binary value lies just below a half cent upward: 1.005 times
    // 100 is slightly under 100.5, and the result is 1.01, not 1.00.
    const double nudge = amount >= 0 ? 1e-7 : -1e-7;
    const double r = std::round(amount * 100.0 + nudge) / 100.0;
    // Comparing with zero turns -0.0 into 0.0, so the value never prints as "-0.00".
    return r == 0 ? 0.0 : r;
}

QString MoneyText(double amount)
{
    return QString::number(RoundAmount(amount, false), 'f', 2);
}

bool SameMoney(double a, double b)
{
    // Half a cent is the tolerance: 1.004 and 1.000 are the same money, while 1.006 and 1.000 are
    // not.
    return std::fabs(a - b) < 0.005;
}

} // namespace yx
