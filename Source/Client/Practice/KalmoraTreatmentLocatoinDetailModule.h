// The record screen of a treatment location: a contact row of type "TL" and
// a location row under one ID; name, phones, address, area and coordinates.
#pragma once

#include "KalmoraContactRecordModule.h"
#include "Catalogue/KalmoraModules.h"

class TKMemo;
class TKNumberEdit;

class TKalmoraTreatmentLocationDetailModuleForm : public TKalmoraContactRecordForm
{
    Q_OBJECT
public:
    explicit TKalmoraTreatmentLocationDetailModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKTextEdit *edtCompanyName = nullptr;
    // Held as the general TKCustomEdit, although the constructor creates TKPhoneEdit objects for
    // both phone numbers.
    TKCustomEdit *edtWorkPhone = nullptr;
    TKCustomEdit *edtFax = nullptr;
    TKComboBox *cbxDistrict = nullptr;
    TKCustomEdit *edtLongitude = nullptr;
    TKCustomEdit *edtLatitude = nullptr;

    // These three are null until the constructor passes their addresses to AddActionRows, which
    // fills them in.
    TCustomAction *actNewLocation = nullptr;
    TCustomAction *actShowAll = nullptr;
    TCustomAction *actDeleteLocation = nullptr;

    QString DisplayName() const override;

protected:
    // Runs the base lookups first, then adds the area list.
    void LoadLookups() override;
    void RecordLoaded() override;
    bool DeleteOnServer(int AID) override;
};

// Carries the ID of the location to open into the form. The ID arrives by property name, so
// LocationID must stay equal to the form's FIDContext and to the name the list launches with.
class TKalmoraTreatmentLocationDetailModule : public TKalmoraDetailModule
{
    Q_OBJECT
    Q_PROPERTY(int LocationID MEMBER FLocationID)
public:
    using TKalmoraDetailModule::TKalmoraDetailModule;
    static int ID() { return KalmoraScreens::TreatmentLocationDetail; }
    static QString ModuleName() { return QStringLiteral("M_X_D"); }
    static int LargeImageIndex() { return 0; }
    static int SmallImageIndex() { return 7; }
    static QString DisplayFormat() { return QStringLiteral("%s (Detail)"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraTreatmentLocationDetailModuleForm>(); }
    // Starts at -1, which the form treats as a record not yet saved, since its tests take IDs of 0
    // or less as new.
    int FLocationID = -1;
};
