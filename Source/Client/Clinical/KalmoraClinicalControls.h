// Small builders the clinical screens and dialogs share: a caption tied to
// its control, a control bound to a dataset field, the warning balloon a
// refusal shows at the control it is about, the "transfer to incident"
// menu, and writing what the server already holds into a local record.
#pragma once

#include "Shell/KalmoraResources.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <utility>

class QObject;
class TCustomActionList;
class TDataSet;
class TKDataSource;

namespace KalmoraClinicalControls {

// A caption whose mnemonic moves the focus to ABuddy.
inline QLabel *Caption(QWidget *AParent, const QString &AText, QWidget *ABuddy)
{
    auto *l = new QLabel(AText, AParent);
    l->setBuddy(ABuddy);
    return l;
}

// Rows of a form grid from row 0: each caption in column 0, tied to its
// control in column 1.
inline void AddCaptionRows(QGridLayout *AGrid, QWidget *AParent,
                           std::initializer_list<std::pair<const char *, QWidget *>> ARows)
{
    int row = 0;
    for (const auto &[caption, control] : ARows) {
        AGrid->addWidget(Caption(AParent, QString::fromLatin1(caption), control), row, 0);
        AGrid->addWidget(control, row++, 1);
    }
}

// A filter box of an option bar: its caption, then the box named AName at
// least AWidth wide, then ASpacing of room before the next.
template <class TBox>
TBox *AddCaptionedBox(QWidget *ABar, QBoxLayout *ARow, const char *AName, const QString &ACaption, int AWidth,
                      int ASpacing)
{
    auto *box = new TBox(ABar);
    box->setObjectName(QString::fromLatin1(AName));
    box->setMinimumWidth(AWidth);
    ARow->addWidget(Caption(ABar, ACaption, box));
    ARow->addWidget(box);
    ARow->addSpacing(ASpacing);
    return box;
}

// A data-aware control named AName that shows and edits AField of ASource.
template <class T>
T *Bound(QWidget *AParent, TKDataSource *ASource, const QString &AName, const QString &AField)
{
    auto *e = new T(AParent);
    e->setObjectName(AName);
    e->SetDataSource(ASource);
    e->SetFieldName(AField);
    return e;
}

template <class T>
T *Bound(QWidget *AParent, TKDataSource *ASource, const char *AName, const char *AField)
{
    return Bound<T>(AParent, ASource, QString::fromLatin1(AName), QString::fromLatin1(AField));
}

// A refusal shown as a warning balloon at the control it is about.
inline void WarnAt(QWidget *AControl, const QString &AText)
{
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->ShowHintAt(mtWarning, AControl, nullptr, QString(), AText);
}

// A value the server already holds, written to the current record of
// ARecord (a document or note) without marking anything for saving.
void WriteServerValue(TDataSet *ARecord, const QString &AField, const QString &AValue);

// The actions of the "transfer to incident" menu: one per line of the
// "ClientActiveIncidents" answer AIncidents ("caption=ID", closed incidents
// marked), enabled while AEnabled holds, running ATransfer with the chosen
// incident (-1 for a line without an ID). A fresh list owned by AOwner
// replaces AList; the old one goes once the menu that may show it is done.
TCustomActionList *RebuildTransferActions(QObject *AOwner, TCustomActionList *&AList, const QVariant &AIncidents,
                                          std::function<bool()> AEnabled, std::function<void(int)> ATransfer);

} // namespace KalmoraClinicalControls
