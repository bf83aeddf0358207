#pragma once
// "身份证自动读卡" (Tfrm_sfz): reads a resident ID card and registers its
// holder as a tenant with the card photo. The register and check-in open it
// and read the selected tenant slot afterwards; the screen fills the slot
// only when it saves.
#include "tenants/id_card.h"

#include <QDialog>
#include <QMap>

class QLabel;
class QLineEdit;
class QPushButton;

namespace yx::ui {

// Reads a card on a worker thread while the window stays responsive.
Result<IdCardData> ReadIdCardOffThread(IdCardReader &reader);
// The reader of the installation (login.ini idcard_lib).
std::unique_ptr<IdCardReader> InstallationCardReader();
// Shows picture bytes in a label, scaled into it; nothing for none.
void ShowPhotoBytes(QLabel *label, const QByteArray &bytes);

class IdCardScreen : public QDialog {
    Q_OBJECT
public:
    explicit IdCardScreen(QWidget *parent = nullptr);

    // The value label of a caption key: name, sex, nation, birth, address,
    // idNumber, authority, nativePlace.
    QLabel *value(const QString &key) const { return m_values.value(key); }
    QLabel *photo() const { return m_photo; }
    QLabel *statusLine() const { return m_status; }
    QLineEdit *phoneBox() const { return m_phone; }
    QLineEdit *employerBox() const { return m_employer; }
    QLineEdit *bankBox() const { return m_bank; }

    void readCard();        // 读身份证
    bool saveInfo();        // 保存信息

private:
    void showCard();

    std::unique_ptr<IdCardReader> m_reader;
    IdCardData m_card;
    QMap<QString, QLabel *> m_values;
    QLabel *m_photo;
    QLabel *m_status;
    QLineEdit *m_phone, *m_employer, *m_bank;
    QPushButton *m_read, *m_save;
};

} // namespace yx::ui
