#pragma once
// Spreadsheet fixtures written by other programs: short Python scripts in
// tests/*/fixtures/, run at test time with Debian's python3-openpyxl,
// python3-xlwt and libgsf-bin, so that the reader is tried on files it did
// not write.
#include "source_dir.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace yx::test {

// A fixture file checked in under tests/<folder>/fixtures/ (sheets written
// by programs the tests cannot run, beside the script that made them).
inline QString FixtureFile(const QString &folder, const QString &name)
{
    return QStringLiteral(YX_SOURCE_DIR "/tests/") + folder + QStringLiteral("/fixtures/") + name;
}

// Runs tests/<folder>/fixtures/<script> with arguments; its error output on
// failure, empty on success.
inline QString RunFixture(const QString &folder, const QString &script, const QStringList &args = {})
{
    // Debian's interpreter, whose modules the fixtures use, before any other
    // python3 on the path.
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
    QProcess p;
    p.start(python, QStringList{QStringLiteral(YX_SOURCE_DIR "/tests/") + folder + QStringLiteral("/fixtures/") + script} + args);
    if (!p.waitForFinished(60000))
        return QStringLiteral("python3 did not finish");
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString::fromUtf8(p.readAllStandardError()) + QStringLiteral(" (python3 failed)");
    return {};
}

} // namespace yx::test

#define YX_FIXTURE(folder, script, ...)                                                        \
    do {                                                                                       \
        const QString yx_err_ = yx::test::RunFixture(QStringLiteral(folder), script, {__VA_ARGS__}); \
        QVERIFY2(yx_err_.isEmpty(), qPrintable(yx_err_));                                      \
    } while (0)
