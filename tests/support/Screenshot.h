#pragma once

#include <QByteArray>
#include <QString>

class QPixmap;
class QWidget;

namespace testsupport {

// The folder named by QUILLMART_SCREENSHOT_DIR (the documentation's pictures), or empty when not set.
QString screenshotDir();

// Saves a picture of w as name in screenshotDir() once pending events (layout, styling) are delivered; a picture
// that cannot be saved fails the test. Does nothing when no folder is set.
void saveScreenshot(QWidget* w, const QString& name);
// Saves a picture already taken (and checked by the test) as name in screenshotDir(); does nothing when no folder is
// set.
void saveScreenshot(const QPixmap& picture, const QString& name);
// Saves a picture that arrived as PNG bytes (a browser's screenshot) as name in screenshotDir(); does nothing when no
// folder is set.
void saveScreenshot(const QByteArray& png, const QString& name);

} // namespace testsupport
