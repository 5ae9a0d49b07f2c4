// Small pieces the client record's pages share: edits bound to a
// change-tracking data source by field name and small form builders.
#pragma once

#include "DataSource/OrbelDBVersionControl.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "FormControls/OrbelCheckBox.h"
#include "FormControls/OrbelLabel.h"
#include "FormControls/OrbelRadioGroup.h"
#include "ListControls/OrbelComboBox.h"
#include "Shell/KalmoraEmbeddedModule.h"
#include "Shell/KalmoraGridFlags.h"
#include "Shell/KalmoraImageTable.h"
#include "StringList.h"
#include "Variants.h"

#include <QGridLayout>
#include <QIcon>
#include <QPixmap>
#include <QToolBar>
#include <QStringList>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <initializer_list>

namespace KalmoraRecordsParts {

template <class T>
T *Bound(QWidget *AParent, TKDataSource *ASource, const char *AName, const char *AField)
{
    auto *e = new T(AParent);
    e->setObjectName(QString::fromLatin1(AName));
    e->SetDataSource(ASource);
    e->SetFieldName(QString::fromLatin1(AField));
    return e;
}

// A bound check box; it tells the layout no size of its own, so it gets one.
inline TKCheckBox *Check(QWidget *AParent, TKDataSource *ASource, const char *AName, const char *AField,
                         const char *ACaption)
{
    auto *c = Bound<TKCheckBox>(AParent, ASource, AName, AField);
    c->SetCaption(QString::fromLatin1(ACaption));
    c->setMinimumSize(c->fontMetrics().horizontalAdvance(QString::fromLatin1(ACaption)) + 24, 22);
    return c;
}

// A captioned row of a grid: a label that focuses the control in column
// ACol, the control beside it.
inline void Labelled(QGridLayout *AGrid, int ARow, const QString &ACaption, QWidget *AControl, int ACol = 0)
{
    auto *l = new TKControlLabel(AControl->parentWidget());
    l->SetCaption(ACaption);
    l->SetFocusControl(AControl);
    AGrid->addWidget(l, ARow, ACol);
    AGrid->addWidget(AControl, ARow, ACol + 1);
}

// A radio group bound to a field, its items "caption=value" (AColumns 0:
// one column).
inline TKRadioGroup *BoundRadioGroup(QWidget *AParent, TKDataSource *ASource, const char *AName, const char *AField,
                                     const QString &ACaption, std::initializer_list<const char *> AItems,
                                     int AColumns = 0)
{
    auto *r = new TKRadioGroup(AParent);
    r->setObjectName(QString::fromLatin1(AName));
    r->SetCaption(ACaption);
    TStringList items;
    for (const char *i : AItems)
        items.Add(QString::fromLatin1(i));
    r->SetItems(items);
    if (AColumns > 0)
        r->SetColumns(AColumns);
    r->SetDataSource(ASource);
    r->SetFieldName(QString::fromLatin1(AField));
    return r;
}

// A page's actions as picture buttons (APictures: the toolbar image of each
// action, in list order) with the captions as hints, so the page never
// widens the window.
template <std::size_t N>
QToolBar *PictureToolBar(QWidget *AParent, const char *AName, TCustomActionList *AActions, const int (&APictures)[N])
{
    const QList<QImage> pictureList = KalmoraBuildImageList(TKalmoraImageList::ToolBars,
                                                            KalmoraImageListBaseSize(TKalmoraImageList::ToolBars));
    auto *toolbar = new QToolBar(AParent);
    toolbar->setObjectName(QString::fromLatin1(AName));
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolbar->setIconSize(QSize(16, 16));
    for (int i = 0; i < AActions->List().size(); ++i) {
        TCustomAction *a = AActions->List().at(i);
        if (std::size_t(i) < N && APictures[i] < pictureList.size())
            a->setIcon(QIcon(QPixmap::fromImage(pictureList.at(APictures[i]))));
        toolbar->addAction(a);
    }
    return toolbar;
}

// The flag column shows the toolbar's image 2 for a flagged row; a click
// there toggles that row's flag.
inline void HookFlagColumn(TKDBImageColumn *AColumn, TStringList *AFlags, TKDBGrid *AGrid)
{
    AColumn->OnCellFormatting = [AFlags, AGrid](TKCustomColumn *, int ARow, QString &AText, TColor &, QFont &,
                                                TKCellState) {
        const QString id = AGrid->IsDataSetAvailable() ? AGrid->FieldByName(QStringLiteral("ID"), ARow) : QString();
        AText = !id.isEmpty() && AFlags->IndexOf(id) >= 0 ? QStringLiteral("2") : QString();
    };
    AColumn->OnCellClick = [AFlags, AGrid](TKCustomColumn *, int ARow) {
        const QString id = AGrid->IsDataSetAvailable() ? AGrid->FieldByName(QStringLiteral("ID"), ARow) : QString();
        if (SetIDFlag(AFlags, id, AFlags->IndexOf(id) < 0))
            AGrid->update();
    };
}

// A combo whose list is fetched again each time its drop-down opens, so that
// rows added elsewhere meanwhile are offered.
class TKalmoraRefilledComboBox : public TKComboBox
{
public:
    using TKComboBox::TKComboBox;
    std::function<void()> OnRefill;
    void DropDown() override
    {
        if (!DropDownList() && OnRefill)
            OnRefill();
        TKComboBox::DropDown();
    }
};

// A published function backed by an action: -1 as the first argument asks
// whether the action may run now; anything else runs it.
inline QVariant RunOrAsk(TCustomAction *AAction, const QVariantList &Args)
{
    if (!Args.isEmpty() && VarToInt(Args.first()) == -1) {
        AAction->Update();
        return AAction->Enabled();
    }
    return AAction->Execute();
}

// The warning when the server kept clients it was asked to delete, with the
// reasons it may have had.
void ShowClientsNotDeleted();
// The word that the client-messaging service let the clients go.
void ShowClientsDisconnected();

// Today's progress note of the incident, for the provider the server picks,
// opened for the client; the server's refusals are told, and nothing opens
// without the right on the progress notes.
void CreateTodaysProgressNote(TKalmoraEmbeddedModuleForm &AForm, int AIncidentID, int AClientID,
                              const TKalmoraScreenAction *AAction = nullptr);
// Tells the user why the server made no note: -1 no provider, -3 another
// provider's note; true for those two answers.
bool TellProgressNoteRefused(int ANote);

// A published function no action backs: -1 as the first argument, or none,
// asks whether it may run now.
inline bool AsksAvailability(const QVariantList &Args)
{
    return Args.isEmpty() || VarToInt(Args.first()) == -1;
}

// The client screens' published "ShowWordDocument": opens the document the
// second and third arguments name for the client AClientID() gives.
template <class TClientID>
QVariant ShowWordDocumentOrAsk(TKalmoraEmbeddedModuleForm &AForm, const QVariantList &Args, bool AAvailable,
                               TClientID AClientID)
{
    if (AsksAvailability(Args))
        return AAvailable;
    if (!AAvailable)
        return false;
    AForm.OpenWordDocument(VarToStr(Args.value(1)), VarToStr(Args.value(2)), AClientID(), -1);
    return true;
}

} // namespace KalmoraRecordsParts
