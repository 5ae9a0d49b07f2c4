// What the record screens of contacts kept in two rows share (providers,
// doctors, other contacts, offices, treatment locations): a CONTACT row and
// a row of the contact's own table under one ID, each behind its own
// change-tracking source. A saved contact sends only the row that changed; a
// new one always sends both, and takes its ID from "SEQ_CONTACT" just
// before its contact row goes, so that a list that opened the screen finds
// it again. The screens also share the address and phone warnings, the
// caption bar's list of contacts, "New", "Show all" and deleting.
#pragma once

#include "Grid/OrbelDBGrid.h"
#include "Shell/KalmoraDetailModule.h"

#include <QHash>
#include <QSize>
#include <QStringList>
#include <functional>
#include <initializer_list>

struct TKalmoraScreenAction;
class QBoxLayout;
class QGridLayout;
class QLineEdit;
class TCustomAction;
class TDataSource;
class TKButtonEdit;
class TKCustomColumn;
class TKDBImage;
class TKComboBox;
class TKControlLabel;
class TKCustomEdit;
class TKDataSource;
class TKMemo;
class TKNumericEdit;
class TKTextEdit;

// A grid of captions and controls on a page, filled column by column.
struct TKalmoraRecordPageGrid
{
    QWidget *Page;
    QGridLayout *Grid;
    int Row = 0;
    int Column = 0;
    int MaxRow = 0;
    int Stretched = -1;
    explicit TKalmoraRecordPageGrid(QWidget *APage);
    void Group(const QString &ACaption);
    TKControlLabel *Add(const QString &ACaption, QWidget *AControl);
    // A control under the last one, without a caption.
    void AddBelow(QWidget *AControl);
    void NextColumn();
    void Finish();
};

class TKalmoraContactRecordForm : public TKalmoraDetailModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraContactRecordForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKDataSource *dsContact = nullptr;
    TKDataSource *dsDetail = nullptr;
    // The address and phones, when the screen has them (the warnings).
    TKMemo *edtStreet = nullptr;
    TKTextEdit *edtCity = nullptr;
    TKTextEdit *edtPostalCode = nullptr;
    TKComboBox *cbxCountry = nullptr;
    TKComboBox *cbxRegion = nullptr;
    TKComboBox *cbxZone = nullptr;
    TKComboBox *cbxSalutation = nullptr;
    // A person's name, when the screen has one.
    TKTextEdit *edtFirstName = nullptr;
    TKTextEdit *edtLastName = nullptr;
    TKTextEdit *edtCredentials = nullptr;
    TKTextEdit *edtJobTitle = nullptr;
    QList<TKCustomEdit *> PhoneEdits;

    // ---- what a screen says about itself (set by the derived constructors) --
    QString FContactType;     // "DR", "XX", "PR", "LO", "TL"
    QString FIDContext;       // "DoctorID", "ContactID", ...
    QString FContactSetName;  // "Doctor.Contact"
    QString FDetailSetName;   // "Doctor.Detail"
    QString FDetailFunc;      // "DOCTOR_DETAIL"
    QString FDetailParam;     // "DoctorID"
    QString FListModuleName;  // "M_A_6"
    QString FNewCaption;      // "New Doctor"
    QString FArchiveTag;      // "TBL_DOCTOR"
    QString FDeleteQuestion;
    int FRecordModuleID = 0;
    // A site of the practice (an office, a treatment location): saved as the
    // signed-in user's login office, its region becomes the user's.
    bool FSetsLoginRegion = false;
    // The caption bar's list of contacts: a lookup and its arguments.
    QString FNavigationFunc;
    QVariantList FNavigationArgs;

    int RecordID() const;
    // The name in the caption and the caption bar.
    virtual QString DisplayName() const;
    QString Field(TKDataSource *ASource, const char *AField) const;

    // Gives a new contact its ID: both rows get it, a list that opened the
    // screen re-locates it, the context takes it. Nothing for a saved one.
    void CreateRecord();
    // A new record of the kind on the screen (after a passing check).
    virtual void NewRecord();
    // Asks, deletes a saved contact on the server, closes the screen.
    virtual void DeleteRecord();
    // Back to the list on this contact.
    void ShowAll();
    // A saved contact, or one being entered.
    bool PendingOrSaved() const { return IsModified() || RecordID() > 0; }
    // An action's check on such a contact: the user has the right too.
    std::function<bool()> RecordGranted(int AModuleID, int APermission);
    // The same for a declared action of the screen.
    std::function<bool()> RecordOffers(const TKalmoraScreenAction &AAction);
    // An action's step on the contact: sends what is pending, runs AAfterSave,
    // then AStep once the contact has an ID. With ANeedsModule a screen
    // without its module does nothing.
    std::function<void()> SavedThen(std::function<void()> AStep, bool ANeedsModule = false,
                                    std::function<void()> AAfterSave = nullptr);

    // The country's postal-code mask and regions; AChosen: the user chose
    // the country, so a region of the old one goes.
    void ApplyCountry(int ACountryID, bool AChosen = false);
    int BuildCountry() const;
    // The warning marks of the postal code and phones.
    void UpdateWarnings();
    QString FieldHint(QObject *AEdit) const;
    // Opens "mailto:" or a web address.
    void OpenAddress(const QString &AAddress, bool AMail);
    TKButtonEdit *EmailEdit(QWidget *AParent, TKDataSource *ASource, const char *AName, const char *AField);
    TKButtonEdit *WebsiteEdit(QWidget *AParent, TKDataSource *ASource, const char *AName, const char *AField);
    // A longitude or latitude: four decimals, west and south below 0.
    static TKNumericEdit *CoordinateEdit(QWidget *AParent, TKDataSource *ASource, const char *AName, const char *AField);
    // Binds the warnings and hints of the postal-code and phone edits.
    void BindWarnings();
    // Leaving a page sends what it holds, then AOnLeave; showing one
    // refreshes the caption and the key information, then AOnShown.
    void HookRecordPages(std::function<void()> AOnLeave, std::function<void()> AOnShown);

    // A column of a record grid; only editable columns take edits.
    template <class T>
    static T *AddGridColumn(TKDBGrid *AGrid, const char *AName, const char *AField, const QString &ACaption,
                            bool AEditable)
    {
        auto *column = AGrid->AddColumn<T>();
        column->setObjectName(QString::fromLatin1(AName));
        column->SetName(QString::fromLatin1(AName));
        column->SetFieldName(QString::fromLatin1(AField));
        column->Header()->SetCaption(ACaption);
        TKColumnOptions o = column->Options();
        o.Exclude(kcoCanSort);
        if (AEditable)
            o.Include(kcoCanEdit);
        else
            o.Exclude(kcoCanEdit);
        column->SetOptions(o);
        return column;
    }
    // A grid of rows that only come from the server.
    static TKDBGrid *RecordGrid(QWidget *AParent, const char *AName);
    // Such a grid next in a page's layout, bound to a new data source of the
    // form (ASource).
    TKDBGrid *AddPageGrid(QWidget *APage, QBoxLayout *ALayout, const char *AName, TDataSource *&ASource);
    // A page of billing numbers per payor: its title, the payor name box
    // (ASearch, finding a payor by the start of its name) and the grid.
    TKDBGrid *AddPayorNumbersGrid(QWidget *APage, const QString &ATitle, QLineEdit *&ASearch, TDataSource *&ASource);
    // Goes to the first row whose field starts with the text (any case).
    static bool LocatePrefix(TKDBGrid *AGrid, const QString &AField, const QString &AText);
    // A box that finds a row of a page's grid by the start of a name.
    static QLineEdit *SearchEdit(QWidget *AParent, const char *AName, const QString &APlaceholder, int AMaxWidth);
    // Leaving the box goes to the first row whose field starts with its text.
    void LocateOnSearch(QLineEdit *AEdit, TKDBGrid *AGrid, const QString &AField);
    // A picture of a row, changed only through the screen's actions.
    static TKDBImage *RecordPicture(QWidget *AParent, TDataSource *ASource, const char *AName, const char *AField,
                                    const char *ACaption, QSize ASize);
    // A row of tool buttons for actions.
    static QWidget *ActionButtonBox(QWidget *AParent, std::initializer_list<TCustomAction *> AActions);
    // An accepted change in one of the columns marks the data set changed
    // (rows of a saved record only; a new record sends everything).
    void MarkChangedOnEdit(const QList<TKCustomColumn *> &AColumns, const QString &ADataSetName);
    // The columns of a grid from AFirst on.
    static QList<TKCustomColumn *> ColumnsFrom(TKDBGrid *AGrid, int AFirst);
    // Rows the server sent for a page's grid, under the data set name that
    // saves them; the cursor goes to ACurrentColumn of a saved record's rows.
    void ShowGridRows(const QString &ADataSetName, TDataSource *ASource, TKDBGrid *AGrid, TDataSet *ARows,
                      bool AReadOnly, int ACurrentColumn = -1);
    // Shows a warning hint at a control (tests read the last one).
    void ShowFieldHint(QWidget *AControl, const QString &AMessage);
    QString FLastHint;

    void BeforeApply(const QString &ADataSetName, bool &AAllow) override;
    void AfterApply(const QString &ADataSetName, bool AAllowed) override;
    bool ModuleOptions(int OptionID, QString &AOption, int &AImageIndex) override;
    void Change(TKCustomModule *AModule) override;
    void ShowCaption(int ACaptionID, const QString &ACaption, int AImageIndex) override;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    // Street, city, region, postal code and country of the contact row, in
    // that order, on a page of the screen.
    void AddAddressRows(TKalmoraRecordPageGrid &g, QWidget *APage);
    // A person's salutation and first name; then, after what a screen puts
    // between, the last name, credentials and job title.
    void AddFirstNameRows(TKalmoraRecordPageGrid &g, QWidget *APage);
    void AddLastNameRows(TKalmoraRecordPageGrid &g, QWidget *APage);
    // The practice's own words for region and postal code, where it has them.
    void UsePracticeAddressCaptions();
    // Labels and lengths of both rows from the catalogue, the practice's
    // address captions, and the contact type a new contact row starts with.
    void InitContactRecord();
    TKControlLabel *FRegionLabel = nullptr;
    TKControlLabel *FPostalLabel = nullptr;
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    void KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule) override;
    // The combos' items, before the rows load.
    virtual void LoadLookups();
    // After the detail row opened, before its source takes it.
    virtual void DetailOpened(TDataSet *ADetail) { Q_UNUSED(ADetail); }
    // After both rows loaded (grids of the page shown, captions).
    virtual void RecordLoaded() {}
    // Called when a new record was given its ID.
    virtual void RecordCreated(int AID) { Q_UNUSED(AID); }
    // The server's deletion; false keeps the screen.
    virtual bool DeleteOnServer(int AID);
    void SourceChanged(TKDataSource *AChanged);
    void RefreshCaption();

    QString FPostalMask;

private:
    // The search boxes of the page grids and the search each runs.
    QHash<QLineEdit *, std::function<void()>> FSearchEdits;
};
