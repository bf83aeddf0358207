#include "common/gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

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

QString DecodeGbkOrUtf8(const QByteArray &bytes)
{
    QByteArray b = bytes;
    if (b.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(b.mid(3));
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString s = utf8.decode(b);
    if (!utf8.hasError())
        return s;
    return FromGbk(b);
}

} // namespace yx
