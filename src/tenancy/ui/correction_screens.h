#pragma once
// The corrections of tenancies: check-in correction (TfrmRz1), check-out
// correction (TfrmSfTf1), the forced change of a let house (TfrmYskbg), the
// contract extension (Tfrmxz_Bfy1).
#include "tenancy/corrections.h"
#include "tenancy/ui/form_fields.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace yx::ui {

class DataGrid;

// A list with "快速定位" above it and an input box beside it that is
// enabled only while a row is edited.
class CorrectionScreenBase : public QDialog {
    Q_OBJECT
public:
    DataGrid *grid() const { return m_grid; }
    bool editing() const { return m_editing; }

    enum class QueryScope {
        Search,     // "查询显示": the rows matching the search box
        History,    // "查询历史": ended tenancies matching it
        All,        // "全部数据"
    };

public Q_SLOTS:
    void runQuery(QueryScope scope);
    void edit();
    void save();
    void cancel();

protected:
    explicit CorrectionScreenBase(QWidget *parent);
    // "快速定位" with "房号：" (pre-filled) and, by name, "客户名称：" and
    // "查询历史", and the query buttons.
    QGroupBox *searchBox(const QString &houseCode, bool byName = false);
    // "编辑", "保存", "取消".
    void addEditButtons();
    // Subclasses build the screen, then call finishLayout.
    void finishLayout(QWidget *search, QGroupBox *input, const QList<QPushButton *> &buttons);
    QPushButton *button(const QString &caption, const QString &name);
    void setEditing(bool on);

    virtual QString noEditText() const { return QStringLiteral("没有可编辑的数据!"); }
    // The current row into the input box.
    virtual void loadCurrent() = 0;
    // Saves the input box; false when refused (the message was shown).
    virtual bool saveCurrent() = 0;
    virtual void requery() = 0;

    Context &m_ctx;
    DataGrid *m_grid;
    QueryScope m_scope = QueryScope::Search;
    QLineEdit *m_houseFilter = nullptr, *m_nameFilter = nullptr;
    QGroupBox *m_input = nullptr;
    QPushButton *m_edit = nullptr, *m_save = nullptr, *m_cancel = nullptr;
    bool m_editing = false;
};

class CheckInCorrectionScreen : public CorrectionScreenBase {
    Q_OBJECT
public:
    explicit CheckInCorrectionScreen(QWidget *parent, const QString &houseCode = {});

    void takeTenant(int tenantId);

public Q_SLOTS:
    void remove();
    void chooseTenant();

protected:
    void loadCurrent() override;
    bool saveCurrent() override;
    void requery() override;

private:
    void showTenancy();
    void amountLeft(const QString &column, double value);
    void showComputed();

    Tenancy m_tenancy;
    QLabel *m_house, *m_tenant;
    QPushButton *m_chooseTenant;
    QLineEdit *m_settlementDay;
    QDateEdit *m_start, *m_paidUntil, *m_end, *m_payDate;
    FirstPaymentBoxes m_pay;
    QLineEdit *m_invest;
    QLineEdit *m_deposits[4];
    QLineEdit *m_cold, *m_elec;
    QPlainTextEdit *m_memo;
    QCheckBox *m_live;
};

class CheckOutCorrectionScreen : public CorrectionScreenBase {
    Q_OBJECT
public:
    explicit CheckOutCorrectionScreen(QWidget *parent, const QString &houseCode = {});

public Q_SLOTS:
    void remove();
    void reprint();
    void editReadings();     // 修改水电刻度 of the check-out record

protected:
    void loadCurrent() override;
    bool saveCurrent() override;
    void requery() override;

private:
    void showRecord();

    CheckoutRecord m_record;
    QLabel *m_house, *m_tenant, *m_cycle, *m_rent, *m_refund;
    QDateEdit *m_date;
    QLineEdit *m_balance;
    SettlementBoxes m_settle;
};

class ForcedChangeScreen : public CorrectionScreenBase {
    Q_OBJECT
public:
    explicit ForcedChangeScreen(QWidget *parent, const QString &houseCode = {});
    // The house saved last (0 when nothing was saved).
    int changedHouseId() const { return m_changedHouse; }

protected:
    QString noEditText() const override { return QStringLiteral("没有需要编辑的房屋信息！"); }
    void loadCurrent() override;
    bool saveCurrent() override;
    void requery() override;

private:
    void showCurrent();

    int m_changedHouse = 0;
    QLabel *m_house;
    QLineEdit *m_balance;
    QDateEdit *m_paidUntil;
    QComboBox *m_cycle;
};

class ContractExtensionDialog : public QDialog {
    Q_OBJECT
public:
    ContractExtensionDialog(QWidget *parent, int houseId);
    const QString &startRefusal() const { return m_refusal; }
    QDateEdit *endField() const { return m_end; }

public Q_SLOTS:
    void save();

private:
    Context &m_ctx;
    int m_houseId;
    QString m_refusal;
    QDateEdit *m_start = nullptr, *m_end = nullptr;
};

} // namespace yx::ui
