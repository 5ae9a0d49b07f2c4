/*
 * Builds the coloured bar above a list, puts location controls on it, and gives list forms integer
 * access to their module's contexts. The web form adds a choice of views: ModuleOptions answers
 * the caption bar from FOptions and the "Option" context, and on a new choice stores the value
 * before it calls the derived form's LoadList.
 */
#include "Records/KalmoraOptionListModule.h"
#include "LocaleFormat.h"

#include "Colors.h"
#include "FieldFormat.h"
#include "Shell/KalmoraClientHeader.h"
#include "Shell/KalmoraFormText.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

QWidget *KalmoraAddOptionBar(QWidget *APanel)
{
    constexpr TColor OptionBarColor = 16052204;
    auto *bar = new QWidget(APanel);
    bar->setObjectName(QStringLiteral("gbxOptionBar"));
    // A plain child widget paints no background of its own; without this the palette's Window
    // colour would not show.
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, ColorToQColor(OptionBarColor));
    palette.setColor(QPalette::WindowText, Qt::black);
    bar->setPalette(palette);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 3, 6, 3);
    // Index 0 puts the bar above whatever the panel already holds; this needs a vertical box
    // layout on the panel.
    if (auto *panel = qobject_cast<QVBoxLayout *>(APanel->layout()))
        panel->insertWidget(0, bar);
    return bar;
}

TKalmoraLocationBar KalmoraAddLocationBar(QWidget *ABar)
{
    TKalmoraLocationBar bar;
    bar.Found = new QLabel(ABar);
    bar.Found->setObjectName(QStringLiteral("lblFoundClients"));
    bar.Found->hide();
    bar.Caption = new QLabel(QStringLiteral("LOCATION:"), ABar);
    bar.Caption->setObjectName(QStringLiteral("lblLocation"));
    bar.Locations = new QComboBox(ABar);
    bar.Locations->setObjectName(QStringLiteral("cbxLocations"));
    bar.Locations->setMinimumWidth(220);
    bar.Caption->setBuddy(bar.Locations);
    // ABar must already have a horizontal row layout, as a bar from KalmoraAddOptionBar does.
    auto *row = qobject_cast<QHBoxLayout *>(ABar->layout());
    row->addWidget(bar.Found);
    row->addStretch();
    row->addWidget(bar.Caption);
    row->addWidget(bar.Locations);
    return bar;
}

TKalmoraOptionListModuleForm::TKalmoraOptionListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraListModuleForm(AOwner, AParent)
{
    gbxOptionBar = KalmoraAddOptionBar(Panel1);
}

TKalmoraOptionListModuleForm::~TKalmoraOptionListModuleForm() = default;

int TKalmoraOptionListModuleForm::Context(const char *AName) const
{
    TKCustomModule *module = Module();
    return module ? VarToInt(module->GetContexts(QString::fromLatin1(AName))) : 0;
}

void TKalmoraOptionListModuleForm::SetContext(const char *AName, int AValue)
{
    if (TKCustomModule *module = Module())
        module->SetContexts(QString::fromLatin1(AName), AValue);
}

void TKalmoraOptionListModuleForm::ClientViewOption(int OptionID, QString &AOption, const QString &AClientName,
                                                   const QString &AContactType, const std::function<void()> &AReload)
{
    // AReload is captured by reference, so the callback may run only while this call lasts.
    ClientViewChooserOption(*this, OptionID, AOption, AClientName, AContactType, [this, &AReload] {
        ClearSelections();
        AReload();
    });
}

void TKalmoraOptionListModuleForm::FillIncidentChoice(QComboBox *ABox, int AUserID)
{
    KalmoraFillMarkedCombo(ABox, CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("ClientIncidents"),
                                          {Context("ClientID"), AUserID, -1, FormatSettings().ShortDateFormat}));
    // Added only when there is a real choice: two incidents give three entries, a single one stays
    // alone. Its data 0 is what an "IncidentID" context of 0 finds below.
    if (ABox->count() > 1)
        ABox->insertItem(0, QStringLiteral("All Incidents"), 0);
    // findData answers -1 when no entry carries the context's value, and index -1 leaves the box
    // without a choice.
    ABox->setCurrentIndex(ABox->findData(Context("IncidentID")));
}

// ---------------------------------------------------------------------------

TKalmoraWebListModuleForm::TKalmoraWebListModuleForm(const QStringList &AOptions, QObject *AOwner, QWidget *AParent)
    : TKalmoraOptionListModuleForm(AOwner, AParent), FOptions(std::make_unique<TStringList>())
{
    for (const QString &o : AOptions)
        FOptions->Add(o);
    // The base constructor has already made the bar, and KalmoraAddOptionBar gives it a
    // QHBoxLayout, so the static cast holds.
    auto *row = static_cast<QHBoxLayout *>(gbxOptionBar->layout());
    lblLocation = new QLabel(QStringLiteral("LOCATION:"), gbxOptionBar);
    cbxLocations = new QComboBox(gbxOptionBar);
    cbxLocations->setObjectName(QStringLiteral("cbxLocations"));
    cbxLocations->setMinimumWidth(220);
    lblLocation->setBuddy(cbxLocations);
    row->addStretch();
    row->addWidget(lblLocation);
    row->addWidget(cbxLocations);
    grdList->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &Allow) { Allow = false; };
}

// Defined here because the unique_ptr to TStringList needs the complete type to delete it.
TKalmoraWebListModuleForm::~TKalmoraWebListModuleForm() = default;

QStringList TKalmoraWebListModuleForm::UserLocations(int AModuleID)
{
    return VarToLines(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("UserLocations"), {AModuleID}));
}

void TKalmoraWebListModuleForm::GetHotKeys(QString &AText)
{
    AText.clear();
}

// OptionID selects the step: 0 asks for the current view, 1 for the lines to choose from, 3 hands
// over the chosen line. The base form answers first, and its result is returned whatever happens
// here.
bool TKalmoraWebListModuleForm::ModuleOptions(int OptionID, QString &AOption, int &AImageIndex)
{
    const bool result = TKalmoraOptionListModuleForm::ModuleOptions(OptionID, AOption, AImageIndex);
    const int option = Context("Option");
    switch (OptionID) {
    case 0:
        for (int i = 0; i < FOptions->Count(); ++i) {
            QString name, value;
            ParseOption(FOptions->Strings(i), name, value);
            // With the context at 2, a line whose value is 2 is answered as its name, "=" and 2;
            // if no line matches, AOption keeps what the base form left.
            if (value.toInt() == option)
                AOption = name + QLatin1Char('=') + QString::number(option);
        }
        break;
    case 1:
        if (AOption.isEmpty())
            AOption = FOptions->Text();
        break;
    case 3: {
        QString name, value;
        const int chosen = ParseOption(AOption, name, value);
        // Choosing the current view again, or a negative value, reloads nothing. The context is
        // set before LoadList, which opens the list from it.
        if (chosen >= 0 && chosen != option) {
            ClearSelections();
            SetContext("Option", chosen);
            LoadList();
        }
        break;
    }
    default:
        break;
    }
    return result;
}
