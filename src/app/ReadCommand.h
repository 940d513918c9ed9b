// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

namespace vesikon {

// What the read command needs from the main window and the services it
// calls. A service that no layer provides yet raises a clear error.
class ReadCommandHost {
public:
    virtual ~ReadCommandHost() = default;

    virtual bool fromFileTicked() const = 0;  // "Dosyadan Seç" (DEBUG)
    virtual bool onlyStoreTicked() const = 0; // "Sadece Kaydet" (cbSadeceKaydet)
    virtual bool autoSend() const = 0;        // "Otomatik Forma Gonder" at creation

    // Scanner acquisition into IMAGE_TEMP; true when an image arrived.
    virtual bool scan();
    // ResmiDosyadanYukle: picture-open dialog into IMAGE_TEMP.
    virtual bool pickFile();
    // Loads an existing file into IMAGE_TEMP; false when it cannot be loaded.
    virtual bool loadImage(const QString& path) = 0;
    // A word for the clerk about the file the last loadImage() or pickFile()
    // took (only the first of its pages was read); empty when there is none.
    virtual QString loadedImageNote() const { return {}; }

    virtual bool frontViewEmpty() const = 0;
    // Copies IMAGE_TEMP into IMAGE_ON, repaints and zooms it to fit.
    virtual void showWorkingImageInFront() = 0;

    // ResmiSadeceKaydet.
    virtual void onlyStore();
    // ImageOCRFillForm.
    virtual void read();
    // BilgilieriFormaGnder1Click.
    virtual void send();

    // Adds `note` to the end of the status line, after what the read wrote.
    virtual void addToStatusLine(const QString& note) = 0;

    // The standard arrow cursor, however the command ended.
    virtual void restoreCursor() = 0;
};

// The read command: the one road from an image to a filled and stored
// reading. An empty `param` acquires an image (scan, or the picture dialog
// when "Dosyadan Seç" is ticked); any other text names an image file.
// Exceptions of the steps pass through to the caller after the cursor has
// been restored. A word about the loaded file is added to the status line
// once the command has gone through.
void TaraAlgila(ReadCommandHost& host, const QString& param);

} // namespace vesikon
