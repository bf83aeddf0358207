/*
 * The shared pieces of the bill screens are a number check, the browse-state start, the cell
 * highlights and the charge panel. The panel keeps its own copy of a Bill and a list of the
 * FieldEdits made since setBill or startEdit. When a field is left, its typed text is compared
 * with what the bill would show. A changed value is checked, applied to the copy by ApplyBillEdit
 * and recorded, and then every field is redrawn. Screens send edits() and bill().id to their
 * saving service.
 */
#include "meters/ui/bill_widgets.h"

#include "app/session.h"
#include "billing/cycles.h"
#include "common/dates.h"
#include "common/money.h"
#include "data/settings.h"
#include "ui/messages.h"
#include "ui/date_box.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace yx::ui {

bool CheckNumberField(QLineEdit *edit, NumberKind kind)
{
    // A blank field counts as 0 rather than as an error.
    if (edit->text().trimmed().isEmpty())
        edit->setText(QStringLiteral("0"));
    const Result<double> v = ParseAmount(edit->text(), kind);
    if (v)
        return true;
    // On a bad number, the message is shown and focus returns to the field with its text selected
    // for retyping.
    Messages::info(edit->window(), v.message());
    edit->setFocus();
    edit->selectAll();
    return false;
}

void StartInBrowseState(QWidget *inputGroup, const QList<QWidget *> &editButtons)
{
    // Group boxes and buttons inside the group are disabled one by one, as well as the whole group
    // and the listed buttons.
    for (QWidget *w : inputGroup->findChildren<QWidget *>())
        if (qobject_cast<QGroupBox *>(w) || qobject_cast<QPushButton *>(w))
            w->setEnabled(false);
    inputGroup->setEnabled(false);
    for (QWidget *b : editButtons)
        b->setEnabled(false);
}

QString NoBillToCollectText() { return QStringLiteral("没有可收费的抄表记录!"); }

CellStyle PeriodHighlight()
{
    // Dates of the rent period get a light yellow background with dark blue text.
    return {QColor(255, 255, 204), QColor(0, 0, 160)};
}

CellStyle InvalidRowHighlight()
{
    // Invalid rows get a pink background. The second colour is left as a default QColor.
    return {QColor(255, 204, 204), QColor()};
}

CellStyleRule PeriodCellStyle()
{
    // The row is ignored. Only the rent-period columns cb_update and zjyxq are highlighted.
    return [](const QVariantMap &, const QString &key) {
        if (key == QLatin1String("cb_update") || key == QLatin1String("zjyxq"))
            return PeriodHighlight();
        return CellStyle{};
    };
}

namespace {
// The amounts and texts of a bill the panel shows, by column.
QVariant billValue(const Bill &b, const QString &c)
{
    // The table is built once. A month of 0 shows as empty text. Usage goes through AmountText and
    // money through MoneyText. An unknown column gives a null QVariant, which shows as empty text.
    static const QHash<QString, std::function<QVariant(const Bill &)>> values = {
        {QStringLiteral("fw_code"), [](const Bill &b) { return QVariant(b.fw_code); }},
        {QStringLiteral("lxr"), [](const Bill &b) { return QVariant(b.lxr); }},
        {QStringLiteral("lxdh"), [](const Bill &b) { return QVariant(b.lxdh); }},
        {QStringLiteral("thismonth"), [](const Bill &b) { return QVariant(b.thismonth == 0 ? QString() : QString::number(b.thismonth)); }},
        {QStringLiteral("cb_update"), [](const Bill &b) { return QVariant(b.cb_update); }},
        {QStringLiteral("zjyxq"), [](const Bill &b) { return QVariant(b.zjyxq); }},
        {QStringLiteral("cldate"), [](const Bill &b) { return QVariant(b.cldate); }},
        {QStringLiteral("lsyl"), [](const Bill &b) { return QVariant(AmountText(b.lsyl)); }},
        {QStringLiteral("ydl"), [](const Bill &b) { return QVariant(AmountText(b.ydl)); }},
        {QStringLiteral("ysje"), [](const Bill &b) { return QVariant(MoneyText(b.ysje)); }},
        {QStringLiteral("ssje"), [](const Bill &b) { return QVariant(MoneyText(b.ssje)); }},
        {QStringLiteral("yskye"), [](const Bill &b) { return QVariant(MoneyText(b.yskye)); }},
        {QStringLiteral("up_yskye"), [](const Bill &b) { return QVariant(MoneyText(b.up_yskye)); }},
        {QStringLiteral("lsfy"), [](const Bill &b) { return QVariant(MoneyText(b.lsfy)); }},
        {QStringLiteral("rsfy"), [](const Bill &b) { return QVariant(MoneyText(b.rsfy)); }},
        {QStringLiteral("ydfy"), [](const Bill &b) { return QVariant(MoneyText(b.ydfy)); }},
        {QStringLiteral("mqfy"), [](const Bill &b) { return QVariant(MoneyText(b.mqfy)); }},
        {QStringLiteral("fwzj"), [](const Bill &b) { return QVariant(MoneyText(b.fwzj)); }},
        {QStringLiteral("dsf"), [](const Bill &b) { return QVariant(MoneyText(b.dsf)); }},
        {QStringLiteral("swf"), [](const Bill &b) { return QVariant(MoneyText(b.swf)); }},
        {QStringLiteral("field1"), [](const Bill &b) { return QVariant(MoneyText(b.field1)); }},
        {QStringLiteral("field2"), [](const Bill &b) { return QVariant(MoneyText(b.field2)); }},
        {QStringLiteral("field3"), [](const Bill &b) { return QVariant(MoneyText(b.field3)); }},
        {QStringLiteral("field4"), [](const Bill &b) { return QVariant(MoneyText(b.field4)); }},
        {QStringLiteral("field5"), [](const Bill &b) { return QVariant(MoneyText(b.field5)); }},
        {QStringLiteral("field6"), [](const Bill &b) { return QVariant(MoneyText(b.field6)); }},
        {QStringLiteral("znj"), [](const Bill &b) { return QVariant(MoneyText(b.znj)); }},
    };
    const auto it = values.find(c);
    return it == values.end() ? QVariant() : (*it)(b);
}
} // namespace

BillChargePanel::BillChargePanel(BillEditKind kind, QWidget *parent)
    : QGroupBox(QStringLiteral("收费信息框"), parent), m_kind(kind)
{
    setObjectName(QStringLiteral("grpCharge"));
    const Settings &s = AppSession::instance().ctx().settings;
    // A paid bill adds the actual amount, the collection date and the current balance, and makes
    // the previous balance read-only. On an unpaid bill the previous balance is editable.
    const bool paid = kind == BillEditKind::Paid;

    auto *head = new QFormLayout;
    head->addRow(QStringLiteral("房号："), addLine(QStringLiteral("fw_code"), false));
    head->addRow(QStringLiteral("客户名称："), addLine(QStringLiteral("lxr"), false));
    head->addRow(QStringLiteral("联系电话："), addLine(QStringLiteral("lxdh"), false));
    head->addRow(QStringLiteral("抄表月份："), addLine(QStringLiteral("thismonth"), false));
    head->addRow(QStringLiteral("应收金额："), addLine(QStringLiteral("ysje"), false));
    if (paid) {
        head->addRow(QStringLiteral("财务实收金额："), addLine(QStringLiteral("ssje"), true));
        head->addRow(QStringLiteral("财务收费日期："), addDate(QStringLiteral("cldate")));
    }
    // The cycle is shown, not chosen here: the tenancy's corrections change it.
    m_cycle = new QComboBox(this);
    m_cycle->setObjectName(QStringLiteral("jzlx"));
    // The standard cycles plus paying by the day. A jzlx not in this list leaves the box with no
    // selection.
    m_cycle->addItems(StandardCycles() << QStringLiteral("按天交租"));
    m_cycle->setEnabled(false);
    head->addRow(QStringLiteral("收费类型："), m_cycle);
    head->addRow(QStringLiteral("收租开始日期："), addDate(QStringLiteral("cb_update")));
    head->addRow(QStringLiteral("收租结束日期："), addDate(QStringLiteral("zjyxq")));
    if (paid)
        head->addRow(QStringLiteral("本次结余："), addLine(QStringLiteral("yskye"), false));
    head->addRow(QStringLiteral("上次结余："), addLine(QStringLiteral("up_yskye"), !paid));

    auto *fees = new QGroupBox(QStringLiteral("费用框"), this);
    fees->setObjectName(QStringLiteral("grpFees"));
    auto *grid = new QGridLayout(fees);
    int row = 0;
    // Each visible pair takes half a grid row: pair 0 goes to columns 0–1 of row 0, pair 1 to
    // columns 2–3, and pair 2 starts row 1. Hidden pairs do not advance the counter, so they take
    // no space. They still sit in m_fields, so they are filled and can be read.
    auto pair = [&](const QString &caption, const QString &column, bool editable, bool visible = true) {
        auto *label = new QLabel(caption, fees);
        QLineEdit *edit = addLine(column, editable);
        edit->setParent(fees);
        label->setVisible(visible);
        edit->setVisible(visible);
        grid->addWidget(label, row / 2, (row % 2) * 2);
        grid->addWidget(edit, row / 2, (row % 2) * 2 + 1);
        if (visible)
            ++row;
    };
    // Usage is only shown, while its cost can be edited.
    pair(s.ls + QStringLiteral("用量："), QStringLiteral("lsyl"), false);
    pair(s.ls + QStringLiteral("费用："), QStringLiteral("lsfy"), true);
    pair(s.db + QStringLiteral("用量："), QStringLiteral("ydl"), false);
    pair(s.db + QStringLiteral("费用："), QStringLiteral("ydfy"), true);
    pair(QStringLiteral("租金："), QStringLiteral("fwzj"), true);
    pair(s.feeCaption(s.field0), QStringLiteral("dsf"), true);
    pair(s.feeCaption(s.field01), QStringLiteral("swf"), true);
    pair(s.feeCaption(s.fieldNames[1]), QStringLiteral("field1"), true);
    pair(s.feeCaption(s.fieldNames[2]), QStringLiteral("field2"), true);
    // Kept on the bill but not offered: hot water, gas, the other fee items
    // and the late fee.
    pair(s.rs + QStringLiteral("费用："), QStringLiteral("rsfy"), true, false);
    pair(s.mq + QStringLiteral("费用："), QStringLiteral("mqfy"), true, false);
    for (int i = 3; i <= 6; ++i)
        pair(s.feeCaption(s.fieldNames[i]), QStringLiteral("field%1").arg(i), true, false);
    pair(QStringLiteral("滞纳金："), QStringLiteral("znj"), true, false);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(fees);
    layout->addStretch();
    // Shown values look different from the fields an operator may change.
    setStyleSheet(QStringLiteral("QLineEdit[readOnly=\"true\"] { background: palette(window); }"));
}

QLineEdit *BillChargePanel::addLine(const QString &column, bool editable)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(column);
    e->setReadOnly(!editable);
    // Only editable lines commit, so read-only ones never produce an edit.
    if (editable)
        connect(e, &QLineEdit::editingFinished, this, [this, column] { commitField(column); });
    m_fields.insert(column, e);
    return e;
}

QDateEdit *BillChargePanel::addDate(const QString &column)
{
    auto *e = new DateBox(this);
    e->setObjectName(column);
    // The empty-date marker shows as an empty box.
    e->allowNone(EmptyDateMarker());
    // Every date box is editable and commits when it is left.
    connect(e, &QDateEdit::editingFinished, this, [this, column] { commitField(column); });
    m_fields.insert(column, e);
    return e;
}

QString BillChargePanel::textOf(const QString &column) const
{
    QWidget *w = m_fields.value(column);
    if (auto *d = qobject_cast<QDateEdit *>(w))
        return DateText(d->date());
    if (auto *l = qobject_cast<QLineEdit *>(w))
        return l->text();
    return {};
}

void BillChargePanel::show(const QString &column)
{
    QWidget *w = m_fields.value(column);
    const QVariant v = billValue(m_bill, column);
    if (auto *d = qobject_cast<QDateEdit *>(w)) {
        const QDate date = ToDate(v);
        // A missing or invalid date falls back to the box's minimum date.
        d->setDate(date.isValid() ? date : d->minimumDate());
    } else if (auto *l = qobject_cast<QLineEdit *>(w)) {
        l->setText(v.toString());
    }
}

void BillChargePanel::showAll()
{
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        show(it.key());
    // The cycle is matched by its text.
    m_cycle->setCurrentIndex(m_cycle->findText(m_bill.jzlx));
}

void BillChargePanel::setBill(const Bill &bill)
{
    m_bill = bill;
    // A new bill drops any pending edits.
    m_edits.clear();
    showAll();
}

void BillChargePanel::clear()
{
    setBill(Bill());
}

void BillChargePanel::startEdit()
{
    // Only the edit list is reset. The fields keep the values setBill put there.
    m_edits.clear();
}

bool BillChargePanel::commitField(const QString &column)
{
    // In browse state, when the panel is disabled, leaving a field does nothing and counts as
    // accepted.
    if (!isEnabled() || !m_fields.contains(column))
        return true;
    // Only what the operator changed counts as an edit.
    const QString before = textOf(column);
    // The typed text is compared with a fresh redraw from the bill. If they are the same, the
    // field was not changed and no edit is recorded.
    show(column);
    const QString shown = textOf(column);
    if (before == shown)
        return true;
    auto *line = qobject_cast<QLineEdit *>(m_fields.value(column));
    if (line) {
        // The typed text is put back so it can be checked. A bad number redraws the stored value.
        line->setText(before);
        if (!CheckNumberField(line)) {
            show(column);
            return false;
        }
    } else {
        // The typed date is put back from its text, read as ISO.
        qobject_cast<QDateEdit *>(m_fields.value(column))->setDate(QDate::fromString(before, Qt::ISODate));
    }
    const FieldEdit edit{column, textOf(column)};
    // ApplyBillEdit changes the panel's copy of the bill. A refused edit is not recorded, and the
    // field shows the stored value again.
    if (Status s = ApplyBillEdit(m_bill, edit, m_kind, AppSession::instance().ctx().settings); !s) {
        Messages::info(window(), s.message());
        show(column);
        return false;
    }
    m_edits.append(edit);
    // Every field is redrawn because one edit can change other values of the bill.
    showAll();
    return true;
}

void BillChargePanel::commitAll()
{
    // Only the field holding focus is committed here. The others were committed when they lost
    // focus.
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        if (it.value()->hasFocus())
            commitField(it.key());
}

} // namespace yx::ui
