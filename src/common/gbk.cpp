#include "common/gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace yx {

QByteArray ToGbk(const QString &text)
{
    QStringEncoder enc("GBK");
    return enc.encode(text);
}

QString FromGbk(const QByteArray &bytes)
{
    QStringDecoder dec("GBK");
    return dec.decode(bytes);
}

int GbkLength(const QString &text) { return int(ToGbk(text).size()); }

namespace {

// Two GBK bytes of a Chinese character are often also one valid two-byte
// UTF-8 sequence ("一" is D2 BB, which UTF-8 reads as "һ"); such sequences
// stand for Latin, Greek, Cyrillic, Hebrew or Arabic letters, which our
// files do not hold. A few symbols of that range do occur in Chinese text.
bool unlikelyInOurText(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || u >= 0x800)
        return false;
    static constexpr char16_t kSymbols[] = {0xA5, 0xB0, 0xB1, 0xB2, 0xB3, 0xB7, 0xD7, 0xF7};
    for (const char16_t s : kSymbols)
        if (u == s)
            return false;
    return true;
}

} // namespace

bool IsGbkText(const QString &text) { return FromGbk(ToGbk(text)) == text; }

QString DecodeGbkOrUtf8(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString s = utf8.decode(bytes);
    if (utf8.hasError())
        return FromGbk(bytes);
    if (std::none_of(s.cbegin(), s.cend(), unlikelyInOurText))
        return s;
    // Valid UTF-8 of unlikely letters: GBK when the bytes are good GBK.
    QStringDecoder gbk("GBK", QStringConverter::Flag::Stateless);
    const QString g = gbk.decode(bytes);
    return gbk.hasError() || g.contains(QChar::ReplacementCharacter) ? s : g;
}

} // namespace yx
