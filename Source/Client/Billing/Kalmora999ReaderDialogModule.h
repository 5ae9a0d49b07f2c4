// "TA1/999/277 Acknowledgment...": reads the acknowledgement files the
// clearing house returns for the claim files (interchange TA1, implementation
// 999, claim 277CA) and explains them in a plain-text log that can be
// printed. Nothing is sent to the server.
#pragma once

#include "Shell/KalmoraDialogModule.h"
#include "Seams.h"
#include "Catalogue/KalmoraModules.h"

#include <QStringList>

#include <span>

class QPlainTextEdit;
class QPushButton;
class TKButtonEdit;

class TKalmora999ReaderDialogModuleForm : public TKalmoraDialogModuleForm
{
    Q_OBJECT
public:
    // The files the user picks (several, existing ones); empty when cancelled.
    static constexpr TSeam<QStringList(QWidget *AParent, const QString &AFolder)> ChooseFiles{
        "Billing.Acknowledgement.ChooseFiles"};

    explicit TKalmora999ReaderDialogModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    void edt999FileButtonClick();
    void btnProcessClick();
    void btnPrintClick();

    // The type of AFileName ("TA1", "999", "277", ... or "XXX" for no X12
    // interchange); the separators and segments of the file are kept.
    QString DetectFileType(const QString &AFileName);
    // Element AIndex of ASegment (0 the name, -1 the last); empty past the end.
    QString GetElement(const QString &ASegment, int AIndex) const;
    QString GetComponent(const QString &AElement, int AIndex) const;
    // The descriptions of segment ASegment in loop ALoop of a claim file,
    // joined by "; " (empty when the list has none).
    static QString LoopSegmentText(const QString &ALoop, const QString &ASegment);

    TKButtonEdit *edt999File = nullptr;
    QPlainTextEdit *memAcknowledgementLog = nullptr;
    QPushButton *btnProcess = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnClose = nullptr;

private:
    enum class TLogStyle { Indented, Plain, Spaced };

    void Log(const QString &AText, TLogStyle AStyle);
    void LogRule();
    void ProcessFile(const QString &AFileName, bool AFirst);
    void LogTA1();
    void Log999();
    void Log999Segment(const QString &ASegment, int &AInvoice);
    void LogSegmentError(const QString &ASegment);
    void LogElementError(const QString &ASegment);
    void LogTransactionResult(const QString &ASegment);
    void Log277();
    void Log277Segment(int AIndex, QString &AEntity, int &AInvoice);
    void Log277Client(int AIndex);
    QString MissingNameParts(const QString &ASegment) const;
    QString StatusLevelLine(const QString &ASegment, const QString &AEntity) const;
    QString StatusCodeLine(const QString &ASegment) const;
    QString RefLine(const QString &ASegment) const;
    static QString MoneyText(const QString &AValue);

    QChar FElementSeparator = QLatin1Char('*');
    QChar FComponentSeparator = QLatin1Char(':');
    QChar FSegmentSeparator = QLatin1Char('~');
    QStringList FFileList;
    QStringList FAckSegments;
};

class TKalmora999ReaderModule : public TKalmoraDialogModule
{
    Q_OBJECT
public:
    using TKalmoraDialogModule::TKalmoraDialogModule;
    static QString ModuleName() { return QStringLiteral("M_B_Z"); }
    static int ID() { return KalmoraActionRights::ClaimAcknowledgments; }
    static QString Category() { return QStringLiteral("ACTIONS"); }
    static QString Caption() { return QStringLiteral("TA1/999/277 Acknowledgment..."); }
    static bool MenuSeparator() { return true; }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmora999ReaderDialogModuleForm>(); }
};

// The code lists of the acknowledgements; a code the list lacks gives "".
namespace Kalmora999ReaderCodes {
enum class TList {
    TransactionSetAcknowledgment, // IK501
    TransactionSetSyntaxError,    // IK502-IK506
    FunctionalGroupAcknowledge,   // AK901
    FunctionalGroupSyntaxError,   // AK905
    SegmentSyntaxError,           // IK304
    DataElementSyntaxError,       // IK403
    InterchangeNote,              // TA105
    ClaimStatusCategory,          // STC01-1
    ClaimStatusCode,              // STC01-2
};
QString Lookup(TList AList, const QString &ACode);

struct TLoopSegment
{
    const char *Loop;
    const char *Description; // segment, qualifiers and text, separated by "*"
};
// The segments of a claim file by loop, in file order.
std::span<const TLoopSegment> LoopSegments();
} // namespace Kalmora999ReaderCodes
