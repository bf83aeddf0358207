#pragma once
// "从旧版导入数据": the books of the old Windows program brought into this
// installation, with the progress of each table and the report at the end.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace yx::ui {

class LegacyImportScreen : public QDialog {
    Q_OBJECT
public:
    explicit LegacyImportScreen(QWidget *parent = nullptr);
    // Runs the import of the file in the box (also what "开始导入" does).
    void runImport();

private:
    QLineEdit *m_path;
    QPushButton *m_start;
    QLabel *m_table;
    QProgressBar *m_progress;
    QPlainTextEdit *m_report;
};

} // namespace yx::ui
