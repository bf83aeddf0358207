#pragma once
// A fresh installation for one test: a temporary home folder holding
// login.ini, fields.ini and bd_fields.db, and a business database that is
// either the embedded fw.db of that folder or, when YANXIA_TEST_DB names a
// PostgreSQL server, a schema of its own on that server (dropped afterwards).
#include "data/context.h"

#include <QTemporaryDir>
#include <memory>

namespace yx::test {

class TestInstallation {
public:
    // Today is fixed to `today` for the whole test.
    explicit TestInstallation(const QDate &today = QDate(2024, 3, 15));
    ~TestInstallation();

    Context &ctx() { return *m_ctx; }
    Database &db() { return m_ctx->database(); }
    QString home() const { return m_dir.path(); }
    // The address written to login.ini (empty for SQLite).
    QString address() const { return m_address; }
    bool isPostgres() const { return !m_address.isEmpty(); }
    // A second, independent connection to the same database.
    std::shared_ptr<Context> openAgain();
    // Reloads the settings files and the cs row into ctx().settings.
    void reloadSettings();
    // Closes this test's own connection, for a test that works only through
    // other programs (a restore refuses while a connection is open).
    void closeConnection();

private:
    QTemporaryDir m_dir;
    QString m_address;
    QString m_schema;
    std::shared_ptr<Context> m_ctx;
};

// The PostgreSQL server of the test run, or empty.
QString TestServerAddress();

} // namespace yx::test

// QVERIFY a Result/Status and show its refusal text when it fails.
#define YX_VERIFY_OK(expr)                                                                   \
    do {                                                                                     \
        const auto &yx_r_ = (expr);                                                          \
        QVERIFY2(yx_r_.ok(), qPrintable(QStringLiteral("refused: ") + yx_r_.message()));     \
    } while (0)
