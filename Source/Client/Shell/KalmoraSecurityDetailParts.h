// What the role and user record screens share: the four privilege tabs, the
// five view-self boxes with their view-type rule, the new record's ID and the
// way back to the list the record was opened from.
#pragma once

#include <QList>
#include <QString>

class QWidget;
class TKCheckBox;
class TKCustomModule;
class TKDataSource;
class TKalmoraDetailModuleForm;
class TKalmoraModuleForm;
class TKalmoraPrivilegeTab;
struct TKalmoraPrivilegeOwner;

// One page each for Data, Functions, Reports and Settings, added to the
// form's page control after its General page, in that order.
QList<TKalmoraPrivilegeTab *> AddPrivilegeTabs(TKalmoraDetailModuleForm *AForm, const TKalmoraPrivilegeOwner &AOwner,
                                               const QString &AReportsCaption);
// The tab of a page index (1 to 4), null for the General page.
TKalmoraPrivilegeTab *PrivilegeTabOfPage(const QList<TKalmoraPrivilegeTab *> &ATabs, int APageIndex);
// Another record shown by the same screen starts without the previous one's
// privileges; the tabs get the locations, whose text is answered.
QString ResetPrivilegeTabs(TKalmoraModuleForm *AForm, const QList<TKalmoraPrivilegeTab *> &ATabs);
// The location combos stay usable when the record itself is read-only.
void UnlockPrivilegeLocations(const QList<TKalmoraPrivilegeTab *> &ATabs);

// The five view-self boxes bound to ASource, in the order of their fields;
// the caller places them.
QList<TKCheckBox *> NewViewSelfBoxes(QWidget *AParent, TKDataSource *ASource);
// View type "S" enables the boxes as AEditable says; "A" disables them,
// unticking them first when AUncheck; any other value leaves them alone.
void ApplyViewSelfRule(const QList<TKCheckBox *> &ABoxes, const QString &AViewType, bool AEditable, bool AUncheck);

// A new record's ID from "SEQ_USER" (roles and users share it), appended to
// ASource; AFailMessage is thrown when the server gives none.
int AppendSecurityRecordID(TKalmoraModuleForm *AForm, TKDataSource *ASource, const QString &AFailMessage);
// The module shown before AModule when it is the list AListName, else null.
TKCustomModule *PreviousSecurityList(TKCustomModule *AModule, const QString &AListName);
// Has the list select AID, when it can.
void SetSecurityListContext(TKCustomModule *AList, int AID);
// Back to the list the record came from (once the record passes its
// checks), else the list opened at AID.
void ShowSecurityList(TKalmoraDetailModuleForm *AForm, const QString &AListName, int AID);
