#pragma once
// The contract extension of a let house (Tfrmxz_Bfy1, "续租处理").
#include "data/context.h"

#include <QDialog>

class QDateEdit;

namespace yx::ui {

class ContractExtensionDialog : public QDialog {
    Q_OBJECT
public:
    ContractExtensionDialog(QWidget *parent, int houseId);
    const QString &startRefusal() const { return m_refusal; }
    QDateEdit *endField() const { return m_end; }

public Q_SLOTS:
    void save();

private:
    Context &m_ctx;
    int m_houseId;
    QString m_refusal;
    QDateEdit *m_start = nullptr, *m_end = nullptr;
};

} // namespace yx::ui
