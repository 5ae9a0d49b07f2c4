// "Wibbi PDF Importing": one of the client's home-exercise programs fetched
// from the platform as a PDF and kept as a stored file of the client, with
// the program it came from, so it can be fetched again later.
#pragma once

#include "Practice/KalmoraCustomStorageDialog.h"

class TKalmoraPhysiotecStorageDialogForm : public TKalmoraCustomStorageDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraPhysiotecStorageDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKComboBox *cbxPrograms = nullptr;
    TKComboBox *cbxProviders = nullptr;
    TKMemo *edtComment = nullptr;

    // The stored file's ID when saved, -1 otherwise; DocumentID below 1
    // starts a new one.
    int Execute(int ClientID, int IncidentID, int DocumentID);

    // "Import/Re-Import": fetches the chosen program's PDF.
    void ReImport() override;
    // Writes the content to a new "WIBBI" copy and opens it.
    void ViewDocument() override;

protected:
    QList<QWidget *> PropertyControls() const override;
    void NewDocumentFields(TDataSet *ADocument) override;
    bool CheckOK() override;

private:
    // Steps 2-5 of opening: the incident, its location and provider; false
    // when a row did not come back.
    bool OpenIncident(int AIncidentID, int ADocumentID, int &ALocationID);
    // The platform settings of the location; false when no row came back.
    bool ReadSettings(int ALocationID);
    // The client's programs; false (after the message) when there are none.
    bool FillPrograms();

    int FIncidentID = -1;
    int FProviderID = -1;
    QString FClmID, FUserName, FPassword;
    int FPhysiotecClientID = -1;
};
