/*
 * Builds a grid of line edits, one per reading column of a bill or of a check-out record,
 * prefilled from that record, and on 确定 sends the text of every column back through the matching
 * edit function. Target picks the form name, title, column list, loader and saver, so one class
 * serves both records. The check-out variant is opened through the dispatcher route registered at
 * the end.
 */
#include "meters/ui/reading_edit_dialog.h"

#include "app/session.h"
#include "common/money.h"
#include "meters/bill_lists.h"
#include "meters/meter_reading.h"
#include "meters/ui/bill_widgets.h"
#include "ui/dispatcher.h"
#include "ui/edit_mode.h"
#include "ui/messages.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace yx::ui {

ReadingEditDialog::ReadingEditDialog(Target target, int id, QWidget *parent)
    : QDialog(parent), m_target(target), m_id(id)
{
    const bool bill = target == Target::Bill;
    setObjectName(bill ? QStringLiteral("TfrmEdit_sdkd") : QStringLiteral("TfrmEdit_sdkd1"));
    setWindowTitle(bill ? QStringLiteral("修改水电刻度") : QStringLiteral("修改退房的水电刻度"));
    Context &ctx = AppSession::instance().ctx();
    m_columns = bill ? BillReadingColumns() : CheckoutReadingColumns();
    const QVariantMap values = bill ? BillRecord(ctx.database(), id) : CheckoutReadings(ctx.database(), id);

    // Per meter: current reading, previous reading, usage.
    const QString meters[] = {ctx.settings.ls, ctx.settings.db};
    // Column i goes to meter i / 3 and part i % 3: for i = 4 the label is the db meter + 前刻度, at
    // grid row 1, label column 2, edit column 3. So the list must hold three columns per meter in
    // current, previous, usage order, and at most six, as meters has two entries.
    const QString parts[] = {QStringLiteral("现刻度："), QStringLiteral("前刻度："), QStringLiteral("用量：")};
    auto *grid = new QGridLayout;
    for (int i = 0; i < m_columns.size(); ++i) {
        const QString &column = m_columns[i];
        // A column missing from the record reads as 0.
        auto *edit = new QLineEdit(AmountText(values.value(column).toDouble()), this);
        edit->setObjectName(column);
        edit->setAlignment(Qt::AlignRight);
        // Checked when each field is left; save() checks all of them again, since a field never
        // entered sends no editingFinished.
        connect(edit, &QLineEdit::editingFinished, this, [edit] { CheckNumberField(edit); });
        m_fields.insert(column, edit);
        grid->addWidget(new QLabel(meters[i / 3] + parts[i % 3], this), i % 3, (i / 3) * 2);
        grid->addWidget(edit, i % 3, (i / 3) * 2 + 1);
    }

    QHBoxLayout *buttons = ConfirmButtons(this, [this] { save(); });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(new QLabel(QStringLiteral("备注：这里只修改水电刻度和用量，不改变金额。"), this));
    layout->addLayout(buttons);
    InstallEnterMovesFocus(this);
}

bool ReadingEditDialog::save()
{
    FieldEdits edits;
    // Fields are checked in column order and the first bad one stops the save, so nothing is
    // written unless every field passes.
    for (const QString &column : m_columns) {
        QLineEdit *edit = m_fields.value(column);
        if (!CheckNumberField(edit))
            return false;
        edits.append({column, edit->text()});
    }
    Context &ctx = AppSession::instance().ctx();
    // A refusal shows its message and keeps the dialog open.
    const Status s = m_target == Target::Bill ? EditBillReadings(ctx, m_id, edits) : EditCheckoutReadings(ctx, m_id, edits);
    if (!s) {
        Messages::info(this, s.message());
        return false;
    }
    accept();
    return true;
}

// The check-out correction edits the readings of a check-out record.
YX_REGISTER_ROUTE("TfrmEdit_sdkd1", [](QWidget *parent, const ScreenRequest &r) {
    // Modal; the route reports true only when the dialog ended accepted, which save() does after a
    // successful edit.
    ReadingEditDialog dialog(ReadingEditDialog::Target::Checkout, r.recordId, parent);
    return dialog.exec() == QDialog::Accepted;
});

} // namespace yx::ui
