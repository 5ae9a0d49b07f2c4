/*
 * Helpers that work on controls and records handed in by the caller and keep no state of their
 * own. The incident helpers turn a server answer into text lines, strip their markers and then
 * fill a combo or build one action per line. The record helpers write a value with change logging
 * off, and TakeServerStatus builds on WriteServerValue to settle a status the server has already
 * stored.
 */
#include "Clinical/KalmoraClinicalControls.h"

#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "KalmoraUtils.h"
#include "ListControls/OrbelComboBox.h"
#include "MemTable.h"
#include "Shell/KalmoraEmbeddedModule.h"
#include "Shell/KalmoraResources.h"
#include "StringList.h"
#include "Variants.h"

#include <QGridLayout>
#include <QVariant>
#include <QWidget>
#include <utility>

namespace KalmoraClinicalControls {

void AddCaptionRows(QGridLayout *AGrid, std::initializer_list<std::pair<const char *, QWidget *>> ARows)
{
    int row = 0;
    for (const auto &[caption, control] : ARows)
        KalmoraAddCaptionedRow(AGrid, row++, 0, QString::fromLatin1(caption), control);
}

void WarnAt(QWidget *AControl, const QString &AText)
{
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->ShowHintAt(mtWarning, AControl, nullptr, QString(), AText);
}

void WriteServerValue(TDataSet *ARecord, const QString &AField, const QString &AValue)
{
    if (!ARecord || ARecord->IsEmpty())
        return;
    auto *table = dynamic_cast<TMemTable *>(ARecord);
    // The earlier logging state is remembered and put back, so a table that was not logging does
    // not start to. A data set that is no TMemTable is written without this switch.
    const bool logging = table && table->LogChanges();
    if (table)
        table->SetLogChanges(false);
    ARecord->Edit();
    ARecord->FieldByName(AField)->SetAsString(AValue);
    ARecord->Post();
    if (table)
        table->SetLogChanges(logging);
}

void TakeServerStatus(TKDataSource *ASource, TServerStatus &AStatus)
{
    // AStatus is emptied before the checks below, so the same letter cannot be applied twice, and
    // it is also given up when ASource is null.
    const auto [field, letter] = std::exchange(AStatus, {});
    if (field.isEmpty() || !ASource)
        return;
    // The value goes into the record first; RemoveChange then takes the field off the pending
    // edits.
    WriteServerValue(ASource->DataSet(), field, letter);
    ASource->RemoveChange(field);
}

void FillIncidentCombo(TKComboBox *ABox, const QVariant &AIncidents)
{
    TStringList incidents;
    incidents.SetText(VarToStr(AIncidents));
    StripItemMarkers(incidents);
    ABox->SetItems(incidents);
    ABox->OnDrawListItem = [ABox](QObject *, QPainter &ACanvas, int AIndex, bool ASelected, QRect &ARect, int &,
                                  bool &AHandled) {
        DrawMarkedListItem(*ABox->Items(), ACanvas, ARect, ASelected, AIndex);
        AHandled = true;
    };
}

TCustomActionList *RebuildTransferActions(QObject *AOwner, TCustomActionList *&AList, const QVariant &AIncidents,
                                          std::function<bool()> AEnabled, std::function<void(int)> ATransfer)
{
    // Deletion is deferred to the event loop because this may run while an action of the old list
    // is still executing.
    if (AList)
        AList->deleteLater();
    AList = new TCustomActionList(AOwner);
    TStringList incidents;
    incidents.SetText(VarToStr(AIncidents));
    StripItemMarkers(incidents);
    for (int i = 0; i < incidents.Count(); ++i) {
        bool ok = false;
        const int id = incidents.ValueFromIndex(i).trimmed().toInt(&ok);
        const QString line = incidents.Strings(i);
        // "Left knee=12" gives the caption "Left knee" and the data 12; a line without "=" is its
        // own caption.
        const QString caption = line.contains(QLatin1Char('=')) ? incidents.Names(i) : line;
        TCustomAction *a = AList->Add(QStringLiteral("actTransfer%1").arg(i), caption);
        a->setData(ok ? id : -1);
        a->OnUpdate = [AEnabled](TCustomAction *A) { A->SetEnabled(AEnabled()); };
        a->OnExecute = [ATransfer](TCustomAction *A) { ATransfer(A->data().toInt()); };
    }
    return AList;
}

} // namespace KalmoraClinicalControls
