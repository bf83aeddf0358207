#pragma once
// "拍照" (TfrmPz): live view of the camera, the captured picture with a
// framing rectangle the user drags, the one- or two-inch preview, and the
// save of the picture as the tenant's photo under image/. Without a camera
// the screen says so and takes a picture file instead.
#include "tenants/tenant_photo.h"

#include <QDialog>
#include <QImage>
#include <memory>

class QCamera;
class QComboBox;
class QImageCapture;
class QLabel;
class QMediaCaptureSession;
class QPushButton;

namespace yx::ui {

// The captured picture with its movable framing rectangle.
class FramedPicture : public QWidget {
    Q_OBJECT
public:
    explicit FramedPicture(QWidget *parent = nullptr);
    void setPicture(const QImage &picture);
    const QImage &picture() const { return m_picture; }
    void setFrameSize(QSize size);
    // Top-left corner of the frame in picture coordinates.
    QPoint framePosition() const { return m_frame.topLeft(); }
    void moveFrameTo(QPoint topLeft);

Q_SIGNALS:
    void frameMoved();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    QImage m_picture;
    QRect m_frame;
    QPoint m_grab;          // where the mouse took the frame, relative to it
    bool m_dragging = false;
};

class PhotoScreen : public QDialog {
    Q_OBJECT
public:
    // stem: the start of the file name (the tenant's name, "_", ID number).
    explicit PhotoScreen(const QString &stem, QWidget *parent = nullptr);
    ~PhotoScreen() override;

    // The saved file, empty when nothing was saved.
    QString resultPath() const { return m_result; }
    bool hasCamera() const { return m_camera != nullptr; }
    FramedPicture *captured() const { return m_captured; }
    QLabel *preview() const { return m_preview; }
    QComboBox *formatBox() const { return m_format; }
    QLabel *statusLine() const { return m_status; }

    void takePicture();             // 拍照
    void crop();                    // 裁剪
    void choosePictureFile();       // 从文件选择照片
    bool usePictureFile(const QString &path);
    void confirmSave();             // 确认保存
    void chooseVideoFormat();       // 视频格式设置
    void adjustVideo();             // 视频调整

private:
    PhotoFormat format() const;
    void formatChanged();
    void showCaptured(const QImage &picture);

    QString m_stem;
    QString m_result;
    FramedPicture *m_captured;
    QLabel *m_preview;
    QComboBox *m_format;
    QLabel *m_status;
    QPushButton *m_shoot, *m_formatButton, *m_adjustButton;
    QCamera *m_camera = nullptr;
    QImageCapture *m_imageCapture = nullptr;
    QMediaCaptureSession *m_session = nullptr;
};

// Opens the photo screen for a tenant; the saved file's path or empty.
QString TakeTenantPhoto(QWidget *parent, const QString &stem);

} // namespace yx::ui
