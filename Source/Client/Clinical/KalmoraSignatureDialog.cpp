/*
 * Lets a client sign on a pad and stores the picture in a database record. EditRecordSignature()
 * copies the stored signature into a memory buffer, Execute() shows it and writes the pad back on
 * "Sign", and the buffer's content then decides what goes into the record. The record is not put
 * into edit mode before the dialog has been confirmed.
 */
#include "Clinical/KalmoraSignatureDialog.h"

#include "DB.h"
#include "Images/OrbelImage.h"
#include "Shell/KalmoraDialogParts.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TKalmoraSignatureDialogForm::TKalmoraSignatureDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraSignatureDialogForm"));
    setWindowTitle(QStringLiteral("Client Signature"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    lblTitle = AddDialogTitleStrip(this, root, QStringLiteral("Client/Authorized Signature"));
    Signature = new TKSignature(this);
    Signature->setObjectName(QStringLiteral("Signature"));
    Signature->setMinimumSize(420, 160);
    Signature->SetPenWidth(2);
    Signature->setAccessibleName(QStringLiteral("Client/Authorized Signature"));
    auto *pad = new QHBoxLayout;
    pad->setContentsMargins(12, 8, 12, 4);
    pad->addWidget(Signature);
    root->addLayout(pad);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 6, 12, 10);
    btnClear = new QPushButton(QStringLiteral("Clear"), this);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnSign = new QPushButton(QStringLiteral("Sign"), this);
    btnSign->setObjectName(QStringLiteral("btnSign"));
    btnSign->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnClear);
    buttons->addStretch(1);
    buttons->addWidget(btnSign);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);
    connect(btnClear, &QPushButton::clicked, Signature, &TKSignature::Clear);
    connect(btnSign, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

bool TKalmoraSignatureDialogForm::Execute(QIODevice *AStream)
{
    // Without this, a dialog shown a second time with an empty stream would still hold the
    // previous drawing.
    Signature->Clear();
    if (AStream && AStream->size() > 0)
        Signature->LoadFromStream(*AStream);
    if (ShowModal() != mrOk)
        return false;
    // The old picture has to go before the new one is written: 3000 new bytes over 5000 old ones
    // would leave 2000 stale bytes at the end.
    if (auto *buffer = qobject_cast<QBuffer *>(AStream)) {
        buffer->buffer().clear();
        buffer->seek(0);
    }
    // An empty pad writes nothing, and EditRecordSignature() takes the empty buffer as a request
    // to clear the signature.
    if (AStream && !Signature->Empty())
        Signature->SaveToStream(*AStream);
    return true;
}

bool EditRecordSignature(QObject *AOwner, const std::function<TDataSet *()> &ARecord)
{
    TDataSet *record = ARecord();
    TField *signature = record ? record->FindField(QStringLiteral("SIGNATURE")) : nullptr;
    // Returns before the dialog is shown when there is no record or it has no such field.
    if (!signature)
        return false;
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    if (!signature->IsNull())
        stream.write(signature->AsBytes());
    TKalmoraSignatureDialogForm dialog(AOwner);
    // ARecord is asked again only after "Sign". The record and field pointers from before the
    // dialog may be stale by then, so both fields are looked up afresh below.
    if (!dialog.Execute(&stream) || !(record = ARecord()))
        return false;
    signature = record->FieldByName(QStringLiteral("SIGNATURE"));
    TField *stamp = record->FieldByName(QStringLiteral("SIGNATURE_STAMP"));
    const QByteArray bytes = stream.data();
    record->Edit();
    // Decoding serves only as a check; the bytes are stored as they came from the pad, not encoded
    // again.
    if (!bytes.isEmpty() && !QImage::fromData(bytes).isNull()) {
        signature->SetAsBytes(bytes);
        stamp->SetValue(QDateTime::currentDateTime());
    } else {
        // Picture and stamp are cleared together, so no signing time remains without a signature.
        signature->Clear();
        stamp->Clear();
    }
    record->Post();
    return true;
}
