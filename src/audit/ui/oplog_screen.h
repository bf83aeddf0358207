#pragma once
// "操作日志": the operation log filtered by date range, operator, operation,
// house number and text, newest first, in the shared grid (export from its
// menu). A long log is read behind its first rows.
#include <QDialog>

class QComboBox;
class QLineEdit;

namespace yx::ui {

class DataGrid;
class DateBox;

class OpLogScreen : public QDialog {
    Q_OBJECT
public:
    explicit OpLogScreen(QWidget *parent = nullptr);

private:
    void search();

    DateBox *m_from = nullptr;
    DateBox *m_to = nullptr;
    QLineEdit *m_operator = nullptr;
    QComboBox *m_operation = nullptr;
    QLineEdit *m_house = nullptr;
    QLineEdit *m_text = nullptr;
    DataGrid *m_grid = nullptr;
};

} // namespace yx::ui
