/*
 * Builds the date row and an empty options group on the General page of a trend dialog, then turns
 * the chosen month and year into values for the report. A derived dialog runs the constructor,
 * adds rows to ShowGrid, calls AddDivisionAndLocation, and calls FillDateAndPlaces last, because
 * that step uses the two lists without a null check. Edits to the month, year, division or
 * location all end in UpdatePrintStyle. Month and Year supply fallbacks for unusable input, and
 * the date window, description and column titles are built on them.
 */
#include "Classic/KalmoraTrendReportDialog.h"

#include "Kalmora.Resources.Core.h"
#include "Classic/Report.ClassicOptions.h"
#include "Shell/KalmoraResources.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

TKalmoraTrendReportDialog::TKalmoraTrendReportDialog(QObject *AOwner, QWidget *AParent, const QString &AFromCaption)
    : TKalmoraReportDialog(AOwner, AParent)
{
    auto *range = new QGroupBox(QStringLiteral("Report Date Range "), tabGeneral);
    RangeGrid = new QGridLayout(range);
    cbxMonth = new QComboBox(range);
    cbxMonth->setObjectName(QStringLiteral("cbxMonth"));
    edtYear = new QLineEdit(range);
    edtYear->setObjectName(QStringLiteral("edtYear"));
    edtYear->setAlignment(Qt::AlignCenter);
    KalmoraClassicOptions::AcceptCountOnly(edtYear, 5);
    edtYear->setAccessibleName(QStringLiteral("Year"));
    btnMinusYear = new QPushButton(QStringLiteral("-"), range);
    btnMinusYear->setObjectName(QStringLiteral("btnMinusYear"));
    btnAddYear = new QPushButton(QStringLiteral("+"), range);
    btnAddYear->setObjectName(QStringLiteral("btnAddYear"));
    auto *caption = new QLabel(AFromCaption, range);
    caption->setBuddy(cbxMonth);
    auto *row = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{cbxMonth, btnMinusYear, edtYear, btnAddYear})
        row->addWidget(w);
    RangeGrid->addWidget(caption, 0, 0);
    // The row of month and year controls spans columns 1 to 3, which matches the four-column
    // layout that the KalmoraClassicOptions helpers use for rows added below it.
    RangeGrid->addLayout(row, 0, 1, 1, 3);
    GeneralLayout->addWidget(range);

    auto *show = new QGroupBox(QStringLiteral("Show Options "), tabGeneral);
    ShowGrid = new QGridLayout(show);
    GeneralLayout->addWidget(show);

    // StepYear changes the text of edtYear, so a click reaches UpdatePrintStyle through the
    // textChanged connection below and needs no call of its own.
    connect(btnAddYear, &QPushButton::clicked, this, [this] { KalmoraClassicOptions::StepYear(edtYear, 1); });
    connect(btnMinusYear, &QPushButton::clicked, this, [this] { KalmoraClassicOptions::StepYear(edtYear, -1); });
    connect(edtYear, &QLineEdit::textChanged, this, [this] { UpdatePrintStyle(); });
    connect(cbxMonth, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { UpdatePrintStyle(); });
}

void TKalmoraTrendReportDialog::AddDivisionAndLocation()
{
    cbxDivision = KalmoraClassicOptions::AddCombo(ShowGrid, QStringLiteral("  Division"), "cbxDivision");
    cbxLocation = KalmoraClassicOptions::AddCombo(ShowGrid, QStringLiteral("  Location"), "cbxLocation");
    TKalmoraGlobalSettings *global = GlobalSettings();
    // Without global settings the list stays disabled, as with a single site.
    cbxLocation->setEnabled(global && global->AllowMultipleSites());
    for (QComboBox *c : {cbxDivision, cbxLocation})
        connect(c, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { UpdatePrintStyle(); });
}

void TKalmoraTrendReportDialog::FillDateAndPlaces()
{
    // The blockers last until the method returns, so filling the lists does not run
    // UpdatePrintStyle through these signals. The caller has to refresh the print state
    // afterwards.
    const QSignalBlocker quietMonth(cbxMonth), quietYear(edtYear), quietDivision(cbxDivision),
        quietLocation(cbxLocation);
    FillOptionList(cbxMonth, KalmoraMonthItems());
    cbxMonth->setCurrentIndex(0);
    edtYear->setText(QString::number(QDate::currentDate().year()));
    FillOptionList(cbxDivision, CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("Description"),
                                         {QStringLiteral("DIVISION"), -1}));
    AddItemAllToOptionList(cbxDivision, QStringLiteral("All Divisions"), true);
    // The enabled state set in AddDivisionAndLocation is passed on as the several-sites flag,
    // because FillLocations sets that state again.
    KalmoraClassicOptions::FillLocations(this, cbxLocation, cbxLocation->isEnabled());
}

int TKalmoraTrendReportDialog::Month() const
{
    bool number = false;
    // With no entry chosen the data is an invalid variant, its text is empty and the conversion
    // fails, which gives January.
    const int month = cbxMonth->currentData().toString().toInt(&number);
    return number && month >= 1 && month <= 12 ? month : 1;
}

int TKalmoraTrendReportDialog::Year() const
{
    bool number = false;
    const int year = edtYear->text().trimmed().toInt(&number);
    return number ? year : QDate::currentDate().year();
}

// A year that is no number runs the current one (Year).
bool TKalmoraTrendReportDialog::MonthAndYearGiven() const
{
    return cbxMonth->currentIndex() >= 0 && !edtYear->text().trimmed().isEmpty();
}

QString TKalmoraTrendReportDialog::DateDesc() const
{
    // Year() is used instead of the typed text, so a blank year shows the year the report really
    // covers.
    return cbxMonth->currentText() + QStringLiteral(", ") + QString::number(Year());
}

QString TKalmoraTrendReportDialog::ReportHeader() const
{
    QStringList names;
    // TwelveMonthHeader looks names up by position, with January at 0, so cbxMonth must hold the
    // months in calendar order and no extra item in front.
    for (int i = 0; i < cbxMonth->count(); ++i)
        names << cbxMonth->itemText(i);
    return KalmoraClassicOptions::TwelveMonthHeader(names, Month(), Year());
}
