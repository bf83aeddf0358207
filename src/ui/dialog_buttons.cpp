/*
 * Builds the buttons of screens and dialogs in one way. Buttons from MakeButton, and the save and
 * cancel buttons, have auto-default turned off, so Enter in a field does not press them.
 * ConfirmButtons instead makes its OK the dialog's default button.
 */
#include "ui/dialog_buttons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>

namespace yx::ui {

QPushButton *MakeButton(const QString &caption, const QString &objectName, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(objectName);
    // With auto-default off, focusing this button does not make it the dialog's default.
    b->setAutoDefault(false);
    return b;
}

void AddSearchButtons(QHBoxLayout *row, QWidget *screen, const std::function<void(bool all)> &search)
{
    // False comes first, so "查询显示" sits before "全部数据" in the row.
    for (const bool all : {false, true}) {
        const QString caption = all ? QStringLiteral("全部数据") : QStringLiteral("查询显示");
        row->addWidget(SlotButton(caption, screen, [search, all] { search(all); }));
    }
}

QHBoxLayout *ConfirmButtons(QDialog *dialog, std::function<void()> confirm)
{
    auto *ok = new QPushButton(QStringLiteral("确定"), dialog);
    ok->setObjectName(QStringLiteral("btnOk"));
    // OK is made directly rather than with MakeButton, so that Enter in the dialog confirms.
    ok->setDefault(true);
    QPushButton *back = MakeButton(QStringLiteral("返回"), QStringLiteral("btnBack"), dialog);
    // Clicking OK only calls confirm, so confirm must close the dialog itself.
    QObject::connect(ok, &QPushButton::clicked, dialog, std::move(confirm));
    QObject::connect(back, &QPushButton::clicked, dialog, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(back);
    return buttons;
}

QDialogButtonBox *SaveCancelButtons(QDialog *d)
{
    auto *box = new QDialogButtonBox(d);
    auto *save = box->addButton(QStringLiteral("保存"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("btnSave"));
    // Neither button becomes the default when focused, so Enter in a field does not save.
    save->setAutoDefault(false);
    auto *cancel = box->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setAutoDefault(false);
    QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return box;
}

} // namespace yx::ui
