#include "KalmoraTimeSheetActivitiesAndGoalsDialog.h"

#include "DB.h"
#include "FieldFormat.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraSpellingDialog.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

namespace KalmoraTimeSheetActivitiesAndGoalsDialogLocal {

const QString Schedule = QStringLiteral("SERVICE_SCHEDULE");

// The IDs in one column of a dataset.
QSet<int> Ids(TDataSet &ARows, const QString &AField)
{
    QSet<int> ids;
    for (ARows.First(); !ARows.Eof(); ARows.Next())
        ids << ARows.FieldByName(AField)->AsInteger();
    return ids;
}

QString Joined(const QList<int> &AIds)
{
    QStringList parts;
    for (int id : AIds)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

} // namespace KalmoraTimeSheetActivitiesAndGoalsDialogLocal

TKalmoraTimeSheetActivitiesGoalsDialogForm::TKalmoraTimeSheetActivitiesGoalsDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraTimeSheetActivitiesGoalsDialogForm"));
    setWindowTitle(QStringLiteral("TimeSheet Activities & Goals"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    lblTitle = AddDialogTitleStrip(this, root);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(12, 6, 12, 12);
    root->addLayout(column, 1);
    // The IEP dates and the log's caption are not shown: the comment group
    // takes their place.
    const auto hiddenLabel = [&](const QString &AText, const char *AName) {
        auto *label = new QLabel(AText, this);
        label->setObjectName(QString::fromLatin1(AName));
        label->hide();
        return label;
    };
    lblIEPExpiryDate = hiddenLabel(QStringLiteral("IEP Expiry Date:  %s "), "lblIEPExpiryDate");
    lblTriennialDueDate = hiddenLabel(QStringLiteral("Triennial Due Date:  %s "), "lblTriennialDueDate");
    lblActivitiesLog = hiddenLabel(QStringLiteral("  Activities & Goals Log"), "lblActivitiesLog");
    const auto group = [&](const QString &ACaption, const char *AName, QWidget *AContent) {
        auto *box = new QGroupBox(ACaption, this);
        box->setObjectName(QString::fromLatin1(AName));
        auto *inner = new QVBoxLayout(box);
        inner->addWidget(AContent);
        column->addWidget(box, 1);
    };
    cklActivities = new QListWidget(this);
    cklActivities->setObjectName(QStringLiteral("cklActivities"));
    group(QStringLiteral("Activities"), "gbxActivities", cklActivities);
    grdIncidentGoals = new QTableWidget(0, 2, this);
    grdIncidentGoals->setObjectName(QStringLiteral("grdIncidentGoals"));
    grdIncidentGoals->setHorizontalHeaderLabels({QString(), QStringLiteral("Goal")});
    grdIncidentGoals->horizontalHeader()->setStretchLastSection(true);
    grdIncidentGoals->verticalHeader()->hide();
    grdIncidentGoals->setEditTriggers(QAbstractItemView::NoEditTriggers);
    group(QStringLiteral("Goals"), "gbxGoals", grdIncidentGoals);
    edtComments = new QPlainTextEdit(this);
    edtComments->setObjectName(QStringLiteral("edtComments"));
    group(QStringLiteral("Comment"), "gbxComment", edtComments);
    auto *clear = new QHBoxLayout;
    btnClearAll = new QPushButton(QStringLiteral("Clear All"), this);
    btnClearAll->setObjectName(QStringLiteral("btnClearAll"));
    btnSpellCheck = new QPushButton(QStringLiteral("Spell Check"), this);
    btnSpellCheck->setObjectName(QStringLiteral("btnSpellCheck"));
    btnSpellCheck->hide();
    btnSignNote = new QPushButton(QStringLiteral("Sign Note"), this);
    btnSignNote->setObjectName(QStringLiteral("btnSignNote"));
    btnSignNote->hide();
    clear->addWidget(btnSpellCheck);
    clear->addWidget(btnSignNote);
    clear->addWidget(btnClearAll);
    clear->addStretch(1);
    column->addLayout(clear);
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, column, QMargins());
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    // Cancel gives back what was opened unsaved.
    disconnect(btnCancel, nullptr, this, nullptr);
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(btnClearAll, &QPushButton::clicked, this, [this] { btnClearAllClick(); });
    resize(620, 600);
}

bool TKalmoraTimeSheetActivitiesGoalsDialogForm::Load()
{
    using namespace KalmoraTimeSheetActivitiesAndGoalsDialogLocal;
    const QStringList key{QStringLiteral("TimeSheetActivityHeaderID")};
    const QVariantList id{FTimeSheetActivityHeaderID};
    std::unique_ptr<TDataSet> chosen(OpenQuery(Schedule, QStringLiteral("TIMESHEET_ACTIVITY_DETAIL"), key, id));
    std::unique_ptr<TDataSet> goals(OpenQuery(Schedule, QStringLiteral("TIMESHEET_ACTIVITY_GOALS"), key, id));
    std::unique_ptr<TDataSet> activities(OpenQuery(Schedule, QStringLiteral("TIMESHEET_ACTIVITIES"), key, id));
    std::unique_ptr<TDataSet> incidentGoals(OpenQuery(Schedule, QStringLiteral("TIMESHEET_INCIDENTGOALS"),
                                                      {key.first(), QStringLiteral("ShowOnly")}, {id.first(), QStringLiteral("N")}));
    std::unique_ptr<TDataSet> header(OpenQuery(Schedule, QStringLiteral("TIMESHEET_ACTIVITY_HEADER"),
                                               {key.first(), QStringLiteral("Token")},
                                               {id.first(), KalmoraCustomResources ? KalmoraCustomResources->Token() : QString()}));
    if (!chosen || !goals || !activities || !incidentGoals || !header || header->IsEmpty())
        return false;
    const QSet<int> chosenActivities = Ids(*chosen, QStringLiteral("TIMESHEETACTIVITY_ID"));
    const QSet<int> chosenGoals = Ids(*goals, QStringLiteral("INCIDENTGOAL_ID"));
    for (activities->First(); !activities->Eof(); activities->Next()) {
        auto *item = new QListWidgetItem(activities->FieldByName(QStringLiteral("DESCRIPTION"))->AsString(), cklActivities);
        const int activity = activities->FieldByName(QStringLiteral("ID"))->AsInteger();
        item->setData(Qt::UserRole, activity);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(chosenActivities.contains(activity) ? Qt::Checked : Qt::Unchecked);
    }
    for (incidentGoals->First(); !incidentGoals->Eof(); incidentGoals->Next()) {
        const int goal = incidentGoals->FieldByName(QStringLiteral("ID"))->AsInteger();
        if (goal <= 0)
            continue;
        const int row = grdIncidentGoals->rowCount();
        grdIncidentGoals->insertRow(row);
        auto *check = new QTableWidgetItem;
        check->setData(Qt::UserRole, goal);
        check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        check->setCheckState(chosenGoals.contains(goal) ? Qt::Checked : Qt::Unchecked);
        grdIncidentGoals->setItem(row, 0, check);
        grdIncidentGoals->setItem(row, 1, new QTableWidgetItem(incidentGoals->FieldByName(QStringLiteral("DESCRIPTION"))->AsString()));
    }
    FIncidentID = header->FieldByName(QStringLiteral("INCIDENT_ID"))->AsInteger();
    FClientID = header->FieldByName(QStringLiteral("CLIENT_ID"))->AsInteger();
    lblTitle->setText(QStringLiteral("Timesheet Activities & Goals for %1 on %2")
                          .arg(header->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString(),
                               FieldFormat::DisplayDate(header->FieldByName(QStringLiteral("TIMESHEET_DATE"))->AsDate())));
    edtComments->setPlainText(header->FieldByName(QStringLiteral("COMMENTS"))->AsString());
    return true;
}

bool TKalmoraTimeSheetActivitiesGoalsDialogForm::Execute(int ATimeSheetActivityHeaderID, bool AReadOnly)
{
    FTimeSheetActivityHeaderID = ATimeSheetActivityHeaderID;
    FReadOnly = AReadOnly;
    btnClearAll->setEnabled(!AReadOnly);
    btnOK->setEnabled(!AReadOnly);
    if (!Load())
        return false;
    // Read-only: nothing can be ticked or typed.
    cklActivities->setEnabled(!AReadOnly);
    grdIncidentGoals->setEnabled(!AReadOnly);
    edtComments->setReadOnly(AReadOnly);
    // The comment is checked as it is typed and on request while the dialog shows.
    const TKalmoraSpellCheckScope spelling(AReadOnly ? nullptr : btnSpellCheck, {edtComments});
    if (ShowModal() != mrOk)
        return FSigned;
    CallFunc(KalmoraTimeSheetActivitiesAndGoalsDialogLocal::Schedule, QStringLiteral("UpdateTimeSheetactivitiesAndGoals"),
             {FTimeSheetActivityHeaderID, edtComments->toPlainText(), ChosenActivities(), ChosenGoals()});
    return true;
}

void TKalmoraTimeSheetActivitiesGoalsDialogForm::btnCancelClick()
{
    if (FTimeSheetActivityHeaderID > 0)
        CallFunc(KalmoraTimeSheetActivitiesAndGoalsDialogLocal::Schedule, QStringLiteral("RollbackTimeSheetActivities"),
                 {FTimeSheetActivityHeaderID});
    SetModalResult(mrCancel);
}

void TKalmoraTimeSheetActivitiesGoalsDialogForm::btnClearAllClick()
{
    for (int i = 0; i < cklActivities->count(); ++i)
        cklActivities->item(i)->setCheckState(Qt::Unchecked);
    for (int r = 0; r < grdIncidentGoals->rowCount(); ++r)
        grdIncidentGoals->item(r, 0)->setCheckState(Qt::Unchecked);
    edtComments->clear();
}

QString TKalmoraTimeSheetActivitiesGoalsDialogForm::ChosenActivities() const
{
    QList<int> ids;
    for (int i = 0; i < cklActivities->count(); ++i)
        if (cklActivities->item(i)->checkState() == Qt::Checked)
            ids << cklActivities->item(i)->data(Qt::UserRole).toInt();
    return KalmoraTimeSheetActivitiesAndGoalsDialogLocal::Joined(ids);
}

QString TKalmoraTimeSheetActivitiesGoalsDialogForm::ChosenGoals() const
{
    QList<int> ids;
    for (int r = 0; r < grdIncidentGoals->rowCount(); ++r)
        if (grdIncidentGoals->item(r, 0)->checkState() == Qt::Checked)
            ids << grdIncidentGoals->item(r, 0)->data(Qt::UserRole).toInt();
    return KalmoraTimeSheetActivitiesAndGoalsDialogLocal::Joined(ids);
}
