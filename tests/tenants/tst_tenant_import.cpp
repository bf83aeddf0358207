// The tenant list import: a sheet written by another program, the two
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
    void importsAndRefuses()
    {
        TestInstallation t(QDate(2024, 3, 15));
        QString id = QStringLiteral("110105194912310020");
        id[17] = IdCheckCharacter(id);
        const QString file = t.home() + QStringLiteral("/客户.xls");
        YX_FIXTURE("tenants", QStringLiteral("tenant_sheet.py"), file, id);
        const auto rows = ReadTenantSheet(file);
        YX_VERIFY_OK(rows);
        QCOMPARE(rows->size(), 5);
        auto run = SaveImportedTenants(t.ctx(), rows.value());
        YX_VERIFY_OK(run);
        QCOMPARE(run->lines, (QStringList{QStringLiteral("第2条数据，客户名称不能为空！"), QStringLiteral("第3条数据，联系电话不能为空！"),
                                          QStringLiteral("第5条数据，身份证号已存在，不再导入")}));
        QCOMPARE(run->created, 2);

        // In the register's list, with what a valid ID number fills in.
        const QList<QVariantMap> listed = ListTenants(t.db());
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
        QCOMPARE(ListTenants(t.db()).size(), 3);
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

private:
    static QString ToDateText(const QVariant &v) { return v.toDate().isValid() ? v.toDate().toString(Qt::ISODate) : v.toString().left(10); }
};

QTEST_GUILESS_MAIN(TestTenantImport)
#include "tst_tenant_import.moc"
