// The wizard's pictures, drawn at run time: the quill-and-letters logo of
// the page titles, the black arrow of the host button, and the pictures of
// the new-version page's animation (a browser showing the download page, the
// mouse pointer, a click, the download under way, the new version's package).
// Main thread only (QPixmap).
#pragma once

#include <QPixmap>
#include <QSize>

class QIcon;

namespace qor {

// The logo at `size`, drawn on first use and then taken from the pixmap cache.
QPixmap formLogonLogo(QSize size);
QIcon formLogonArrowIcon();
// The login page's picture: a framed round picture with captions about it.
QPixmap formLogonWizardPicture(QSize size);

// The animation panel's size and its pictures.
constexpr QSize kAnimationPanelSize{360, 256};
QPixmap formLogonBrowserPicture(const QString &address);
QPixmap formLogonPointerPicture();
QPixmap formLogonClickPicture();
QPixmap formLogonProgressPicture();
QPixmap formLogonPackagePicture();

} // namespace qor
