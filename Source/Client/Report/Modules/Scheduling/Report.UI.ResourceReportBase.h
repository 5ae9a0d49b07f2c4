// The options screens that print the appointment book of one resource of a
// location, a kind of resource or all of them: the location list (no All
// entry) and the resource list under its kinds' headings, filled from the
// server's "ReportResources", and the checks of both before a run.
#pragma once

#include "Kit/KalmoraReportOptionDialog.h"
#include "Kit/Report.Modules.h"

#include <QHash>
#include <QImage>
#include <QList>

class QPainter;
class QRect;

// The pictures of a resource list's entries by resource kind, as the
// appointment book shows them: provider, room, equipment, and all resources.
const QList<QImage> &ResourceKindPictures();

// A heading of a resource list (a negative value): bold over a rule across
// the entry, still selectable.
void DrawResourceHeading(QPainter &ACanvas, const QRect &ARect, const QString &AName, bool ASelected);

class TKalmoraResourceReportModuleForm : public TKalmoraReportOptionDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraResourceReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKComboBox *cbxResource = nullptr;

    // Refills the resource list for a location (-1: empties it).
    void LoadResources(int ALocationID);

protected:
    // The "Show Options " group with both lists, wired to each other.
    QWidget *BuildShowGroup();
    // The lists as the screen opens: the user's locations with his login
    // location chosen, the resources of the chosen one.
    void InitializeResourceLists();
    // The location's rights (under the report's name) and a chosen resource;
    // a failure shows its hint and answers false.
    bool CheckResourceChoice(const QString &AReportTitle);

private:
    // The user sees only his own resources.
    bool LimitedToOwnResources() const;
    // Each listed resource's kind, the index of its picture.
    QHash<int, int> FResourceKinds;
};
