#pragma once
// The settings screen TfrmSystem2 "基本设置(这里的设置很重要)": the contact
// data and rules of the letting business (the cs row) and the switches and
// names of the INI files. "确定" saves both and ends the program, so that
// the next start works with the new values.
#include "data/settings.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QSpinBox;
class QTabWidget;

namespace yx::ui {

class SettingsScreen : public QDialog {
    Q_OBJECT
public:
    explicit SettingsScreen(QWidget *parent = nullptr);

    // "确定": saves, says so and ends the program; a refusal stays.
    void confirm();
    SettingsInput input() const;

private:
    void fill(const SettingsInput &in);

    QTabWidget *m_tabs;
    QLineEdit *m_comp, *m_lxdh;
    QSpinBox *m_mrjz;
    QCheckBox *m_ismoney;
    QLineEdit *m_meter1, *m_meter2, *m_fee1, *m_fee2, *m_fee3, *m_fee4;
    QCheckBox *m_qxcb, *m_dyTf, *m_isDyTz, *m_isDySf, *m_fyxSf;
    QLineEdit *m_rs, *m_mq;
    QLineEdit *m_idcardLib;
    QCheckBox *m_iszc;
};

} // namespace yx::ui
