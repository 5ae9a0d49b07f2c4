/*
 * Gives record screens their page control and ties it to the module's "ActivePage" context:
 * changing the page stores its number, and initializing the view opens the stored page again.
 * Activation then puts the focus on the first usable control of that page. InitLabels matches
 * edits to catalogue fields by data source and field name, so the edits must be bound before it
 * runs. CheckEditRights turns the form read-only when the user lacks the right.
 */
#include "Shell/KalmoraDetailModule.h"
#include "KalmoraClasses.User.h"

#include "Catalogue/SOAService.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdit.h"
#include "FormControls/OrbelLabel.h"
#include "ListControls/OrbelComboBox.h"
#include "Kalmora.Resources.Core.h"
#include "Pages/OrbelPageControl.h"

#include <QMenuBar>
#include <QVBoxLayout>

namespace {
const QString ActivePageContext = QStringLiteral("ActivePage");
} // namespace

TKalmoraDetailModuleForm::TKalmoraDetailModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraEmbeddedModuleForm(AOwner, AParent)
{
    setWindowTitle(QStringLiteral("Details"));
    QVBoxLayout *panelLayout = nullptr;
    Panel1 = AddFillPanel(panelLayout);
    pgcDetails = new TKPageControl(Panel1);
    pgcDetails->setObjectName(QStringLiteral("pgcDetails"));
    pgcDetails->setFocusPolicy(Qt::NoFocus);
    panelLayout->addWidget(pgcDetails);
    tshGeneral = pgcDetails->AddPage(true);
    tshGeneral->setObjectName(QStringLiteral("tshGeneral"));
    tshGeneral->SetCaption(QStringLiteral("General"));
    pgcDetails->OnChange = [this](QObject *Sender) { pgcDetailsChange(Sender); };
}

TKalmoraDetailModuleForm::~TKalmoraDetailModuleForm()
{
    // The page control is a child widget and outlives this destructor's body. Its handler captures
    // this form, so a change raised during teardown must no longer reach it.
    if (pgcDetails)
        pgcDetails->OnChange = nullptr;
}

void TKalmoraDetailModuleForm::InitLabels(const QString &AServiceName, const QString &AFunc, TKDataSource *dsource,
                                          bool SetLabelCaption)
{
    TSOACustomService *service = TSOACustomService::GetService(AServiceName);
    TSOADataSet *declared = service ? service->GetDataSet(AFunc) : nullptr;
    // A service or function the catalogue does not know leaves all labels and edits as they are.
    if (!declared || !dsource)
        return;
    const QList<TKControlLabel *> labels = findChildren<TKControlLabel *>();
    // The first pass goes through the labels, since the caption and the edit are joined only by
    // the label's FocusControl. It sets the declared size outright, while the second pass only
    // tightens.
    for (TKControlLabel *label : labels) {
        auto *edit = qobject_cast<TKCustomEdit *>(label->FocusControl());
        if (!edit || edit->DataSource() != dsource)
            continue;
        const TSOAField *field = declared->FieldByName(edit->FieldName());
        if (!field)
            continue;
        if (SetLabelCaption && !field->Caption.isEmpty())
            label->SetCaption(QLatin1Char(' ') + field->Caption);
        // A combo box shows item captions, not the stored code: the field's
        // size would cut them.
        if (!qobject_cast<TKCustomComboBox *>(edit))
            edit->SetMaxLength(field->Size);
    }
    // An edit of the source without a caption of its own (a second line, a
    // memo under a heading) stores into its column all the same: it takes no
    // more than the column holds either.
    for (TKCustomEdit *edit : findChildren<TKCustomEdit *>()) {
        if (edit->DataSource() != dsource || qobject_cast<TKCustomComboBox *>(edit))
            continue;
        const TSOAField *field = declared->FieldByName(edit->FieldName());
        // With a declared size of 50, a limit of 0 or 80 becomes 50 and a limit of 20 stays. A
        // field with no size sets nothing here.
        if (field && field->Size > 0 && (edit->MaxLength() <= 0 || edit->MaxLength() > field->Size))
            edit->SetMaxLength(field->Size);
    }
}

void TKalmoraDetailModuleForm::CheckEditRights(int ALocationID)
{
    TKCustomModule *module = Module();
    const int id = module ? module->ClassType()->ID() : -1;
    // Only switches read-only on: a later call for a location where the user has the right does
    // not lift it. Without a module the right is asked for ID -1.
    if (!Granted(id, KALMORA_PERMISSION_EDIT, ALocationID))
        SetReadOnly(true);
}

QString TKalmoraDetailModuleForm::GetCountryRegions(int CountryID)
{
    return KalmoraCustomResources ? KalmoraCustomResources->GetCountryRegions(CountryID) : QString();
}

void TKalmoraDetailModuleForm::pgcDetailsChange(QObject *)
{
    TKCustomModule *module = Module();
    // Stored 1-based, so that 0 can mean no page remembered. A module without this context
    // remembers nothing.
    if (module && module->ContextExists(ActivePageContext))
        module->SetContexts(ActivePageContext, pgcDetails->ActivePageIndex() + 1);
}

void TKalmoraDetailModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraEmbeddedModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    TKCustomModule *module = Module();
    if (!module || pgcDetails->PageCount() == 0)
        return;
    const int wanted =
        module->ContextExists(ActivePageContext) ? module->GetContexts(ActivePageContext).toInt() : 0;
    TKCustomPage *page = nullptr;
    // Of three pages, 3 opens Pages(2), while 0 or 4 falls back to the first page, as does a page
    // whose tab is hidden. The number counts pages in the order they were added, so a screen has
    // to add its pages before this runs, and reordering them changes what a stored number opens.
    if (wanted > 0 && wanted <= pgcDetails->PageCount())
        page = pgcDetails->Pages(wanted - 1);
    if (!page || !page->TabVisible())
        page = pgcDetails->Pages(0);
    pgcDetails->SetActivePage(page);
}

void TKalmoraDetailModuleForm::KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraEmbeddedModuleForm::KCustomModuleFormViewActivate(Sender, AModule);
    TKCustomModule *module = Module();
    // When Restore() is true the focus is left where it is.
    if (!module || module->Restore())
        return;
    TKCustomPage *page = pgcDetails->ActivePage();
    if (!page)
        return;
    // Qt's focus chain is a ring through the whole window: the walk skips controls outside this
    // page and ends when it comes round to the page again.
    for (QWidget *w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (!page->isAncestorOf(w))
            continue;
        // Tests the Tab bit alone: StrongFocus (11) contains TabFocus (1) and passes, ClickFocus
        // (2) does not.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

TKCustomPage *TKalmoraDetailModuleForm::AddDetailPage(const char *AName, const QString &ACaption)
{
    TKCustomPage *page = pgcDetails->AddPage(false);
    page->setObjectName(QString::fromLatin1(AName));
    page->SetCaption(ACaption);
    return page;
}

TKDataSource *TKalmoraDetailModuleForm::AddRecordSource(const char *AName)
{
    // Passing this source to InitLabels as dsource selects the edits bound to it, so each record
    // row needs a source of its own.
    auto *source = new TKDataSource(this);
    source->setObjectName(QString::fromLatin1(AName));
    source->SetNullString(QStringLiteral("<Null>"));
    return source;
}
