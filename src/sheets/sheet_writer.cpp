#include "sheets/sheet_writer.h"

#include "common/dates.h"
#include "common/money.h"
#include "common/quiet_stderr.h"
#include "common/write_failure.h"
#include "sheets/sheet_values.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace yx {

namespace {

// Text as a workbook can carry it: XML has no place for control characters
// other than tab and line breaks, nor for U+FFFE and U+FFFF (books written
// before they were refused on input may still hold them); they are dropped
// rather than make a file that spreadsheet programs refuse whole.
QString Carried(QString text)
{
    auto uncarried = [](QChar c) {
        const char16_t u = c.unicode();
        return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE || u == 0xFFFF;
    };
    // Nearly every cell holds none: it is passed on without a copy.
    if (std::any_of(text.cbegin(), text.cend(), uncarried))
        text.removeIf(uncarried);
    return text;
}

// Display width of a text in spreadsheet character units: Chinese
// characters take two.
int TextWidth(const QString &s)
{
    int w = 0;
    for (const QChar c : s)
        w += c.unicode() >= 0x2E80 ? 2 : 1;
    return w;
}

// A date value: a date, or text as yyyy-mm-dd or yyyymmdd.
QDate DateOf(const QVariant &v)
{
    const QDate d = ToDate(v);
    return d.isValid() ? d : SheetDate(v.toString());
}

QString CellText(SheetCellKind kind, const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (kind) {
    case SheetCellKind::Text: {
        if (v.metaType().id() == QMetaType::QDate)
            return DateText(v.toDate());
        return v.toString();
    }
    case SheetCellKind::Int: return QString::number(v.toLongLong());
    case SheetCellKind::Number: return AmountText(v.toDouble());
    case SheetCellKind::Money: return MoneyText(v.toDouble());
    case SheetCellKind::Date: {
        const QDate d = DateOf(v);
        return !d.isValid() || IsEmptyDate(d) ? QString() : DateText(d);
    }
    case SheetCellKind::Bool: return v.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    }
    return {};
}

// A value a number column could not take (text in it) is written as text.
bool NumberOf(const QVariant &v, double *out)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return false;
    *out = d;
    return true;
}

QString CsvField(QString v)
{
    if (v.contains(u',') || v.contains(u'"') || v.contains(u'\n') || v.contains(u'\r'))
        return u'"' + v.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
    return v;
}

// Sheet names hold at most 31 characters and none of []:*?/\ .
QString SheetName(QString name, int index)
{
    static const QString bad = QStringLiteral("[]:*?/\\");
    for (QChar &c : name)
        if (bad.contains(c))
            c = u'_';
    name = name.trimmed().left(31);
    return name.isEmpty() ? QStringLiteral("Sheet%1").arg(index + 1) : name;
}

} // namespace

bool LooksLikeFormula(const QString &text)
{
    return !text.isEmpty() && QStringLiteral("=+-@").contains(text.front());
}

bool IsWritableSheetName(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("xlsx") || suffix == QLatin1String("csv");
}

class SheetWriter::Impl {
public:
    QString path;
    bool csv = false;
    QString error;
    QList<SheetColumn> columns;
    int sheets = 0;
    // csv
    QSaveFile file;
    // xlsx: written under a temporary name beside the target and renamed
    // when whole, so that a full disk or a killed program never leaves a
    // cut workbook under the name asked for
    QString partPath;
    lxw_workbook *book = nullptr;
    lxw_worksheet *sheet = nullptr;
    lxw_format *bold = nullptr, *money = nullptr, *date = nullptr, *integer = nullptr;
    QByteArray tmpdir;
    lxw_row_t row = 0;
    QList<int> widths;

    void endSheet()
    {
        if (!sheet)
            return;
        for (int c = 0; c < columns.size(); ++c)
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::clamp(widths[c] + 2, 8, 60), nullptr);
        if (!columns.isEmpty())
            worksheet_autofilter(sheet, 0, 0, row > 0 ? row - 1 : 0, lxw_col_t(columns.size() - 1));
        sheet = nullptr;
    }
};

SheetWriter::SheetWriter(const QString &path) : d(std::make_unique<Impl>())
{
    d->path = path;
    d->csv = QFileInfo(path).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0;
    if (d->csv) {
        d->file.setFileName(path);
        if (!d->file.open(QIODevice::WriteOnly))
            d->error = d->file.errorString();
        else
            d->file.write("\xEF\xBB\xBF");
        return;
    }
    // The rows go to temporary files until the workbook is closed; a
    // hundred thousand rows never sit in memory.
    // The library says on stderr by itself that it cannot create the file,
    // and only when the workbook is closed: the folder is tried first, so
    // that the user reads our sentence instead (an existing file is kept as
    // it is until the workbook replaces it).
    {
        QTemporaryFile part(path + QStringLiteral(".XXXXXX"));
        part.setAutoRemove(false);
        if (!part.open()) {
            d->error = part.errorString();
            return;
        }
        d->partPath = part.fileName();
    }
    d->tmpdir = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = d->tmpdir.data();
    options.use_zip64 = LXW_TRUE;
    d->book = workbook_new_opt(QFile::encodeName(d->partPath).constData(), &options);
    if (!d->book) {
        d->error = QStringLiteral("无法创建工作簿");
        return;
    }
    d->bold = workbook_add_format(d->book);
    format_set_bold(d->bold);
    d->money = workbook_add_format(d->book);
    format_set_num_format(d->money, "0.00");
    d->date = workbook_add_format(d->book);
    format_set_num_format(d->date, "yyyy-mm-dd");
    d->integer = workbook_add_format(d->book);
    format_set_num_format(d->integer, "0");
}

SheetWriter::~SheetWriter()
{
    if (d->book) {
        QuietStderr quiet;
        workbook_close(d->book);     // an unfinished writer still frees its temporary files
    }
    if (!d->partPath.isEmpty())
        QFile::remove(d->partPath);
    if (d->csv && d->file.isOpen())
        d->file.cancelWriting();
}

void SheetWriter::addSheet(const QString &name, const QList<SheetColumn> &columns)
{
    d->columns = columns;
    d->widths.clear();
    for (const SheetColumn &c : columns)
        d->widths << TextWidth(c.caption);
    QStringList captions;
    for (const SheetColumn &c : columns)
        captions << Carried(c.caption);
    const int index = d->sheets++;
    if (d->csv) {
        if (!d->error.isEmpty())
            return;
        QByteArray out;
        if (index > 0)
            out += "\r\n" + CsvField(name).toUtf8() + "\r\n";
        QStringList cells;
        for (const QString &c : captions)
            cells << CsvField(c);
        out += cells.join(u',').toUtf8() + "\r\n";
        d->file.write(out);
        return;
    }
    if (!d->book)
        return;
    d->endSheet();
    d->sheet = workbook_add_worksheet(d->book, SheetName(Carried(name), index).toUtf8().constData());
    if (!d->sheet)
        d->sheet = workbook_add_worksheet(d->book, nullptr);
    d->row = 0;
    for (int c = 0; c < captions.size(); ++c)
        worksheet_write_string(d->sheet, 0, lxw_col_t(c), captions[c].toUtf8().constData(), d->bold);
    worksheet_freeze_panes(d->sheet, 1, 0);
    d->row = 1;
}

void SheetWriter::addRow(const QVariantList &values)
{
    if (!d->error.isEmpty())
        return;
    const int n = int(d->columns.size());
    if (d->csv) {
        QStringList cells;
        for (int c = 0; c < n; ++c) {
            const SheetCellKind kind = d->columns[c].kind;
            QString t = Carried(CellText(kind, c < values.size() ? values[c] : QVariant()));
            if (kind == SheetCellKind::Text && LooksLikeFormula(t))
                t.prepend(u'\'');
            cells << CsvField(t);
        }
        d->file.write(cells.join(u',').toUtf8() + "\r\n");
        return;
    }
    if (!d->sheet)
        return;
    for (int c = 0; c < n; ++c) {
        const QVariant v = c < values.size() ? values[c] : QVariant();
        if (!v.isValid() || v.isNull())
            continue;
        const SheetCellKind kind = d->columns[c].kind;
        const lxw_col_t col = lxw_col_t(c);
        const QString text = Carried(CellText(kind, v));
        if (text.isEmpty())
            continue;
        d->widths[c] = std::max(d->widths[c], TextWidth(text));
        double number = 0;
        switch (kind) {
        case SheetCellKind::Int:
        case SheetCellKind::Number:
        case SheetCellKind::Money:
            if (NumberOf(v, &number)) {
                // The number the grid shows, not a float's tail.
                if (kind == SheetCellKind::Money)
                    number = RoundAmount(number, false);
                worksheet_write_number(d->sheet, d->row, col, number,
                                       kind == SheetCellKind::Money ? d->money
                                       : kind == SheetCellKind::Int ? d->integer : nullptr);
                continue;
            }
            break;
        case SheetCellKind::Date: {
            const QDate date = DateOf(v);
            lxw_datetime dt{date.year(), date.month(), date.day(), 0, 0, 0};
            worksheet_write_datetime(d->sheet, d->row, col, &dt, d->date);
            continue;
        }
        case SheetCellKind::Text:
        case SheetCellKind::Bool:
            break;
        }
        // Strings are always string cells: a leading "=" never makes a formula.
        worksheet_write_string(d->sheet, d->row, col, text.toUtf8().constData(), nullptr);
    }
    ++d->row;
}

Status SheetWriter::finish()
{
    const QString failed = WriteFailureText(QStringLiteral("文件写入失败"), d->path);
    if (d->csv) {
        // The last rows may still sit in the file's buffer: a commit alone
        // would not see that they could not be written (a full disk) and
        // would put an empty file in place.
        if (!d->error.isEmpty() || !d->file.flush() || !d->file.commit()) {
            d->file.cancelWriting();
            return Status::refused(failed);
        }
        return done();
    }
    if (!d->book)
        return Status::refused(failed);
    d->endSheet();
    if (d->sheets == 0)
        workbook_add_worksheet(d->book, nullptr);
    lxw_error e;
    {
        QuietStderr quiet;
        e = workbook_close(d->book);
    }
    d->book = nullptr;
    // rename() replaces an existing file in one step.
    const bool written = e == LXW_NO_ERROR
        && std::rename(QFile::encodeName(d->partPath).constData(), QFile::encodeName(d->path).constData()) == 0;
    if (!written)
        QFile::remove(d->partPath);
    d->partPath.clear();
    return written ? done() : Status::refused(failed);
}

} // namespace yx
