#pragma once
// Lays a print job out with its template and paints it page by page onto a
// PDF writer or a printer. A template is HTML with Mustache placeholders; it
// states its paper in its head:
//   <meta name="paper" content="A4">            A3, A4, A5, B5, Letter, or WIDTHxHEIGHT in mm
//   <meta name="orientation" content="landscape">   portrait when absent
//   <meta name="margins" content="10">          mm on every side, 10 when absent
// Each row is rendered and laid out on its own, so a batch of thousands of
// bills needs no more memory than one.
#include "printing/print_job.h"

#include <QPageLayout>
#include <functional>
#include <memory>

class QPagedPaintDevice;

namespace yx {

class ReportRenderer {
public:
    // Reads and checks the template of the job, laying its first row out.
    // Refuses with a message naming the file (and the line of a Mustache or
    // paper error, or of a reference) when the template is missing,
    // unreadable or broken, refers to a stylesheet or picture that cannot
    // be loaded, or prints a blank page; and with "没有数据打印" when the job
    // has no row. Runs no SQL. A stylesheet or picture the template names by
    // a relative path is looked for beside the template.
    static Result<std::shared_ptr<ReportRenderer>> prepare(const QString &homeDir, PrintJob job);

    const QString &templateFile() const;
    QPageLayout pageLayout() const;
    int rowCount() const;

    // The HTML of one row (tests, the first page of a preview).
    Result<QString> html(int row) const;

    // Paints every row, each from a new page, onto a device whose page
    // layout is pageLayout(); a row that comes out blank or asks for what
    // cannot be loaded stops it with a refusal naming the template. progress(done, total) after each row; returning
    // false stops early (a refusal "打印已取消"). Safe to call off the
    // user-interface thread for a PDF writer or printer.
    Status paint(QPagedPaintDevice *device, const std::function<bool(int done, int total)> &progress = {}) const;

    ~ReportRenderer();

private:
    struct Impl;
    explicit ReportRenderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

// Writes the job to a PDF file: the message of a refusal names what went
// wrong (the template, no data, a file that cannot be written).
Status PrintToPdf(const QString &homeDir, const PrintJob &job, const QString &pdfFile,
                  const std::function<bool(int done, int total)> &progress = {});

} // namespace yx
