// Publishing a treatment note to the client portal with the treatment note
// report's options.
#pragma once

#include "Portal/ClientPortal.Publishing.h"

class TKalmoraClientPortalTreatmentNoteDialogForm : public TKalmoraClientPortalNoteDialogForm
{
public:
    explicit TKalmoraClientPortalTreatmentNoteDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);


protected:
    std::unique_ptr<TKalmoraCustomNoteReport> NewReport() const override;
};
