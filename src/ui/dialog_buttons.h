#pragma once
// The buttons of screens and small dialogs, made the same way everywhere.
#include <QPushButton>
#include <QString>
#include <functional>

class QDialog;
class QDialogButtonBox;
class QHBoxLayout;
class QWidget;

namespace yx::ui {

// A screen button that Enter in a field does not press.
QPushButton *MakeButton(const QString &caption, const QString &objectName, QWidget *parent);

// The same button on the screen receiver, calling slot (a member function or
// a function object) when clicked.
template <typename Receiver, typename Slot>
QPushButton *SlotButton(const QString &caption, Receiver *receiver, Slot slot)
{
    QPushButton *b = MakeButton(caption, QString(), receiver);
    QObject::connect(b, &QPushButton::clicked, receiver, slot);
    return b;
}

// "查询显示" and "全部数据" added to a search row: search(false) lists what
// the search fields ask for, search(true) everything.
void AddSearchButtons(QHBoxLayout *row, QWidget *screen, const std::function<void(bool all)> &search);

// "确定" (the default button, calling confirm) and "返回" (rejecting) at
// the bottom right of a small dialog.
QHBoxLayout *ConfirmButtons(QDialog *dialog, std::function<void()> confirm);

// "保存" (accepting, objectName btnSave) and "取消" (rejecting) under a
// small edit dialog.
QDialogButtonBox *SaveCancelButtons(QDialog *dialog);

} // namespace yx::ui
