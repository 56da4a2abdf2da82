#pragma once
// How the desktop program names a picture of a run, in the interface's language: a file as
// it is, a page of a multi-page file with its page ("scan.tif (page 2 of 5)").

#include "app/PictureSource.h"

#include <QString>

namespace folianth {

// `text` (the file's path or name, or what is said about the picture) with the page added
// when the picture is one page of a multi-page file.
QString WithPage(const QString& text, int page, int pageCount);
inline QString WithPage(const QString& text, const TPictureRef& picture) {
    return WithPage(text, picture.Page, picture.PageCount);
}

// The picture's bookmark title: the file's bare name, and for a page of a multi-page file
// its page ("scan.tif, page 2").
std::string PictureBookmarkTitle(const TPictureRef& picture);

} // namespace folianth
