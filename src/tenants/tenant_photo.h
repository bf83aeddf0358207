#pragma once
// Tenant photos: the picture taken by the camera (or chosen from a file) is
// fitted into the 320 x 240 capture box, previewed as a one- or two-inch
// passport crop, and saved whole as a JPEG under image/ of the home folder.
#include "common/result.h"

#include <QDateTime>
#include <QImage>
#include <QRect>

namespace yx {

enum class PhotoFormat { OneInch, TwoInch };   // "单寸照片" / "二寸照片"

inline constexpr QSize kCaptureBoxSize{320, 240};
inline constexpr int kPhotoJpegQuality = 75;

// The framing rectangle's size and the preview box of a format.
QSize PhotoFrameSize(PhotoFormat format);
QSize PhotoPreviewBoxSize(PhotoFormat format);
// The preview picture itself: 71 x 95 (one inch) or 100 x 150 (two inches).
QSize PhotoPreviewSize(PhotoFormat format);
// Where the frame starts before the user moves it.
inline constexpr QPoint kDefaultFramePosition{30, 0};

// A camera frame or a picture file, scaled (aspect kept) to fit the capture
// box: what the screen shows and what is saved.
QImage FitCapturedPicture(const QImage &picture);

// The preview: the 110 x 150 area at the frame's position, stretched to
// 110 x 155 and scaled to the format's preview size. Areas beyond the
// picture are white.
QImage CropPhotoPreview(const QImage &captured, PhotoFormat format, QPoint framePosition = kDefaultFramePosition);

// image/<stem>_<yyyymmddhhssnn>.jpg (year, month, day, hour, second,
// minute) under homeDir; characters a file name cannot hold become "_".
QString TenantPhotoPath(const QString &homeDir, const QString &stem, const QDateTime &now);
// The tenant screens' stem: name, "_" and the ID number.
QString TenantPhotoStem(const QString &name, const QString &idNumber);

// Saves the whole captured picture as JPEG (quality 75) at TenantPhotoPath,
// making image/ when missing. Returns the full path.
Result<QString> SaveTenantPhoto(const QString &homeDir, const QImage &captured, const QString &stem, const QDateTime &now);

// A picture file as the capture screen takes it, fitted to the box;
// refused when it is not a picture.
Result<QImage> LoadPictureFile(const QString &path);

} // namespace yx
