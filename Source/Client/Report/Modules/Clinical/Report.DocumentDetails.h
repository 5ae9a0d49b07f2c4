// The "Details " check boxes of a printed clinical document, which the
// document report screen and the client portal's document dialog both offer:
// the same boxes, first states, saved options and report fields.
#pragma once

#include <QList>

#include <span>

class QCheckBox;
class QVBoxLayout;
class QWidget;
class TKalmoraCustomDocumentReport;

class TKalmoraDocumentDetailBoxes
{
public:
    QCheckBox *chkIncludePayorID = nullptr;
    QCheckBox *chkShowServicesPerformed = nullptr;
    QCheckBox *chkIncludeSignatureDate = nullptr;
    QCheckBox *chkIncludePhysicianSignature = nullptr;
    QCheckBox *chkShowTimeInOut = nullptr;
    QCheckBox *chkTodayGoalsOnly = nullptr;
    QCheckBox *chkNoProviderFooter = nullptr;
    QCheckBox *chkIncludeFileNumberInHeader = nullptr;
    QCheckBox *chkIncludeFileNumberInFooter = nullptr;
    QCheckBox *chkIncludeClientSignature = nullptr;
    QCheckBox *chkIncludeProviderNameInFooter = nullptr;

    // One box: its field, name, caption, first state, the saved option's
    // name and the report field it fills.
    struct TRow
    {
        QCheckBox *TKalmoraDocumentDetailBoxes::*Field;
        const char *Name, *Caption;
        bool Checked;
        const char *Option;
        bool TKalmoraCustomDocumentReport::*ReportField;
    };
    static std::span<const TRow> DetailRows();

    // The boxes in their order, each under AParent (none: the layout's) and
    // in its first state, one a line of ARows.
    void AddDetailBoxes(QWidget *AParent, QVBoxLayout *ARows);
    QList<QCheckBox *> DetailBoxes() const;
    // Each box into its report field; the two signature lines count only
    // while they can be chosen.
    void CopyDetails(TKalmoraCustomDocumentReport &AReport) const;
};
