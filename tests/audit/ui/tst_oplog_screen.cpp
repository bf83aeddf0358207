// The log screen: opened from the maintenance window's table of actions, it
// lists the rows of the date range newest first and narrows them by its filters.
#include "app/session.h"
#include "audit/oplog.h"
#include "audit/ui/oplog_screen.h"
#include "support/testdb.h"
#include "ui/datagrid.h"
#include "ui/dispatcher.h"
#include "ui/messages.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace yx;
using namespace yx::test;
using namespace yx::ui;

// Checks the log screen end to end against a test installation dated today. Three operations are
// logged through LogOperation inside RunStatusOperation, then the screen is opened and the summary
// column of its grid is read back. The rows must come out newest first, and choosing an operation
// in the combo and clicking search must narrow them. The session context points at the
// installation's context only for the length of the test.
class TestOpLogScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every message box is answered yes, so no dialog can stop the run.
    void init() { Messages::setAutoAnswer([](const QString &) { return true; }); }

    void listsNewestFirstAndFilters()
    {
        // The screen has to be registered under this action key before the rest of the test means
        // anything.
        QVERIFY(HasScreen(QStringLiteral("act_oplog")));
        // The log's time is the database's own clock: the range is today's.
        TestInstallation t(QDate::currentDate());
        // The aliasing constructor with an empty owner gives a pointer that does not own the
        // context, so dropping it never deletes the installation's context.
        AppSession::instance().context = std::shared_ptr<Context>(std::shared_ptr<Context>(), &t.ctx());
        const QList<QPair<QString, QString>> rows = {{QStringLiteral("抄表"), QStringLiteral("1#101")},
                                                     {QStringLiteral("收费"), QStringLiteral("1#101")},
                                                     {QStringLiteral("抄表"), QStringLiteral("1#102")}};
        for (const auto &[operation, house] : rows)
            YX_VERIFY_OK(RunStatusOperation(t.db(), [&] {
                // Each summary is the operation and the house joined by one space, which is the
                // exact text the later comparisons expect.
                LogOperation(t.ctx(), {operation, house, QStringLiteral("cb"), 1, operation + u' ' + house});
            }));

        OpLogScreen screen;
        auto *grid = screen.findChild<DataGrid *>();
        auto shown = [&] {
            // Called before every read so the row count covers the whole current result.
            grid->completeRows();
            QStringList out;
            for (int i = 0; i < grid->rowCount(); ++i)
                out << grid->record(i).value(QStringLiteral("summary")).toString();
            return out;
        };
        // The rows were logged as 101 reading, 101 charge, 102 reading, so newest first gives the
        // reverse order.
        QCOMPARE(shown(), (QStringList{QStringLiteral("抄表 1#102"), QStringLiteral("收费 1#101"), QStringLiteral("抄表 1#101")}));

        auto *operation = screen.findChild<QComboBox *>();
        // The first combo found is the operation filter, and picking the reading operation drops
        // the single charge row.
        operation->setCurrentText(QStringLiteral("抄表"));
        screen.findChild<QPushButton *>(QStringLiteral("btnSearch"))->click();
        QCOMPARE(shown(), (QStringList{QStringLiteral("抄表 1#102"), QStringLiteral("抄表 1#101")}));
        // The non-owning pointer is cleared before the installation it points into is destroyed.
        AppSession::instance().context.reset();
    }
};

QTEST_MAIN(TestOpLogScreen)
#include "tst_oplog_screen.moc"
