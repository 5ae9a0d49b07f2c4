// The document options dialog: publishes a clinical document on the client
// portal or withdraws it, and locks a completed and signed document by
// storing its PDF under the document's own ID. Made by its caller for one
// call.
#pragma once

#include "Modules/Clinical/Report.DocumentDetails.h"
#include "Shell/KalmoraDialog.h"

#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class TDataSet;
class TKalmoraCustomDocumentReport;

class TKalmoraClientPortalDocumentDialogForm : public TKalmoraDialogForm, public TKalmoraDocumentDetailBoxes
{
    Q_OBJECT
public:
    explicit TKalmoraClientPortalDocumentDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // Publishes the document when it is not published, else withdraws it;
    // true when its portal state changed on the server.
    bool Toggle(int ADocumentID);
    // Offers to lock a completed and signed document; true when it was
    // locked on the server.
    bool Lock(int ADocumentID);
    // The one document and the boxes' options.
    void ApplyOptions(TKalmoraCustomDocumentReport &AReport) const;
    void btnPreviewClick();

    int DocumentID() const { return FDocumentID; }
    int DocNameID() const { return FDocNameID; }

    QLabel *lblTitle = nullptr;
    QPushButton *btnExport = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnPreview = nullptr;

private:
    std::unique_ptr<TDataSet> OpenStorage(int ADocumentID);
    bool Publish(TDataSet &ADocument);
    bool Withdraw(TDataSet &ADocument);
    // The document's PDF, packed; false when the export failed or came out empty.
    bool ProducePdf(QByteArray &APacked) const;
    void BecomeLockDialog();

    QString FTitleFormat;
    int FDocumentID = 0;
    int FDocNameID = 0;
};
