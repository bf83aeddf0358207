// The import screen driven as an operator would, and the restore's offer of
// it for a backup of the old program.
#include "app/session.h"
#include "legacy/ui/legacy_import_screen.h"
#include "sheets/sheet_fixtures.h"
#include "support/testdb.h"
#include "ui/file_dialogs.h"
#include "ui/messages.h"
#include "ui/small_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace yx;
using namespace yx::ui;
using yx::test::RunFixture;
using yx::test::TestInstallation;

namespace {

struct Run {
    Run() : t(QDate(2025, 12, 20))
    {
        AppSession::instance().context = std::shared_ptr<Context>(std::shared_ptr<Context>(), &t.ctx());
        Messages::setAutoAnswer([this](const QString &) { return answer; });
        Messages::takeShown();
    }
    ~Run()
    {
        AppSession::instance().reset();
        Messages::clearAutoAnswer();
        FileDialogs::clearAutoAnswer();
    }
    TestInstallation t;
    bool answer = true;
};

QString WriteBooks(const QTemporaryDir &dir, const QStringList &extra = {})
{
    const QString file = dir.filePath(QStringLiteral("fw.mdb"));
    const QString error = RunFixture(QStringLiteral("."), QStringLiteral("make_legacy_mdb.py"),
                                     QStringList{file, QStringLiteral("--houses"), QStringLiteral("6"), QStringLiteral("--months"),
                                                 QStringLiteral("2")} + extra);
    if (!error.isEmpty())
        qFatal("%s", qPrintable(error));
    return file;
}

} // namespace

class TestLegacyImportScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Choose the file, start: the books arrive, the report is shown and the
    // window's own settings follow the imported parameter row.
    void importsChosenFile()
    {
        Run run;
        QTemporaryDir dir;
        const QString file = WriteBooks(dir);
        FileDialogs::setAutoAnswer([&](const QString &) { return file; });
        LegacyImportScreen screen;
        screen.findChild<QPushButton *>(QStringLiteral("btnChoose"))->click();
        QCOMPARE(screen.findChild<QLineEdit *>(QStringLiteral("edtPath"))->text(), file);
        screen.findChild<QPushButton *>(QStringLiteral("btnStart"))->click();
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("旧版数据导入完成!")});
        QVERIFY(run.t.db().firstField(QStringLiteral("select count(*) from cb")).toInt() > 0);
        QVERIFY(screen.findChild<QPlainTextEdit *>(QStringLiteral("memReport"))->toPlainText().contains(QStringLiteral("实收金额合计")));
        QCOMPARE(run.t.ctx().settings.comp, QStringLiteral("檐下小筑"));
    }

    // A refusal is shown and nothing is written.
    void refusalIsShown()
    {
        Run run;
        QTemporaryDir dir;
        const QString file = WriteBooks(dir, {QStringLiteral("--no-business-tables")});
        LegacyImportScreen screen;
        screen.findChild<QLineEdit *>(QStringLiteral("edtPath"))->setText(file);
        screen.runImport();
        const QStringList shown = Messages::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().contains(QStringLiteral("没有旧版的数据表")), qPrintable(shown.first()));
        QCOMPARE(run.t.db().firstField(QStringLiteral("select count(*) from baseinfo")).toInt(), 1);
    }

    // Values that did not arrive as stored are named in the report shown,
    // and the message says to read it.
    void reportShowsChangedValues()
    {
        Run run;
        QTemporaryDir dir;
        const QString file = WriteBooks(dir, {QStringLiteral("--variant"), QStringLiteral("times")});
        LegacyImportScreen screen;
        screen.findChild<QLineEdit *>(QStringLiteral("edtPath"))->setText(file);
        screen.runImport();
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("旧版数据导入完成,有些值没有原样导入,请查看导入报告!")});
        const QString report = screen.findChild<QPlainTextEdit *>(QStringLiteral("memReport"))->toPlainText();
        QVERIFY2(report.contains(QStringLiteral("cb.cldate: ")) && report.contains(QStringLiteral("时刻没有导入")), qPrintable(report));
    }

    // A damaged file is refused on the worker thread with the table named,
    // and nothing is written.
    void damagedFileIsRefused()
    {
        Run run;
        QTemporaryDir dir;
        const QString file = WriteBooks(dir, {QStringLiteral("--damage"), QStringLiteral("cut-page")});
        LegacyImportScreen screen;
        screen.findChild<QLineEdit *>(QStringLiteral("edtPath"))->setText(file);
        screen.runImport();
        const QStringList shown = Messages::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().startsWith(QStringLiteral("旧版数据文件已损坏(表 cb: ")), qPrintable(shown.first()));
        QCOMPARE(run.t.db().firstField(QStringLiteral("select count(*) from baseinfo")).toInt(), 1);
    }

    // The restore given the old program's backup offers the import instead
    // of refusing it; declined, nothing happens.
    void restoreOffersTheImport()
    {
        Run run;
        run.answer = false;
        QTemporaryDir dir;
        const QString file = WriteBooks(dir);
        QFile::copy(file, dir.filePath(QStringLiteral("old.jbk")));
        FileDialogs::setAutoAnswer([&](const QString &) { return dir.filePath(QStringLiteral("old.jbk")); });
        AppSession::instance().screenMode = SmallDialog::RestorePage;
        SmallDialog d;
        d.confirm();
        const QStringList shown = Messages::takeShown();
        QCOMPARE(shown, QStringList{QStringLiteral("所选文件是旧版程序的备份数据,不能直接恢复。是否把其中的数据导入本系统?")});
        QCOMPARE(run.t.db().firstField(QStringLiteral("select count(*) from baseinfo")).toInt(), 1);
    }
};

QTEST_MAIN(TestLegacyImportScreen)
#include "tst_legacy_import_screen.moc"
