/*
 * Shows a help dialog with the page titles listed beside a text browser. Selecting a row loads an
 * HTML page from the resources, numbered by the row. OpenHelp runs the dialog modally at a page,
 * and HelpButton binds a button to OpenHelp.
 */
#include "ui/help_screen.h"

#include <QFile>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTextBrowser>

namespace yx::ui {

const QStringList &HelpPageTitles()
{
    // The order must match HelpPage, because showPage uses the enum's integer value as the row.
    static const QStringList titles = {
        QStringLiteral("操作步骤"), QStringLiteral("楼栋"), QStringLiteral("房屋信息"), QStringLiteral("入住登记"),
        QStringLiteral("每月抄表"), QStringLiteral("租户交钱"), QStringLiteral("退房处理"), QStringLiteral("登陆"),
        QStringLiteral("房屋顺序"), QStringLiteral("强行变更"), QStringLiteral("选择客户"), QStringLiteral("对帐审核"),
        QStringLiteral("批量抄表"), QStringLiteral("收费统计"), QStringLiteral("错误识别"),
    };
    return titles;
}

void OpenHelp(HelpPage page, QWidget *parent)
{
    HelpScreen help(parent, page);
    help.exec();
}

QPushButton *HelpButton(HelpPage page, QWidget *parent)
{
    auto *b = new QPushButton(QStringLiteral("查看帮助"), parent);
    b->setObjectName(QStringLiteral("btnHelp"));
    b->setAutoDefault(false);
    // The page and parent are captured by value. Because parent is the connection's context, the
    // connection ends with it.
    QObject::connect(b, &QPushButton::clicked, parent, [page, parent] { OpenHelp(page, parent); });
    return b;
}

HelpScreen::HelpScreen(QWidget *parent, HelpPage page) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmHelp"));
    setWindowTitle(QStringLiteral("软件帮助索引"));
    resize(860, 600);
    auto *layout = new QHBoxLayout(this);
    m_index = new QListWidget(this);
    m_index->addItems(HelpPageTitles());
    m_index->setFixedWidth(130);
    m_text = new QTextBrowser(this);
    m_text->setOpenExternalLinks(true);
    layout->addWidget(m_index);
    layout->addWidget(m_text, 1);
    connect(m_index, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row 0 loads ":/help/page01.html" and row 14 loads "page15.html". A resource that cannot
        // be opened shows an empty page.
        QFile f(QStringLiteral(":/help/page%1.html").arg(row + 1, 2, 10, QLatin1Char('0')));
        m_text->setHtml(f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString());
    });
    // Runs after the connect, and the list starts with no current row, so setting the row emits
    // currentRowChanged and loads the first page's text.
    showPage(page);
}

void HelpScreen::showPage(HelpPage page) { m_index->setCurrentRow(int(page)); }

int HelpScreen::currentPage() const { return m_index->currentRow(); }

QString HelpScreen::pageText() const { return m_text->toPlainText(); }

} // namespace yx::ui
