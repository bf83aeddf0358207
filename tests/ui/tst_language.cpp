// Qt's own texts are Chinese whatever the system locale: run under the C
// locale, standard buttons, dates and day names come out in Chinese, and so
// does the file dialog's list.
#include "common/language.h"
#include "ui/file_dialogs.h"

#include <QtTest>
#include <QtWidgets>

// Both tests rely on main having set the C locale before the application started.
class TestLanguage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void qtSpeaksChineseUnderTheCLocale()
    {
        // A false result means the translations could not be loaded; the test stops with that
        // message.
        QVERIFY2(yx::UseChineseLanguage(), "Qt's Chinese translations are not installed");
        QMessageBox box(QMessageBox::Information, QStringLiteral("提示信息"), QStringLiteral("x"), QMessageBox::Ok);
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
        QDialogButtonBox buttons(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Save)->text(), QStringLiteral("保存"));
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        // dayName(1) is Monday, taken from the default locale, since the system locale here is C.
        QCOMPARE(QLocale().dayName(1), QStringLiteral("星期一"));
        QCalendarWidget calendar;
        QCOMPARE(calendar.locale().language(), QLocale::Chinese);
    }

    void fileDialogListsInChinese()
    {
        // The result is not checked again here; the first test already does that.
        yx::UseChineseLanguage();
        QTemporaryDir dir;
        // One folder and one file, so the dialog's list is expected to hold exactly two rows.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("收据")));
        QFile f(dir.filePath(QStringLiteral("a.xlsx")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 3000 bytes is about 2.93 KiB, so the size column is expected to start with "2.9".
        f.write(QByteArray(3000, 'x'));
        f.close();
        QFileDialog d(nullptr, QStringLiteral("导出到 Excel"), dir.path());
        // Only Qt's own dialog has a tree view named treeView whose model can be read.
        d.setOption(QFileDialog::DontUseNativeDialog);
        yx::ui::FileDialogs::useChineseColumns(&d);
        d.setViewMode(QFileDialog::Detail);
        d.show();
        auto *view = d.findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(view);
        QAbstractItemModel *m = view->model();
        const QModelIndex root = view->rootIndex();
        // QTRY is needed because the directory's entries reach the model after the dialog is
        // shown.
        QTRY_COMPARE(m->rowCount(root), 2);
        QMap<QString, QStringList> rows;
        // Rows are keyed by name, each holding size, type and modified date.
        for (int r = 0; r < 2; ++r)
            rows.insert(m->index(r, 0, root).data().toString(),
                        {m->index(r, 1, root).data().toString(), m->index(r, 2, root).data().toString(),
                         m->index(r, 3, root).data().toString()});
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        // A folder shows an empty size and the type 文件夹.
        QCOMPARE(rows.value(QStringLiteral("收据")).mid(0, 2), (QStringList{QString(), QStringLiteral("文件夹")}));
        QCOMPARE(rows.value(QStringLiteral("a.xlsx")).mid(1, 1), QStringList{QStringLiteral("xlsx 文件")});
        QVERIFY2(rows.value(QStringLiteral("a.xlsx"))[0].startsWith(QStringLiteral("2.9")), qPrintable(rows.value(QStringLiteral("a.xlsx"))[0]));
        for (const QStringList &row : rows)
            QVERIFY2(row[2].startsWith(today), qPrintable(row[2]));
        QStringList headers;
        for (int c = 0; c < 4; ++c)
            headers << m->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, QStringLiteral("名称,大小,类型,修改日期").split(u','));
    }
};

int main(int argc, char **argv)
{
    // The variables are set before QApplication exists, so Qt takes C as the system locale.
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
