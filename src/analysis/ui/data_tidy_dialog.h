#pragma once
// The data tidy "数据整理" with its progress window.
#include "common/result.h"

#include <QDialog>

class QLabel;
class QProgressBar;

namespace yx::ui {

// The window that shows the tidy's stage and the progress within it.
class DataTidyDialog : public QDialog {
    Q_OBJECT
public:
    explicit DataTidyDialog(QWidget *parent = nullptr);
    // Runs the stages one after another, letting the window repaint between
    // and within them. Returns the outcome.
    Status run();
    QProgressBar *stageBar() const { return m_stage; }
    QProgressBar *stepBar() const { return m_step; }

private:
    QProgressBar *m_stage, *m_step;
    QLabel *m_text;
};

// "数据整理": asks for the confirmation, runs the tidy with its progress
// window and reports "数据整理完成!". False when not confirmed or refused.
bool RunDataTidyWithProgress(QWidget *parent);

} // namespace yx::ui
