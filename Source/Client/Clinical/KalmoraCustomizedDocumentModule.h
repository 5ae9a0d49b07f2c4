// The customized document editor: a document built from a design of sections,
// fields and tables. The clinical document editor brings the header,
// statuses, signing and locking; this form lays out the document's body at
// run time from "CUSTOM_DOCUMENTDETAIL" and saves each changed value on its
// own with "SetFieldValue".
#pragma once

#include "Clinical/KalmoraDocumentModule.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <functional>
#include <memory>
#include <vector>

class QFont;
class QLabel;
class TKFlatStyleRender;
class TKGrid;

// One section, table or plain field of the body, in display order.
struct TKalmoraCustomDocumentField
{
    enum class TKind { Section, Table, Field };
    TKind Kind = TKind::Field;
    int ID = -1; // the section, table or field
    int DocumentID = -1;
    int SectionID = -1; // -1 for a section's own record
    int TableID = -1;
    int RowID = -1;
    bool ReadOnly = false;
    QString FieldType; // a plain field's type code as the control shows it
    QPointer<QWidget> Control;
    QPointer<QLabel> Caption;
    // A table's rows (their IDs, in grid order) and the field of each grid
    // column (0 for the description column).
    QList<int> RowIDs;
    QList<int> ColumnFields;
};

class TKalmoraCustomizedDocumentModuleForm : public TKalmoraDocumentModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraCustomizedDocumentModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraCustomizedDocumentModuleForm() override;

    // The body: every generated heading, caption, control and grid.
    QWidget *pnlBody = nullptr;
    TCustomAction *actScrivoMic = nullptr;
    TCustomAction *actTranscripts = nullptr;
    // How the body's tables are drawn.
    TKFlatStyleRender *gstTables = nullptr;

    using TFields = std::vector<std::unique_ptr<TKalmoraCustomDocumentField>>;
    const TFields &Fields() const { return FFields; }
    const QList<TKalmoraCustomDocumentField *> &ModifiedFields() const { return FModified; }
    // Where a body widget sits in document coordinates (the first heading of
    // a document is at 21, 86 at 96 dots per inch).
    QRect DocumentRect(const QWidget *AWidget) const;
    // The form's scale against 96 dots per inch.
    double ScaleFactor() const;
    // Sizes the document area for a screen AScreenWidth pixels wide: the
    // page's whole width, and when the screen shows in a window AParentWidth
    // wide (-1 before), no more than leaves the notes panel its room.
    void FitDocumentArea(int AScreenWidth, int AParentWidth);
    // Whether the document refuses every change of its values.
    bool Locked() const { return FLocked; }
    // Whether the note assistant may write into the document.
    bool AssistantAllowed() const;

    // Lays out the body from the detail records; the screen builds it from
    // "CUSTOM_DOCUMENTDETAIL" whenever its view is initialised.
    void BuildBody(TDataSet *ADetail);
    // Sends every changed value (what a save does after the document record).
    void SendFieldValues();

    bool AcceptStatus(bool AProvider, const QString &ACode) override;
    void SetDocumentReadOnly(bool Value) override;
    void BeforeApply(const QString &ADataSetName, bool &AAllow) override;
    void ApplyDataSet(const QString &ADataSetName, TDataSet *ADataSet, bool &AHandled) override;
    void AfterApply(const QString &ADataSetName, bool AAllowed) override;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    void showEvent(QShowEvent *AEvent) override;

private:
    struct TCursor;
    struct TRecord;
    void BuildActions();
    void ClearBody();
    bool ComputeLock() const;
    std::unique_ptr<TKalmoraCustomDocumentField> NewField(TKalmoraCustomDocumentField::TKind AKind, int AID,
                                                          int ASection, bool AReadOnly) const;
    void AddRecord(const TRecord &ARecord, TCursor &ACursor);
    void AddSection(const TRecord &ARecord, TCursor &ACursor);
    void OpenTable(const TRecord &ARecord, TCursor &ACursor);
    void AddTableCell(const TRecord &ARecord, TCursor &ACursor);
    void AddTableColumn(const TRecord &ARecord, TKGrid *AGrid);
    void AddPlainField(const TRecord &ARecord, TCursor &ACursor);
    QWidget *CreateMark(const TRecord &ARecord, TCursor &ACursor, const QFont &AFont, const std::function<void()> &ATrack);
    QWidget *CreateDropDown(const TRecord &ARecord, const QPoint &AUnder, const QFont &AFont,
                            const std::function<void()> &ATrack);
    QWidget *CreateInput(const TRecord &ARecord, QLabel *ACaption, TCursor &ACursor,
                         TKalmoraCustomDocumentField *AField);
    void FinishGrid(TCursor &ACursor);
    QLabel *CreateCaption(const QString &AText, const QString &ABold, const QString &AUnderline,
                          const QString &AItalic, bool ASameLine, TCursor &ACursor);
    QPoint Placement(bool ASameLine, const TCursor &ACursor) const;
    void Place(QWidget *AWidget, const QRect &ADocumentRect);
    void Grow(const QWidget *AWidget);
    void SizeBody();
    void FitDocumentArea();
    void ApplyControlLock(TKalmoraCustomDocumentField &AField, bool ADocumentReadOnly);
    void MarkModified(TKalmoraCustomDocumentField *AField);
    void SendField(const TKalmoraCustomDocumentField &AField);
    void PrintCustomDocument();
    void DictateDocument();
    int Scaled(int APixels) const;
    int BodyOrigin() const;

    TFields FFields;
    QList<TKalmoraCustomDocumentField *> FModified;
    // The document panel's size in document coordinates.
    QSize FPanel;
    bool FBuilding = false;
    bool FLocked = false;
};

class TKalmoraCustomizedDocumentModule : public TKalmoraDocumentModule
{
    Q_OBJECT
public:
    using TKalmoraDocumentModule::TKalmoraDocumentModule;
    static QString ModuleName() { return QStringLiteral("M_X_E"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraCustomizedDocumentModuleForm>(); }
};
