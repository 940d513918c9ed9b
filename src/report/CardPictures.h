// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "Report.h"

#include <QImage>
#include <QString>

namespace vesikon {

// The pictures of the registration card. A card names each picture by a
// path relative to the program folder ("Forms/logo.png"); the card file may
// have been written by anybody who can write the folder, so a picture is
// taken only from inside the program folder (no absolute path, no "..", no
// link leading out of it), only from a regular file (a pipe would hang the
// print), and only up to a size.

// The largest picture file a card takes, and the largest picture.
inline constexpr qint64 kMaxCardPictureBytes = qint64(16) << 20;
inline constexpr qint64 kMaxCardPicturePixels = 40'000'000;

// What reading a card's picture gave: the picture, or why there is none.
// A picture that is missing or cannot be decoded has no `problem`: its
// place is marked on the card, as it always was. A `problem` is a Turkish
// message saying what to do.
struct CardPicture {
    QImage image;
    QString problem;
};

// Reads the picture `file` of a card (as the card names it). Nothing outside
// the program folder is opened, nor anything that is not a regular file.
CardPicture readCardPicture(const QString& file);

// Throws EException with the first problem of the card's pictures, before
// the card is shown or printed.
void checkCardPictures(const Report& report);

// The designer's "Resim Ekle": the picture the clerk chose, as the card
// keeps it. A picture inside the program folder is named by its place
// there; one from elsewhere is copied into the folder "Forms" (under its own
// name, or a free one beside it) and named by its copy. Throws EException
// for a file that is no picture the card can take.
QString adoptCardPicture(const QString& chosen);

} // namespace vesikon
