// "客户资料批量导入": a sheet imported and saved from the screen, with its
// result lines; a file of another layout refused.
#include "app/session.h"
#include "support/testdb.h"
#include "tenants/tenants.h"
#include "tenants/ui/tenant_import_screen.h"
#include "ui/datagrid.h"
#include "ui/dispatcher.h"
#include "ui/file_dialogs.h"
#include "ui/messages.h"

#include <QFile>
#include <QPushButton>
#include <QtTest>

using namespace yx;
using namespace yx::ui;
using namespace yx::test;

// Each test builds its own installation, points the session at it and feeds the file dialog a
// fixed path, so the screen never opens a real file chooser.
class TestTenantImportScreen : public QObject {
    Q_OBJECT

    static void write(const QString &file, const QByteArray &bytes)
    {
        QFile f(file);
        // QVERIFY returns from this helper only; the file is closed when f leaves scope.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

private Q_SLOTS:
    void init()
    {
        // Every question gets Yes, so the import and save run through without stopping.
        Messages::setAutoAnswer([](const QString &) { return true; });
        Messages::takeShown();
    }
    void cleanup()
    {
        FileDialogs::clearAutoAnswer();
        Messages::clearAutoAnswer();
        // The dialog answers are cleared here too, so a path from one test cannot leak into the
        // next.
        AppSession::instance().reset();
    }

    void importAndSave()
    {
        TestInstallation t;
        AppSession::instance().context = std::shared_ptr<Context>(std::shared_ptr<Context>(), &t.ctx());
        const QString file = t.home() + QStringLiteral("/t.csv");
        // The file starts with a UTF-8 byte-order mark and has the expected three headers; the
        // second row has no phone.
        write(file, QStringLiteral("\uFEFF客户名称,联系电话,身份证号\r\n张三,13800138000,\r\n李四,,\r\n").toUtf8());
        FileDialogs::setAutoAnswer([&](const QString &) { return file; });
        // The screen must be registered under this name for the main window to be able to open it.
        QVERIFY(HasScreen(QStringLiteral("TfrmClient_dr")));
        TenantImportScreen screen;
        screen.findChild<QPushButton *>(QStringLiteral("btnImport"))->click();
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("数据导入完毕！")});
        // Both rows are loaded into the grid; the checks run only when btnSave is pressed.
        QCOMPARE(screen.grid()->rowCount(), 2);
        screen.findChild<QPushButton *>(QStringLiteral("btnSave"))->click();
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("处理完毕！")});
        // Only the row without a phone is reported, numbered from 1 among the data rows.
        QCOMPARE(screen.results(), QStringLiteral("第2条数据，联系电话不能为空！"));
        QCOMPARE(ListTenants(t.db()).readAll().rowCount(), 1);
    }

    void refusesAnotherLayout()
    {
        TestInstallation t;
        AppSession::instance().context = std::shared_ptr<Context>(std::shared_ptr<Context>(), &t.ctx());
        const QString file = t.home() + QStringLiteral("/t.csv");
        // Unknown headers must be refused before any row reaches the grid.
        write(file, "a,b,c\r\n1,2,3\r\n");
        FileDialogs::setAutoAnswer([&](const QString &) { return file; });
        TenantImportScreen screen;
        screen.findChild<QPushButton *>(QStringLiteral("btnImport"))->click();
        const QStringList shown = Messages::takeShown();
        QCOMPARE(shown.size(), 1);
        // Only the start of the message is compared, because more text may follow it.
        QVERIFY(shown[0].startsWith(QStringLiteral("请选择EXCEL数据表格！")));
        QCOMPARE(screen.grid()->rowCount(), 0);
    }
};

QTEST_MAIN(TestTenantImportScreen)
#include "tst_tenant_import_screen.moc"
