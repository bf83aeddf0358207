#pragma once
// The compound file that holds an .xls workbook, read and written here so
// that a workbook the .xls reader would refuse for its container (a small
// one kept in the mini stream, as web systems and scripting libraries
// write it) or for a record it trips over can be handed to it as a plain
// compound file of its own.
#include <QByteArray>
#include <QString>

#include <optional>

namespace yx {

struct WorkbookStream {
    QByteArray bytes;
    bool inMiniStream = false;      // under 4 KiB, kept in the mini stream
};

// The workbook stream ("Workbook", or "Book" of older versions) of the
// compound file at path, wherever it lies. Nothing when there is none or
// the structure cannot be followed: the file is then read as it stands.
std::optional<WorkbookStream> ReadWorkbookStream(const QString &path);

// A compound file holding the stream as its "Workbook", in ordinary
// sectors (padded with zeros past the end of the workbook's records to at
// least 4 KiB, so that no reader looks for it in a mini stream).
QByteArray CompoundFileWithWorkbook(const QByteArray &stream);

} // namespace yx
