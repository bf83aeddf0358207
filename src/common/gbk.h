#pragma once
#include <QByteArray>
#include <QString>

namespace yx {

// Text in the GBK code page, where the outside world needs it.
QByteArray ToGbk(const QString &text);
QString FromGbk(const QByteArray &bytes);
// Bytes a text takes in GBK (a Chinese character counts 2): the length
// limits of names and numbers are byte limits.
int GbkLength(const QString &text);
// Whether GBK holds every character of text.
bool IsGbkText(const QString &text);
// Text from a file that may be UTF-8 (with or without a byte order mark)
// or GBK.
QString DecodeGbkOrUtf8(const QByteArray &bytes);

} // namespace yx
