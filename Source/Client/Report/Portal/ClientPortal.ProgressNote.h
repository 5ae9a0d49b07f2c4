// Publishing a progress note to the client portal with the progress note
// report's options.
#pragma once

#include "Portal/ClientPortal.Publishing.h"

// The base class drives the dialog; this one supplies the extra boxes, the report and the enabling
// rules.
class TKalmoraClientPortalProgressNoteDialogForm : public TKalmoraClientPortalNoteDialogForm
{
public:
    explicit TKalmoraClientPortalProgressNoteDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // The boxes start as null and are created in the constructor with the dialog as their QWidget
    // ancestor, so Qt deletes them.
    QCheckBox *chkCompactVersion = nullptr;
    QCheckBox *chkPrintGoals = nullptr;
    QCheckBox *chkRemoveSpaceLines = nullptr;
    QCheckBox *chkPrintBodyChart = nullptr;
    QCheckBox *chkIncludeTestResults = nullptr;
    QCheckBox *chkObjectiveGoals = nullptr;
    QCheckBox *chkIncludeProviderNameInFooter = nullptr;

protected:
    std::unique_ptr<TKalmoraCustomNoteReport> NewReport() const override;
    // Extends the base rule, which it calls first.
    void UpdateEnabling() override;
};
