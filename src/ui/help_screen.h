#pragma once
// The help screen "软件帮助索引": fifteen pages that explain how each task
// is done. Screens with a "查看帮助" link call OpenHelp with their page.
#include <QDialog>

class QListWidget;
class QPushButton;
class QTextBrowser;

namespace yx::ui {

enum class HelpPage {
    Steps = 0,          // 操作步骤
    Buildings,          // 楼栋
    Houses,             // 房屋信息
    CheckIn,            // 入住登记
    MeterReading,       // 每月抄表
    FeeCollection,      // 租户交钱
    CheckOut,           // 退房处理
    Login,              // 登陆
    HouseOrder,         // 房屋顺序
    ForcedChange,       // 强行变更
    ChooseTenant,       // 选择客户
    Reconciliation,     // 对帐审核
    BatchReading,       // 批量抄表
    FeeStatistics,      // 收费统计
    ErrorCheck,         // 错误识别
};

// The page titles, in order.
const QStringList &HelpPageTitles();

// Opens the help screen modally at a page.
void OpenHelp(HelpPage page, QWidget *parent);
// A "查看帮助" button (btnHelp) that opens the help screen at page.
QPushButton *HelpButton(HelpPage page, QWidget *parent);

class HelpScreen : public QDialog {
    Q_OBJECT
public:
    explicit HelpScreen(QWidget *parent = nullptr, HelpPage page = HelpPage::Steps);
    void showPage(HelpPage page);
    int currentPage() const;
    // The page's text as shown (for tests).
    QString pageText() const;

private:
    QListWidget *m_index;
    QTextBrowser *m_text;
};

} // namespace yx::ui
