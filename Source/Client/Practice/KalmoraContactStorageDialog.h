// Creates or edits one document kept for a contact and its stored file: a
// DOCUMENT row with the document's properties and a DOC_STORAGE row with
// the file, both under one ID. Files are imported from disk or scanned,
// viewed (and changed) in their own program and imported again; the file
// is stored zlib-packed at the highest level.
#pragma once

#include "Practice/KalmoraCustomStorageDialog.h"

class TKalmoraContactStorageDialogForm : public TKalmoraCustomStorageDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraContactStorageDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // DocumentID -1 creates a document, a positive ID edits it; a file name
    // is imported at once. The document's ID on OK, else -1.
    int Execute(int ContactID, int DocumentID, const QString &AFileName = QString());
    // A new document of a scanned image ("BMP" or "JPEG"); its ID on OK, else -1.
    int AddImageByScanner(int ContactID, const QByteArray &AImage, const QString &AFormat);
};
