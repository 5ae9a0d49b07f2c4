#include "KalmoraReportDialog.h"

#include "DB.h"
#include "Variants.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TKalmoraReportDialog::TKalmoraReportDialog(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogModuleForm(AOwner, AParent)
{
    auto *root = qobject_cast<QVBoxLayout *>(layout());
    if (!root) {
        root = new QVBoxLayout(this);
        root->setContentsMargins(0, 40, 0, 0);
    }
    pgcOptions = new QTabWidget(this);
    pgcOptions->setObjectName(QStringLiteral("pgcOptions"));
    tabGeneral = new QWidget(pgcOptions);
    GeneralLayout = new QVBoxLayout(tabGeneral);
    GeneralLayout->setContentsMargins(12, 12, 12, 12);
    pgcOptions->addTab(tabGeneral, QStringLiteral("General"));
    root->addWidget(pgcOptions, 1);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 4, 8, 8);
    buttons->addStretch();
    btnPreview = new QPushButton(QStringLiteral("Preview"), this);
    btnPreview->setObjectName(QStringLiteral("btnPreview"));
    btnPrint = new QPushButton(QStringLiteral("Print"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnCancel = new QPushButton(QStringLiteral("Close"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnPreview);
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);
    connect(btnPrint, &QPushButton::clicked, this, [this] { Run(1); });
    connect(btnPreview, &QPushButton::clicked, this, [this] { Run(2); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { close(); });
}

TKalmoraReportDialog::~TKalmoraReportDialog() = default;

void TKalmoraReportDialog::KCustomModuleFormViewShowing(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraDialogModuleForm::KCustomModuleFormViewShowing(Sender, AModule);
    DialogShow();
    UpdatePrintStyle();
}

void TKalmoraReportDialog::SetPrintEnabled(bool Value)
{
    FPrintEnabled = Value;
}

void TKalmoraReportDialog::UpdatePrintStyle()
{
    btnPrint->setEnabled(FPrintEnabled);
    btnPreview->setEnabled(FPrintEnabled);
}

void TKalmoraReportDialog::AddParam(const QString &AParamName, TKalmoraReportParamType AKind, const QVariant &AValue)
{
    for (TKalmoraReportParam &p : FParams)
        if (p.Name.compare(AParamName, Qt::CaseInsensitive) == 0) {
            p.Kind = AKind;
            p.Value = AValue;
            return;
        }
    TKalmoraReportParam p;
    p.Name = AParamName;
    p.Kind = AKind;
    p.Value = AValue;
    FParams << p;
}

const TKalmoraReportParam *TKalmoraReportDialog::FindParam(const QString &AParamName) const
{
    for (const TKalmoraReportParam &p : FParams)
        if (p.Name.compare(AParamName, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

void TKalmoraReportDialog::AddItemAllToOptionList(QComboBox *AOptionComboBox, const QString &ADescription,
                                                  bool ADefaultByAll)
{
    if (!AOptionComboBox)
        return;
    AOptionComboBox->insertItem(0, QStringLiteral("<%1>").arg(ADescription), -1);
    if (ADefaultByAll)
        AOptionComboBox->setCurrentIndex(0);
    AOptionComboBox->setEnabled(AOptionComboBox->count() > 1);
}

QString TKalmoraReportDialog::GetFaxRecipients(int AID, int AKind)
{
    std::unique_ptr<TDataSet> rows(OpenQuery(QStringLiteral("SERVICE_REPORT"), QStringLiteral("FaxRecipientList"),
                                             {QStringLiteral("ID"), QStringLiteral("IDType")}, {AID, AKind}));
    QStringList lines;
    if (rows) {
        TField *name = rows->FindField(QStringLiteral("RECIPIENT_NAME"));
        TField *fax = rows->FindField(QStringLiteral("FAX"));
        for (rows->First(); name && fax && !rows->Eof(); rows->Next())
            lines << name->AsString() + QLatin1Char('=') + fax->AsString();
    }
    return lines.join(QStringLiteral("\r\n"));
}

bool TKalmoraReportDialog::PrepareData(int AMode)
{
    return RunTemplate(AMode);
}

bool TKalmoraReportDialog::RunTemplate(int)
{
    return true;
}

bool TKalmoraReportDialog::Run(int AMode)
{
    UpdatePrintStyle();
    if (!FPrintEnabled)
        return false;
    return PrepareData(AMode);
}
