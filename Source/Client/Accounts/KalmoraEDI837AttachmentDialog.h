// The paperwork attachments an electronic claim reports for one service
// (delivery method and file name): at most ten counted, rows archived
// rather than removed, sent back as one delta on OK.
#pragma once

#include "Shell/KalmoraDialog.h"

#include <memory>

class QPushButton;
class TCustomAction;
class TCustomActionList;
class TDataSet;
class TDataSource;
class TKDBComboBoxColumn;
class TKDBGrid;
class TKDBTextColumn;

class TKalmoraEDI837AttachmentDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    static constexpr int MaxAttachments = 10;

    explicit TKalmoraEDI837AttachmentDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraEDI837AttachmentDialogForm() override;

    TCustomActionList *actAttachments = nullptr;
    TCustomAction *actNewAttachment = nullptr;
    TCustomAction *actDeleteAttachment = nullptr;
    TDataSource *dsAttachments = nullptr;
    TKDBGrid *grdAttachments = nullptr;
    TKDBComboBoxColumn *colCode = nullptr;
    TKDBTextColumn *colFileName = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    // True after OK; the changes are then sent.
    bool Execute(int TransactionFeeID);

    TDataSet *Rows() const { return FRows.get(); }
    int RecordCount() const { return FRecordCount; }
    // Archives the current row, or restores an archived one while fewer
    // than ten are counted.
    void DeleteOrRestoreCurrent();

private:
    int FTransactionFeeID = -1;
    // The rows loaded, less those archived here, plus those restored.
    int FRecordCount = 0;
    std::unique_ptr<TDataSet> FRows;
};
