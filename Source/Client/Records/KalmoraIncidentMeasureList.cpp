/*
 * Turns the measures lookup into drop-down lines plus a set of retired IDs, and wires a column
 * that draws and filters its lines by that set. ReadChoices refills the set and WireChoiceColumn
 * keeps only a pointer to it, so a later reading takes effect without wiring the column again, and
 * the set must outlive the column's handlers.
 */
#include "Records/KalmoraIncidentMeasureList.h"

#include "DB.h"
#include "Grid/OrbelDBColumns.h"
#include "ListControls/OrbelComboBox.h"
#include "Shell/KalmoraEmbeddedModule.h"

#include <QPainter>

namespace KalmoraIncidentMeasureList {

// The chosen line of the measure list.
constexpr TColor SelectedMeasureColor = 11305310;

void AddActions(TCustomActionList *AList, const std::array<TActionPlace, 7> &APlaces)
{
    static const char *const Captions[] = {"New incident measure",         "Flag current incident measure",
                                           "Unflag current incident measure", "Flag all incident measures",
                                           "Unflag all incident measures", "Import default measures",
                                           "Delete selected incident measure(s)"};
    // Captions and places are matched by index alone, so a new or moved action has to change in
    // both arrays.
    for (size_t i = 0; i < APlaces.size(); ++i)
        *APlaces[i].first = AList->Add(QString::fromLatin1(APlaces[i].second), QString::fromLatin1(Captions[i]));
}

QStringList ReadChoices(TDataSet *AList, QSet<QString> &ARetired)
{
    QStringList lines;
    ARetired.clear();
    for (AList->First(); !AList->Eof(); AList->Next()) {
        const QString id = AList->FieldByName(QStringLiteral("GROUP_ID"))->AsString();
        lines << AList->FieldByName(QStringLiteral("DESCRIPTION"))->AsString() + QLatin1Char('=') + id;
        // A retired measure still gets its line, so a row that already has it can show its
        // description; only the set tells it apart.
        if (AList->FieldByName(QStringLiteral("NO_LONGER_USED"))->AsString() == QLatin1String("Y"))
            ARetired.insert(id);
    }
    return lines;
}

void WireChoiceColumn(TKDBComboBoxColumn *AColumn, const QSet<QString> *ARetired, const TLook &ALook)
{
    // An index outside the list leaves AAccept as the caller set it.
    AColumn->OnAcceptListItem = [AColumn, ARetired](QObject *, int AIndex, bool &AAccept) {
        if (AIndex >= 0 && AIndex < AColumn->Items.size())
            AAccept = !ARetired->contains(TKCustomComboBox::ValuePart(AColumn->Items.at(AIndex)));
    };
    AColumn->OnDrawListItem = [AColumn, ARetired, ALook](QObject *, QPainter &ACanvas, int AIndex, bool ASelected,
                                                         QRect &ARect, int &, bool &AHandled) {
        if (AIndex < 0 || AIndex >= AColumn->Items.size())
            return;
        const QString line = AColumn->Items.at(AIndex);
        const bool retired = ARetired->contains(TKCustomComboBox::ValuePart(line));
        ACanvas.save();
        // With the default look, a retired line under the cursor gives true && (false || false),
        // so it stays white; a measure still in use gets the highlight.
        const bool highlight = ASelected && (!retired || ALook.HighlightRetired);
        ACanvas.fillRect(ARect, highlight ? ColorToQColor(SelectedMeasureColor) : QColor(Qt::white));
        ACanvas.setPen(retired ? ColorToQColor(ALook.RetiredText) : ASelected ? QColor(Qt::white) : QColor(Qt::black));
        // The last equals sign is the separator, because a description may hold one itself:
        // "Range=full=12" is drawn as "Range=full".
        const int eq = line.lastIndexOf(QLatin1Char('='));
        ACanvas.drawText(ARect.adjusted(1, 1, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, eq >= 0 ? line.left(eq) : line);
        if (ASelected && ALook.FocusFrame) {
            QPen frame(QColor(Qt::white), 1, Qt::DotLine);
            ACanvas.setPen(frame);
            ACanvas.drawRect(ARect.adjusted(0, 0, -1, -1));
        }
        ACanvas.restore();
        AHandled = true;
    };
}

} // namespace KalmoraIncidentMeasureList
