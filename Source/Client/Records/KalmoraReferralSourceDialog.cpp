/*
 * Runs a modal search for a contact, listed by kind on tabs, and hands the chosen row back through
 * Execute's reference parameters. Execute picks the tab and calls LoadContacts, which queries that
 * kind and passes the data set to SetContacts, where FContact takes ownership. Searches do not
 * filter the list: they collect the hits' IDs in FSearchResults, which the grid's colouring
 * handlers read while painting. FUpdating mutes the tab and search handlers while code changes the
 * controls.
 */
#include "Records/KalmoraReferralSourceDialog.h"

#include "DB.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraFormText.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace KalmoraReferralSourceDialogLocal {
const QString Contact = QLatin1String(KalmoraServiceNames::Contact);
// Tab index -> contact type.
const char *const Types[] = {"DR", "XX", "AJ", "PR", "PT"};
// Cells of the last search's hits.
constexpr TColor HitColor = 15326936;
} // namespace KalmoraReferralSourceDialogLocal

TKalmoraReferralSourceDialogForm::TKalmoraReferralSourceDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
    , FSearchResults(std::make_unique<TStringList>())
{
    setObjectName(QStringLiteral("KalmoraReferralSourceDialogForm"));
    setWindowTitle(QStringLiteral("Referral Source"));
    QLabel *title = nullptr;
    auto *column = NewDialogStripColumn(this, &title, QStringLiteral("Search Referral Source"));
    tabContacts = new QTabBar(this);
    tabContacts->setObjectName(QStringLiteral("tabContacts"));
    // The order must match Types, since the tab index is the key: "Physicians" at 0 is DR,
    // "Clients" at 4 is PT.
    for (const char *caption : {"Physicians", "Others", "Adjusters", "Providers", "Clients"})
        tabContacts->addTab(QString::fromLatin1(caption));
    column->addWidget(tabContacts);
    BuildSearchInputs(column);
    FSource = new TDataSource(this);
    BuildContactsGrid(column);
    BuildButtonRow(column);
    resize(640, 420);
    // Connected last: a tab bar reports a current change when its first tab is added, and that
    // must not load contacts while the form is still being built.
    ConnectHandlers();
}

// The input row: name and phone searches.
void TKalmoraReferralSourceDialogForm::BuildSearchInputs(QVBoxLayout *AColumn)
{
    auto *inputs = new QHBoxLayout;
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtPhone = new QLineEdit(this);
    edtPhone->setObjectName(QStringLiteral("edtPhone"));
    inputs->addWidget(KalmoraCaptionFor(edtName, QStringLiteral("Name:")));
    inputs->addWidget(edtName, 2);
    inputs->addWidget(KalmoraCaptionFor(edtPhone, QStringLiteral("Contact Phone:")));
    inputs->addWidget(edtPhone, 1);
    AColumn->addLayout(inputs);
}

// The contacts of the chosen kind; search hits shaded, the rest greyed while a search is on.
void TKalmoraReferralSourceDialogForm::BuildContactsGrid(QVBoxLayout *AColumn)
{
    grdContacts = new TKDBGrid(this);
    grdContacts->setObjectName(QStringLiteral("grdContacts"));
    grdContacts->SetOptions({kgoGrid, kgoHeader, kgoSelectRow});
    grdContacts->AutoAppendAtEof = false;
    const auto text = [this](const char *AField, const char *ACaption) {
        TKDBTextColumn *c = grdContacts->AddColumn<TKDBTextColumn>();
        c->SetFieldName(QString::fromLatin1(AField));
        c->Header()->SetCaption(QString::fromLatin1(ACaption));
        return c;
    };
    TKDBTextColumn *name = text("DISPLAY_NAME", "Name");
    name->SetOptions(name->Options() + kcoAutoSize);
    text("COMPANY_NAME", "Company Name");
    text("CITY", "City");
    colPhone = text("WORK_PHONE", "Contact Phone");
    // Both painting handlers need a non-empty hit list, so a search that finds nothing leaves the
    // rows plain. With hits 12 and 40, those rows are shaded, except a focused cell, and the text
    // of the others is greyed.
    grdContacts->OnCellColoring = [this](QObject *, int, int ARow, TColor &ACellColor, TColor &, TKCellState AState) {
        if (FSearchResults->Count() > 0 && FSearchResults->IndexOf(grdContacts->FieldByName(QStringLiteral("ID"), ARow)) >= 0
            && !AState.Contains(kcsFocused))
            ACellColor = KalmoraReferralSourceDialogLocal::HitColor;
    };
    grdContacts->OnCellFormatting = [this](QObject *, int, int ARow, QString &, TColor &AColor, QFont &, TKCellState) {
        if (FSearchResults->Count() > 0 && FSearchResults->IndexOf(grdContacts->FieldByName(QStringLiteral("ID"), ARow)) < 0)
            AColor = clBtnShadow;
    };
    grdContacts->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &AAllow) { AAllow = false; };
    AColumn->addWidget(grdContacts, 1);
}

void TKalmoraReferralSourceDialogForm::BuildButtonRow(QVBoxLayout *AColumn)
{
    auto *row = new QHBoxLayout;
    btnNewContact = new QPushButton(QStringLiteral("New Contact ..."), this);
    btnNewContact->setObjectName(QStringLiteral("btnNewContact"));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    row->addWidget(btnNewContact);
    row->addStretch();
    row->addWidget(btnOK);
    row->addWidget(btnCancel);
    AColumn->addLayout(row);
}

void TKalmoraReferralSourceDialogForm::ConnectHandlers()
{
    connect(tabContacts, &QTabBar::currentChanged, this, [this] {
        if (!FUpdating)
            LoadContacts();
    });
    // editingFinished comes on Return and also when the field loses focus, so leaving a filled
    // field searches too.
    connect(edtName, &QLineEdit::editingFinished, this, [this] { SearchByName(); });
    connect(edtPhone, &QLineEdit::editingFinished, this, [this] { SearchByPhone(); });
    CloseOnOK(this, btnOK);
    connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    connect(btnNewContact, &QPushButton::clicked, this, [this] {
        int category = -1;
        QString license, fax, phone;
        const int id = NewContact(QStringLiteral("New Contact"), QStringLiteral("XX"), category, license, fax, phone);
        if (id <= 0)
            return;
        // The contact is added to the others before the reload, so that the new query can return
        // it, and is made the default so that SetContacts moves to its row.
        CallFunc(KalmoraReferralSourceDialogLocal::Contact, QStringLiteral("AddOtherContact"), {id, category});
        FDefaultContactID = id;
        LoadContacts();
    });
}

TKalmoraReferralSourceDialogForm::~TKalmoraReferralSourceDialogForm()
{
    // The members, FContact's data set among them, are destroyed before the base class deletes the
    // child widgets, so the grid lets go of its source first.
    grdContacts->SetDataSource(nullptr);
}

QString TKalmoraReferralSourceDialogForm::GetContactType(int ATabIndex)
{
    // An index outside the tabs, such as -1 for no current tab, counts as "XX".
    return ATabIndex >= 0 && ATabIndex < 5 ? QString::fromLatin1(KalmoraReferralSourceDialogLocal::Types[ATabIndex])
                                           : QStringLiteral("XX");
}

// The reverse of GetContactType, ignoring case: "pt" gives 4. An unknown or empty type gives 1,
// the "Others" tab.
int TKalmoraReferralSourceDialogForm::TabOfContactType(const QString &AContactType)
{
    for (int i = 0; i < 5; ++i)
        if (AContactType.compare(QLatin1String(KalmoraReferralSourceDialogLocal::Types[i]), Qt::CaseInsensitive) == 0)
            return i;
    return 1;
}

void TKalmoraReferralSourceDialogForm::SetPhoneColumn()
{
    colPhone->SetFieldName(GetContactType(tabContacts->currentIndex()) == QLatin1String("PT") ? QStringLiteral("HOME_PHONE")
                                                                                            : QStringLiteral("WORK_PHONE"));
}

void TKalmoraReferralSourceDialogForm::ClearSearch()
{
    FSearchResults->Clear();
    FUpdating = true;
    edtName->clear();
    edtPhone->clear();
    // Ends as false whatever it was before, so a caller cannot keep the handlers muted across this
    // call.
    FUpdating = false;
}

void TKalmoraReferralSourceDialogForm::LoadContacts()
{
    // The old hits are IDs from the previous list and must not colour the new one.
    ClearSearch();
    const QString type = GetContactType(tabContacts->currentIndex());
    btnNewContact->setVisible(type == QLatin1String("XX"));
    SetPhoneColumn();
    SetContacts(OpenQuery(KalmoraReferralSourceDialogLocal::Contact, QStringLiteral("CONTACT"),
                          {QStringLiteral("ContactType")}, {type}));
}

void TKalmoraReferralSourceDialogForm::SetContacts(TDataSet *AContacts)
{
    // The order matters: the grid is detached and the source moved to the new set before reset
    // deletes the old one, so neither is left on a freed data set.
    grdContacts->SetDataSource(nullptr);
    FSource->SetDataSet(AContacts);
    FContact.reset(AContacts);
    grdContacts->SetDataSource(FSource);
    // The default ID stays set, so each later load looks for it again.
    if (AContacts && FDefaultContactID > 0)
        AContacts->Locate(QStringLiteral("ID"), FDefaultContactID);
    if (isVisible())
        grdContacts->setFocus();
    // With no row there is nothing to return, so OK is off for an empty or missing list.
    btnOK->setEnabled(AContacts && !AContacts->IsEmpty());
}

void TKalmoraReferralSourceDialogForm::ShowSearchResults(TDataSet *AQuery)
{
    // Takes ownership of the query; only its IDs outlive this call.
    std::unique_ptr<TDataSet> query(AQuery);
    FSearchResults->Clear();
    if (query && !query->IsEmpty()) {
        for (query->First(); !query->Eof(); query->Next())
            FSearchResults->Add(query->FieldByName(QStringLiteral("ID"))->AsString());
        // Only the first hit gets the cursor; the focus moves to the grid only if that row is in
        // the current list.
        if (FContact && FContact->Locate(QStringLiteral("ID"), FSearchResults->Strings(0), {loCaseInsensitive, loPartialKey}))
            grdContacts->setFocus();
    }
    // The colours depend on FSearchResults, which the grid does not watch, so it has to be told to
    // repaint.
    grdContacts->update();
}

void TKalmoraReferralSourceDialogForm::SearchByName()
{
    const QString name = edtName->text().trimmed();
    // A blank name starts no search and leaves earlier hits marked. Otherwise " Smith " is sent as
    // "SMITH".
    if (FUpdating || name.isEmpty())
        return;
    ShowSearchResults(OpenQuery(KalmoraReferralSourceDialogLocal::Contact, QStringLiteral("CONTACTBYNAME"),
                                {QStringLiteral("ContactType"), QStringLiteral("Name")},
                                {GetContactType(tabContacts->currentIndex()), name.toUpper()}));
}

void TKalmoraReferralSourceDialogForm::SearchByPhone()
{
    const QString phone = edtPhone->text();
    if (FUpdating || phone.trimmed().isEmpty())
        return;
    ShowSearchResults(OpenQuery(KalmoraReferralSourceDialogLocal::Contact, QStringLiteral("CONTACTBYPHONE"),
                                {QStringLiteral("ContactType"), QStringLiteral("Phone")},
                                {GetContactType(tabContacts->currentIndex()), phone}));
}

int TKalmoraReferralSourceDialogForm::NewContact(const QString &ACaption, const QString &AContactType,
                                                 int &ACategoryID, QString &ALicense, QString &AFax,
                                                 QString &AWorkPhone)
{
    // Without a dialog plugged in the answer is -1, which the button's handler takes as no contact
    // made.
    if (!NewContactDialog)
        return -1;
    return NewContactDialog(-1, ACaption, AContactType, ACategoryID, ALicense, AFax, AWorkPhone);
}

// ContactID and ContactType go in as the starting row and tab and come out as the choice. When the
// result is false they, WorkPhone and Fax keep the caller's values, while ContactName is already
// cleared.
bool TKalmoraReferralSourceDialogForm::Execute(int &ContactID, QString &ContactType, QString &ContactName,
                                               QString &WorkPhone, QString &Fax)
{
    ContactName.clear();
    // Muted so that the tab change does not load a list before the default ID is set. The explicit
    // LoadContacts below also covers a tab that was already current, which sends no signal.
    FUpdating = true;
    tabContacts->setCurrentIndex(TabOfContactType(ContactType));
    FUpdating = false;
    FDefaultContactID = ContactID;
    LoadContacts();
    const bool ok = ShowModal() == mrOk && FContact && !FContact->IsEmpty();
    if (ok) {
        ContactID = FContact->FieldByName(QStringLiteral("ID"))->AsInteger();
        // Taken from the tab, as the user may have chosen a contact of another kind than the one
        // passed in.
        ContactType = GetContactType(tabContacts->currentIndex());
        ContactName = FContact->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString();
        WorkPhone = FContact->FieldByName(QStringLiteral("WORK_PHONE"))->AsString();
        Fax = FContact->FieldByName(QStringLiteral("FAX"))->AsString();
    }
    // The chosen values have been read by now; grid and source let go of the data set before it is
    // deleted.
    grdContacts->SetDataSource(nullptr);
    FSource->SetDataSet(nullptr);
    FContact.reset();
    return ok;
}
