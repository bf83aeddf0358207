/*
 * Runs the photo dialog: live camera view, a captured picture with a draggable crop frame, a
 * cropped preview, and the save of the captured picture as a tenant photo. FramedPicture holds the
 * picture and the frame rectangle, clamps every move inside its box and emits frameMoved.
 * PhotoScreen reacts to that signal by calling crop, which cuts the preview from the picture at
 * the frame's position. A picture reaches the FramedPicture either from QImageCapture's
 * imageCaptured signal or from a chosen file, and both paths show it and then crop. Camera objects
 * exist only when a video input is found, so every camera method checks m_camera first.
 */
#include "tenants/ui/photo_screen.h"

#include "app/session.h"
#include "common/clock.h"
#include "ui/file_dialogs.h"
#include "ui/messages.h"

#include <QCamera>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageCapture>
#include <QLabel>
#include <QListWidget>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace yx::ui {

FramedPicture::FramedPicture(QWidget *parent) : QWidget(parent)
{
    // The widget never resizes, so the clamping bounds in moveFrameTo stay fixed; the frame starts
    // with the one-inch size to match the combo box's first entry.
    setFixedSize(kCaptureBoxSize);
    m_frame = QRect(kDefaultFramePosition, PhotoFrameSize(PhotoFormat::OneInch));
    setCursor(Qt::SizeAllCursor);
}

void FramedPicture::setPicture(const QImage &picture)
{
    m_picture = picture;
    update();
}

void FramedPicture::setFrameSize(QSize size)
{
    // Re-running the move clamps the old corner against the new size, so a larger frame that would
    // stick out past the right or bottom edge is pulled back inside.
    m_frame.setSize(size);
    moveFrameTo(m_frame.topLeft());
}

void FramedPicture::moveFrameTo(QPoint topLeft)
{
    // The frame stays inside the box.
    const int x = qBound(0, topLeft.x(), qMax(0, width() - m_frame.width()));
    // qMax(0, …) covers a frame larger than the box: the upper bound becomes 0 and the frame is
    // pinned at the edge. Example: with a widget 300 wide and a frame 100 wide, x = 250 becomes
    // 200 and x = -10 becomes 0.
    const int y = qBound(0, topLeft.y(), qMax(0, height() - m_frame.height()));
    // An unchanged position returns early, so dragging against an edge triggers no repaint and no
    // frameMoved, and so no repeated crop.
    if (QPoint(x, y) == m_frame.topLeft())
        return;
    m_frame.moveTopLeft(QPoint(x, y));
    update();
    Q_EMIT frameMoved();
}

void FramedPicture::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    if (!m_picture.isNull())
        p.drawImage(QPoint(0, 0), m_picture);
    p.setPen(QPen(Qt::red, 1, Qt::DashLine));
    // Shrinking by one pixel keeps the dashed outline inside the frame's own pixels: QPainter
    // draws a w-wide rect over w+1 pixels.
    p.drawRect(m_frame.adjusted(0, 0, -1, -1));
    p.setPen(palette().text().color());
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void FramedPicture::mousePressEvent(QMouseEvent *e)
{
    // A drag starts only with the left button pressed inside the frame; a press outside it does
    // nothing, so the frame cannot jump to the cursor.
    if (e->button() != Qt::LeftButton || !m_frame.contains(e->position().toPoint()))
        return;
    m_dragging = true;
    // The grab offset keeps the frame fixed relative to the cursor. Example: frame at (40,30),
    // press at (55,50) gives grab (15,20); a move to (100,90) then asks for (85,70).
    m_grab = e->position().toPoint() - m_frame.topLeft();
}

void FramedPicture::mouseMoveEvent(QMouseEvent *e)
{
    if (m_dragging)
        moveFrameTo(e->position().toPoint() - m_grab);
}

void FramedPicture::mouseReleaseEvent(QMouseEvent *) { m_dragging = false; }

PhotoScreen::PhotoScreen(const QString &stem, QWidget *parent) : QDialog(parent), m_stem(stem)
{
    setObjectName(QStringLiteral("TfrmPz"));
    setWindowTitle(QStringLiteral("拍照"));

    // Buttons are not auto-default, so Enter in the dialog does not press one of them.
    auto button = [this](const QString &caption, auto slot) {
        auto *b = new QPushButton(caption, this);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };

    // Live view, or the note that there is no camera.
    QWidget *live = nullptr;
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    if (!cameras.isEmpty()) {
        auto *video = new QVideoWidget(this);
        video->setFixedSize(kCaptureBoxSize);
        // Uses the system's default video input when there is one, otherwise the first listed
        // device.
        m_camera = new QCamera(QMediaDevices::defaultVideoInput().isNull() ? cameras.first() : QMediaDevices::defaultVideoInput(), this);
        m_imageCapture = new QImageCapture(this);
        m_session = new QMediaCaptureSession(this);
        m_session->setCamera(m_camera);
        m_session->setImageCapture(m_imageCapture);
        m_session->setVideoOutput(video);
        // Both capture paths end the same way: the fitted frame becomes the captured picture and
        // the preview is cut from it at once.
        connect(m_imageCapture, &QImageCapture::imageCaptured, this, [this](int, const QImage &frame) {
            showCaptured(FitCapturedPicture(frame));
            crop();
        });
        connect(m_imageCapture, &QImageCapture::errorOccurred, this, [this](int, QImageCapture::Error, const QString &) {
            Messages::info(this, QStringLiteral("拍摄照片失败"));
        });
        // Camera errors only update the status line; the dialog stays open so a picture can still
        // come from a file.
        connect(m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error, const QString &text) {
            m_status->setText(QStringLiteral("摄像头出错: ") + text);
        });
        live = video;
    } else {
        auto *none = new QLabel(QStringLiteral("没有找到摄像头"), this);
        none->setObjectName(QStringLiteral("lblNoCamera"));
        none->setAlignment(Qt::AlignCenter);
        none->setFrameShape(QFrame::Box);
        none->setFixedSize(kCaptureBoxSize);
        live = none;
    }

    m_captured = new FramedPicture(this);
    m_captured->setObjectName(QStringLiteral("captured"));
    connect(m_captured, &FramedPicture::frameMoved, this, &PhotoScreen::crop);
    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setFrameShape(QFrame::Box);
    m_preview->setAlignment(Qt::AlignCenter);
    m_format = new QComboBox(this);
    m_format->setObjectName(QStringLiteral("cboFormat"));
    m_format->addItems({QStringLiteral("单寸照片"), QStringLiteral("二寸照片")});
    connect(m_format, &QComboBox::currentIndexChanged, this, &PhotoScreen::formatChanged);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);

    m_shoot = button(QStringLiteral("拍照"), &PhotoScreen::takePicture);
    auto *cropButton = button(QStringLiteral("裁剪"), &PhotoScreen::crop);
    auto *fromFile = button(QStringLiteral("从文件选择照片"), &PhotoScreen::choosePictureFile);
    m_formatButton = button(QStringLiteral("视频格式设置"), &PhotoScreen::chooseVideoFormat);
    m_adjustButton = button(QStringLiteral("视频调整"), &PhotoScreen::adjustVideo);
    auto *save = button(QStringLiteral("确认保存"), &PhotoScreen::confirmSave);
    auto *quit = button(QStringLiteral("退出"), &QDialog::reject);
    // Shooting, video format and video adjustment need a camera and stay disabled without one;
    // cropping, file choice, save and quit always work.
    for (QPushButton *b : {m_shoot, m_formatButton, m_adjustButton})
        b->setEnabled(m_camera != nullptr);

    auto *previewBox = new QGroupBox(QStringLiteral("照片预览"), this);
    auto *pv = new QVBoxLayout(previewBox);
    pv->addWidget(m_preview, 0, Qt::AlignHCenter);
    pv->addStretch();
    auto *formatRow = new QHBoxLayout;
    formatRow->addWidget(new QLabel(QStringLiteral("照片格式"), this));
    formatRow->addWidget(m_format);
    pv->addLayout(formatRow);

    auto *pictures = new QHBoxLayout;
    pictures->addWidget(live);
    pictures->addWidget(m_captured);
    pictures->addWidget(previewBox);
    auto *buttons = new QGridLayout;
    const QList<QPushButton *> all{m_shoot, cropButton, fromFile, m_formatButton, m_adjustButton, save, quit};
    for (int i = 0; i < all.size(); ++i)
        buttons->addWidget(all[i], i / 4, i % 4);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(pictures);
    layout->addWidget(m_status);
    layout->addLayout(buttons);

    // Sizes the frame and the preview for the combo box's initial format before the camera starts.
    formatChanged();
    if (m_camera) {
        m_camera->start();
        m_status->setText(QStringLiteral("摄像头: ") + m_camera->cameraDevice().description());
    } else {
        m_status->setText(QStringLiteral("没有找到摄像头，可以从文件选择照片"));
    }
}

PhotoScreen::~PhotoScreen()
{
    // Stops the camera explicitly before the Qt children are destroyed.
    if (m_camera)
        m_camera->stop();
}

PhotoFormat PhotoScreen::format() const
{
    // Index 1 is two-inch; any other index, including -1 for an empty box, falls back to one-inch.
    return m_format->currentIndex() == 1 ? PhotoFormat::TwoInch : PhotoFormat::OneInch;
}

void PhotoScreen::formatChanged()
{
    m_captured->setFrameSize(PhotoFrameSize(format()));
    // The preview box takes the size of the chosen format.
    m_preview->setFixedSize(PhotoPreviewBoxSize(format()));
    // Cleared last, so no preview cut at the old format's size remains, even one that the frame's
    // re-clamp produced through frameMoved. It stays empty until the next crop or frame move.
    m_preview->clear();
}

void PhotoScreen::showCaptured(const QImage &picture)
{
    m_captured->setPicture(picture);
}

void PhotoScreen::takePicture()
{
    // No capture object means no camera; a capture that is not ready gets the same failure message
    // instead of a queued capture.
    if (!m_imageCapture || !m_imageCapture->isReadyForCapture()) {
        Messages::info(this, QStringLiteral("拍摄照片失败"));
        return;
    }
    // The frame arrives through imageCaptured; it is shown and cropped there.
    m_imageCapture->capture();
}

void PhotoScreen::crop()
{
    // CropPhotoPreview gets the picture, the format and the frame's top-left corner. A null
    // result, for example before any picture exists, leaves the preview empty.
    const QImage p = CropPhotoPreview(m_captured->picture(), format(), m_captured->framePosition());
    if (p.isNull())
        m_preview->clear();
    else
        m_preview->setPixmap(QPixmap::fromImage(p));
}

void PhotoScreen::choosePictureFile()
{
    const QString file = FileDialogs::openFileName(this, QStringLiteral("从文件选择照片"), QString(),
                                                   QStringLiteral("图片 (*.jpg *.jpeg *.png *.bmp *.gif);;所有文件 (*)"));
    // An empty name means the file dialog was cancelled.
    if (!file.isEmpty())
        usePictureFile(file);
}

bool PhotoScreen::usePictureFile(const QString &path)
{
    const Result<QImage> picture = LoadPictureFile(path);
    // A load failure shows the loader's message and keeps the previous picture and preview.
    if (!picture) {
        Messages::info(this, picture.message());
        return false;
    }
    showCaptured(picture.value());
    crop();
    return true;
}

void PhotoScreen::confirmSave()
{
    // Saves the whole captured picture under the application's home directory, named from the stem
    // and the current time. The save routine's refusal message is shown as it comes back.
    const Result<QString> saved =
        SaveTenantPhoto(AppSession::instance().ctx().homeDir, m_captured->picture(), m_stem, Clock::now());
    if (!saved) {
        Messages::info(this, saved.message());
        return;
    }
    // m_result is set only on success, so resultPath stays empty after a failed save or a quit.
    m_result = saved.value();
    accept();
}

void PhotoScreen::chooseVideoFormat()
{
    if (!m_camera)
        return;
    const QList<QCameraFormat> formats = m_camera->cameraDevice().videoFormats();
    if (formats.isEmpty()) {
        Messages::info(this, QStringLiteral("摄像头没有给出视频格式"));
        return;
    }
    QDialog d(this);
    d.setWindowTitle(QStringLiteral("视频格式设置"));
    auto *list = new QListWidget(&d);
    // Rows are added in the order of formats, so row i stands for formats[i] when the choice is
    // applied.
    for (const QCameraFormat &f : formats) {
        list->addItem(QStringLiteral("%1 × %2  %3-%4 帧/秒")
                          .arg(f.resolution().width())
                          .arg(f.resolution().height())
                          .arg(f.minFrameRate(), 0, 'f', 0)
                          .arg(f.maxFrameRate(), 0, 'f', 0));
        // Preselects the camera's current format; if none matches, no row is current and Ok
        // changes nothing.
        if (f == m_camera->cameraFormat())
            list->setCurrentRow(list->count() - 1);
    }
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    connect(box, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    auto *layout = new QVBoxLayout(&d);
    layout->addWidget(list);
    layout->addWidget(box);
    // The format is applied only on Ok with a row selected. The dialog is on the stack, and its
    // child widgets go with it.
    if (d.exec() == QDialog::Accepted && list->currentRow() >= 0)
        m_camera->setCameraFormat(formats.at(list->currentRow()));
}

void PhotoScreen::adjustVideo()
{
    if (!m_camera)
        return;
    // Qt's camera offers exposure (brightness) and colour temperature where
    // the device supports them.
    const QCamera::Features features = m_camera->supportedFeatures();
    QDialog d(this);
    d.setWindowTitle(QStringLiteral("视频调整"));
    auto *form = new QFormLayout(&d);
    // any records whether at least one control was added; with none, the dialog is never shown.
    bool any = false;
    if (features.testFlag(QCamera::Feature::ExposureCompensation)) {
        auto *exposure = new QSlider(Qt::Horizontal, &d);
        exposure->setRange(-20, 20);
        // The slider counts tenths of a step: -20..20 covers -2.0..+2.0, and a value of 15 sets
        // 1.5.
        exposure->setValue(qRound(m_camera->exposureCompensation() * 10));
        // Changes go to the camera while the slider moves, and closing the dialog does not undo
        // them. m_camera is the connection context, so the lambda is dropped if the camera is
        // destroyed.
        connect(exposure, &QSlider::valueChanged, m_camera, [this](int v) { m_camera->setExposureCompensation(v / 10.0f); });
        form->addRow(QStringLiteral("亮度："), exposure);
        any = true;
    }
    if (features.testFlag(QCamera::Feature::ColorTemperature)) {
        auto *temperature = new QSpinBox(&d);
        temperature->setRange(0, 10000);
        temperature->setSingleStep(100);
        // The spin box shows the value 0 as "自动" instead of a number.
        temperature->setSpecialValueText(QStringLiteral("自动"));
        temperature->setValue(m_camera->colorTemperature());
        connect(temperature, &QSpinBox::valueChanged, m_camera, [this](int v) { m_camera->setColorTemperature(v); });
        form->addRow(QStringLiteral("色温(K)："), temperature);
        any = true;
    }
    if (!any) {
        Messages::info(this, QStringLiteral("该摄像头没有可以调整的项目"));
        return;
    }
    auto *box = new QDialogButtonBox(QDialogButtonBox::Close, &d);
    connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    form->addRow(box);
    d.exec();
}

QString TakeTenantPhoto(QWidget *parent, const QString &stem)
{
    // A modal dialog on the stack: the result is read after exec returns and before the dialog is
    // destroyed. It is empty unless 确认保存 succeeded.
    PhotoScreen screen(stem, parent);
    screen.exec();
    return screen.resultPath();
}

} // namespace yx::ui
