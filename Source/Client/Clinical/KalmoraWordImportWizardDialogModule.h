// "Import Word Template" ("M_X_5", 21150): a two-page wizard that turns a
// Word document with bookmarks into a template: the document and its menu
// caption, then each bookmark's field and function; Import writes the
// template descriptor.
#pragma once

#include "Shell/KalmoraWarningHint.h"
#include "Shell/KalmoraDialogModule.h"
#include "Catalogue/KalmoraModules.h"

#include <QList>
#include <QString>
#include <utility>

class QLineEdit;
class QTableWidget;
class TKButtonEdit;
class TKWizard;
class TKWizardCustomPage;

// Caption and stored value of the wizard's two drop-downs, in their order.
using TKalmoraWordChoices = QList<std::pair<QString, QString>>;
const TKalmoraWordChoices &WordTemplateFunctions();
const TKalmoraWordChoices &WordTemplateFields();

class TKalmoraWordImportWizardDialogModuleForm : public TKalmoraDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraWordImportWizardDialogModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKWizard *Wizard = nullptr;
    TKWizardCustomPage *tshSelectFile = nullptr;
    TKWizardCustomPage *tshFields = nullptr;
    TKButtonEdit *edtFileName = nullptr;
    QLineEdit *edtMenuCaption = nullptr;
    QTableWidget *grdBookmarks = nullptr;

    // A stored expression as function ("@" and name) and field.
    static void DecodeName(const QString &AExpression, QString &AFuncName, QString &AFieldName);
    static QString EncodeName(const QString &AFuncName, const QString &AFieldName);

    void ChooseFile();
    // Loads the document's bookmarks and mapping unless it is the one loaded last.
    void LoadDocument(const QString &AFileName);
    // Next on the first page: false (with a hint) when the page is not complete.
    bool CheckSelectFile();
    // Import: writes the descriptor and closes with OK.
    void Import();
    // The grid's row as stored: bookmark, function value, field value.
    void SetRow(int ARow, const QString &AFuncName, const QString &AFieldName);
    QStringList Mapping() const;
    const TKalmoraWarningHint &Hint() const { return FHint; }

private:
    void BuildSelectFilePage();
    void BuildFieldsPage();
    void CloseWith(int AResult);
    TKalmoraWarningHint FHint;
    QString FFileName;
};

class TKalmoraWordImportModule : public TKalmoraDialogModule
{
    Q_OBJECT
public:
    using TKalmoraDialogModule::TKalmoraDialogModule;
    static int ID() { return KalmoraActionRights::ImportWordTemplate; }
    static QString ModuleName() { return QStringLiteral("M_X_5"); }
    static QString Caption() { return QStringLiteral("Import Word Template"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraWordImportWizardDialogModuleForm>(); }
};
