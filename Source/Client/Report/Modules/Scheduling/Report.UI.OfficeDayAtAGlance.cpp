/*
 * Creates the option controls, gives them their starting values and copies the user's choices into
 * the report object. The constructor builds the page, KCustomModuleFormViewInitialize later sets
 * the date and loads the locations, and ApplyOptions checks the input before it writes to the
 * report and passes control to the base form. The widget pointers filled in by the Build methods
 * are the state these steps share, so the page has to be built before anything else touches a
 * control.
 */
#include "Modules/Scheduling/Report.UI.OfficeDayAtAGlance.h"

#include "Calendar/OrbelCalendars.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Kit/Report.UI.Controls.h"
#include "Modules/Scheduling/Report.OfficeDayAtAGlance.h"
#include "Shell/KalmoraModule.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ReportUIOfficeDayAtAGlanceLocal {

// Does its work through its constructor, which runs during static initialisation. Nothing here
// refers to it by name, yet it must stay.
const TKalmoraModuleRegistrar<TKalmoraOfficeDayAtAGlanceReportModule> Registrar;

} // namespace ReportUIOfficeDayAtAGlanceLocal

TKalmoraOfficeDayAtAGlanceReportModuleForm::TKalmoraOfficeDayAtAGlanceReportModuleForm(QObject *AOwner,
                                                                                       QWidget *AParent)
    : TKalmoraReportOptionDialogModuleForm(AOwner, AParent)
{
    // The code must match the "M_421" given to the module template in the header, or the window
    // shows another module's caption.
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"M_421").OptionsCaption));
    BuildGeneralPage();
    // Must follow BuildGeneralPage, because cbxLocation is created in BuildShowGroup.
    ApplySiteSwitch(cbxLocation);
}

TKalmoraReportClass TKalmoraOfficeDayAtAGlanceReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraOfficeDayAtAGlanceReport>;
}

void TKalmoraOfficeDayAtAGlanceReportModuleForm::BuildGeneralPage()
{
    using namespace ReportUIOfficeDayAtAGlanceLocal;
    // A braced list is evaluated from left to right, so the groups are created in the order
    // written.
    tshGeneral = KalmoraReportControls::AddGeneralPage(pgcOptions, {BuildDateGroup(), BuildResourceGroup(), BuildShowGroup()});
}

QWidget *TKalmoraOfficeDayAtAGlanceReportModuleForm::BuildDateGroup()
{
    using namespace ReportUIOfficeDayAtAGlanceLocal;
    auto *group = new QGroupBox(QStringLiteral("Report Date "));
    auto *row = new QHBoxLayout(group);
    edtProduceDate = Named(new TKCalendarEdit(group), "edtProduceDate");
    row->addWidget(KalmoraReportControls::CaptionFor(edtProduceDate, QStringLiteral("  Produce for")));
    row->addWidget(edtProduceDate, 1);
    return group;
}

// The buttons and boxes start without a parent. Adding them to the group's layout makes the group
// their parent, which owns them and lets Qt treat the three radio buttons as one exclusive set.
QWidget *TKalmoraOfficeDayAtAGlanceReportModuleForm::BuildResourceGroup()
{
    using namespace ReportUIOfficeDayAtAGlanceLocal;
    // A doubled ampersand shows as one; a single one would be taken as a shortcut mark.
    auto *group = new QGroupBox(QStringLiteral("Incident && Resource Information "));
    auto *grid = new QGridLayout(group);
    rbxShowProviders = Named(new QRadioButton(QStringLiteral(" Show Providers")), "rbxShowProviders");
    chkSuppressIncidentInfo =
        Named(new QCheckBox(QStringLiteral(" Suppress incident information")), "chkSuppressIncidentInfo");
    rbxShowRooms = Named(new QRadioButton(QStringLiteral(" Show Rooms")), "rbxShowRooms");
    rbxShowEquipment = Named(new QRadioButton(QStringLiteral(" Show Equipment")), "rbxShowEquipment");
    chkShowEmptyDays = Named(new QCheckBox(QStringLiteral(" Show empty days")), "chkShowEmptyDays");
    chkShowApptNote = Named(new QCheckBox(QStringLiteral(" Show appointment note")), "chkShowApptNote");
    grid->addWidget(rbxShowProviders, 0, 0);
    grid->addWidget(chkSuppressIncidentInfo, 0, 1);
    grid->addWidget(rbxShowRooms, 1, 0);
    grid->addWidget(chkShowEmptyDays, 1, 1);
    grid->addWidget(rbxShowEquipment, 2, 0);
    grid->addWidget(chkShowApptNote, 2, 1);
    // One button has to start checked, since ApplyOptions reads "neither providers nor rooms" as
    // equipment.
    rbxShowProviders->setChecked(true);
    return group;
}

QWidget *TKalmoraOfficeDayAtAGlanceReportModuleForm::BuildShowGroup()
{
    using namespace ReportUIOfficeDayAtAGlanceLocal;
    // Kept in a member, unlike the other groups, so that the initialiser can hide it as a whole.
    grpShowOptions = Named(new QGroupBox(QStringLiteral("Show Options ")), "grpShowOptions");
    auto *row = new QHBoxLayout(grpShowOptions);
    cbxLocation = Named(new TKComboBox(grpShowOptions), "cbxLocation");
    row->addWidget(KalmoraReportControls::CaptionFor(cbxLocation, QStringLiteral("  Location")));
    row->addWidget(cbxLocation, 1);
    return grpShowOptions;
}

void TKalmoraOfficeDayAtAGlanceReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender,
                                                                                TKCustomModule *AModule)
{
    TKalmoraReportOptionDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    const TKalmoraGlobalSettings *settings = GlobalSettings();
    // Missing settings count as a single site and hide the group. The location list is still
    // filled below, because ApplyOptions reads it whether or not it is visible.
    grpShowOptions->setVisible(settings && settings->AllowMultipleSites());
    edtProduceDate->SetAsDate(QDate::currentDate());
    const TKalmoraUser *user = LoginUser();
    // Without a login user the lookup gets -1 as the user ID.
    cbxLocation->SetItems(ListLines(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("UserLocations"),
                                    {ReportModuleID(), user ? user->ID() : -1}));
    // An empty list is left without a choice. Otherwise a login location of 0 picks the first row,
    // while 7 asks for the row whose value is "7".
    if (cbxLocation->Items()->Count() > 0) {
        const int login = user ? user->LoginLocationID() : 0;
        // No fallback: a login location missing from the list leaves none chosen.
        if (login <= 0)
            cbxLocation->SetItemIndex(0);
        else
            cbxLocation->SetAsValue(QString::number(login));
    }
    // Repeated from the constructor, where the list was still empty; now it has its rows and its
    // choice.
    ApplySiteSwitch(cbxLocation);
}

bool TKalmoraOfficeDayAtAGlanceReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport,
                                                              TKalmoraReportState AState)
{
    // An invalid date is passed on as an empty value, so it is handled like a missing one. The
    // location is checked only once the date has passed, and a failure in either leaves the report
    // untouched.
    if (!CheckRequired(edtProduceDate, edtProduceDate->AsDate().isValid() ? edtProduceDate->AsValue() : QString(),
                       QStringLiteral("Produce date is missing.")) ||
        !CheckLocationRights(cbxLocation,
                             QStringLiteral("You are not allowed to access Office Day at-a-Glance report at this location.")))
        return false;
    // For a report of another class the copying is skipped, but the base form still gets its turn
    // below.
    if (auto *report = ReportOfClass<TKalmoraOfficeDayAtAGlanceReport>(AReport)) {
        report->ProduceDate = edtProduceDate->AsDate();
        report->SuppressIncidentInfo = chkSuppressIncidentInfo->isChecked();
        report->ShowEmptyDays = chkShowEmptyDays->isChecked();
        report->ShowApptNote = chkShowApptNote->isChecked();
        bool number = false;
        // The flag tells a real 0 from text that is no number, for which toInt also returns 0:
        // "12" gives 12, an empty value gives -1.
        const int location = cbxLocation->AsValue().toInt(&number);
        report->LocationID = number ? location : -1;
        report->LocationName = cbxLocation->AsText();
        // The report receives a single letter: P for providers, R for rooms, and E when neither of
        // those buttons is checked.
        report->ResourceType = rbxShowProviders->isChecked() ? QStringLiteral("P")
                               : rbxShowRooms->isChecked()   ? QStringLiteral("R")
                                                             : QStringLiteral("E");
    }
    return TKalmoraReportOptionDialogModuleForm::ApplyOptions(AReport, AState);
}
