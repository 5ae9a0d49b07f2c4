// The two small dialogs that ask for the target file when a previewed report
// is exported to PDF or to an Excel workbook: a file name with the right
// extension and whether to open the file afterwards.
#pragma once

#include "Shell/KalmoraDialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class TKalmoraFileExportDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraFileExportDialogForm(const QString &AHeading, QObject *AOwner = nullptr,
                                          QWidget *AParent = nullptr);
    ~TKalmoraFileExportDialogForm() override;

    QLabel *lblHeading = nullptr;
    QLineEdit *edtFileName = nullptr;
    QToolButton *btnBrowse = nullptr;
    QCheckBox *chkOpenAfterExport = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    QString Extension() const { return FExtension; }
    // The browse dialog's filter, "Name (*.ext)|*.ext".
    QString Filter() const { return FFilter; }
    // The name the browse dialog proposes when the edit is empty.
    QString ProposedName() const { return FProposedName; }
    // The browse button: the chosen name goes into the edit as a full path
    // with the required extension.
    void BrowseClick();
    // The chosen name of the browse dialog as it goes into the edit.
    QString BrowsedName(const QString &AChosen) const;
    bool HasExtension(const QString &AName) const;
    // The name part with the required extension when AName has another.
    QString WithExtension(const QString &AName) const;

protected:
    // The save dialog; empty when cancelled. Tests answer it.
    virtual QString ChooseFile(const QString &AProposed);
    bool Run(QString &FileName, bool &OpenAfterExport);
    void SetExtension(const QString &AExtension, const QString &AFilter);

private:
    QString FExtension, FFilter, FProposedName;
    void UpdateOK();
};

class TKalmoraPDFExportDialogForm : public TKalmoraFileExportDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraPDFExportDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    bool Execute(QString &FileName, bool &OpenAfterExport);
};

class TKalmoraXLSExportDialogForm : public TKalmoraFileExportDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraXLSExportDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    bool Execute(QString &FileName, bool &OpenAfterExport, bool ANewStyle);
    bool NewStyle() const { return FNewStyle; }
    QString FilterName() const { return FFilterName; }

private:
    bool FNewStyle = true;
    QString FFilterName;
};
