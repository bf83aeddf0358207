#pragma once
// The error correction screen TfrmCwjz ("错误纠正", tool bar "收费纠正"):
// the way to the three correction screens.
#include <QDialog>

namespace yx::ui {

class CorrectionScreen : public QDialog {
    Q_OBJECT
public:
    explicit CorrectionScreen(QWidget *parent = nullptr);
};

} // namespace yx::ui
