/*
 * Links the bookmarks of a Word template to program fields in a wizard of two pages. The first
 * page picks the file, and LoadDocument reads its bookmarks into a grid; the second lets the user
 * choose a function and a field for each bookmark. Grid cells hold two things, the caption shown
 * and the expression value under Qt::UserRole, and it is the value that counts. Import turns the
 * rows back into "bookmark=expression" lines and writes them as the template's descriptor. The
 * choice lists are built once and shared by the grid's editors and the caption lookup.
 */
#include "Clinical/KalmoraWordImportWizardDialogModule.h"

#include "Clinical/KalmoraWordIntegration.h"
#include "Editors/OrbelButtonEdit.h"
#include "Finally.h"
#include "Graphics/OrbelGradient.h"
#include "FormControls/OrbelLabel.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraGlobals.Errors.h"
#include "KalmoraUtils.h"
#include "Practice/KalmoraContactDocuments.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Wizard/OrbelWizard.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace KalmoraWordImportWizardDialogModuleLocal {

// Not used by name; constructing it at program start is its purpose.
const TKalmoraModuleRegistrar<TKalmoraWordImportModule> Registrar;

// One group of incident fields: the caption's start (none: the rest alone)
// and its items "Caption=FIELD", a field ending in ":p" formatted as a phone
// number, in ":z" as a postal code.
struct TFieldGroup
{
    // May be null, which AddIncidentFields takes as no prefix.
    const char *Group;
    // Items are split at "|" and then at the first "=", so neither sign may appear inside a
    // caption.
    const char *Items;
};

// The order here is the order of the drop-down list, and "Client" appears twice so that its
// Language comes after the emergency contact. Captions are for display only and may be reworded.
// Field names become part of the saved mapping, so a renamed one would no longer be matched to its
// caption in templates set up earlier; keep spellings such as SECONDRY as they are.
const TFieldGroup IncidentFields[] = {
    {"Client", "Salutation=SALUTATION|Name=DISPLAY_NAME|Last Name=LAST_NAME|First Name=FIRST_NAME|Street=STREET|City=CITY|"
               "State=REGION|Zip Code=POSTAL_CODE:z|Country=COUNTRY|Birth Date=BIRTH_DATE|Age=AGE|File#=FILE_NUMBER|"
               "Gender=GENDER|Gender Male=GENDER_MALE|Gender Female=GENDER_FEMALE|Health#=HEALTH_NUMBER|SSN=SSN|"
               "Home Phone=HOME_PHONE:p|Work Phone=WORK_PHONE:p|Other Phone=OTHER_PHONE:p|Home Email=HOME_EMAIL|"
               "Work Email=WORK_EMAIL|Credentials=CREDENTIALS|Job Title=JOB_TITLE|Occupation=OCCUPATION|"
               "Marital Status=MARITAL_STATUS"},
    {"Client Emergency Contact", "First Name=EMERGENCY_CONTACT_FIRSTNAME|Last Name=EMERGENCY_CONTACT_LASTNAME|"
                                 "Phone=EMERGENCY_PHONE:p|Relationship=EMERGENCY_RELATIONSHIP"},
    {"Client", "Language=LANGUAGE"},
    {"Guardian", "Salutation=GUARDIAN_SALUTATION|Name=GUARDIAN_DISPLAYNAME|Last Name=GUARDIAN_LASTNAME|"
                 "First Name=GUARDIAN_FIRSTNAME|Street=GUARDIAN_STREET|City=GUARDIAN_CITY|State=GUARDIAN_REGION|"
                 "Zip Code=GUARDIAN_POSTALCODE:z|Country=GUARDIAN_COUNTRY|SSN=GUARDIAN_SSN|Home Phone=GUARDIAN_HOMEPHONE:p|"
                 "Work Phone=GUARDIAN_WORKPHONE:p|Other Phone=GUARDIAN_OTHERPHONE:p|Fax=GUARDIAN_FAX:p|"
                 "Home Email=GUARDIAN_HOMEEMAIL|Work Email=GUARDIAN_WORKEMAIL|Birth Date=GUARDIAN_BIRTHDATE"},
    {"Employer", "Name=EMPLOYER_NAME|Street=EMPLOYER_STREET|City=EMPLOYER_CITY|State=EMPLOYER_REGION|"
                 "Zip Code=EMPLOYER_POSTALCODE:z|Country=EMPLOYER_COUNTRY|Phone=EMPLOYER_PHONE:p|Fax=EMPLOYER_FAX:p|"
                 "Supervisor=SUPERVISOR"},
    {"Family Doctor", "Salutation=FAMILYDOCTOR_SALUTATION|Name=FAMILYDOCTOR_DISPLAYNAME|Last Name=FAMILYDOCTOR_LASTNAME|"
                      "First Name=FAMILYDOCTOR_FIRSTNAME|Street=FAMILYDOCTOR_STREET|City=FAMILYDOCTOR_CITY|"
                      "State=FAMILYDOCTOR_REGION|Zip Code=FAMILYDOCTOR_POSTALCODE:z|Country=FAMILYDOCTOR_COUNTRY|"
                      "Work Phone=FAMILYDOCTOR_WORKPHONE:p|Fax=FAMILYDOCTOR_FAX:p|Work Email=FAMILYDOCTOR_WORKEMAIL|"
                      "NPI#=FAMILYDOCTOR_LICENSE|Credentials=FAMILYDOCTOR_CREDENTIALS|Job Title=FAMILYDOCTOR_JOBTITLE|"
                      "Company Name=FAMILYDOCTOR_COMPANYNAME"},
    {"Incident Doctor", "Salutation=INCIDENTDOCTOR_SALUTATION|Name=INCIDENTDOCTOR_DISPLAYNAME|"
                        "Last Name=INCIDENTDOCTOR_LASTNAME|First Name=INCIDENTDOCTOR_FIRSTNAME|Street=INCIDENTDOCTOR_STREET|"
                        "City=INCIDENTDOCTOR_CITY|State=INCIDENTDOCTOR_REGION|Zip Code=INCIDENTDOCTOR_POSTALCODE:z|"
                        "Country=INCIDENTDOCTOR_COUNTRY|Work Phone=INCIDENTDOCTOR_WORKPHONE:p|Fax=INCIDENTDOCTOR_FAX:p|"
                        "Work Email=INCIDENTDOCTOR_WORKEMAIL|NPI#=INCIDENTDOCTOR_LICENSE|"
                        "Credentials=INCIDENTDOCTOR_CREDENTIALS|Job Title=INCIDENTDOCTOR_JOBTITLE|"
                        "Company Name=INCIDENTDOCTOR_COMPANYNAME"},
    {"Provider", "Name=PROVIDER_DISPLAYNAME|Last Name=PROVIDER_LASTNAME|First Name=PROVIDER_FIRSTNAME|"
                 "Street=PROVIDER_STREET|City=PROVIDER_CITY|State=PROVIDER_REGION|Zip Code=PROVIDER_POSTALCODE:z|"
                 "Country=PROVIDER_COUNTRY|Work Phone=PROVIDER_WORKPHONE:p|Work Email=PROVIDER_WORKEMAIL|"
                 "NPI#=PROVIDER_LICENSE|Secondary License#=PROVIDER_SECONDARYLICENSE|Credentials=PROVIDER_CREDENTIALS|"
                 "Job Title=PROVIDER_JOBTITLE"},
    {"Adjuster", "Salutation=ADJUSTER_SALUTATION|Name=ADJUSTER_NAME|First Name=ADJUSTER_FIRSTNAME|"
                 "Last Name=ADJUSTER_LASTNAME|Phone=ADJUSTER_PHONE:p|Fax=ADJUSTER_FAX:p|Email=ADJUSTER_EMAIL"},
    {"Billing Office", "Name=BILLINGOFFICE_NAME|Street=BILLINGOFFICE_STREET|City=BILLINGOFFICE_CITY|"
                       "Zip Code=BILLINGOFFICE_POSTALCODE:z|State=BILLINGOFFICE_REGION|Country=BILLINGOFFICE_COUNTRY|"
                       "Phone=BILLINGOFFICE_PHONE:p|Fax=BILLINGOFFICE_FAX:p|Email=BILLINGOFFICE_EMAIL|"
                       "Contact Name=BILLINGOFFICE_ADMINCONTACT|Business#=BILLINGOFFICE_BUSINESSNUMBER"},
    {"Service Office", "Name=SERVICEOFFICE_NAME|Street=SERVICEOFFICE_STREET|City=SERVICEOFFICE_CITY|"
                       "Zip Code=SERVICEOFFICE_POSTALCODE:z|State=SERVICEOFFICE_REGION|Country=SERVICEOFFICE_COUNTRY|"
                       "Phone=SERVICEOFFICE_PHONE:p|Fax=SERVICEOFFICE_FAX:p|Email=SERVICEOFFICE_EMAIL|"
                       "Contact Name=SERVICEOFFICE_ADMINCONTACT|Business#=SERVICEOFFICE_BUSINESSNUMBER"},
    {nullptr, "Referral Date=REFERRAL_DATE|Injury Date=INJURY_DATE|Discharge Date=DISCHARGE_DATE|"
              "Contact Date=CONTACT_DATE|Assessment Date=ASSESSMENT_DATE|Last Attended Date=LAST_SERVICE_DATE|"
              "Incident#=INCIDENT_NUMBER|Incident Description=DESCRIPTION|Incident Division=DIVISION"},
    {"Primary Payor", "Company Name=PRIMARY_INSURER_NAME|Street=PRIMARY_INSURER_STREET|City=PRIMARY_INSURER_CITY|"
                      "Zip Code=PRIMARY_INSURER_POSTALCODE:z|State=PRIMARY_INSURER_REGION|Phone=PRIMARY_INSURER_PHONE:p|"
                      "Fax=PRIMARY_INSURER_FAX:p"},
    {"Primary Payor Policy Holder",
     "Name=PRIMARY_POLICYHOLDER_NAME|First Name=PRIMARY_POLICYHOLDER_FIRSTNAME|Last Name=PRIMARY_POLICYHOLDER_LASTNAME|"
     "Street=PRIMARY_POLICYHOLDER_STREET|City=PRIMARY_POLICYHOLDER_CITY|Zip Code=PRIMARY_POLICYHOLDER_POSTALCODE:z|"
     "State=PRIMARY_POLICYHOLDER_REGION|Home Phone=PRIMARY_POLICYHOLDER_HOMEPHONE:p|"
     "Work Phone=PRIMARY_POLICYHOLDER_WORKPHONE:p|Birth Date=PRIMARY_POLICYHOLDER_BIRTHDATE"},
    {"Primary Payor Policy", "Number=POLICY_NUMBER|ID#=ID_NUMBER|Group#=GROUP_NUMBER|Claim#=CLAIM_NUMBER"},
    {"Secondary Payor", "Company Name=SECONDRY_INSURER_NAME|Street=SECONDRY_INSURER_STREET|City=SECONDRY_INSURER_CITY|"
                        "Zip Code=SECONDRY_INSURER_POSTALCODE:z|State=SECONDRY_INSURER_REGION|"
                        "Phone=SECONDRY_INSURER_PHONE:p|Fax=SECONDRY_INSURER_FAX:p"},
    {"Secondary Payor Policy Holder",
     "Name=SECONDRY_POLICYHOLDER_NAME|First Name=SECONDRY_POLICYHOLDER_FIRSTNAME|Last Name=SECONDRY_POLICYHOLDER_LASTNAME|"
     "Street=SECONDRY_POLICYHOLDER_STREET|City=SECONDRY_POLICYHOLDER_CITY|Zip Code=SECONDRY_POLICYHOLDER_POSTCODE:z|"
     "State=SECONDRY_POLICYHOLDER_REGION|Home Phone=SECONDRY_POLICYHOLDER_HOMEPHONE:p|"
     "Work Phone=SECONDRY_POLICYHOLDER_WORKPHONE:p|Birth Date=SECONDRY_POLICYHOLDER_BIRTHDATE"},
    {"Secondary Payor Policy",
     "Number=SECONDRY_POLICY_NUMBER|ID#=SECONDRY_ID_NUMBER|Group#=SECONDRY_GROUP_NUMBER|Claim#=SECONDRY_CLAIM_NUMBER"},
    {nullptr, "First Appointment Date=FIRST_APPOINTMENT_DATE|Last Appointment Date=LAST_APPOINTMENT_DATE|"
              "Next Appointment Date=NEXT_APPOINTMENT_DATE|# of completed/attended visits to-date=ATTEND_APPOINTMENTS|"
              "# of cancelled visits to-date=CANCEL_APPOINTMENTS|# of no shows to-date=NOSHOW_APPOINTMENTS|"
              "# of future appointments booked=FUTURE_APPOINTMENTS|First Progress Note Subjective=FIRST_SUBJECTIVE|"
              "First Progress Note Objective=FIRST_OBJECTIVE|First Progress Note Assessment=FIRST_ASSESSMENT|"
              "First Progress Note Plan=FIRST_PLANNOTE|Last Progress Note Subjective=LAST_SUBJECTIVE|"
              "Last Progress Note Objective=LAST_OBJECTIVE|Last Progress Note Assessment=LAST_ASSESSMENT|"
              "Last Progress Note Plan=LAST_PLANNOTE"},
};

// Gives 1st, 2nd and 3rd, and "th" for other numbers. That fits the numbers asked for here, which
// end at 20, with 11, 12 and 13 rightly taking "th". The range test also keeps the array index
// within bounds.
QString Ordinal(int N)
{
    static const char *const suffixes[] = {"th", "st", "nd", "rd"};
    return QString::number(N) + QLatin1String(N >= 1 && N <= 3 ? suffixes[N] : suffixes[0]);
}

// Turns the table into pairs of caption and expression. Under "Client", the item "Zip
// Code=POSTAL_CODE:z" becomes the caption "Client Zip Code" with the value
// "#FormatPostalCode(INCIDENT.POSTAL_CODE)", while "City=CITY" becomes "Client City" with
// "INCIDENT.CITY".
void AddIncidentFields(TKalmoraWordChoices &AList)
{
    for (const TFieldGroup &group : IncidentFields)
        for (const QString &item : QString::fromLatin1(group.Items).split(QLatin1Char('|'))) {
            const QString caption = item.section(QLatin1Char('='), 0, 0);
            // The prefix is added before the ending is looked at, so a formatting call wraps the
            // full name, dataset included. The two characters of the ending are then chopped off.
            QString field = QStringLiteral("INCIDENT.") + item.section(QLatin1Char('='), 1);
            if (field.endsWith(QLatin1String(":p")))
                field = QStringLiteral("#FormatPhoneNumber(") + field.chopped(2) + QLatin1Char(')');
            else if (field.endsWith(QLatin1String(":z")))
                field = QStringLiteral("#FormatPostalCode(") + field.chopped(2) + QLatin1Char(')');
            // Items of a group without a name keep their own caption, as "Referral Date" does.
            AList << std::pair{group.Group ? QLatin1String(group.Group) + QLatin1Char(' ') + caption : caption, field};
        }
}

// Numbered rows of a list dataset: for each row, each (caption, field) pair.
void AddNumbered(TKalmoraWordChoices &AList, int ACount, const char *ADataSet,
                 std::initializer_list<std::pair<const char *, const char *>> AItems)
{
    // Counts from 1, and the row is the outer loop, so the fields of one row stay together in the
    // list. For row 2 of INCIDENT_DIAGNOSIS the pair "Diagnosis Code" and "CODE" gives the caption
    // "2nd Diagnosis Code" and the value "INCIDENT_DIAGNOSIS.CODE(2)". The number fills %3 in a
    // second arg call, because the call that takes several arguments accepts strings only.
    for (int n = 1; n <= ACount; ++n)
        for (const auto &[caption, field] : AItems)
            AList << std::pair{Ordinal(n) + QLatin1Char(' ') + QLatin1String(caption),
                               QStringLiteral("%1.%2(%3)").arg(QLatin1String(ADataSet), QLatin1String(field)).arg(n)};
}

// The bookmark grid's drop-down columns: an editor while a cell is edited,
// the chosen item's caption shown and its value kept (Qt::UserRole).
class TChoiceDelegate : public QStyledItemDelegate
{
public:
    // Keeps a reference to AChoices, so the list must outlive the delegate. A width of 0 leaves
    // the drop-down at its normal size.
    TChoiceDelegate(const TKalmoraWordChoices &AChoices, int AWidth, QObject *AParent)
        : QStyledItemDelegate(AParent), FChoices(AChoices), FWidth(AWidth)
    {
    }
    // Builds a fresh combo box whenever a cell is opened for editing. The view then calls
    // setEditorData to select the present value and setModelData to store the new one.
    QWidget *createEditor(QWidget *AParent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *box = new QComboBox(AParent);
        // The blank entry at index 0 is how a user clears a cell; both methods below rely on that
        // position.
        box->addItem(QString(), QString());
        for (const auto &[caption, value] : FChoices)
            box->addItem(caption, value);
        box->setMaxVisibleItems(20);
        // Widens the drop-down list alone, so long captions can be read although the cell is
        // narrower.
        if (FWidth > 0)
            box->view()->setMinimumWidth(FWidth);
        return box;
    }
    void setEditorData(QWidget *AEditor, const QModelIndex &AIndex) const override
    {
        auto *box = static_cast<QComboBox *>(AEditor);
        // Looks the cell up by its value, not by its caption. An empty cell finds the blank entry,
        // and a value that is not in the list gives -1, which is raised to 0 and so also starts at
        // the blank entry.
        box->setCurrentIndex(std::max(0, box->findData(AIndex.data(Qt::UserRole).toString())));
    }
    void setModelData(QWidget *AEditor, QAbstractItemModel *AModel, const QModelIndex &AIndex) const override
    {
        auto *box = static_cast<QComboBox *>(AEditor);
        // Writes the value that Mapping reads later; the caption in the next step is for the eye
        // alone. Both must change together, or the grid would show one choice and save another.
        AModel->setData(AIndex, box->currentData().toString(), Qt::UserRole);
        AModel->setData(AIndex, box->currentIndex() > 0 ? box->currentText() : QString(), Qt::DisplayRole);
    }

private:
    // Refers to one of the function-local static lists below, which live until the program ends.
    const TKalmoraWordChoices &FChoices;
    int FWidth;
};

// Finds the caption by comparing values from the top, so the first match wins. An expression that
// is not in the list is returned as it stands, so the user still sees what the template holds.
QString CaptionOf(const TKalmoraWordChoices &AChoices, const QString &AValue)
{
    for (const auto &[caption, value] : AChoices)
        if (value == AValue)
            return caption;
    return AValue;
}

} // namespace KalmoraWordImportWizardDialogModuleLocal

// The values start with "@", and DecodeName recognises a function by that sign, so a new entry
// needs it too. The list is created on the first call, and the same object is returned from then
// on, which is what lets the delegates hold a reference.
const TKalmoraWordChoices &WordTemplateFunctions()
{
    static const TKalmoraWordChoices functions{
        {QStringLiteral("YearOf"), QStringLiteral("@YearOf")},         {QStringLiteral("MonthOf"), QStringLiteral("@MonthOf")},
        {QStringLiteral("DayOf"), QStringLiteral("@DayOf")},           {QStringLiteral("UpperCase"), QStringLiteral("@UpperCase")},
        {QStringLiteral("LowerCase"), QStringLiteral("@LowerCase")},   {QStringLiteral("MM/DD/YYYY"), QStringLiteral("@MMDDYYYY")},
        {QStringLiteral("DD/MM/YYYY"), QStringLiteral("@DDMMYYYY")},   {QStringLiteral("YYYY/MM/DD"), QStringLiteral("@YYYYMMDD")},
    };
    return functions;
}

const TKalmoraWordChoices &WordTemplateFields()
{
    using namespace KalmoraWordImportWizardDialogModuleLocal;
    // The function literal runs once, on the first call, and its result stays constant afterwards.
    static const TKalmoraWordChoices fields = [] {
        TKalmoraWordChoices list;
        AddIncidentFields(list);
        // The counts set how many rows of each list a template can refer to. Together these three
        // calls add 94 entries: 4 times 2, 3 times 2 and 20 times 4.
        AddNumbered(list, 4, "INCIDENT_DIAGNOSIS", {{"Diagnosis Code", "CODE"}, {"Diagnosis Description", "DESCRIPTION"}});
        AddNumbered(list, 3, "INCIDENT_BODYPARTS", {{"Body Parts Code", "CODE"}, {"Body Parts Description", "DESCRIPTION"}});
        AddNumbered(list, 20, "INCIDENT_GOALS",
                    {{"Goal Description", "DESCRIPTION"}, {"Goal Met", "MET"}, {"Goal Met Date", "MET_DATE"}, {"Goal Term", "GOAL_TERM"}});
        for (auto &[caption, field] : list)
            if (field == QLatin1String("INCIDENT_GOALS.DESCRIPTION(12)"))
                caption = QStringLiteral("12h Goal Description");
        // These two values name no dataset, unlike the other entries.
        list << std::pair{QStringLiteral("Current Date"), QStringLiteral("CurrentDate")}
             << std::pair{QStringLiteral("Current Time"), QStringLiteral("CurrentTime")};
        return list;
    }();
    return fields;
}

// ------------------------------------------------------------------- form

TKalmoraWordImportWizardDialogModuleForm::TKalmoraWordImportWizardDialogModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraWordImportWizardDialogModuleForm"));
    setWindowTitle(QStringLiteral("Import Word Template"));
    // The wizard's pages carry their own titles: the dialog's title strip stays hidden.
    if (TitleBar)
        TitleBar->hide();
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    Wizard = new TKWizard(this);
    Wizard->setObjectName(QStringLiteral("Wizard"));
    root->addWidget(Wizard);
    Wizard->ButtonStart().SetCaption(QStringLiteral("To Start Page"));
    Wizard->ButtonLast().SetCaption(QStringLiteral("To Last Page"));
    Wizard->ButtonBack().SetCaption(QStringLiteral("< Back"));
    Wizard->ButtonNext().SetCaption(QStringLiteral("Next >"));
    Wizard->ButtonFinish().SetCaption(QStringLiteral("Import"));
    Wizard->ButtonCancel().SetCaption(QStringLiteral("Cancel"));
    Wizard->ButtonHelp().SetCaption(QStringLiteral("Help"));
    // Both pages must exist before Loaded is called on the wizard.
    BuildSelectFilePage();
    BuildFieldsPage();
    Wizard->Loaded();
    resize(640, 460);
}

// Builds the page for the file and its menu caption. Its events lead to ChooseFile for the button
// in the file field, to CheckSelectFile for Next and to CloseWith for Cancel.
void TKalmoraWordImportWizardDialogModuleForm::BuildSelectFilePage()
{
    tshSelectFile = new TKWizardCustomPage(Wizard);
    tshSelectFile->setObjectName(QStringLiteral("tshSelectFile"));
    tshSelectFile->Header().Title().SetText(QStringLiteral("Select Word Document"));
    tshSelectFile->Header().Subtitle().SetText(
        QStringLiteral("Please select a MS Word Document that you want to import into Kalmora System."));
    tshSelectFile->SetVisibleButtons({TKWizardButtonKind::bkNext, TKWizardButtonKind::bkCancel});
    auto *grid = new QGridLayout(tshSelectFile);
    // The top margin includes the header's height, so that the controls begin 16 pixels below it.
    grid->setContentsMargins(24, tshSelectFile->Header().Height() + 16, 24, 16);
    edtFileName = new TKButtonEdit(tshSelectFile);
    edtFileName->setObjectName(QStringLiteral("edtFileName"));
    edtFileName->OnButtonClick = [this](QObject *) { ChooseFile(); };
    edtMenuCaption = new QLineEdit(tshSelectFile);
    edtMenuCaption->setObjectName(QStringLiteral("edtMenuCaption"));
    edtMenuCaption->setMaxLength(128);
    // Counts grid rows as they are filled: the two fields take rows 0 and 1, the note takes row 2,
    // and the empty row 3 gets the stretch that pushes everything up.
    int row = 0;
    for (const auto &[caption, control] : {std::pair<const char *, QWidget *>{" MS Word File", edtFileName},
                                           std::pair<const char *, QWidget *>{" Menu Caption", edtMenuCaption}}) {
        auto *label = new TKControlLabel(tshSelectFile);
        label->SetCaption(QLatin1String(caption));
        label->SetFocusControl(control);
        grid->addWidget(label, row, 0);
        grid->addWidget(control, row++, 1);
    }
    auto *note = new QLabel(QStringLiteral("NOTE: The menu caption will be displayed under \"Documents\" main menu in "
                                           "Kalmora System for launching this document."),
                            tshSelectFile);
    note->setObjectName(QStringLiteral("lblNote"));
    note->setWordWrap(true);
    grid->addWidget(note, row++, 1);
    grid->setRowStretch(row, 1);
    // A hint about a missing value would be out of date once the text changes, so editing either
    // field hides it.
    edtFileName->OnChange = [this](QObject *) { FHint.Hide(); };
    connect(edtMenuCaption, &QLineEdit::textChanged, this, [this] { FHint.Hide(); });
    // The flag has the opposite sense of the check: true keeps the wizard on this page.
    tshSelectFile->OnNextButtonClick = [this](QObject *, bool &AStop) { AStop = !CheckSelectFile(); };
    tshSelectFile->OnCancelButtonClick = [this](QObject *, bool &) { CloseWith(mrCancel); };
}

// Builds the bookmark grid with no rows; LoadDocument adds them when a file is read. Column 0
// holds the bookmark's name, column 1 the function and column 2 the field, and SetRow and Mapping
// count on these positions.
void TKalmoraWordImportWizardDialogModuleForm::BuildFieldsPage()
{
    using namespace KalmoraWordImportWizardDialogModuleLocal;
    tshFields = new TKWizardCustomPage(Wizard);
    tshFields->setObjectName(QStringLiteral("tshFields"));
    tshFields->Header().Title().SetText(QStringLiteral("Setup Kalmora Fields"));
    tshFields->Header().Subtitle().SetText(
        QStringLiteral("Please setup each word bookmark you would like to replace with Kalmora field, you may leave it "
                       "blank if you don't want to"));
    tshFields->SetVisibleButtons({TKWizardButtonKind::bkBack, TKWizardButtonKind::bkFinish, TKWizardButtonKind::bkCancel});
    auto *layout = new QVBoxLayout(tshFields);
    layout->setContentsMargins(8, tshFields->Header().Height() + 8, 8, 8);
    grdBookmarks = new QTableWidget(0, 3, tshFields);
    grdBookmarks->setObjectName(QStringLiteral("grdBookmarks"));
    grdBookmarks->setHorizontalHeaderLabels(
        {QStringLiteral("Bookmarks"), QStringLiteral("Kalmora Function"), QStringLiteral("Kalmora Field")});
    grdBookmarks->setAccessibleName(QStringLiteral("Bookmarks"));
    grdBookmarks->horizontalHeader()->setStretchLastSection(true);
    grdBookmarks->verticalHeader()->hide();
    grdBookmarks->setColumnWidth(0, 180);
    grdBookmarks->setColumnWidth(1, 140);
    // The grid is made the delegates' parent because a Qt view does not take ownership of a
    // delegate set for a column.
    grdBookmarks->setItemDelegateForColumn(1, new TChoiceDelegate(WordTemplateFunctions(), 0, grdBookmarks));
    grdBookmarks->setItemDelegateForColumn(2, new TChoiceDelegate(WordTemplateFields(), 200, grdBookmarks));
    layout->addWidget(grdBookmarks);
    // The stop flag is not used, because Import closes the window itself or leaves it open after
    // an error.
    tshFields->OnFinishButtonClick = [this](QObject *, bool &) { Import(); };
    tshFields->OnCancelButtonClick = [this](QObject *, bool &) { CloseWith(mrCancel); };
}

void TKalmoraWordImportWizardDialogModuleForm::CloseWith(int AResult)
{
    // Set before hiding, so the result is already in place when the window goes away.
    setProperty("ModalResult", AResult);
    hide();
}

// Splits an expression into function and field. "@UpperCase(INCIDENT.CITY)" has its parenthesis at
// index 10 and 25 characters, so the field is the 13 characters from index 11, "INCIDENT.CITY".
void TKalmoraWordImportWizardDialogModuleForm::DecodeName(const QString &AExpression, QString &AFuncName, QString &AFieldName)
{
    AFuncName.clear();
    // Stands as the answer unless a function is found. "#FormatPhoneNumber(INCIDENT.HOME_PHONE)"
    // has a parenthesis but no leading "@", so the whole of it is one field, just as it is in the
    // choice list.
    AFieldName = AExpression;
    const qsizetype open = AExpression.indexOf(QLatin1Char('('));
    if (!AExpression.startsWith(QLatin1Char('@')) || open < 0)
        return;
    AFuncName = AExpression.left(open);
    // Cuts at the first opening parenthesis and drops just the final character, which is taken to
    // be the closing one. A formatting call inside a function therefore keeps its own pair.
    AFieldName = AExpression.mid(open + 1, AExpression.size() - open - 2);
}

// The reverse of DecodeName. Without a function the field stands alone; a function without a field
// gives an empty pair of parentheses, which DecodeName splits into the same two parts again.
QString TKalmoraWordImportWizardDialogModuleForm::EncodeName(const QString &AFuncName, const QString &AFieldName)
{
    return AFuncName.isEmpty() ? AFieldName : AFuncName + QLatin1Char('(') + AFieldName + QLatin1Char(')');
}

void TKalmoraWordImportWizardDialogModuleForm::ChooseFile()
{
    const QString folder = GetTemplatesFolder();
    // Starts in the templates folder when no file has been entered and that folder exists;
    // otherwise the text of the file field is the starting point, even if it is empty.
    const QString start = edtFileName->Text().isEmpty() && QFileInfo(folder).isDir() ? folder : edtFileName->Text();
    const QString chosen = KalmoraDocumentFileChooser()(this, start, QStringLiteral("Microsoft Word (*.doc *.docx)"));
    // An empty answer means that no file was chosen, and the page stays as it was.
    if (chosen.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Next and Cancel are disabled while the document is read, so the page cannot be left halfway
    // through.
    Wizard->ButtonControl(TKWizardButtonKind::bkNext)->setEnabled(false);
    Wizard->ButtonControl(TKWizardButtonKind::bkCancel)->setEnabled(false);
    // Runs on each way out of the method. UpdateButtons is left to set the buttons again, so their
    // state need not be remembered here.
    const TFinally restore([this] {
        QApplication::restoreOverrideCursor();
        Wizard->UpdateButtons();
    });
    edtFileName->SetText(chosen);
    try {
        LoadDocument(chosen);
    } catch (const std::exception &e) {
        if (KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(mtError, QStringLiteral("Import Word Template"), ExceptionMessage(e), QString());
    }
}

// Reads a template's bookmarks and present mapping into the grid and its caption into the first
// page. Errors pass on to the callers, ChooseFile and CheckSelectFile, which both show them.
void TKalmoraWordImportWizardDialogModuleForm::LoadDocument(const QString &AFileName)
{
    // ChooseFile loads the document and Next asks for it again through CheckSelectFile. Without
    // this test the second call would throw away a caption the user has typed, and after a step
    // back also the choices made in the grid.
    if (AFileName == FFileName)
        return;
    FFileName = AFileName;
    grdBookmarks->setRowCount(0);
    QString caption;
    const QStringList lines = VarToLines(LoadWordTemplate(this, AFileName, caption));
    edtMenuCaption->setText(caption);
    for (const QString &line : lines) {
        const int row = grdBookmarks->rowCount();
        grdBookmarks->insertRow(row);
        // The lines have the form "bookmark=expression", and the name ends at the first equals
        // sign.
        auto *name = new QTableWidgetItem(line.section(QLatin1Char('='), 0, 0));
        // Names must stay as the document has them, since Mapping reads them back from this cell.
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        grdBookmarks->setItem(row, 0, name);
        // A new row in a QTableWidget has no items, and SetRow and Mapping use the result of
        // item() without a null test, so these cells are created empty.
        grdBookmarks->setItem(row, 1, new QTableWidgetItem);
        grdBookmarks->setItem(row, 2, new QTableWidgetItem);
        QString func, field;
        DecodeName(line.mid(line.indexOf(QLatin1Char('=')) + 1), func, field);
        SetRow(row, func, field);
    }
}

// Fills a row the same way the delegate does, with the value under Qt::UserRole and its caption
// for display. Each column looks in its own list, so "@UpperCase" shows as "UpperCase" and
// "INCIDENT.CITY" as "Client City".
void TKalmoraWordImportWizardDialogModuleForm::SetRow(int ARow, const QString &AFuncName, const QString &AFieldName)
{
    using namespace KalmoraWordImportWizardDialogModuleLocal;
    const std::pair<int, const TKalmoraWordChoices *> columns[] = {{1, &WordTemplateFunctions()}, {2, &WordTemplateFields()}};
    for (const auto &[column, choices] : columns) {
        const QString value = column == 1 ? AFuncName : AFieldName;
        QTableWidgetItem *item = grdBookmarks->item(ARow, column);
        item->setData(Qt::UserRole, value);
        // An empty value shows as an empty cell, like the blank entry of the drop-down.
        item->setData(Qt::DisplayRole, value.isEmpty() ? QString() : CaptionOf(*choices, value));
    }
}

// Runs when Next is clicked and answers whether the wizard may go on. The first problem found is
// shown and ends the check.
bool TKalmoraWordImportWizardDialogModuleForm::CheckSelectFile()
{
    const QString file = edtFileName->Text().trimmed();
    if (file.isEmpty()) {
        FHint.Show(edtFileName, QStringLiteral("File is missing."));
        return false;
    }
    if (!QFileInfo::exists(file)) {
        FHint.Show(edtFileName, QStringLiteral("File does not exist."));
        return false;
    }
    try {
        // Needed for a path typed by hand, which has not gone through ChooseFile; for a file
        // already loaded it returns at once.
        LoadDocument(file);
    } catch (const std::exception &e) {
        if (KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(mtError, QStringLiteral("Import Word Template"), ExceptionMessage(e), QString());
        return false;
    }
    // Checked after loading, because LoadDocument puts the template's own caption into this field.
    if (edtMenuCaption->text().trimmed().isEmpty()) {
        FHint.Show(edtMenuCaption, QStringLiteral("Menu caption is missing."));
        return false;
    }
    return true;
}

// Writes the grid back in the form that LoadDocument reads. A row with "UpperCase" and "Client
// City" for the bookmark Town gives "Town=@UpperCase(INCIDENT.CITY)". Rows left blank are kept, as
// "Town=".
QStringList TKalmoraWordImportWizardDialogModuleForm::Mapping() const
{
    QStringList lines;
    for (int row = 0; row < grdBookmarks->rowCount(); ++row)
        lines << grdBookmarks->item(row, 0)->text() + QLatin1Char('=')
                     + EncodeName(grdBookmarks->item(row, 1)->data(Qt::UserRole).toString(),
                                  grdBookmarks->item(row, 2)->data(Qt::UserRole).toString());
    return lines;
}

void TKalmoraWordImportWizardDialogModuleForm::Import()
{
    const QStringList lines = Mapping();
    // A document without bookmarks has nothing to describe, so no descriptor is written and the
    // wizard still closes with mrOk.
    if (!lines.isEmpty()) {
        try {
            // Uses the file that was loaded, not the text of the file field, so the descriptor
            // belongs to the document the rows came from.
            WriteTemplateDescriptor(FFileName, edtMenuCaption->text().trimmed(), lines);
        } catch (const std::exception &e) {
            if (KalmoraCustomResources)
                KalmoraCustomResources->ShowMessage(mtError, QStringLiteral("Import Word Template"), ExceptionMessage(e), QString());
            // After an error the wizard stays open with the choices intact, so the user can try
            // again or cancel.
            return;
        }
    }
    CloseWith(mrOk);
}
