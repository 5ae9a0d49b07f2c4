// What the lists of providers, doctors and other contacts share: a zone bar
// whose choice filters the list, header searches on the server whose hits
// are walked with Ctrl+Down/Up, the status image of a row whose postal code
// breaks its own country's mask or whose phone is not a phone number, the
// postal code shown through the practice's mask, Enter and double click
// opening the record, and deleting the flagged contacts after one question.
// The lists never write what the grid holds.
#pragma once

#include "Shell/KalmoraListModule.h"

#include <QHash>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <utility>

class QComboBox;
class QLabel;
class QLineEdit;
class TKDBComboBoxColumn;
class TKDBTextColumn;

class TKalmoraContactListModule : public TKalmoraListModule
{
    Q_OBJECT
    // The zone listed; 0 or below: all zones.
    Q_PROPERTY(int ZoneID MEMBER FZoneID)
public:
    using TKalmoraListModule::TKalmoraListModule;
    int FZoneID = 0;
};

class TKalmoraContactListModuleForm : public TKalmoraListModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraContactListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QWidget *gbxOptionBar = nullptr;
    QLabel *lblZone = nullptr;
    QComboBox *cbxZones = nullptr;
    QWidget *pnlSearch = nullptr;
    TKDBComboBoxColumn *colZone = nullptr;
    TCustomAction *actSearch = nullptr;

    // ---- what a list says about itself (set by the derived constructors) ----
    // The contact type ("PR", "DR", "XX"), the list query of SERVICE_CONTACT
    // and the name its rows are shown under.
    QString FContactType;
    QString FListFunc;
    QString FListName;
    // The record screen's rights ID, the archive tag and the question asked
    // before deleting.
    int FRecordModuleID = 0;
    QString FArchiveTag;
    QString FDeleteQuestion;
    // The phones whose bad number shows the status image, in order.
    QStringList FPhoneFields;
    // The hot key line's name of the record screen.
    QString FDetailHotKey;
    // Whether the list has zones (the treatment locations have none).
    bool FZoned = true;

    // A read-only column of the grid.
    TKDBTextColumn *AddColumn(const char *AName, const char *AField);
    // The zone column (its choices are filled once the zones are read).
    TKDBComboBoxColumn *AddZoneColumn();
    // The name and address columns of an office or treatment location.
    void AddPlaceColumns();
    // A search edit of the header after its bound caption (ACaption and a
    // colon): leaving it (or Enter) with text runs the search with the text,
    // which answers the IDs; entering it starts over.
    QLineEdit *AddSearchEdit(const char *AName, const QString &ACaption, int ASearchBy,
                             std::function<QVariant(const QString &)> ACall);
    // The first search edit (the last name): F3 and activation go there.
    QLineEdit *FirstSearchEdit() const { return FSearchEdits.isEmpty() ? nullptr : FSearchEdits.first(); }
    QList<QLineEdit *> SearchEdits() const { return FSearchEdits; }

    int ZoneID() const;
    // The zone bar and column from the zones there are; without zones ZoneID is 0.
    void LoadZones();
    // The whole list of the zone.
    virtual void SearchAll();
    // Runs the search of a search edit with the text, as leaving it does.
    bool SearchWith(QLineEdit *AEdit, const QString &AText);
    // Captions that are their actions' hints too.
    static void SetActionCaptions(std::initializer_list<std::pair<TCustomAction *, QString>> ACaptions);
    // Keeps the search and its text, makes the server's answer the hits and
    // goes to the first; false (focus back to AEditor) without a hit.
    bool ShowSearchResults(int ASearchBy, const QString &AText, const QVariant &AAnswer, QWidget *AEditor);
    // Replaces the flags with the IDs of an answer, one per line.
    void FlagIDs(const QVariant &AAnswer);
    // The whole list the function answers, searches forgotten.
    void ShowAllRows(const QString &AService, const QStringList &AParams, const QVariantList &AValues);
    // Empties the search edits (all but AKeep) and forgets the current row.
    virtual void StartSearch(QWidget *AKeep);

    // 1 (warning) for a postal code that breaks its own country's mask or a
    // bad phone, else -1.
    int StatusImage(int ARow) const;
    QString RowText(const QString &AField, int ARow) const;

    // Opens the record screen of a contact (-1: a new one).
    virtual void OpenRecord(int AID) = 0;
    void OpenCurrentRecord();

    bool DeleteRecords(const QString &AIDs) override;
    void BeforeApply(const QString &ADataSetName, bool &AAllow) override;
    void GetHotKeys(QString &AText) override;
    void FocusFirstControl() override;
    void ClearSearchResults() override;

protected:
    // Steps of the lists' own action rows: on while the grid has rows and
    // focus and the user has ARight; the current row's ID handed to AOpen when
    // there is one; the flagged rows' labels printed.
    std::function<bool()> FocusedRowGranted(int ARight);
    std::function<void()> ForCurrentRow(std::function<void(int AID)> AOpen);
    void PrintFlaggedLabels();

    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    void KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    // Before the whole list loads on every module update (the other
    // contacts' categories).
    virtual void LoadLookups() {}
    // Region and postal-code columns captioned by the practice's settings.
    void ApplyAddressCaptions();
    void ShowCurrentContact();

    int FNoteContactID = -1;

private:
    struct TSearch
    {
        int SearchBy;
        std::function<QVariant(const QString &)> Call;
    };
    QList<QLineEdit *> FSearchEdits;
    QHash<QLineEdit *, TSearch> FSearches;
    bool FSearching = false;
};
