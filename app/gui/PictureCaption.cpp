/*
 * Forms the translated captions of a picture; a 1-based page number is added only when the
 * picture's file has more than one page.
 */
#include "app/gui/PictureCaption.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace folianth {

QString WithPage(const QString& text, int page, int pageCount) {
    if (pageCount <= 1) return text;
    // Page is zero-based: page 1 of 5 is shown as page 2 of 5.
    return QCoreApplication::translate("PictureCaption", "%1（第%2页，共%3页）")
        .arg(text, QString::number(page + 1), QString::number(pageCount));
}

std::string PictureBookmarkTitle(const TPictureRef& picture) {
    // Single-page pictures keep PictureTitle's name unchanged.
    if (picture.PageCount <= 1) return PictureTitle(picture);
    const QString name = QFileInfo(QString::fromStdString(picture.File)).fileName();
    return QCoreApplication::translate("PictureCaption", "%1，第%2页")
        .arg(name, QString::number(picture.Page + 1))
        .toStdString();
}

} // namespace folianth
