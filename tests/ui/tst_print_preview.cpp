// The preview window: it opens with the pages at their real size, "实际大小"
// comes back to it after a fit, and "关闭" closes the window.
#include "common/language.h"
#include "ui/print_preview.h"

#include <QAction>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>
#include <QComboBox>
#include <QtTest>

using namespace yx::ui;

class TestPrintPreview : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { yx::UseChineseLanguage(); }

    void actualSizeAndClose()
    {
        QPrinter printer(QPrinter::HighResolution);
        QPrintPreviewDialog preview(&printer);
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [](QPrinter *p) {
            QPainter painter(p);
            painter.drawText(100, 100, QStringLiteral("收费单"));
        });
        SetUpPreviewTools(&preview);
        auto *view = preview.findChild<QPrintPreviewWidget *>();
        auto *actual = preview.findChild<QAction *>(QStringLiteral("actActualSize"));
        auto *close = preview.findChild<QAction *>(QStringLiteral("actClose"));
        QVERIFY(view && actual && close);
        QVERIFY(preview.findChild<QToolBar *>()->actions().contains(actual));
        QStringList hints;
        for (QAction *a : preview.findChild<QToolBar *>()->actions())
            hints << a->toolTip();
        for (const char *hint : {"适合窗口", "实际大小", "适合宽度", "关闭"})
            QVERIFY2(hints.contains(QString::fromUtf8(hint)), qPrintable(hints.join(u',')));

        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QCOMPARE(view->zoomMode(), QPrintPreviewWidget::CustomZoom);
        QCOMPARE(view->zoomFactor(), 1.0);
        QVERIFY(actual->isChecked());

        // A fit lets go of it; the button brings the real size back.
        view->fitToWidth();
        QVERIFY(!actual->isChecked());
        QVERIFY(view->zoomFactor() != 1.0);
        actual->trigger();
        QCOMPARE(view->zoomFactor(), 1.0);
        QVERIFY(actual->isChecked());
        // The dialog's zoom box says so too.
        QCOMPARE(preview.findChild<QToolBar *>()->findChild<QComboBox *>()->currentText(), QStringLiteral("100.0%"));

        close->trigger();
        QVERIFY(!preview.isVisible());
        QCOMPARE(preview.result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestPrintPreview)
#include "tst_print_preview.moc"
