#pragma once
// The drop list under a house box: while typing, every house number that
// contains the text (case ignored). A click beside the open list (on
// 查询显示, on a row of the grid) closes the list and still reaches what was
// clicked, as it would without the list.
class QCompleter;
class QLineEdit;
class QStringListModel;

namespace yx::ui {

QCompleter *AttachHouseCodeList(QLineEdit *box, QStringListModel *codes);

} // namespace yx::ui
