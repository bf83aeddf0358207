// Every screen fits a 1366 × 768 laptop. The display here is that laptop's
// less its 40-pixel task bar (1366 × 728). Each screen is opened as the
// program opens it, on a small demo installation: every screen the
// dispatcher knows (also those registered after this test was written),
// and the tenancy screens of a house. Each must lie on the display with
// its frame and title bar, and every button it shows must lie inside it; a
// tall input panel scrolls instead of pushing its buttons out, and no list
// cuts an amount, a count or a footer to fit its column. With
// YANXIA_SCREENSHOTS=DIR it leaves a picture of every screen there.
#include "app/demo.h"
#include "app/login.h"
#include "app/session.h"
#include "property/houses.h"
#include "support/testdb.h"
#include "tenancy/corrections.h"
#include "tenancy/ui/tenancy_screens.h"
#include "ui/datagrid.h"
#include "ui/dispatcher.h"
#include "ui/messages.h"
#include "ui/program.h"
#include "ui/screen_fit.h"

#include <QtTest>
#include <QtWidgets>

using namespace yx;
using namespace yx::ui;
using yx::test::TestInstallation;

namespace {

// The frame and title bar a window manager adds around a window.
const QMargins kFrame(4, 32, 4, 4);

// What does not fit in window: its frame off the display, and each shown
// button outside the window or outside a box that holds it. What lies in a
// scrolled area counts as the area itself.
QStringList misfits(QWidget *window)
{
    QStringList out;
    const QRect display = window->screen()->availableGeometry();
    const QRect frame = window->geometry().marginsAdded(kFrame);
    if (!display.contains(frame))
        out << QStringLiteral("window %1×%2 at (%3,%4) does not fit the display %5×%6")
                   .arg(frame.width()).arg(frame.height()).arg(frame.x()).arg(frame.y())
                   .arg(display.width()).arg(display.height());
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        if (!b->isVisibleTo(window) || b->size().isEmpty())
            continue;
        QWidget *subject = b;
        for (QWidget *p = b->parentWidget(); p && p != window; p = p->parentWidget())
            if (auto *area = qobject_cast<QAbstractScrollArea *>(p->parentWidget()); area && area->viewport() == p)
                subject = p;
        for (QWidget *holder = subject->parentWidget(); holder; holder = holder->parentWidget()) {
            const QRect r(subject->mapTo(holder, QPoint(0, 0)), subject->size());
            if (!holder->rect().contains(r)) {
                const QString name = b->text().isEmpty() ? b->objectName() : b->text();
                out << QStringLiteral("button \"%1\" lies outside %2").arg(name, holder == window ? QStringLiteral("the window")
                                                                                               : holder->metaObject()->className());
                break;
            }
            if (holder == window)
                break;
        }
    }
    // A cut figure reads as another figure ("2253.5" for 2253.50): figures
    // and footers are never elided.
    for (DataGrid *g : window->findChildren<DataGrid *>()) {
        if (!g->isVisibleTo(window))
            continue;
        const QFontMetrics fm(g->view()->font());
        for (const GridColumn &c : g->columns()) {
            if (!g->isColumnVisible(c.key))
                continue;
            QStringList texts{g->footerText(c.key)};
            if (c.kind == ColumnKind::Money || c.kind == ColumnKind::Number || c.kind == ColumnKind::Int)
                for (int r = 0; r < qMin(g->rowCount(), 100); ++r)
                    texts << g->text(r, c.key);
            for (const QString &t : texts)
                if (!t.isEmpty() && fm.horizontalAdvance(t) + 6 > g->columnWidth(c.key)) {
                    out << QStringLiteral("list column \"%1\" (%2 px) cuts \"%3\"").arg(c.caption).arg(g->columnWidth(c.key)).arg(t);
                    break;
                }
        }
    }
    return out;
}

} // namespace

class TestScreensFit : public QObject {
    Q_OBJECT
    std::unique_ptr<TestInstallation> m_t;
    int m_let = 0, m_vacant = 0;
    QString m_letCode;

    // The screens that are not actions: those opened for a house.
    QMap<QString, std::function<void(QWidget *)>> houseScreens() const
    {
        return {
            {QStringLiteral("入住登记"), [this](QWidget *p) { OpenCheckIn(p, m_vacant); }},
            {QStringLiteral("退房处理"), [this](QWidget *p) { OpenCheckOut(p, m_let); }},
            {QStringLiteral("平行换房"), [this](QWidget *p) { OpenRoomChange(p, m_let); }},
            {QStringLiteral("续租处理"), [this](QWidget *p) { OpenContractExtension(p, m_let); }},
            {QStringLiteral("房屋信息强行变更"), [this](QWidget *p) { OpenForcedChange(p, m_letCode); }},
            {QStringLiteral("入住错误纠正"), [this](QWidget *p) { OpenCheckInCorrection(p, m_letCode); }},
        };
    }

private Q_SLOTS:
    void initTestCase()
    {
        InstallScreenFit();
        SetProgramEndHandler([] {});
        m_t = std::make_unique<TestInstallation>(QDate(2026, 12, 1));
        Context &ctx = m_t->ctx();
        YX_VERIFY_OK(GenerateDemoData(ctx, {.houses = 12, .months = 4, .seed = 3}));
        auto login = LoginOperator(ctx, QStringLiteral("system"), QString());
        YX_VERIFY_OK(login);
        AppSession &s = AppSession::instance();
        s.context = std::shared_ptr<Context>(std::shared_ptr<Context>(), &ctx);
        s.rights = login->rights;
        s.loginTime = QDateTime(QDate(2026, 12, 1), QTime(9, 0));

        const QList<QVariantMap> let = ListLetHouses(m_t->db(), {}, true);
        QVERIFY(!let.isEmpty());
        m_let = let.first().value(QStringLiteral("id")).toInt();
        m_letCode = let.first().value(QStringLiteral("code")).toString();
        // A vacant house like the let one, for the check-in.
        HouseInput vacant = HouseInputFromRecord(HouseRecord(m_t->db(), m_let));
        vacant.id = 0;
        vacant.number = m_letCode.section(u'#', 0, 0) + QStringLiteral("#9901");
        vacant.internalCode.clear();
        const Result<int> added = SaveHouse(ctx, vacant);
        YX_VERIFY_OK(added);
        m_vacant = added.value();
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().size(), QSize(1366, 728));
    }
    void init()
    {
        // Nothing is changed: every question is answered No.
        Messages::setAutoAnswer([](const QString &) { return false; });
    }
    void cleanupTestCase()
    {
        AppSession::instance().reset();
        m_t.reset();
    }

    void everyScreenFits_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &name : RegisteredScreens())
            QTest::newRow(qPrintable(name)) << name;
        for (const QString &name : houseScreens().keys())
            QTest::newRow(qPrintable(name)) << name;
    }
    void everyScreenFits()
    {
        QFETCH(QString, name);
        QWidget host;
        QStringList faults;
        QList<QPointer<QWidget>> seen;
        // Each dialog the screen opens (a screen may open a dialog first)
        // is measured once laid out, then closed.
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, &poll, [&] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || seen.contains(w) || !w->isVisible())
                return;
            seen << w;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            for (const QString &f : misfits(w))
                faults << QStringLiteral("%1 (%2): %3").arg(w->windowTitle(), w->objectName(), f);
            // YANXIA_SCREENSHOTS=DIR keeps a picture of each screen as shown.
            if (const QString dir = qEnvironmentVariable("YANXIA_SCREENSHOTS"); !dir.isEmpty())
                w->grab().save(QStringLiteral("%1/%2-%3.png").arg(dir, name, w->objectName()));
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
            else
                w->close();
        });
        poll.start();
        if (houseScreens().contains(name))
            houseScreens().value(name)(&host);
        else if (FindAction(name))
            ExecuteAction(name, &host);
        else
            OpenRegisteredScreen(name, &host);
        poll.stop();
        QVERIFY2(!seen.isEmpty(), "no screen opened");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

int main(int argc, char **argv)
{
    // The offscreen display of a 1366 × 768 laptop less its task bar.
    QTemporaryFile display(QDir::tempPath() + QStringLiteral("/yanxia-display-XXXXXX.json"));
    if (!display.open())
        return 1;
    display.write(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1366, "height": 728,
                     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    display.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(display.fileName()));
    QApplication app(argc, argv);
    TestScreensFit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screens_fit.moc"
