// Small builders the clinical screens and dialogs share: rows of captioned
// controls, the warning balloon a refusal shows at the control it is about,
// the "transfer to incident" menu, and writing what the server already holds
// into a local record.
#pragma once

#include "Shell/KalmoraFormText.h"

#include <QBoxLayout>
#include <QString>

#include <functional>
#include <initializer_list>
#include <utility>

class QGridLayout;
class QObject;
class QVariant;
class QWidget;
class TCustomActionList;
class TDataSet;
class TKComboBox;
class TKDataSource;

namespace KalmoraClinicalControls {

// Rows of a form grid from row 0: each caption in column 0, tied to its
// control in column 1.
void AddCaptionRows(QGridLayout *AGrid, std::initializer_list<std::pair<const char *, QWidget *>> ARows);

// A filter box of an option bar: its caption, then the box named AName at
// least AWidth wide, then ASpacing of room before the next.
template <class TBox>
TBox *AddCaptionedBox(QWidget *ABar, QBoxLayout *ARow, const char *AName, const QString &ACaption, int AWidth,
                      int ASpacing)
{
    auto *box = new TBox(ABar);
    box->setObjectName(QString::fromLatin1(AName));
    box->setMinimumWidth(AWidth);
    KalmoraAddCaptioned(ARow, ACaption, box);
    ARow->addSpacing(ASpacing);
    return box;
}

// A refusal shown as a warning balloon at the control it is about.
void WarnAt(QWidget *AControl, const QString &AText);

// A value the server already holds, written to the current record of
// ARecord (a document or note) without marking anything for saving.
void WriteServerValue(TDataSet *ARecord, const QString &AField, const QString &AValue);

// A status field and the letter the server stored for it, kept between the
// signing call and the status combo taking the letter.
using TServerStatus = std::pair<QString, QString>;

// Once the combo took it, the letter in AStatus is written into ASource's
// record as the server's and dropped from its pending edits, so no later
// save sends it again; AStatus is emptied. Nothing for an empty AStatus.
void TakeServerStatus(TKDataSource *ASource, TServerStatus &AStatus);

// Fills an incident combo from a "ClientIncidents" answer: closed incidents
// lose their marks and draw greyed.
void FillIncidentCombo(TKComboBox *ABox, const QVariant &AIncidents);

// The actions of the "transfer to incident" menu: one per line of the
// "ClientActiveIncidents" answer AIncidents ("caption=ID", closed incidents
// marked), enabled while AEnabled holds, running ATransfer with the chosen
// incident (-1 for a line without an ID). A fresh list owned by AOwner
// replaces AList; the old one goes once the menu that may show it is done.
TCustomActionList *RebuildTransferActions(QObject *AOwner, TCustomActionList *&AList, const QVariant &AIncidents,
                                          std::function<bool()> AEnabled, std::function<void(int)> ATransfer);

} // namespace KalmoraClinicalControls
