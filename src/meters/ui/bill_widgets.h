#pragma once
// Pieces the meter reading, fee collection and correction screens share:
// the number check of an input field, the two highlight styles of the bill
// lists, and the charge panel "收费信息框".
#include "billing/bill.h"
#include "common/amount.h"
#include "meters/bill_edits.h"
#include "ui/datagrid.h"
#include "ui/dialog_buttons.h"

#include <QGroupBox>
#include <QHash>
#include <functional>

class QComboBox;
class QDateEdit;
class QDialog;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace yx::ui {

// The check made when an operator leaves a number field: empty text
// becomes "0"; a non-number shows "输入不正确,请输入数值型!" and keeps the
// focus in the field. True when the text is a number of the kind.
bool CheckNumberField(QLineEdit *edit, NumberKind kind = NumberKind::Amount);

// The browse state of an editing screen that flips with ToggleEditMode:
// the input group with every group box and push button inside it, and the
// buttons that act only while editing (保存, 取消), start disabled.
void StartInBrowseState(QWidget *inputGroup, const QList<QWidget *> &editButtons);

// "没有可收费的抄表记录!": a collection without a bill to collect.
QString NoBillToCollectText();

// The two highlight styles of the bill lists: the rent period columns, and
// rows that are no longer valid.
CellStyle PeriodHighlight();
CellStyle InvalidRowHighlight();
// A cell rule drawing cb_update and zjyxq with the period highlight.
CellStyleRule PeriodCellStyle();

// "收费信息框": one bill's contact, period and charges. While editing, each
// field the operator changes and leaves is applied to the panel's copy of
// the bill with ApplyBillEdit (the total follows at once) and kept, in
// order, for the saving service.
class BillChargePanel : public QGroupBox {
    Q_OBJECT
public:
    BillChargePanel(BillEditKind kind, QWidget *parent = nullptr);

    void setBill(const Bill &bill);
    const Bill &bill() const { return m_bill; }
    void clear();

    // Starts an edit of the bill shown: clears the kept edits.
    void startEdit();
    const FieldEdits &edits() const { return m_edits; }

    // The input of a column (line or date edit), for tests and focus.
    QWidget *field(const QString &column) const { return m_fields.value(column); }
    // Applies the field of a column as leaving it does; false (after the
    // message) when its text is refused.
    bool commitField(const QString &column);
    // Leaves whichever field has the focus (before saving).
    void commitAll();

private:
    QLineEdit *addLine(const QString &column, bool editable);
    QDateEdit *addDate(const QString &column);
    QString textOf(const QString &column) const;
    void show(const QString &column);
    void showAll();

    BillEditKind m_kind;
    Bill m_bill;
    FieldEdits m_edits;
    QHash<QString, QWidget *> m_fields;
    QComboBox *m_cycle;
};

} // namespace yx::ui
