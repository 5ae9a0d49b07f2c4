// The flag column of the schedule area's sub-grids (weekly rows, shifts,
// group members, colour schemes, timesheet exceptions): the IDs of the
// flagged rows kept in a list of the form, the flag picture on those rows,
// and a click in the column toggling its row. Rows without ID stay unflagged.
#pragma once

#include <QStringList>
#include <functional>

class TKDBGrid;
class TKDBImageColumn;
class TKalmoraModuleForm;
class TStrings;

class TKalmoraScheduleRowFlags
{
public:
    TKalmoraScheduleRowFlags(TKalmoraModuleForm *AForm, TKDBGrid *AGrid, TStrings *AList);

    // Adds the flag column; call before the grid's other columns.
    TKDBImageColumn *AddColumn(const char *AName);
    // Flags or unflags the current row or every row; the grid's pending cell
    // edit is posted first.
    void Flag(bool AFlag, bool AAll);
    bool IsFlagged(int ARow) const;
    int Count() const;
    // The flagged IDs joined by commas.
    QString CommaIDs() const;
    QStringList IDs() const;
    void Clear();

    // Told after every change of the flags.
    std::function<void()> OnChanged;

private:
    TKalmoraModuleForm *FForm;
    TKDBGrid *FGrid;
    TStrings *FList;
};
