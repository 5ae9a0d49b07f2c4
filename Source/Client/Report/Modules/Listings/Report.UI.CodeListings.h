// The options screens of the set-up listings the list screens print: body
// parts, functionality levels, goals and injuries show only the printer
// page; the diagnostic codes ask for a code type, the payors for a zone and
// whether adjusters show, and the payors export.
#pragma once

#include "Kit/KalmoraReportOptionDialog.h"
#include "Modules/Listings/Report.CodeListings.h"
#include "Kit/Report.Modules.h"

// A forward declaration is enough because only a pointer is declared here; the source file that
// uses the check box includes its header.
class QCheckBox;

// A listing screen without options of its own.
template <class TReport>
class TKalmoraPlainListingReportModuleForm : public TKalmoraReportOptionDialogModuleForm
{
public:
    // AModule is the key of a row in the report module table. The base constructor runs first,
    // which makes the window and actExport available to the body.
    TKalmoraPlainListingReportModuleForm(QObject *AOwner, QWidget *AParent, const char *AModule)
        : TKalmoraReportOptionDialogModuleForm(AOwner, AParent)
    {
        // The key is widened to a QString for the lookup, and the caption found there is converted
        // from Latin-1 in turn.
        setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(QString::fromLatin1(AModule)).OptionsCaption));
        // These listings offer no export, so the action inherited from the dialog is hidden.
        actExport->setVisible(false);
    }
    // The report class comes from the template argument, so a new plain listing needs no override
    // of its own.
    TKalmoraReportClass KalmoraReportClass() const override { return &KalmoraReportClassOf<TReport>; }
};

// Qt's meta-object compiler does not support Q_OBJECT in class templates, so each plain listing
// has a concrete class that carries the macro and supplies the module key.
class TTKalmoraBodyPartsReportModuleForm : public TKalmoraPlainListingReportModuleForm<TKalmoraBodyPartsReport>
{
    Q_OBJECT
public:
    explicit TTKalmoraBodyPartsReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
};

class TKalmoraFunctionalityLevelsReportModuleForm
    : public TKalmoraPlainListingReportModuleForm<TKalmoraFunctionalityLevelsReport>
{
    Q_OBJECT
public:
    explicit TKalmoraFunctionalityLevelsReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
};

class TKalmoraGoalsReportModuleForm : public TKalmoraPlainListingReportModuleForm<TKalmoraGoalsReport>
{
    Q_OBJECT
public:
    explicit TKalmoraGoalsReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
};

class TKalmoraInjuriesReportModuleForm : public TKalmoraPlainListingReportModuleForm<TKalmoraInjuriesReport>
{
    Q_OBJECT
public:
    explicit TKalmoraInjuriesReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
};

// Has no zone: the code type is its only choice, and the country is added when the options are
// applied.
class TKalmoraDiagnosticCodesReportModuleForm : public TKalmoraReportOptionDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraDiagnosticCodesReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKCustomPage *tshGeneral = nullptr;
    // Null until the constructor builds the page, which sets it through its address. The same
    // holds for the page pointer above.
    TKComboBox *cbxCodeType = nullptr;

    // False means that a required choice is missing or the base refused; the first case leaves
    // AReport unchanged.
    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    TKalmoraReportClass KalmoraReportClass() const override;

protected:
    // Runs after construction, as it needs the combo box to exist, and makes the initial
    // selection.
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
};

// Besides the members below it uses cbxZone, which is inherited and not declared here. A member of
// the same name would hide the inherited one.
class TTKalmoraPayorListingReportModuleForm : public TKalmoraReportOptionDialogModuleForm
{
    Q_OBJECT
public:
    explicit TTKalmoraPayorListingReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKCustomPage *tshGeneral = nullptr;
    // Copied to the report's ShowAdjuster when the options are applied.
    QCheckBox *chkShowAdjuster = nullptr;

    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    TKalmoraReportClass KalmoraReportClass() const override;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
};

// Ties a module key to the form that shows its options. The string is itself a template argument,
// which needs C++20, and must equal the key the form's constructor passes on.
class TKalmoraBodyPartsReportModule : public TKalmoraTableReportModule<"BodyParts", TTKalmoraBodyPartsReportModuleForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};

class TKalmoraDiagnosticCodesReportModule : public TKalmoraTableReportModule<"DiagnosticCodes", TKalmoraDiagnosticCodesReportModuleForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};

class TKalmoraFunctionalityLevelsReportModule : public TKalmoraTableReportModule<"FunctionalityLevels", TKalmoraFunctionalityLevelsReportModuleForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};

// Keyed "GoalListing" and not "Goals"; changing it here alone would part the module from the
// caption its form looks up.
class TKalmoraGoalsReportModule : public TKalmoraTableReportModule<"GoalListing", TKalmoraGoalsReportModuleForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};

class TKalmoraInjuriesReportModule : public TKalmoraTableReportModule<"Injuries", TKalmoraInjuriesReportModuleForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};

// The form takes this same key as a literal in its constructor, so the two have to be changed
// together.
class TKalmoraPayorListingReportModule : public TKalmoraTableReportModule<"PayorListing", TTKalmoraPayorListingReportModuleForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};
