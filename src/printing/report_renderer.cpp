#include "printing/report_renderer.h"

#include "common/money.h"
#include "common/write_failure.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QRegularExpression>
#include <QTextDocument>
#include <optional>

#include <kainjow/mustache.hpp>

namespace yx {

namespace mstch = kainjow::mustache;

namespace {

// Templates are laid out at 96 dots per inch whatever the device, so that
// pixel sizes in a template (image widths, cell padding) mean the same on
// screen, on paper and in a PDF; the painter scales to the device.
constexpr qreal kLayoutDpi = 96;

QPaintDevice *layoutDevice()
{
    // Fonts are measured against this device (not the screen, which a
    // machine without a display does not have).
    thread_local QImage device = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        const int dpm = qRound(kLayoutDpi / 0.0254);
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    return &device;
}

int lineOfOffset(const QByteArray &utf8, qsizetype offset)
{
    return int(utf8.left(offset).count('\n')) + 1;
}

QString templateError(const QString &file, int line, const QString &what)
{
    return QStringLiteral("打印模板有错误: %1 第 %2 行: %3").arg(file).arg(line).arg(what);
}

void addAll(mstch::data &object, const QVariantMap &values);

// The text of a field as a template shows it; a list of rows is a section
// repeated for each row ({{#rows}}…{{/rows}}).
mstch::data valueData(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return mstch::data(false);
    switch (v.typeId()) {
    case QMetaType::Bool:
        return mstch::data(v.toBool());
    case QMetaType::Double:
    case QMetaType::Float:
        return mstch::data(MoneyText(v.toDouble()).toStdString());
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        // 2000-01-01 stands for "no date" in columns that must hold one.
        if (d == QDate(2000, 1, 1))
            return mstch::data(false);
        return mstch::data(d.toString(Qt::ISODate).toStdString());
    }
    case QMetaType::QVariantList: {
        mstch::data list(mstch::data::type::list);
        for (const QVariant &item : v.toList()) {
            mstch::data row(mstch::data::type::object);
            addAll(row, item.toMap());
            list.push_back(row);
        }
        return list;
    }
    case QMetaType::QDateTime:
        return mstch::data(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toStdString());
    default:
        break;
    }
    const QString text = v.toString();
    if (text.isEmpty() || text == QLatin1String("2000-01-01"))
        return mstch::data(false);
    return mstch::data(text.toStdString());
}

void addAll(mstch::data &object, const QVariantMap &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        object.set(it.key().toStdString(), valueData(it.value()));
}

QString unloadableText(const QString &name)
{
    return QStringLiteral("引用的文件无法载入: %1 (样式表和图片应放在模板所在的文件夹中)").arg(name);
}

// A file a template refers to: a relative name beside the template, a
// local file by its path; nothing for what is not a readable local file (a
// web address is not fetched while printing).
std::optional<QByteArray> readBesideTemplate(const QString &templateFile, const QUrl &name)
{
    const QUrl url = name.isRelative() ? QUrl::fromLocalFile(QFileInfo(templateFile).absolutePath() + u'/').resolved(name) : name;
    if (!url.isLocalFile())
        return std::nullopt;
    QFile f(url.toLocalFile());
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

struct LinkedStyles {
    QString css;        // the rules of every linked stylesheet
    QString error;      // with the line, empty when good
};

// The stylesheets a template links to (<link rel="stylesheet" href="…">).
// Qt takes such a link only with type="text/css", and one before <html>
// turns the whole page blank; so their rules are read here, and the tags
// taken out of the source, keeping its lines.
LinkedStyles takeLinkedStylesheets(const QString &file, QByteArray &source)
{
    static const QRegularExpression linkRe(QStringLiteral(R"(<link\b[^>]*>)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression relRe(QStringLiteral(R"(\brel\s*=\s*["']?([^"'>]*))"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression hrefRe(QStringLiteral(R"re(\bhref\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))re"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QString html = QString::fromUtf8(source);
    LinkedStyles styles;
    QString kept;
    qsizetype from = 0;
    auto it = linkRe.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString tag = m.captured();
        if (!relRe.match(tag).captured(1).contains(QLatin1String("stylesheet"), Qt::CaseInsensitive))
            continue;
        const QRegularExpressionMatch h = hrefRe.match(tag);
        const QString href = h.captured(1) + h.captured(2) + h.captured(3);
        const std::optional<QByteArray> css = readBesideTemplate(file, QUrl(href));
        if (!css) {
            styles.error = templateError(file, int(html.left(m.capturedStart()).count(u'\n')) + 1, unloadableText(href));
            return styles;
        }
        styles.css += QString::fromUtf8(*css) + u'\n';
        kept += html.mid(from, m.capturedStart() - from) + QString(tag.count(u'\n'), u'\n');
        from = m.capturedEnd();
    }
    if (from > 0)
        source = (kept + html.mid(from)).toUtf8();
    return styles;
}

// One row laid out as a document, with the template's linked stylesheets.
// Whatever else it refers to besides the job's pictures (an image, an
// imported stylesheet) is looked for beside the template; what cannot be
// loaded is noted, as Qt would leave it out without a word.
class RowDocument : public QTextDocument {
public:
    RowDocument(const QString &templateFile, const QString &css, const QHash<QString, QImage> &pictures, const QSizeF &pageSize)
        : m_file(templateFile)
    {
        documentLayout()->setPaintDevice(layoutDevice());
        setDefaultStyleSheet(css);
        for (auto it = pictures.cbegin(); it != pictures.cend(); ++it)
            addResource(QTextDocument::ImageResource, QUrl(it.key()), it.value());
        setPageSize(pageSize);
    }

    // The references that could not be loaded, in the order asked for.
    const QStringList &missing() const { return m_missing; }

protected:
    QVariant loadResource(int type, const QUrl &name) override
    {
        if (name.scheme() == QLatin1String("data")) {
            if (QVariant v = QTextDocument::loadResource(type, name); v.isValid())
                return v;
        } else if (const std::optional<QByteArray> bytes = readBesideTemplate(m_file, name)) {
            if (type != QTextDocument::ImageResource)
                return QString::fromUtf8(*bytes);
            if (QImage img = QImage::fromData(*bytes); !img.isNull())
                return img;
        }
        if (!m_missing.contains(name.toString()))
            m_missing << name.toString();
        return {};
    }

private:
    QString m_file;
    QStringList m_missing;
};

struct PageSetup {
    QPageLayout layout;
    QString error;      // with the line, empty when good
};

// The paper a template asks for in its <meta> tags.
PageSetup readPageSetup(const QString &file, const QString &html)
{
    static const QRegularExpression metaRe(
        QStringLiteral(R"(<meta\s+name\s*=\s*["']?(paper|orientation|margins)["']?\s+content\s*=\s*["']([^"']*)["'])"),
        QRegularExpression::CaseInsensitiveOption);
    QPageSize size(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    qreal margin = 10;
    PageSetup setup;
    auto it = metaRe.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString key = m.captured(1).toLower();
        const QString value = m.captured(2).trimmed();
        const int line = int(html.left(m.capturedStart()).count(u'\n')) + 1;
        if (key == QLatin1String("paper")) {
            static const QHash<QString, QPageSize::PageSizeId> named = {
                {QStringLiteral("a3"), QPageSize::A3}, {QStringLiteral("a4"), QPageSize::A4},
                {QStringLiteral("a5"), QPageSize::A5}, {QStringLiteral("b5"), QPageSize::B5},
                {QStringLiteral("letter"), QPageSize::Letter}};
            static const QRegularExpression mmRe(QStringLiteral(R"(^(\d+(?:\.\d+)?)\s*[x×*]\s*(\d+(?:\.\d+)?)\s*(mm)?$)"),
                                                 QRegularExpression::CaseInsensitiveOption);
            if (named.contains(value.toLower())) {
                size = QPageSize(named.value(value.toLower()));
            } else if (const QRegularExpressionMatch mm = mmRe.match(value); mm.hasMatch()
                       && mm.captured(1).toDouble() >= 20 && mm.captured(2).toDouble() >= 20) {
                size = QPageSize(QSizeF(mm.captured(1).toDouble(), mm.captured(2).toDouble()), QPageSize::Millimeter,
                                 QString(), QPageSize::ExactMatch);
            } else {
                setup.error = templateError(file, line, QStringLiteral("纸张 \"%1\" 无法识别 (A3, A4, A5, B5, Letter 或 宽x高 毫米)").arg(value));
                return setup;
            }
        } else if (key == QLatin1String("orientation")) {
            if (value.compare(QLatin1String("landscape"), Qt::CaseInsensitive) == 0)
                orientation = QPageLayout::Landscape;
            else if (value.compare(QLatin1String("portrait"), Qt::CaseInsensitive) == 0)
                orientation = QPageLayout::Portrait;
            else {
                setup.error = templateError(file, line, QStringLiteral("纸张方向 \"%1\" 只能是 portrait 或 landscape").arg(value));
                return setup;
            }
        } else {
            bool ok = false;
            margin = value.toDouble(&ok);
            if (!ok || margin < 0 || margin > 50) {
                setup.error = templateError(file, line, QStringLiteral("页边距 \"%1\" 应为 0 至 50 毫米").arg(value));
                return setup;
            }
        }
    }
    setup.layout = QPageLayout(size, orientation, QMarginsF(margin, margin, margin, margin), QPageLayout::Millimeter);
    return setup;
}

} // namespace

struct ReportRenderer::Impl {
    QString file;
    QByteArray source;              // the template, UTF-8
    PrintJob job;
    QPageLayout layout;
    QHash<QString, QImage> pictures;   // resource name -> picture
    QString css;                    // of the stylesheets the template links to
    // The parsed template; rendering keeps no state in it between rows
    // but is not thread-safe, so paint() renders under one thread only.
    std::unique_ptr<mstch::mustache> tmpl;

    Result<QString> render(int row) const
    {
        mstch::data data(mstch::data::type::object);
        addAll(data, job.rows.at(row));
        addAll(data, job.objects);
        for (auto it = pictures.cbegin(); it != pictures.cend(); ++it)
            data.set(it.key().toStdString(), mstch::data(it.key().toStdString()));
        const std::string out = tmpl->render(data);
        if (!tmpl->is_valid())
            return Result<QString>::refused(templateError(file, 1, QString::fromStdString(tmpl->error_message())));
        return QString::fromStdString(out);
    }

    // The printable area of a page at the layout resolution.
    QSizeF pageSize() const
    {
        const QRectF paintRect = layout.paintRect(QPageLayout::Inch);
        return {paintRect.width() * kLayoutDpi, paintRect.height() * kLayoutDpi};
    }

    // A row that asked for what could not be loaded: its stylesheets as it
    // was laid out, its pictures as it was painted.
    Status checkResources(const RowDocument &doc) const
    {
        if (doc.missing().isEmpty())
            return done();
        const QString name = doc.missing().first();
        const qsizetype at = source.indexOf(name.toUtf8());
        return Status::refused(templateError(file, at < 0 ? 1 : lineOfOffset(source, at),
                                             unloadableText(name)));
    }

    // Whether a text puts anything on paper: spaces, zero-width spaces and
    // joiners, byte order marks and other format or control characters do
    // not. A picture lays out as U+FFFC, which does.
    static bool hasVisibleMarks(const QString &text)
    {
        for (const QChar c : text) {
            if (c.isSpace() || c.isNull())
                continue;
            switch (c.category()) {
            case QChar::Other_Format:
            case QChar::Other_Control:
            case QChar::Separator_Space:
            case QChar::Separator_Line:
            case QChar::Separator_Paragraph:
                continue;
            default:
                return true;
            }
        }
        return false;
    }

    // A laid-out row that asked for what could not be loaded, or would
    // print as a blank page.
    Status checkLaidOut(const RowDocument &doc) const
    {
        if (Status s = checkResources(doc); !s)
            return s;
        if (!hasVisibleMarks(doc.toPlainText()))
            return Status::refused(QStringLiteral("打印模板有错误: %1: 打印出来是空白页，模板中没有可打印的内容").arg(file));
        return done();
    }

    // Lays the first row out and paints it where nothing is kept, so that
    // what only shows then is reported before anything is printed.
    Status tryFirstRow() const
    {
        const Result<QString> html = render(0);
        if (!html)
            return Status::refused(html.message());
        RowDocument doc(file, css, pictures, pageSize());
        doc.setHtml(html.value());
        if (Status s = checkLaidOut(doc); !s)
            return s;
        QImage probe(1, 1, QImage::Format_RGB32);
        QPainter painter(&probe);
        doc.drawContents(&painter, QRectF(QPointF(0, 0), doc.size()));
        painter.end();
        return checkResources(doc);
    }
};

ReportRenderer::ReportRenderer(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
ReportRenderer::~ReportRenderer() = default;

const QString &ReportRenderer::templateFile() const { return d->file; }
QPageLayout ReportRenderer::pageLayout() const { return d->layout; }
int ReportRenderer::rowCount() const { return int(d->job.rows.size()); }
Result<QString> ReportRenderer::html(int row) const { return d->render(row); }

Result<std::shared_ptr<ReportRenderer>> ReportRenderer::prepare(const QString &homeDir, PrintJob job)
{
    using R = Result<std::shared_ptr<ReportRenderer>>;
    if (job.rows.isEmpty())
        return R::refused(NoDataToPrintText());
    auto impl = std::make_unique<Impl>();
    impl->file = ReportFile(homeDir, job.templateName);
    QFile f(impl->file);
    if (!f.exists())
        return R::refused(QStringLiteral("找不到打印模板: %1").arg(impl->file));
    if (!f.open(QIODevice::ReadOnly))
        return R::refused(QStringLiteral("打印模板不能读取: %1 (%2)").arg(impl->file, f.errorString()));
    impl->source = f.readAll();
    const QString html = QString::fromUtf8(impl->source);
    PageSetup setup = readPageSetup(impl->file, html);
    if (!setup.error.isEmpty())
        return R::refused(setup.error);
    impl->layout = setup.layout;
    const LinkedStyles styles = takeLinkedStylesheets(impl->file, impl->source);
    if (!styles.error.isEmpty())
        return R::refused(styles.error);
    impl->css = styles.css;

    impl->tmpl = std::make_unique<mstch::mustache>(impl->source.toStdString());
    if (!impl->tmpl->is_valid()) {
        const QString what = QString::fromStdString(impl->tmpl->error_message());
        // The parser names the byte offset of the faulty tag ("... at 123").
        static const QRegularExpression atRe(QStringLiteral(R"(\bat (\d+)$)"));
        const QRegularExpressionMatch m = atRe.match(what);
        const int line = m.hasMatch() ? lineOfOffset(impl->source, m.captured(1).toLongLong()) : 1;
        return R::refused(templateError(impl->file, line, what));
    }
    for (auto it = job.pictures.cbegin(); it != job.pictures.cend(); ++it) {
        QImage img(it.value());
        if (!img.isNull())
            impl->pictures.insert(it.key(), img);
    }
    impl->job = std::move(job);
    // A fault that only shows when a row is rendered (a lambda, a partial)
    // or laid out (a stylesheet that cannot be loaded, nothing to print) is
    // reported now rather than after a blank page.
    if (const Status first = impl->tryFirstRow(); !first)
        return R::refused(first.message());
    return std::shared_ptr<ReportRenderer>(new ReportRenderer(std::move(impl)));
}

Status ReportRenderer::paint(QPagedPaintDevice *device, const std::function<bool(int, int)> &progress) const
{
    QPainter painter;
    if (!painter.begin(device))
        return Status::refused(QStringLiteral("无法打印到该设备 (文件不能写入或打印机不可用)"));
    const qreal deviceDpi = device->logicalDpiY();
    const QSizeF pageSize = d->pageSize();
    const qreal scale = deviceDpi / kLayoutDpi;
    const int total = rowCount();
    bool firstPage = true;
    for (int row = 0; row < total; ++row) {
        const Result<QString> html = d->render(row);
        if (!html) {
            painter.end();
            return Status::refused(html.message());
        }
        RowDocument doc(d->file, d->css, d->pictures, pageSize);
        doc.setHtml(html.value());
        if (const Status s = d->checkLaidOut(doc); !s) {
            painter.end();
            return s;
        }
        const int pages = doc.pageCount();
        for (int page = 0; page < pages; ++page) {
            if (!firstPage && !device->newPage()) {
                painter.end();
                return Status::refused(QStringLiteral("无法打印到该设备 (新页失败)"));
            }
            firstPage = false;
            painter.save();
            painter.scale(scale, scale);
            const QRectF view(0, page * pageSize.height(), pageSize.width(), pageSize.height());
            painter.translate(0, -view.top());
            doc.drawContents(&painter, view);
            painter.restore();
        }
        if (const Status s = d->checkResources(doc); !s) {
            painter.end();
            return s;
        }
        if (progress && !progress(row + 1, total)) {
            painter.end();
            return Status::refused(QStringLiteral("打印已取消"));
        }
    }
    if (!painter.end())
        return Status::refused(QStringLiteral("打印未能完成 (文件不能写入或打印机出错)"));
    return done();
}

Status PrintToPdf(const QString &homeDir, const PrintJob &job, const QString &pdfFile,
                  const std::function<bool(int, int)> &progress)
{
    const auto renderer = ReportRenderer::prepare(homeDir, job);
    if (!renderer)
        return Status::refused(renderer.message());
    // The pages go to a temporary file beside the target, which takes its
    // name only when whole: a full disk or a failed page never leaves a cut
    // PDF, nor spoils one that was there. QPdfWriter reports an unwritable
    // file only through a failing painter, so the file is opened first and
    // the message names it.
    QSaveFile file(pdfFile);
    if (!file.open(QIODevice::WriteOnly))
        return Status::refused(WriteFailureText(QStringLiteral("PDF 文件不能写入"), pdfFile));
    Status s = done();
    {
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("檐下账"));
        writer.setTitle(job.templateName);
        writer.setResolution(300);
        writer.setPageLayout(renderer.value()->pageLayout());
        s = renderer.value()->paint(&writer, progress);
    }
    if (!s) {
        file.cancelWriting();
        return s;
    }
    if (!file.flush() || !file.commit()) {
        file.cancelWriting();
        return Status::refused(WriteFailureText(QStringLiteral("PDF 文件不能写入"), pdfFile));
    }
    return done();
}

} // namespace yx
