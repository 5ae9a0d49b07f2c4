/*
 * Asks for the target file of an export and refuses names without the required extension. The
 * shared base form builds the widgets and keeps the naming rules, while the PDF and Excel forms
 * set the extension and filter and then call Run. Run shows the dialog modally and hands the
 * result back through its reference arguments. SetExtension has to come before Run, because the OK
 * button, the proposed name and the returned name all depend on FExtension.
 */
#include "Kit/KalmoraExportDialogs.h"

#include "Shell/KalmoraDialogParts.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TKalmoraFileExportDialogForm::TKalmoraFileExportDialogForm(const QString &AHeading, QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    root->setSpacing(8);
    lblHeading = AddDialogTitleStrip(this, root, AHeading);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 4, 16, 0);
    auto *row = new QHBoxLayout;
    auto *caption = new QLabel(QStringLiteral(" File name"), this);
    edtFileName = new QLineEdit(this);
    edtFileName->setObjectName(QStringLiteral("edtFileName"));
    btnBrowse = new QToolButton(this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setText(QStringLiteral("..."));
    caption->setBuddy(edtFileName);
    row->addWidget(caption);
    row->addWidget(edtFileName, 1);
    row->addWidget(btnBrowse);
    body->addLayout(row);
    chkOpenAfterExport = new QCheckBox(QStringLiteral("Open after export"), this);
    chkOpenAfterExport->setObjectName(QStringLiteral("chkOpenAfterExport"));
    body->addWidget(chkOpenAfterExport);
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, body, {});
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    root->addLayout(body);
    resize(460, 170);
    // Typing and BrowseClick's setText both arrive here, so OK follows the text however it was
    // changed.
    connect(edtFileName, &QLineEdit::textChanged, this, [this] { UpdateOK(); });
    connect(btnBrowse, &QToolButton::clicked, this, &TKalmoraFileExportDialogForm::BrowseClick);
    connect(btnOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
}

TKalmoraFileExportDialogForm::~TKalmoraFileExportDialogForm() = default;

// Rechecks OK because a text that fits one extension may not fit another: "a.xls" passes for
// ".xls" but not for ".xlsx".
void TKalmoraFileExportDialogForm::SetExtension(const QString &AExtension, const QString &AFilter)
{
    FExtension = AExtension;
    FFilter = AFilter;
    UpdateOK();
}

bool TKalmoraFileExportDialogForm::HasExtension(const QString &AName) const
{
    return AName.endsWith(FExtension, Qt::CaseInsensitive);
}

// Swaps the last extension, unlike BrowsedName, which appends: with ".pdf" required, "notes.txt"
// becomes "notes.pdf". A name that already fits comes back untouched, including its case.
QString TKalmoraFileExportDialogForm::WithExtension(const QString &AName) const
{
    if (HasExtension(AName))
        return AName;
    const QFileInfo info(AName);
    // QFileInfo::path() returns "." for a bare name, so the folder is taken over only when AName
    // contains a slash.
    const QString dir = AName.contains(u'/') ? info.path() + u'/' : QString();
    // completeBaseName() cuts at the last dot only: "q1.v2.txt" gives "q1.v2" and then
    // "q1.v2.pdf".
    return dir + info.completeBaseName() + FExtension;
}

void TKalmoraFileExportDialogForm::UpdateOK()
{
    if (btnOK)
        btnOK->setEnabled(HasExtension(edtFileName->text()));
}

QString TKalmoraFileExportDialogForm::BrowsedName(const QString &AChosen) const
{
    // The old extension stays in the name: "notes.txt" becomes "notes.txt.pdf".
    QString name = QFileInfo(AChosen).absoluteFilePath();
    // The test ignores case, so "A.PDF" does not turn into "A.PDF.pdf".
    if (!HasExtension(name))
        name += FExtension;
    return name;
}

QString TKalmoraFileExportDialogForm::ChooseFile(const QString &AProposed)
{
    // Qt wants only the part before the bar: "PDF Files (*.pdf)|*.pdf" is cut to "PDF Files
    // (*.pdf)". Without a bar indexOf gives -1, and left(-1) returns the whole filter.
    const QString filter = FFilter.left(FFilter.indexOf(u'|'));
    return QFileDialog::getSaveFileName(this, windowTitle(), AProposed, filter);
}

void TKalmoraFileExportDialogForm::BrowseClick()
{
    // A name already in the edit wins over the proposal that Run prepared.
    const QString proposed = edtFileName->text().isEmpty() ? FProposedName : edtFileName->text();
    const QString chosen = ChooseFile(proposed);
    if (!chosen.isEmpty())
        edtFileName->setText(BrowsedName(chosen));
}

// FileName seeds only the browse proposal and the edit starts empty, so the user has to type or
// browse for a name. When the dialog is not confirmed, both arguments keep their values.
bool TKalmoraFileExportDialogForm::Run(QString &FileName, bool &OpenAfterExport)
{
    // The folder is dropped and the extension corrected: "out/July.txt" is proposed as "July.pdf"
    // in the PDF form.
    FProposedName = FileName.isEmpty() ? QString() : WithExtension(QFileInfo(FileName).fileName());
    edtFileName->clear();
    // Called directly because clear() emits no textChanged when the edit is already empty.
    UpdateOK();
    if (ShowModal() != mrOk)
        return false;
    FileName = WithExtension(edtFileName->text());
    OpenAfterExport = chkOpenAfterExport->isChecked();
    return true;
}

TKalmoraPDFExportDialogForm::TKalmoraPDFExportDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraFileExportDialogForm(QStringLiteral("Specific PDF File Name"), AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraPDFExportDialogForm"));
    setWindowTitle(QStringLiteral("PDF Export"));
    SetExtension(QStringLiteral(".pdf"), QStringLiteral("PDF Files (*.pdf)|*.pdf"));
}

bool TKalmoraPDFExportDialogForm::Execute(QString &FileName, bool &OpenAfterExport)
{
    SetExtension(QStringLiteral(".pdf"), QStringLiteral("PDF Files (*.pdf)|*.pdf"));
    return Run(FileName, OpenAfterExport);
}

// Sets no extension yet, since that depends on the workbook style passed to Execute.
TKalmoraXLSExportDialogForm::TKalmoraXLSExportDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraFileExportDialogForm(QStringLiteral("Specific Excel File Name"), AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraXLSExportDialogForm"));
    setWindowTitle(QStringLiteral("Excel Export"));
}

bool TKalmoraXLSExportDialogForm::Execute(QString &FileName, bool &OpenAfterExport, bool ANewStyle)
{
    FNewStyle = ANewStyle;
    FFilterName = ANewStyle ? QStringLiteral("Excel Workbook") : QStringLiteral("Excel 97-2003 Workbook");
    const QString ext = ANewStyle ? QStringLiteral(".xlsx") : QStringLiteral(".xls");
    // arg() applies to the literal alone and fills both places: ".xls" gives "Excel 97-2003
    // Workbook (*.xls)|*.xls".
    SetExtension(ext, FFilterName + QStringLiteral(" (*%1)|*%1").arg(ext));
    setWindowTitle(FFilterName + QStringLiteral(" Export"));
    return Run(FileName, OpenAfterExport);
}
