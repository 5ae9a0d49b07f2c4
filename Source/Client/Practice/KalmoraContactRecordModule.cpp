/*
 * Runs the screen of one contact, whose data lies in two rows with the same ID: the contact row
 * behind dsContact and a detail row behind dsDetail. Initializing loads both rows under
 * BeginUpdate, and from then on a change in either source goes through SourceChanged, which marks
 * the data sets to be sent. A contact not yet saved has an ID below 1; BeforeApply has
 * CreateRecord fetch a real one just before the first of the two sets goes out. The rest builds
 * the pages, grids, search boxes and warnings such a screen is made of. Build the edits before
 * BindWarnings and InitContactRecord, since both work on the controls they find.
 */
#include "KalmoraContactRecordModule.h"

#include "Records/KalmoraRecordsParts.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraResources.h"

#include "DataSource/OrbelDBVersionControl.h"
#include "EditMask.h"
#include "Editors/OrbelButtonEdit.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelLabel.h"
#include "Grid/OrbelDBColumns.h"
#include "Images/OrbelDBImage.h"
#include "Kalmora.Resources.Core.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraImageTable.h"
#include "Shell/KalmoraResources.h"
#include "KalmoraUtils.h"
#include "ListControls/OrbelComboBox.h"
#include "Modules/OrbelCustomModule.h"
#include "Pages/OrbelPageControl.h"
#include "StringList.h"
#include "Variants.h"
#include "Finally.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace KalmoraContactRecordModuleLocal {

const QString Contact = QLatin1String(KalmoraServiceNames::Contact);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
// FieldHint returns these texts for a fault and an empty string for none, so neither may become
// empty.
const QString BadPhone = QStringLiteral("Bad phone number");
const QString BadPostalCode = QStringLiteral("Bad Postal/Zip code");

} // namespace KalmoraContactRecordModuleLocal

// ---------------------------------------------------------------- page grid

TKalmoraRecordPageGrid::TKalmoraRecordPageGrid(QWidget *APage) : Page(APage), Grid(new QGridLayout(APage))
{
    Grid->setContentsMargins(8, 8, 8, 8);
    Grid->setHorizontalSpacing(6);
}

void TKalmoraRecordPageGrid::Group(const QString &ACaption)
{
    // The caption is escaped because the label reads it as rich text; a "<" or "&" in it would
    // otherwise be taken as markup.
    auto *l = new QLabel(QStringLiteral("<b>%1</b>").arg(ACaption.toHtmlEscaped()), Page);
    Grid->addWidget(l, Row++, Column, 1, 2);
}

TKControlLabel *TKalmoraRecordPageGrid::Add(const QString &ACaption, QWidget *AControl)
{
    auto *l = new TKControlLabel(Page);
    l->SetCaption(ACaption);
    l->SetFocusControl(AControl);
    Grid->addWidget(l, Row, Column);
    // Label and control share the row, so Row moves on only with the second of the two calls.
    Grid->addWidget(AControl, Row++, Column + 1);
    return l;
}

void TKalmoraRecordPageGrid::AddBelow(QWidget *AControl)
{
    Grid->addWidget(AControl, Row++, Column + 1);
}

// Closes a pair of label and control columns and gives the spare height to the first row below the
// longest pair so far. With 5 rows in the first pair, row 5 stretches; if the second pair has 8,
// row 5 is set back to 0 and row 8 takes over. Without that reset the shorter pair's row would
// stretch in the midst of the longer one.
void TKalmoraRecordPageGrid::NextColumn()
{
    if (Stretched >= 0)
        Grid->setRowStretch(Stretched, 0);
    MaxRow = std::max(MaxRow, Row);
    Stretched = std::max(MaxRow, 1);
    Grid->setRowStretch(Stretched, 1);
    Column += 2;
    Row = 0;
}

// Call it once after the last control. NextColumn settles the stretching row for the last pair,
// and Column then points to an unused column that takes the spare width: after two pairs that is
// column 4.
void TKalmoraRecordPageGrid::Finish()
{
    NextColumn();
    Grid->setColumnStretch(Column, 1);
}

// ---------------------------------------------------------------- form

TKalmoraContactRecordForm::TKalmoraContactRecordForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDetailModuleForm(AOwner, AParent)
{
    // Check boxes store "Y" and "N", as the tables hold them.
    CheckBoxTrueString = QStringLiteral("Y");
    CheckBoxFalseString = QStringLiteral("N");
    dsContact = new TKDataSource(this);
    dsContact->setObjectName(QStringLiteral("dsContact"));
    dsDetail = new TKDataSource(this);
    dsDetail->setObjectName(QStringLiteral("dsDetail"));
    // Both sources report to the same method, which needs to know the sender to tell the changed
    // side from the other one.
    dsContact->OnChange = [this](QObject *) { SourceChanged(dsContact); };
    dsDetail->OnChange = [this](QObject *) { SourceChanged(dsDetail); };
}

// Gives -1 without a module, and toInt gives 0 for a context that holds no number. Callers
// therefore test for "below 1" or "above 0" and do not compare with -1.
int TKalmoraContactRecordForm::RecordID() const
{
    return Module() ? Module()->GetContexts(FIDContext).toInt() : -1;
}

QString TKalmoraContactRecordForm::Field(TKDataSource *ASource, const char *AField) const
{
    return VarToStr(ASource->ValueByName(QString::fromLatin1(AField))).trimmed();
}

// Takes the first name that is there: "Smith, Ann", or just "Smith" or "Ann" when one part is
// empty, then the company name. With none of them a new record shows FNewCaption and a saved one
// "<No Name>". The result also goes into the "name=ID" texts of ModuleOptions.
QString TKalmoraContactRecordForm::DisplayName() const
{
    const QString last = Field(dsContact, "LAST_NAME"), first = Field(dsContact, "FIRST_NAME");
    QString name = last;
    if (!first.isEmpty())
        name += (name.isEmpty() ? QString() : QStringLiteral(", ")) + first;
    if (name.isEmpty())
        name = Field(dsContact, "COMPANY_NAME");
    if (name.isEmpty())
        name = RecordID() < 1 ? FNewCaption : QStringLiteral("<No Name>");
    return name;
}

int TKalmoraContactRecordForm::BuildCountry() const
{
    return KalmoraPracticeCountry();
}

// Each box is tested because a screen need not have them all; AddAddressRows and AddFirstNameRows
// create some of them.
void TKalmoraContactRecordForm::LoadLookups()
{
    using namespace KalmoraContactRecordModuleLocal;
    if (cbxSalutation)
        cbxSalutation->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("Salutations"))));
    if (cbxCountry)
        cbxCountry->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("Country"))));
    if (cbxZone)
        cbxZone->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("Description"), {QStringLiteral("ZONE")})));
}

// The lists are filled and old change marks dropped before the rows are bound. While the update
// lasts, SourceChanged returns at once, so loading does not count as an edit. Warnings and
// RecordLoaded come after EndUpdate, when both rows are in place.
void TKalmoraContactRecordForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    using namespace KalmoraContactRecordModuleLocal;
    TKalmoraDetailModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    if (!Module())
        return;
    LoadLookups();
    ClearChanges();
    BeginUpdate();
    try {
        const int id = RecordID();
        TDataSet *contact = OpenQuery(Contact, QStringLiteral("CONTACT_DETAIL"), {QStringLiteral("ContactID")}, {id});
        // A query without a result ends the loading here. EndUpdate has to be called on each such
        // way out, or the form would stay in its updating state and ignore later edits.
        if (!contact) {
            EndUpdate();
            return;
        }
        // A new record, an empty result or a COUNTRY_ID below 1 falls back to BuildCountry; a
        // stored COUNTRY_ID of 2 is used as it is. The country is applied before the row is bound,
        // so the region list and the postal mask already fit the values that come in.
        const int country = id <= 0 || contact->IsEmpty() || contact->FieldByName(QStringLiteral("COUNTRY_ID"))->AsInteger() < 1
                                ? BuildCountry()
                                : contact->FieldByName(QStringLiteral("COUNTRY_ID"))->AsInteger();
        ApplyCountry(country);
        AddDataSource(FContactSetName, dsContact, contact);
        TDataSet *detail = OpenQuery(Contact, FDetailFunc, {FDetailParam}, {id});
        if (!detail) {
            EndUpdate();
            return;
        }
        // The detail set is handed over before it is bound, so DetailOpened sees it before the
        // controls do.
        DetailOpened(detail);
        AddDataSource(FDetailSetName, dsDetail, detail);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    UpdateWarnings();
    RecordLoaded();
}

void TKalmoraContactRecordForm::KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraDetailModuleForm::KCustomModuleFormViewActivate(Sender, AModule);
    if (!Module())
        return;
    ShowNotes(RecordID(), FContactType, -1);
    ShowKeyInformation(RecordID(), -1);
}

void TKalmoraContactRecordForm::Change(TKCustomModule *AModule)
{
    TKalmoraDetailModuleForm::Change(AModule);
    // Edit rights are checked for a saved contact only; a new one has no record yet to hold rights
    // on.
    if (RecordID() > 0)
        CheckEditRights(-1);
}

// Sets the postal mask and the region list for a country. AChosen tells a pick by the user in the
// country box from loading or emptying the record; the two fill the region box in different ways.
// FPostalMask is kept because FieldHint checks the postal code against it later.
void TKalmoraContactRecordForm::ApplyCountry(int ACountryID, bool AChosen)
{
    using namespace KalmoraContactRecordModuleLocal;
    FPostalMask = PostalCodeFormat(ACountryID);
    if (edtPostalCode)
        edtPostalCode->SetDisplayFormat(FPostalMask);
    if (cbxRegion && AChosen)
        KalmoraOfferDependentLines(cbxRegion, VarToLines(GetCountryRegions(ACountryID)));
    else if (cbxRegion)
        cbxRegion->SetItems(VarToLines(GetCountryRegions(ACountryID)));
}

// An existing contact sends only the row that changed; a new one both rows.
void TKalmoraContactRecordForm::SourceChanged(TKDataSource *AChanged)
{
    if (IsUpdating() || !Module())
        return;
    TKDataSource *other = AChanged == dsContact ? dsDetail : dsContact;
    const QString changed = AChanged == dsContact ? FContactSetName : FDetailSetName;
    const QString otherName = AChanged == dsContact ? FDetailSetName : FContactSetName;
    const bool saved = RecordID() > 0;
    // A side counts as changed by what the screen posted to it too (a
    // picture), not only by what was typed into it.
    if (HasPendingEdits(AChanged)) {
        // CreateRecord appends a row to both sources, so for a new contact both sets must be
        // marked even if only a first name was typed.
        if (!saved) {
            MarkChanged({changed, otherName});
            return;
        }
        MarkChanged(changed);
        if (HasPendingEdits(other))
            MarkChanged(otherName);
        else
            ForgetChange(otherName);
        return;
    }
    // Reached when the side that reported has nothing pending any more, for instance after an edit
    // was taken back. If the other side is clean too, both marks go. If it still has edits, a
    // saved contact keeps only that side's mark, while a new one keeps both because both rows must
    // be created together.
    if (!HasPendingEdits(other)) {
        ForgetChange({changed, otherName});
    } else if (saved) {
        MarkChanged(otherName);
        ForgetChange(changed);
    } else {
        MarkChanged({changed, otherName});
    }
}

// Turns the pending input of a new contact into two rows under one new ID. It does nothing once
// RecordID is above 0, so it does not matter which of the two sets BeforeApply meets first, and
// the second one creates nothing more.
void TKalmoraContactRecordForm::CreateRecord()
{
    if (!Module() || RecordID() > 0)
        return;
    const int id = VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                     {QStringLiteral("SEQ_CONTACT"), 1}));
    // Stops before any row is appended, so that no row is posted without a usable ID.
    if (id <= 0)
        throw Exception(QStringLiteral("The server gave no new ID for the contact."));
    // The values typed stay pending in the sources and go into the new rows.
    for (TKDataSource *source : {dsContact, dsDetail}) {
        if (!source->DataSet())
            continue;
        source->Append();
        source->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
        if (source == dsContact)
            source->FieldByName(QStringLiteral("CONTACT_TYPE"))->SetAsString(FContactType);
        source->Post();
    }
    // If the module before this one is the contact list, its search is emptied and its ContextID
    // set to the new contact. A search left in place could hide the new entry.
    TKCustomModule *previous = Module()->NextModule(-1);
    if (previous && previous->ClassType()
        && previous->ClassType()->ModuleName().compare(FListModuleName, Qt::CaseInsensitive) == 0) {
        previous->SetContexts(QStringLiteral("SearchContext"), QString());
        previous->SetContexts(QStringLiteral("SearchBy"), 0);
        previous->SetContexts(QStringLiteral("ContextID"), id);
    }
    // From here on RecordID is above 0 and the contact counts as saved. This comes after both rows
    // are posted and before RecordCreated, which can rely on the new ID.
    Module()->SetContexts(FIDContext, id);
    RecordCreated(id);
}

void TKalmoraContactRecordForm::BeforeApply(const QString &ADataSetName, bool &AAllow)
{
    TKalmoraDetailModuleForm::BeforeApply(ADataSetName, AAllow);
    if (!AAllow || ADataSetName.isEmpty())
        return;
    // Both set names are checked because either may be the first to go out. The rows have to exist
    // before the set is sent, hence the creation in this step and not in AfterApply.
    if ((ADataSetName.compare(FContactSetName, Qt::CaseInsensitive) == 0
         || ADataSetName.compare(FDetailSetName, Qt::CaseInsensitive) == 0)
        && RecordID() <= 0)
        CreateRecord();
    // When the contact saved is the location the user is logged in to, the login takes over the
    // region chosen here. An empty region box leaves the login's region as it was. RecordID is
    // read after CreateRecord may have set it.
    if (FSetsLoginRegion && ADataSetName.compare(FContactSetName, Qt::CaseInsensitive) == 0 && LoginUser() && cbxRegion
        && RecordID() == LoginUser()->LoginLocationID() && !cbxRegion->AsValue().isEmpty())
        LoginUser()->SetRegionID(cbxRegion->AsInteger());
}

void TKalmoraContactRecordForm::AfterApply(const QString &ADataSetName, bool AAllowed)
{
    TKalmoraDetailModuleForm::AfterApply(ADataSetName, AAllowed);
    // The caption is renewed on the call that carries no set name, not once for each set.
    if (ADataSetName.isEmpty() && Module())
        RefreshCaption();
}

void TKalmoraContactRecordForm::RefreshCaption()
{
    ShowCaption(0, DisplayName(), -1);
}

void TKalmoraContactRecordForm::ShowCaption(int ACaptionID, const QString &ACaption, int AImageIndex)
{
    TKalmoraDetailModuleForm::ShowCaption(ACaptionID, ACaption.isEmpty() ? DisplayName() : ACaption, AImageIndex);
}

void TKalmoraContactRecordForm::NewRecord()
{
    if (!Module() || !CheckDataIntegrity())
        return;
    // The controls empty for the new record: what waits unsaved goes first.
    if (!SendChanges())
        return;
    // Comes after SendChanges, which still needs the old ID for the edits it sends, and before the
    // caption and the notes, which go by the new state.
    Module()->SetContexts(FIDContext, -1);
    // Only the controls empty; the rows of the contact shown before stay as
    // they were (its pictures too).
    {
        BeginUpdate();
        // Ends the update when the block is left, by an exception too. Inside it, clearing the
        // sources does not reach SourceChanged's marking; ClearChanges below then drops the marks
        // that were there before.
        TFinally endUpdate{[this] { EndUpdate(); }};
        for (TKDataSource *source : {dsContact, dsDetail}) {
            source->CancelChanges();
            source->Clear();
        }
        ApplyCountry(BuildCountry());
    }
    ClearChanges();
    RefreshCaption();
    ShowNotes(-1, FContactType, -1);
    ShowKeyInformation(-1, -1);
    if (pgcDetails)
        pgcDetails->SetActivePage(tshGeneral);
    // Typing starts in the first field of the first page.
    for (QWidget *w = tshGeneral ? tshGeneral->nextInFocusChain() : nullptr;
         w && w != tshGeneral && tshGeneral->isAncestorOf(w); w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(tshGeneral)) {
            w->setFocus(Qt::OtherFocusReason);
            break;
        }
}

bool TKalmoraContactRecordForm::DeleteOnServer(int AID)
{
    CallFunc(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("ArchiveRecord"), {FArchiveTag, AID});
    return true;
}

// Without the resources there is no way to ask, so nothing is deleted. A contact never saved skips
// the server call and is simply dropped. The marks are cleared before Close so that no edits of
// the deleted contact are left waiting to be sent.
void TKalmoraContactRecordForm::DeleteRecord()
{
    if (!Module() || !KalmoraCustomResources || !KalmoraCustomResources->ShowConfirmation(FDeleteQuestion))
        return;
    if (RecordID() > 0 && !DeleteOnServer(RecordID()))
        return;
    ClearChanges();
    Module()->Close();
}

// Goes back to the list this screen was opened from, if it is the module before this one: its
// search is emptied, the contact is set as its current one and this module closes. In other cases
// LocateInList is used and this module stays open.
void TKalmoraContactRecordForm::ShowAll()
{
    if (!Module() || !CheckDataIntegrity())
        return;
    const int id = RecordID();
    TKCustomModule *previous = Module()->NextModule(-1);
    if (previous && previous->ClassType()
        && previous->ClassType()->ModuleName().compare(FListModuleName, Qt::CaseInsensitive) == 0) {
        previous->SetContexts(QStringLiteral("SearchBy"), 0);
        previous->SetContexts(QStringLiteral("SearchContext"), QString());
        previous->SetContexts(QStringLiteral("ContextID"), id);
        Module()->Close();
        return;
    }
    LocateInList(FListModuleName, id);
}

bool TKalmoraContactRecordForm::ModuleOptions(int OptionID, QString &AOption, int &AImageIndex)
{
    const bool result = TKalmoraDetailModuleForm::ModuleOptions(OptionID, AOption, AImageIndex);
    switch (OptionID) {
    // Option 0 saves first, so that the text returned carries the final name and ID, such as
    // "Smith, Ann=42".
    case 0:
        ApplyChanges();
        AOption = DisplayName() + QLatin1Char('=') + QString::number(RecordID());
        ShowKeyInformation(RecordID(), -1);
        break;
    case 1:
        // The navigation list is fetched again only if the caller has none or if unsaved edits
        // could change it; otherwise the caller's list stays as it is.
        if (AOption.isEmpty() || IsModified()) {
            ApplyChanges();
            AOption = VarToStr(CallFunc(KalmoraContactRecordModuleLocal::Lookup, FNavigationFunc, FNavigationArgs));
        }
        break;
    // Option 3 moves to the record named in AOption. The context is set before Update so that the
    // module reloads with the new ID.
    case 3: {
        if (!Module())
            break;
        QString name, value;
        const int id = ParseOption(AOption, name, value);
        if (!CheckDataIntegrity() || id <= 0) {
            AOption = DisplayName() + QLatin1Char('=') + QString::number(RecordID());
            break;
        }
        // Another record replaces this one only once what waits unsaved went.
        if (id != RecordID() && SendChanges()) {
            Module()->SetContexts(FIDContext, id);
            Module()->Update();
            ShowNotes(id, FContactType, -1);
            ShowKeyInformation(id, -1);
        }
        // Built from the record now on screen: if the edits could not be sent, the caller gets the
        // old name and ID back and not the ones it asked for.
        AOption = DisplayName() + QLatin1Char('=') + QString::number(RecordID());
        break;
    }
    default:
        break;
    }
    return result;
}

// ---------------------------------------------------------------- warnings

QString TKalmoraContactRecordForm::FieldHint(QObject *AEdit) const
{
    using namespace KalmoraContactRecordModuleLocal;
    auto *edit = qobject_cast<TKCustomEdit *>(AEdit);
    if (!edit)
        return QString();
    // An empty postal code, or a country without a mask, is no fault. Otherwise a MatchEditMask
    // result above 0 counts as one.
    if (edit == edtPostalCode) {
        const QString text = edit->AsValue().trimmed();
        return !text.isEmpty() && !FPostalMask.isEmpty() && MatchEditMask(FPostalMask, text) > 0 ? BadPostalCode
                                                                                                 : QString();
    }
    if (PhoneEdits.contains(edit))
        return IsValidPhoneNumber(edit->AsValue()) ? QString() : BadPhone;
    return QString();
}

// Finds the label of each checked edit through its focus control, so it works only for labels made
// with SetFocusControl, as Add does. Status picture 1 marks a fault and -1 removes it. The image
// list is loaded at the first fault of a label, not for each label up front.
void TKalmoraContactRecordForm::UpdateWarnings()
{
    QList<TKCustomEdit *> edits = PhoneEdits;
    if (edtPostalCode)
        edits.prepend(edtPostalCode);
    const QList<TKControlLabel *> labels = findChildren<TKControlLabel *>();
    for (TKCustomEdit *edit : edits) {
        const bool faulty = !FieldHint(edit).isEmpty();
        for (TKControlLabel *label : labels)
            if (label->FocusControl() == edit) {
                if (faulty && label->Images().isEmpty())
                    label->SetImages(KalmoraResourceImages(TKalmoraImageList::Status));
                label->SetImageIndex(faulty ? 1 : -1);
            }
    }
}

// Leaving a page saves the edits first and then runs AOnLeave, which runs during an update as
// well. AOnShown is held back during an update, after pgcDetailsChange has run. Both steps may be
// empty, but pgcDetails must exist when this is called.
void TKalmoraContactRecordForm::HookRecordPages(std::function<void()> AOnLeave, std::function<void()> AOnShown)
{
    pgcDetails->OnChanging = [this, AOnLeave](QObject *, TKCustomPage *, TKCustomPage *&) {
        if (!IsUpdating() && Module())
            ApplyChanges();
        if (AOnLeave)
            AOnLeave();
    };
    pgcDetails->OnChange = [this, AOnShown](QObject *Sender) {
        pgcDetailsChange(Sender);
        if (IsUpdating() || !Module())
            return;
        RefreshCaption();
        ShowKeyInformation(RecordID(), -1);
        if (AOnShown)
            AOnShown();
    };
}

// Hooks the edits that exist at this moment. A phone edit added to PhoneEdits later would still be
// checked by UpdateWarnings but would get no hint and no check on leaving it.
void TKalmoraContactRecordForm::BindWarnings()
{
    QList<TKCustomEdit *> edits = PhoneEdits;
    if (edtPostalCode)
        edits.prepend(edtPostalCode);
    for (TKCustomEdit *e : edits) {
        e->OnExit = [this](QObject *) { UpdateWarnings(); };
        e->OnShowHint = [this](QObject *S, QList<QImage> &AImages, int &AIndex, QString &AMessage) {
            const QString hint = FieldHint(S);
            if (hint.isEmpty())
                return;
            AImages = KalmoraResourceImages(TKalmoraImageList::Status);
            AIndex = 1;
            AMessage = hint;
        };
    }
    if (cbxCountry)
        cbxCountry->OnChange = [this](QObject *) {
            if (IsUpdating() || !Module() || cbxCountry->AsValue().isEmpty())
                return;
            bool ok = false;
            const int country = cbxCountry->AsValue().toInt(&ok);
            // A value that is no number counts as country -1. The warnings follow at once, because
            // a postal code that fitted the old mask may not fit the new one.
            ApplyCountry(ok ? country : -1, true);
            UpdateWarnings();
        };
}

void TKalmoraContactRecordForm::OpenAddress(const QString &AAddress, bool AMail)
{
    const QString address = AAddress.trimmed();
    if (address.isEmpty() || !KalmoraGlobalResources)
        return;
    if (AMail)
        KalmoraGlobalResources->OpenFile(this, QStringLiteral("mailto:") + address);
    else
        KalmoraGlobalResources->OpenFile(this, address.startsWith(QLatin1String("http"), Qt::CaseInsensitive)
                                                   ? address
                                                   : QStringLiteral("http://") + address);
}

TKButtonEdit *TKalmoraContactRecordForm::EmailEdit(QWidget *AParent, TKDataSource *ASource, const char *AName,
                                                   const char *AField)
{
    auto *e = new TKButtonEdit(AParent);
    e->setObjectName(QString::fromLatin1(AName));
    e->SetDataSource(ASource);
    e->SetFieldName(QString::fromLatin1(AField));
    e->SetCharCase(TEditCharCase::ecLowerCase);
    // The value is read when the button is pressed, so it is the text now in the box.
    e->OnButtonClick = [this, e](QObject *) { OpenAddress(e->AsValue(), true); };
    return e;
}

TKNumericEdit *TKalmoraContactRecordForm::CoordinateEdit(QWidget *AParent, TKDataSource *ASource, const char *AName,
                                                         const char *AField)
{
    auto *e = new TKNumericEdit(AParent);
    e->setObjectName(QString::fromLatin1(AName));
    e->SetPrecision(4);
    // Latitudes south of the equator and longitudes west of Greenwich are negative. With four
    // decimals -79.38 shows as -79.3800.
    e->SetAllowNegative(true);
    e->SetDisplayFormat(QStringLiteral("%2.4f"));
    e->SetDataSource(ASource);
    e->SetFieldName(QString::fromLatin1(AField));
    return e;
}

TKButtonEdit *TKalmoraContactRecordForm::WebsiteEdit(QWidget *AParent, TKDataSource *ASource, const char *AName,
                                                     const char *AField)
{
    auto *e = new TKButtonEdit(AParent);
    e->setObjectName(QString::fromLatin1(AName));
    e->SetDataSource(ASource);
    e->SetFieldName(QString::fromLatin1(AField));
    e->OnButtonClick = [this, e](QObject *) { OpenAddress(e->AsValue(), false); };
    return e;
}

TKDBGrid *TKalmoraContactRecordForm::RecordGrid(QWidget *AParent, const char *AName)
{
    auto *grid = new TKDBGrid(AParent);
    grid->setObjectName(QString::fromLatin1(AName));
    grid->SetOptions(TKGridOptions{kgoGrid, kgoHeader, kgoInput, kgoNavigateCell});
    grid->AutoAppendAtEof = false;
    grid->TrueString = QStringLiteral("Y");
    grid->FalseString = QStringLiteral("N");
    // Refuses each new row the grid itself would add; AutoAppendAtEof alone covers just the step
    // past the last row.
    grid->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &Allow) { Allow = false; };
    return grid;
}

// Creates the data source and hands it back through ASource. The form owns it, so the caller must
// not delete it. It has no rows until ShowGridRows gives it some.
TKDBGrid *TKalmoraContactRecordForm::AddPageGrid(QWidget *APage, QBoxLayout *ALayout, const char *AName,
                                                TDataSource *&ASource)
{
    ASource = new TDataSource(this);
    TKDBGrid *grid = RecordGrid(APage, AName);
    grid->SetDataSource(ASource);
    ALayout->addWidget(grid);
    return grid;
}

TKDBGrid *TKalmoraContactRecordForm::AddPayorNumbersGrid(QWidget *APage, const QString &ATitle, QLineEdit *&ASearch,
                                                        TDataSource *&ASource)
{
    auto *page = new QVBoxLayout(APage);
    page->addWidget(new QLabel(ATitle, APage));
    ASearch = SearchEdit(APage, "edtSearchPayor", QStringLiteral("Payor Name"), 260);
    page->addWidget(ASearch);
    TKDBGrid *grid = AddPageGrid(APage, page, "grdBillingNo", ASource);
    LocateOnSearch(ASearch, grid, QStringLiteral("PAYOR_NAME"));
    return grid;
}

// Goes through the rows from the top and stops at the first whose field begins with the text,
// whatever the case: "smi" finds "Smith" but not "Goldsmith". An empty text or no match returns
// false and leaves the current row alone.
bool TKalmoraContactRecordForm::LocatePrefix(TKDBGrid *AGrid, const QString &AField, const QString &AText)
{
    const QString text = AText.trimmed();
    if (text.isEmpty() || !AGrid->IsDataSetAvailable() || AGrid->IsEmpty())
        return false;
    for (int row = 0; row < AGrid->RowCount(); ++row)
        if (AGrid->FieldByName(AField, row).startsWith(text, Qt::CaseInsensitive)) {
            AGrid->SetCurrentRow(row);
            AGrid->ScrollToRow(row);
            if (AGrid->isVisible())
                AGrid->setFocus();
            return true;
        }
    return false;
}

void TKalmoraContactRecordForm::ShowFieldHint(QWidget *AControl, const QString &AMessage)
{
    // The text is kept even when the control is hidden and no hint can be shown.
    FLastHint = AMessage;
    if (KalmoraGlobalResources && AControl && AControl->isVisible())
        KalmoraGlobalResources->ShowHintAt(mtWarning, AControl, nullptr, AMessage, QString());
}

void TKalmoraContactRecordForm::AddAddressRows(TKalmoraRecordPageGrid &g, QWidget *APage)
{
    using KalmoraRecordsParts::Bound;
    QWidget *p = APage;
    g.Add(QStringLiteral(" Street"), edtStreet = Bound<TKMemo>(p, dsContact, "edtStreet", "STREET"));
    g.Add(QStringLiteral(" City"), edtCity = Bound<TKTextEdit>(p, dsContact, "edtCity", "CITY"));
    // This label and the postal one are kept because UsePracticeAddressCaptions may rename them.
    FRegionLabel = g.Add(QStringLiteral(" Region"), cbxRegion = Bound<TKComboBox>(p, dsContact, "cbxRegion", "REGION_ID"));
    FPostalLabel =
        g.Add(QStringLiteral(" Postal Code"), edtPostalCode = Bound<TKTextEdit>(p, dsContact, "edtPostalCode", "POSTAL_CODE"));
    g.Add(QStringLiteral(" Country"), cbxCountry = Bound<TKComboBox>(p, dsContact, "cbxCountry", "COUNTRY_ID"));
}

void TKalmoraContactRecordForm::AddFirstNameRows(TKalmoraRecordPageGrid &g, QWidget *APage)
{
    using KalmoraRecordsParts::Bound;
    QWidget *p = APage;
    g.Add(QStringLiteral(" Salutation"), cbxSalutation = Bound<TKComboBox>(p, dsContact, "cbxSalutation", "SALUTATION"));
    g.Add(QStringLiteral(" First Name"), edtFirstName = Bound<TKTextEdit>(p, dsContact, "edtFirstName", "FIRST_NAME"));
}

void TKalmoraContactRecordForm::AddLastNameRows(TKalmoraRecordPageGrid &g, QWidget *APage)
{
    using KalmoraRecordsParts::Bound;
    QWidget *p = APage;
    g.Add(QStringLiteral(" Last Name"), edtLastName = Bound<TKTextEdit>(p, dsContact, "edtLastName", "LAST_NAME"));
    g.Add(QStringLiteral(" Credentials"), edtCredentials = Bound<TKTextEdit>(p, dsContact, "edtCredentials", "CREDENTIALS"));
    g.Add(QStringLiteral(" Job Title"), edtJobTitle = Bound<TKTextEdit>(p, dsContact, "edtJobTitle", "JOB_TITLE"));
}

// Needs the labels from AddAddressRows and does nothing without them. An empty setting keeps the
// built-in caption. The leading blank matches the other captions: a setting of "Province" turns "
// Region" into " Province".
void TKalmoraContactRecordForm::UsePracticeAddressCaptions()
{
    if (!GlobalSettings() || !FRegionLabel || !FPostalLabel)
        return;
    if (!GlobalSettings()->RegionCaption().isEmpty())
        FRegionLabel->SetCaption(QLatin1Char(' ') + GlobalSettings()->RegionCaption());
    if (!GlobalSettings()->PostalCodeCaption().isEmpty())
        FPostalLabel->SetCaption(QLatin1Char(' ') + GlobalSettings()->PostalCodeCaption());
}

void TKalmoraContactRecordForm::InitContactRecord()
{
    using namespace KalmoraContactRecordModuleLocal;
    InitLabels(Contact, QStringLiteral("CONTACT_DETAIL"), dsContact, false);
    InitLabels(Contact, FDetailFunc, dsDetail, false);
    UsePracticeAddressCaptions();
    // The contact type first, then the practice's defaults of the contact
    // table, as every new contact gets them.
    TStringList defaults;
    defaults.Add(QStringLiteral("CONTACT_TYPE=") + FContactType);
    if (KalmoraCustomResources)
        if (const TStringList *own = KalmoraCustomResources->GetDBDefaultValues(QStringLiteral("CONTACT")))
            for (int i = 0; i < own->Count(); ++i)
                if (defaults.IndexOfName(own->Names(i)) < 0)
                    defaults.Add(own->Strings(i));
    dsContact->SetDefaultValues(defaults);
}

QLineEdit *TKalmoraContactRecordForm::SearchEdit(QWidget *AParent, const char *AName, const QString &APlaceholder,
                                                 int AMaxWidth)
{
    auto *e = new QLineEdit(AParent);
    e->setObjectName(QString::fromLatin1(AName));
    e->setPlaceholderText(APlaceholder);
    e->setMaximumWidth(AMaxWidth);
    return e;
}

// The button, Enter and leaving the box all run the same search. The search keeps plain pointers
// to the box and the grid, so the grid must live as long as the box does.
void TKalmoraContactRecordForm::LocateOnSearch(QLineEdit *AEdit, TKDBGrid *AGrid, const QString &AField)
{
    const auto locate = [AEdit, AGrid, AField] { LocatePrefix(AGrid, AField, AEdit->text()); };
    QAction *button = AEdit->addAction(QIcon::fromTheme(QStringLiteral("edit-find"),
                                                        style()->standardIcon(QStyle::SP_FileDialogContentsView)),
                                       QLineEdit::TrailingPosition);
    button->setObjectName(AEdit->objectName() + QStringLiteral("Button"));
    connect(button, &QAction::triggered, this, locate);
    connect(AEdit, &QLineEdit::returnPressed, this, locate);
    // Entering empties the box; leaving it with a text searches again, even
    // the same text (the grid may have moved meanwhile).
    FSearchEdits.insert(AEdit, locate);
    // Without the filter eventFilter would not see the focus changes of this box.
    AEdit->installEventFilter(this);
}

// Acts on the boxes registered by LocateOnSearch and passes the event on in each case, so the box
// still handles its own focus. After Enter a match moves the focus to a visible grid; the box then
// loses it and searches once more, which finds the same row.
bool TKalmoraContactRecordForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (auto *edit = qobject_cast<QLineEdit *>(AWatched); edit && FSearchEdits.contains(edit)) {
        if (AEvent->type() == QEvent::FocusIn)
            edit->clear();
        else if (AEvent->type() == QEvent::FocusOut && !edit->text().isEmpty())
            FSearchEdits.value(edit)();
    }
    return TKalmoraDetailModuleForm::eventFilter(AWatched, AEvent);
}

TKDBImage *TKalmoraContactRecordForm::RecordPicture(QWidget *AParent, TDataSource *ASource, const char *AName,
                                                    const char *AField, const char *ACaption, QSize ASize)
{
    auto *i = new TKDBImage(AParent);
    i->setObjectName(QString::fromLatin1(AName));
    i->setFixedSize(ASize);
    i->SetCaption(QString::fromLatin1(ACaption));
    i->SetShrinkToFit(true);
    i->SetReadOnly(true);
    i->SetDataSource(ASource);
    i->SetDataField(QString::fromLatin1(AField));
    return i;
}

QWidget *TKalmoraContactRecordForm::ActionButtonBox(QWidget *AParent, std::initializer_list<TCustomAction *> AActions)
{
    auto *box = new QWidget(AParent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    for (TCustomAction *a : AActions) {
        auto *b = new QToolButton(box);
        // The button takes its text, icon and enabled state from the action and follows it when
        // these change.
        b->setDefaultAction(a);
        row->addWidget(b);
    }
    return box;
}

void TKalmoraContactRecordForm::MarkChangedOnEdit(const QList<TKCustomColumn *> &AColumns, const QString &ADataSetName)
{
    for (TKCustomColumn *c : AColumns)
        c->OnEditExit = [this, ADataSetName](TKCustomColumn *, int, const QString &AOld, const QString &ANew, bool AAccept) {
            // A cancelled edit or an unchanged value marks nothing. A new contact is left out too,
            // as its grid rows have no saved record to belong to.
            if (AAccept && AOld != ANew && RecordID() > 0)
                MarkChanged(ADataSetName);
        };
}

// Picks the columns from AFirst to the end: with five columns and AFirst 2 these are 2, 3 and 4.
// An AFirst past the last column gives an empty list.
QList<TKCustomColumn *> TKalmoraContactRecordForm::ColumnsFrom(TKDBGrid *AGrid, int AFirst)
{
    QList<TKCustomColumn *> columns;
    for (int i = AFirst; i < AGrid->Columns()->Count(); ++i)
        columns.append(AGrid->Columns()->GetItem(i));
    return columns;
}

void TKalmoraContactRecordForm::ShowGridRows(const QString &ADataSetName, TDataSource *ASource, TKDBGrid *AGrid,
                                             TDataSet *ARows, bool AReadOnly, int ACurrentColumn)
{
    // The old rows are taken off the source before the new set is added under the name. Without
    // new rows the source keeps what it has.
    if (ARows)
        ASource->SetDataSet(nullptr);
    AddDataSource(ADataSetName, ASource, ARows);
    AGrid->ReadOnly = AReadOnly;
    // A negative column leaves the current one alone, and so does a new contact or an empty grid,
    // where there is no cell to go to.
    if (ACurrentColumn >= 0 && RecordID() > 0 && !AGrid->IsEmpty())
        AGrid->SetCurrentColumn(ACurrentColumn);
}

std::function<bool()> TKalmoraContactRecordForm::RecordGranted(int AModuleID, int APermission)
{
    // Rights and record state are looked up at each call, so the answer follows the record as it
    // is saved or replaced.
    return [this, AModuleID, APermission] { return PendingOrSaved() && Granted(AModuleID, APermission); };
}

std::function<bool()> TKalmoraContactRecordForm::RecordOffers(const TKalmoraScreenAction &AAction)
{
    // The action is held by reference, so it must outlive the returned function: pass an entry of
    // a lasting table, not a temporary.
    return [this, &AAction] { return PendingOrSaved() && Offers(AAction); };
}

// Wraps a step that needs a saved contact. Saving may create the contact through BeforeApply, so
// RecordID is tested only afterwards. A new contact with nothing typed keeps its ID below 1 and
// AStep is skipped, while AAfterSave, if given, runs either way.
std::function<void()> TKalmoraContactRecordForm::SavedThen(std::function<void()> AStep, bool ANeedsModule,
                                                           std::function<void()> AAfterSave)
{
    return [this, AStep, ANeedsModule, AAfterSave] {
        if (ANeedsModule && !Module())
            return;
        ApplyChanges();
        if (AAfterSave)
            AAfterSave();
        if (RecordID() > 0)
            AStep();
    };
}
