#include "sheets/sheet_reader.h"

#include "sheets/compound_file.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QtEndian>
#include <QXmlStreamReader>
#include <freexl.h>
#include <minizip/unzip.h>

#include <cmath>

namespace yx {

namespace {

Result<SheetRows> Refuse(const QString &why)
{
    return Result<SheetRows>::refused(NotASheetText() + u'\n' + why);
}

QString DamagedText() { return QStringLiteral("文件已损坏，或不是 Excel 表格。"); }
QString PasswordText() { return QStringLiteral("表格设有打开密码，请先在表格程序中取消密码再导入。"); }
QString EmptyText() { return QStringLiteral("第一个工作表中没有数据。"); }

// What reading one sheet may take. A reading sheet of 10,000 houses
// unpacks to under 3 MB and holds some 130,000 cells; a workbook far past
// these is a mistake or made to exhaust the memory (a few MB of zip that
// unpack to gigabytes), and is refused before it is unpacked.
constexpr qint64 kMaxSheetBytes = qint64(100) << 20;   // unpacked, all parts together
constexpr qint64 kMaxCells = 3'000'000;                 // empty ones before a filled one included

QString TooLargeText()
{
    return QStringLiteral("表格内容超过 %1 MB，不是可以导入的数据表。请只保留要导入的数据后再导入。").arg(kMaxSheetBytes >> 20);
}

// The rows being read, counting the cells they hold, so that a sheet with
// a cell at a far corner cannot fill the memory with empty ones.
class SheetBuilder {
public:
    void set(int row, int col, const QString &text)
    {
        if (row < 1 || col < 1 || text.isEmpty() || full())
            return;
        // Rows and cells are counted before they are made.
        m_cells += qMax<qint64>(0, row - m_out.rows.size());
        m_cells += qMax<qint64>(0, col - (row <= m_out.rows.size() ? m_out.rows[row - 1].size() : 0));
        if (full())
            return;
        if (m_out.rows.size() < row)
            m_out.rows.resize(row);
        QStringList &r = m_out.rows[row - 1];
        if (r.size() < col)
            r.resize(col);
        r[col - 1] = text;
    }
    // More cells than a sheet to import may hold: reading stops.
    bool full() const { return m_cells > kMaxCells; }
    Result<SheetRows> take()
    {
        if (full())
            return Refuse(TooLargeText());
        return std::move(m_out);
    }

private:
    SheetRows m_out;
    qint64 m_cells = 0;
};

bool HasData(const SheetRows &s)
{
    for (const QStringList &r : s.rows)
        if (!r.isEmpty())
            return true;
    return false;
}

// ---- .xlsx ----------------------------------------------------------------

class XlsxPackage {
public:
    explicit XlsxPackage(const QString &path) : m_zip(unzOpen64(QFile::encodeName(path).constData())) {}
    ~XlsxPackage()
    {
        if (m_zip)
            unzClose(m_zip);
    }
    XlsxPackage(const XlsxPackage &) = delete;
    XlsxPackage &operator=(const XlsxPackage &) = delete;
    bool isOpen() const { return m_zip != nullptr; }
    // The part's bytes; empty when absent or damaged, and when it would
    // unpack past what is left of the budget of all parts (tooLarge() then
    // says so). Names are matched without case, as some writers spell them
    // differently.
    QByteArray part(QString name)
    {
        if (name.startsWith(u'/'))
            name.remove(0, 1);
        if (!m_zip || m_tooLarge || unzLocateFile(m_zip, name.toUtf8().constData(), 2) != UNZ_OK)
            return {};
        // The size the zip declares is checked first; what is unpacked is
        // counted as well, as the declaration may lie.
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return {};
        if (info.uncompressed_size > quint64(m_left)) {
            m_tooLarge = true;
            return {};
        }
        if (unzOpenCurrentFile(m_zip) != UNZ_OK)
            return {};
        QByteArray out;
        char buf[65536];
        int n = 0;
        while ((n = unzReadCurrentFile(m_zip, buf, sizeof buf)) > 0) {
            if (out.size() + n > m_left) {
                m_tooLarge = true;
                unzCloseCurrentFile(m_zip);
                return {};
            }
            out.append(buf, n);
        }
        // A CRC error shows on closing.
        if (unzCloseCurrentFile(m_zip) != UNZ_OK || n < 0)
            return {};
        m_left -= out.size();
        return out;
    }
    bool tooLarge() const { return m_tooLarge; }
    // Why a part that must be there is not.
    QString missingText() const { return m_tooLarge ? TooLargeText() : DamagedText(); }

private:
    unzFile m_zip;
    qint64 m_left = kMaxSheetBytes;
    bool m_tooLarge = false;
};

// A target in a relationship file of xl/: relative to xl/ or absolute.
QString PartPath(const QString &target)
{
    if (target.startsWith(u'/'))
        return target.mid(1);
    QString t = target;
    while (t.startsWith(QLatin1String("./")))
        t.remove(0, 2);
    return QStringLiteral("xl/") + t;
}

bool IsDateFormatCode(QString code)
{
    // Quoted text, bracketed sections (colours, locales) and escaped
    // characters say nothing about dates.
    QString plain;
    bool quoted = false, bracket = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (quoted) { quoted = c != u'"'; continue; }
        if (bracket) { bracket = c != u']'; continue; }
        if (c == u'"') { quoted = true; continue; }
        if (c == u'[') { bracket = true; continue; }
        if (c == u'\\' || c == u'_' || c == u'*') { ++i; continue; }
        plain += c.toLower();
    }
    if (plain == QLatin1String("general"))
        return false;
    for (const QChar c : plain)
        if (c == u'y' || c == u'd' || c == u'm' || c == u'h' || c == u's' || c == u'e')
            return true;
    return false;
}

bool IsBuiltinDateFormat(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// Style indices (the cells' s attribute) whose number format is a date.
QSet<int> DateStyles(const QByteArray &styles)
{
    QSet<int> out;
    QHash<int, QString> customFormats;
    QXmlStreamReader x(styles);
    bool inCellXfs = false;
    int xfIndex = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            const auto name = x.name();
            if (name == QLatin1String("numFmt")) {
                customFormats.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(),
                                     x.attributes().value(QLatin1String("formatCode")).toString());
            } else if (name == QLatin1String("cellXfs")) {
                inCellXfs = true;
            } else if (inCellXfs && name == QLatin1String("xf")) {
                const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
                const bool date = customFormats.contains(id) ? IsDateFormatCode(customFormats.value(id)) : IsBuiltinDateFormat(id);
                if (date)
                    out.insert(xfIndex);
                ++xfIndex;
            }
        } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    return out;
}

// The text of an <si> or <is> element: its runs, without phonetic hints.
QString ReadStringItem(QXmlStreamReader &x)
{
    const QString end = x.name().toString();
    QString text;
    int phonetic = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (x.name() == QLatin1String("t") && phonetic == 0)
                text += x.readElementText();
        } else if (x.isEndElement()) {
            if (x.name() == QLatin1String("rPh"))
                --phonetic;
            else if (x.name() == end)
                break;
        }
    }
    return text;
}

QStringList SharedStrings(const QByteArray &xml)
{
    QStringList out;
    QXmlStreamReader x(xml);
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("si"))
            out << ReadStringItem(x);
    }
    return out;
}

QString SerialDateText(double serial, bool date1904)
{
    const double whole = std::floor(serial);
    QDate base = date1904 ? QDate(1904, 1, 1) : whole < 61 ? QDate(1899, 12, 31) : QDate(1899, 12, 30);
    const QDate d = base.addDays(qint64(whole));
    const int seconds = int(std::lround((serial - whole) * 86400.0));
    QString text = d.toString(QStringLiteral("yyyy-MM-dd"));
    if (seconds > 0 && seconds < 86400)
        text += u' ' + QTime(0, 0).addSecs(seconds).toString(QStringLiteral("HH:mm:ss"));
    return text;
}

// "AB12" -> column 28 (from 1); 0 when the reference has no letters.
int ColumnOf(QStringView ref)
{
    int col = 0;
    for (const QChar c : ref) {
        if (c >= u'A' && c <= u'Z')
            col = col * 26 + (c.unicode() - u'A' + 1);
        else if (c >= u'a' && c <= u'z')
            col = col * 26 + (c.unicode() - u'a' + 1);
        else
            break;
    }
    return col;
}

Result<SheetRows> ReadXlsx(const QString &path)
{
    XlsxPackage zip(path);
    if (!zip.isOpen())
        return Refuse(DamagedText());
    const QByteArray workbook = zip.part(QStringLiteral("xl/workbook.xml"));
    if (workbook.isEmpty())
        return Refuse(zip.missingText());

    bool date1904 = false;
    QString firstSheetRel;
    {
        QXmlStreamReader x(workbook);
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement())
                continue;
            if (x.name() == QLatin1String("workbookPr")) {
                const auto v = x.attributes().value(QLatin1String("date1904"));
                date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (x.name() == QLatin1String("sheet") && firstSheetRel.isEmpty()) {
                for (const QXmlStreamAttribute &a : x.attributes())
                    if (a.name() == QLatin1String("id"))
                        firstSheetRel = a.value().toString();
            }
        }
    }
    QString sheetPath, stringsPath = QStringLiteral("xl/sharedStrings.xml"), stylesPath = QStringLiteral("xl/styles.xml");
    {
        QXmlStreamReader x(zip.part(QStringLiteral("xl/_rels/workbook.xml.rels")));
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement() || x.name() != QLatin1String("Relationship"))
                continue;
            const QString id = x.attributes().value(QLatin1String("Id")).toString();
            const QString type = x.attributes().value(QLatin1String("Type")).toString();
            const QString target = PartPath(x.attributes().value(QLatin1String("Target")).toString());
            if (id == firstSheetRel)
                sheetPath = target;
            else if (type.endsWith(QLatin1String("/sharedStrings")))
                stringsPath = target;
            else if (type.endsWith(QLatin1String("/styles")))
                stylesPath = target;
        }
    }
    if (sheetPath.isEmpty())
        sheetPath = QStringLiteral("xl/worksheets/sheet1.xml");
    const QByteArray sheetXml = zip.part(sheetPath);
    if (sheetXml.isEmpty())
        return Refuse(zip.missingText());
    const QStringList strings = SharedStrings(zip.part(stringsPath));
    const QSet<int> dateStyles = DateStyles(zip.part(stylesPath));
    if (zip.tooLarge())
        return Refuse(TooLargeText());

    SheetBuilder out;
    QXmlStreamReader x(sheetXml);
    int row = 0, col = 0;
    while (!x.atEnd() && !out.full()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == QLatin1String("row")) {
            const int r = x.attributes().value(QLatin1String("r")).toInt();
            row = r > 0 ? r : row + 1;
            col = 0;
        } else if (x.name() == QLatin1String("c")) {
            const QXmlStreamAttributes a = x.attributes();
            const int c = ColumnOf(a.value(QLatin1String("r")));
            col = c > 0 ? c : col + 1;
            if (row == 0)
                row = 1;
            const QString type = a.value(QLatin1String("t")).toString();
            const int style = a.value(QLatin1String("s")).toInt();
            QString value;
            bool haveInline = false;
            while (!x.atEnd()) {
                x.readNext();
                if (x.isStartElement()) {
                    if (x.name() == QLatin1String("v"))
                        value = x.readElementText();
                    else if (x.name() == QLatin1String("is")) {
                        value = ReadStringItem(x);
                        haveInline = true;
                    } else
                        x.skipCurrentElement();     // <f>: the cached value is what counts
                } else if (x.isEndElement() && x.name() == QLatin1String("c")) {
                    break;
                }
            }
            QString text;
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int i = value.toInt(&ok);
                text = ok && i >= 0 && i < strings.size() ? strings[i] : QString();
            } else if (type == QLatin1String("inlineStr") || type == QLatin1String("str") || haveInline) {
                text = value;
            } else if (type == QLatin1String("b")) {
                text = value == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (type == QLatin1String("e")) {
                text.clear();
            } else if (type == QLatin1String("d")) {
                text = value.left(10);
            } else if (!value.isEmpty()) {
                bool ok = false;
                const double d = value.toDouble(&ok);
                text = !ok ? value : dateStyles.contains(style) ? SerialDateText(d, date1904) : SheetNumberText(d);
            }
            out.set(row, col, text);
        }
    }
    if (x.hasError())
        return Refuse(DamagedText());
    return out.take();
}

// ---- .xls -----------------------------------------------------------------

// A cell given an empty text is written by some programs as a LABEL record
// of no characters, over which the .xls reader gives up on the whole
// sheet; such a record becomes an empty cell (a BLANK record, whose
// length it keeps). True when there was one. An encrypted workbook is
// left as it is.
bool BlankEmptyLabels(QByteArray &stream)
{
    constexpr quint16 kLabel = 0x0204, kBlank = 0x0201, kFilePass = 0x002F;
    bool changed = false;
    for (qsizetype at = 0; at + 4 <= stream.size();) {
        const quint16 type = qFromLittleEndian<quint16>(stream.constData() + at);
        const quint16 size = qFromLittleEndian<quint16>(stream.constData() + at + 2);
        if (type == kFilePass)
            return false;
        if (type == kLabel && size >= 8 && at + 4 + size <= stream.size()
            && qFromLittleEndian<quint16>(stream.constData() + at + 10) == 0) {
            qToLittleEndian<quint16>(kBlank, stream.data() + at);
            changed = true;
        }
        at += 4 + size;
    }
    return changed;
}

Result<SheetRows> ReadXls(const QString &path)
{
    // A workbook kept in the mini stream, or holding records the reader
    // trips over, is read from a plain copy.
    QTemporaryFile copy(QDir::temp().filePath(QStringLiteral("yanxia-XXXXXX.xls")));
    QString file = path;
    if (std::optional<WorkbookStream> book = ReadWorkbookStream(path)) {
        const bool mended = BlankEmptyLabels(book->bytes);
        if (book->inMiniStream || mended) {
            if (!copy.open() || copy.write(CompoundFileWithWorkbook(book->bytes)) < 0 || !copy.flush())
                return Refuse(QStringLiteral("无法在临时文件夹写入表格的副本：%1").arg(copy.errorString()));
            file = copy.fileName();
        }
    }
    const void *h = nullptr;
    const int rc = freexl_open(QFile::encodeName(file).constData(), &h);
    struct Closer {
        const void *h;
        ~Closer() { if (h) freexl_close(h); }
    } closer{h};
    if (rc != FREEXL_OK) {
        // A workbook with an opening password is a compound file holding an
        // "EncryptedPackage" stream instead of a workbook.
        QFile f(path);
        const QByteArray marker = QByteArray::fromRawData(reinterpret_cast<const char *>(u"EncryptedPackage"), 32);
        const bool encrypted = f.open(QIODevice::ReadOnly) && f.readAll().contains(marker);
        return Refuse(encrypted ? PasswordText() : DamagedText());
    }
    unsigned int password = 0;
    if (freexl_get_info(h, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK && password == FREEXL_BIFF_OBFUSCATED)
        return Refuse(PasswordText());
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_select_active_worksheet(h, 0) != FREEXL_OK || freexl_worksheet_dimensions(h, &rows, &cols) != FREEXL_OK)
        return Refuse(DamagedText());
    SheetBuilder out;
    for (unsigned int r = 0; r < rows && !out.full(); ++r)
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK)
                continue;
            QString text;
            switch (v.type) {
            case FREEXL_CELL_INT: text = QString::number(v.value.int_value); break;
            case FREEXL_CELL_DOUBLE: text = SheetNumberText(v.value.double_value); break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_TIME: text = QString::fromUtf8(v.value.text_value); break;
            case FREEXL_CELL_DATETIME: {
                text = QString::fromUtf8(v.value.text_value);
                if (text.endsWith(QLatin1String(" 00:00:00")))
                    text.chop(9);
                break;
            }
            default: break;
            }
            out.set(int(r) + 1, int(c) + 1, text);
        }
    return out.take();
}

// ---- .csv -----------------------------------------------------------------

QString DecodeText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder gbk("GB18030");
    if (!gbk.isValid())
        gbk = QStringDecoder("GBK");
    return gbk.decode(bytes);
}

Result<SheetRows> ParseCsv(const QString &text)
{
    // The separator of the first line: comma unless the line has none and a
    // semicolon or a tab instead.
    const QString first = text.section(u'\n', 0, 0);
    QChar sep = u',';
    if (!first.contains(u',')) {
        if (first.contains(u'\t'))
            sep = u'\t';
        else if (first.contains(u';'))
            sep = u';';
    }
    SheetBuilder out;
    QStringList row;
    QString field;
    bool quoted = false;
    int r = 1;
    auto endField = [&] {
        // Undo the apostrophe that keeps formula-like text from being run.
        if (field.size() > 1 && field[0] == u'\'' && QStringLiteral("=+-@").contains(field[1]))
            field.remove(0, 1);
        row << field;
        field.clear();
    };
    auto endRow = [&] {
        endField();
        for (int c = 0; c < row.size(); ++c)
            out.set(r, c + 1, row[c]);
        row.clear();
        ++r;
    };
    for (int i = 0; i < text.size() && !out.full(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == u'"' && field.isEmpty()) {
            quoted = true;
        } else if (c == sep) {
            endField();
        } else if (c == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            endRow();
        } else if (c == u'\n') {
            endRow();
        } else {
            field += c;
        }
    }
    if (!field.isEmpty() || !row.isEmpty())
        endRow();
    return out.take();
}

// Text has no control characters but tabs and line ends (UTF-16 has zero
// bytes, and says so by its byte order mark).
bool LooksLikeText(const QByteArray &head)
{
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF"))
        return true;
    for (const char c : head)
        if ((uchar(c) < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7f)
            return false;
    return true;
}

} // namespace

QString NotASheetText() { return QStringLiteral("请选择EXCEL数据表格！"); }

QString SheetRows::cell(int row, int column) const
{
    if (row < 1 || row > rows.size())
        return {};
    const QStringList &r = rows[row - 1];
    return column >= 1 && column <= r.size() ? r[column - 1].trimmed() : QString();
}

QString SheetNumberText(double value)
{
    if (!std::isfinite(value))
        return {};
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    // Fifteen significant digits, as spreadsheets show, then no exponent.
    const double shown = QString::number(value, 'g', 15).toDouble();
    QString t = QString::number(shown, 'f', QLocale::FloatingPointShortest);
    return t;
}

Result<SheetRows> ReadFirstSheet(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Refuse(QStringLiteral("文件无法打开：%1").arg(path));
    const QByteArray head = f.peek(8);
    // A .csv or .xls is read whole; a .xlsx is checked as it is unpacked.
    if (!head.startsWith("PK\x03\x04") && f.size() > kMaxSheetBytes)
        return Refuse(TooLargeText());
    const QString suffix = QFileInfo(path).suffix().toLower();
    Result<SheetRows> r = Result<SheetRows>::refused({});
    if (head.startsWith("PK\x03\x04")) {
        f.close();
        r = ReadXlsx(path);
    } else if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        f.close();
        r = ReadXls(path);
    } else if ((suffix == QLatin1String("csv") || suffix == QLatin1String("txt")) && LooksLikeText(f.peek(4096))) {
        r = ParseCsv(DecodeText(f.readAll()));
    } else {
        return Refuse(QStringLiteral("文件不是 Excel 表格（.xlsx、.xls 或 .csv）。"));
    }
    if (r && !HasData(r.value()))
        return Refuse(EmptyText());
    return r;
}

} // namespace yx
