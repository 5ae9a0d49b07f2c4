// "Import Document": a client's stored file (a document imported from disk
// or a scanned page) with its incident, provider, date, type, description
// and comment. The mechanics (one ID for both rows, packing on save, view
// and Re-Import, the log) are those of every stored-file dialog.
#pragma once

#include "Practice/KalmoraCustomStorageDialog.h"

class TKalmoraStorageDialogForm : public TKalmoraCustomStorageDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraStorageDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKComboBox *cbxIncidents = nullptr;
    TKComboBox *cbxProviders = nullptr;
    TKMemo *edtComment = nullptr;

    // Opens the stored file DocumentID (below 1: a new one) of the client;
    // AFileName, when given, is imported at once. The document's ID when
    // saved, -1 otherwise.
    int Execute(int ClientID, int IncidentID, int ProviderID, int DocumentID, const QString &AFileName = QString());
    // A new stored file of a scanned image (AFormat "BMP" or "JPEG"); its ID
    // when saved, -1 otherwise.
    int AddImageByScanner(int ClientID, int IncidentID, int ProviderID, const QByteArray &AImage,
                          const QString &AFormat);

protected:
    QList<QWidget *> PropertyControls() const override;
    void NewDocumentFields(TDataSet *ADocument) override;
    QStringList DefaultFields() const override;
    void DefaultValue(const QString &ATag, QString &AValue) override;
    bool CheckOK() override;

private:
    // The lists of incidents, providers (and, through the base, types).
    void FillLists();
    int IncidentValue() const;
    int ProviderValue() const;
    // An incident's PRIMARY_PROVIDERID; false when no row came back.
    bool IncidentProvider(int AIncidentID, int &AProviderID);
    // LAST_INCIDENTID and PRIMARY_PROVIDERID of the client's active incident;
    // false when no row came back.
    bool ActiveIncident(int &AIncidentID, int &AProviderID);
    void IncidentChanged();
};
