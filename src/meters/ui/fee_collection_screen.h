#pragma once
// "租户交钱" (TfrmSf): the unpaid bills, the charge edit of one bill, the
// payment dialog "财务收费" (TfrmSf_sub) and the batch collection screen
// "批量选择要收费的数据" (TfrmPl_sf).
#include "billing/bill.h"
#include "meters/bill_lists.h"
#include "meters/ui/bill_panel_screen.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace yx::ui {

class BuildingBar;
class DataGrid;

class FeeCollectionScreen : public BillPanelScreen {
    Q_OBJECT
public:
    explicit FeeCollectionScreen(QWidget *parent = nullptr);

    void pay();             // 收费
    void payBatch();        // 批量收费
    void search();          // 查询显示
    void showAll();         // 全部数据

protected:
    void reloadList() override;
    Result<Bill> saveEdits(int billId, const FieldEdits &edits) override;

private:
    void reload(const BillQuery &query);

    BuildingBar *m_bar;
    QLineEdit *m_searchCode;
    BillQuery m_query;
};

// "财务收费": the amount paid, the payment date and the balance it leaves.
class PaymentDialog : public QDialog {
    Q_OBJECT
public:
    PaymentDialog(const Bill &bill, QWidget *parent = nullptr);

    QLineEdit *amountField() const { return m_amount; }
    QDateEdit *dateField() const { return m_date; }
    QString balanceText() const;
    // "确定": takes the payment and closes; false (after the message) when refused.
    bool confirm();
    const Bill &paidBill() const { return m_paid; }

private:
    void showBalance();

    Bill m_bill;
    Bill m_paid;
    QLineEdit *m_amount;
    QDateEdit *m_date;
    QLineEdit *m_balance;
};

// The batch screens of unpaid bills: ticks in a list filtered by 管理处 and
// 楼栋号 (and the bank account on the collection screen), "选择全部" and
// "选择取消" over what the filters match, and the screen's own action on
// the ticked bills. The ticks belong to the screen, so two desks never
// share them.
class TickedBillsScreen : public QDialog {
    Q_OBJECT
public:
    DataGrid *grid() const { return m_grid; }
    QList<int> tickedIds() const;

    void search();          // 查询显示
    void tickAll();         // 选择全部
    void untickAll();       // 选择取消

protected:
    struct Options {
        QString formName, title, tickCaption;
        bool bankFilter = false;    // "特殊查询"
        bool showOrder = false;     // 房屋序号
    };
    TickedBillsScreen(const Options &options, QWidget *parent);
    // Adds the screen's action button after "选择取消".
    void addActionButton(QPushButton *button);
    void reloadRows();
    void clearTicks();

private:
    BatchBillQuery filters() const;

    BuildingBar *m_bar;
    QLineEdit *m_glc;
    QLineEdit *m_house;
    QComboBox *m_special = nullptr;
    DataGrid *m_grid;
    QHBoxLayout *m_buttons;
    BatchBillQuery m_query;
};

// "批量选择要收费的数据" (TfrmPl_sf): ticked unpaid bills settled in full at once.
class BatchCollectionScreen : public TickedBillsScreen {
    Q_OBJECT
public:
    explicit BatchCollectionScreen(QWidget *parent = nullptr);
    bool payTicked();       // 确定收费
};

} // namespace yx::ui
