// Qt's own texts are Chinese whatever the system locale: run under the C
// locale, standard buttons, dates and day names come out in Chinese.
#include "common/language.h"

#include <QtTest>
#include <QtWidgets>

class TestLanguage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void qtSpeaksChineseUnderTheCLocale()
    {
        QVERIFY2(yx::UseChineseLanguage(), "Qt's Chinese translations are not installed");
        QMessageBox box(QMessageBox::Information, QStringLiteral("提示信息"), QStringLiteral("x"), QMessageBox::Ok);
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
        QDialogButtonBox buttons(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Save)->text(), QStringLiteral("保存"));
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        QCOMPARE(QLocale().dayName(1), QStringLiteral("星期一"));
        QCalendarWidget calendar;
        QCOMPARE(calendar.locale().language(), QLocale::Chinese);
    }
};

int main(int argc, char **argv)
{
    qputenv("LC_ALL", "C");
    qputenv("LANG", "C");
    qputenv("LANGUAGE", "C");
    QApplication app(argc, argv);
    // The system locale really is C here.
    if (QLocale::system().language() == QLocale::Chinese)
        qFatal("the test does not run under the C locale");
    TestLanguage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_language.moc"
