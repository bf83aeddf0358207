#pragma once
// The buttons of screens and small dialogs, made the same way everywhere.
#include <QString>
#include <functional>

class QDialog;
class QDialogButtonBox;
class QHBoxLayout;
class QPushButton;
class QWidget;

namespace yx::ui {

// A screen button that Enter in a field does not press.
QPushButton *MakeButton(const QString &caption, const QString &objectName, QWidget *parent);

// "确定" (the default button, calling confirm) and "返回" (rejecting) at
// the bottom right of a small dialog.
QHBoxLayout *ConfirmButtons(QDialog *dialog, std::function<void()> confirm);

// "保存" (accepting, objectName btnSave) and "取消" (rejecting) under a
// small edit dialog.
QDialogButtonBox *SaveCancelButtons(QDialog *dialog);

} // namespace yx::ui
