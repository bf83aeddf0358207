/*
 * Handles the sizes, scaling, cropping and storage of tenant photos. A camera frame, or a file
 * read by LoadPictureFile, is fitted to the capture box by FitCapturedPicture. CropPhotoPreview
 * cuts the framed area out of that fitted picture for the preview. SaveTenantPhoto writes the
 * whole fitted picture as a JPEG at the path that TenantPhotoPath builds from a stem and the time.
 */
#include "tenants/tenant_photo.h"

#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

namespace yx {

QSize PhotoFrameSize(PhotoFormat format)
{
    return format == PhotoFormat::OneInch ? QSize(110, 155) : QSize(130, 197);
}

QSize PhotoPreviewBoxSize(PhotoFormat format)
{
    return format == PhotoFormat::OneInch ? QSize(71, 100) : QSize(100, 150);
}

QSize PhotoPreviewSize(PhotoFormat format)
{
    return format == PhotoFormat::OneInch ? QSize(71, 95) : QSize(100, 150);
}

QImage FitCapturedPicture(const QImage &picture)
{
    if (picture.isNull())
        return {};
    // Scaling keeps the aspect ratio, so 640 x 480 fills the box exactly while 1000 x 500 becomes
    // 320 x 160.
    return picture.scaled(kCaptureBoxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
}

QImage CropPhotoPreview(const QImage &captured, PhotoFormat format, QPoint framePosition)
{
    if (captured.isNull())
        return {};
    // Copying through a painter keeps the parts outside the picture white
    // instead of undefined.
    QImage area(110, 150, QImage::Format_RGB32);
    area.fill(Qt::white);
    {
        QPainter p(&area);
        // The source rectangle is the 110 x 150 area at framePosition; wherever it reaches past
        // the picture nothing is drawn, and the white fill remains.
        p.drawImage(QPoint(0, 0), captured, QRect(framePosition, area.size()));
    }
    // Two passes: the area is first stretched to 110 x 155, then scaled to the preview size, for
    // example 71 x 95 for one inch.
    const QImage work = area.scaled(110, 155, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return work.scaled(PhotoPreviewSize(format), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QString TenantPhotoStem(const QString &name, const QString &idNumber)
{
    return name.trimmed() + u'_' + idNumber.trimmed();
}

QString TenantPhotoPath(const QString &homeDir, const QString &stem, const QDateTime &now)
{
    QString safe = stem;
    // Control characters and each character of the list are replaced one by one, so "a/b" becomes
    // "a_b"; the time suffix is appended only after the replacement.
    for (QChar &c : safe)
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = u'_';
    return QDir(homeDir).filePath(QStringLiteral("image/") + safe + u'_' + now.toString(QStringLiteral("yyyyMMddhhssmm"))
                                  + QStringLiteral(".jpg"));
}

Result<QString> SaveTenantPhoto(const QString &homeDir, const QImage &captured, const QString &stem, const QDateTime &now)
{
    if (captured.isNull())
        return Result<QString>::refused(QStringLiteral("还没有拍摄照片!"));
    const QString path = TenantPhotoPath(homeDir, stem, now);
    // mkpath also succeeds when image/ already exists, so only a folder that cannot be made
    // refuses the save.
    if (!QDir(homeDir).mkpath(QStringLiteral("image")))
        return Result<QString>::refused(QStringLiteral("不能建立照片文件夹 ") + QDir::toNativeSeparators(QDir(homeDir).filePath(QStringLiteral("image"))));
    QImageWriter writer(path, "jpeg");
    writer.setQuality(kPhotoJpegQuality);
    if (!writer.write(captured))
        return Result<QString>::refused(QStringLiteral("保存照片失败: ") + writer.errorString());
    return path;
}

Result<QImage> LoadPictureFile(const QString &path)
{
    QImageReader reader(path);
    // Applies the orientation stored in the file before the picture is fitted to the box.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        return Result<QImage>::refused(QStringLiteral("不能读取图片文件 %1: %2").arg(QDir::toNativeSeparators(path), reader.errorString()));
    return FitCapturedPicture(image);
}

} // namespace yx
