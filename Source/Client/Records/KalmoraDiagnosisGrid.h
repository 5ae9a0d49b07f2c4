// The diagnosis grid an incident's statistics page and the incident
// statistics dialog share: the code (by code and by description), 7th letter,
// body part and injury columns, the delisted-code question, the 7th-letter
// choice, flags and moves that keep each row's ID and ORDINAL.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>

class TDataSet;
class TKDBComboBoxColumn;
class TKDBGrid;
class TKDBImageColumn;
class TKDBTextColumn;
class TStringList;

class TKalmoraDiagnosisGrid : public QObject
{
    Q_OBJECT
public:
    // Builds the columns on AGrid; flags go into ASelection (not owned).
    TKalmoraDiagnosisGrid(TKDBGrid *AGrid, TStringList *ASelection, QObject *AOwner = nullptr);

    TKDBGrid *Grid = nullptr;
    TStringList *Selection = nullptr;
    TKDBImageColumn *colFlag = nullptr;
    TKDBComboBoxColumn *colDiagnosis = nullptr;
    TKDBComboBoxColumn *colDescription = nullptr;
    TKDBTextColumn *col7th = nullptr;
    TKDBComboBoxColumn *colBodyPart = nullptr;
    TKDBComboBoxColumn *colInjury = nullptr;
    // The incident new rows belong to.
    int IncidentID = -1;

    // Server calls (the owner's forwarders).
    std::function<QVariant(const QString &AService, const QString &AFunc, const QVariantList &Args)> CallFunc;
    // "Continue" on the delisted-code question (ConfirmDelisted asks it).
    std::function<bool()> AskDelisted;
    // The 7th-letter choice: gives back the entry's ID (-1: the code has none) and letter.
    std::function<void(int ADiagnosisID, int &AID, QString &ALetter)> ChooseRecurrence;
    // A row was changed by the user (not by loading).
    std::function<void()> OnChanged;

    // The four column lists for the program's country.
    void FillLists(int ACountryID);
    TDataSet *DataSet() const;
    // The program's delisted-code question; true to go on with the code.
    static bool ConfirmDelisted();
    // Steps of a chosen code: refused when delisted and not continued.
    bool AcceptDiagnosis(const QString &AValue);
    // The row's 7th letter after a code was chosen (AKeep: the row's current entry is offered first).
    void UpdateRecurrence(bool AKeep);
    // Swaps the current row with its neighbour, keeping ID and ORDINAL in place.
    void Move(bool ADown);
    void Flag(bool AFlag, bool AAll);
    int FlagImage(int ARow) const;
    bool CanMove(bool ADown) const;
};
