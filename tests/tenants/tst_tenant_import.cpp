// The tenant list import: sheets written by other programs, the two
// refusals and the known ID number, records as complete as the register's.
#include "sheets/sheet_fixtures.h"
#include "sheets/sheet_reader.h"
#include "support/testdb.h"
#include "tenants/id_number.h"
#include "tenants/tenant_import.h"
#include "tenants/tenants.h"

#include <QtTest>

using namespace yx;
using namespace yx::test;

class TestTenantImport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The same tenant list from three writers: xlwt, xlwt's workbook kept
    // in libgsf's mini stream, and SheetJS (checked in, with the same ID).
    void importsAndRefuses_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::newRow("xlwt") << QStringLiteral("tenant_sheet.py");
        QTest::newRow("libgsf small xls") << QStringLiteral("small_xls.py");
        QTest::newRow("sheetjs small xls") << QString();
    }
    void importsAndRefuses()
    {
        QFETCH(QString, writer);
        TestInstallation t(QDate(2024, 3, 15));
        QString id = QStringLiteral("110105194912310020");
        id[17] = IdCheckCharacter(id);
        QString file = t.home() + QStringLiteral("/客户.xls");
        if (writer == QLatin1String("tenant_sheet.py"))
            YX_FIXTURE("tenants", writer, file, id);
        else if (!writer.isEmpty())
            YX_FIXTURE("sheets", writer, QStringLiteral("tenants/fixtures/tenant_sheet.py"), file, id);
        else
            file = FixtureFile(QStringLiteral("sheets"), QStringLiteral("sheetjs_tenants.xls"));
        const auto rows = ReadTenantSheet(file);
        YX_VERIFY_OK(rows);
        QCOMPARE(rows->size(), 5);
        auto run = SaveImportedTenants(t.ctx(), rows.value());
        YX_VERIFY_OK(run);
        QCOMPARE(run->lines, (QStringList{QStringLiteral("第2条数据，客户名称不能为空！"), QStringLiteral("第3条数据，联系电话不能为空！"),
                                          QStringLiteral("第5条数据，身份证号已存在，不再导入")}));
        QCOMPARE(run->created, 2);

        // In the register's list, with what a valid ID number fills in.
        const QList<QVariantMap> listed = ListTenants(t.db()).readAll().toMaps();
        QCOMPARE(listed.size(), 2);
        const QVariantMap zhang = TenantRecord(t.db(), listed[0].value(QStringLiteral("name")) == QStringLiteral("张三")
                                                           ? listed[0].value(QStringLiteral("id")).toInt()
                                                           : listed[1].value(QStringLiteral("id")).toInt());
        QCOMPARE(zhang.value(QStringLiteral("expand4")).toString(), QStringLiteral("13800138000"));
        QCOMPARE(zhang.value(QStringLiteral("expand2")).toString(), id);
        QCOMPARE(zhang.value(QStringLiteral("expand1")).toString(), QStringLiteral("女"));
        QCOMPARE(ToDateText(zhang.value(QStringLiteral("expand9"))), QStringLiteral("1949-12-31"));
        QCOMPARE(ToDateText(zhang.value(QStringLiteral("expand15"))), QStringLiteral("2024-03-15"));

        // The same sheet again: the known ID number is not imported twice;
        // a tenant without one is (names may repeat).
        run = SaveImportedTenants(t.ctx(), rows.value());
        YX_VERIFY_OK(run);
        QVERIFY(run->lines.contains(QStringLiteral("第1条数据，身份证号已存在，不再导入")));
        QCOMPARE(run->created, 1);
        QCOMPARE(ListTenants(t.db()).readAll().rowCount(), 3);
    }

    void refusesAnotherLayout()
    {
        TestInstallation t;
        const QString file = t.home() + QStringLiteral("/x.csv");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("身份证号,客户名称,联系电话\r\n1,2,3\r\n");
        f.close();
        const auto rows = ReadTenantSheet(file);
        QVERIFY(!rows);
        QVERIFY(rows.message().startsWith(NotASheetText()));
        QVERIFY(rows.message().contains(QStringLiteral("第1列应为“客户名称”")));
    }

    // A workbook of 2 MB that unpacks to 512 MB is refused before it is unpacked.
    void refusesZipBomb()
    {
        TestInstallation t;
        const QString file = t.home() + QStringLiteral("/客户.xlsx");
        YX_FIXTURE("sheets", QStringLiteral("zip_bomb.py"), file, QStringLiteral("part"));
        const auto rows = ReadTenantSheet(file);
        QVERIFY(!rows);
        QVERIFY2(rows.message().startsWith(NotASheetText()) && rows.message().contains(QStringLiteral("超过 100 MB")),
                 qPrintable(rows.message()));
    }

private:
    static QString ToDateText(const QVariant &v) { return v.toDate().isValid() ? v.toDate().toString(Qt::ISODate) : v.toString().left(10); }
};

QTEST_GUILESS_MAIN(TestTenantImport)
#include "tst_tenant_import.moc"
