/*
 * Fills and links the location and resource lists that the resource report screens share.
 * BuildShowGroup creates both combo boxes and their handlers and has to run first;
 * InitializeResourceLists then picks a location, and LoadResources asks the server for its
 * resources, again on each change of location. Loading records every resource's kind in
 * FResourceKinds, from which the draw handler takes the picture of an entry.
 */
#include "Modules/Scheduling/Report.UI.ResourceReportBase.h"

#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "Kit/Report.UI.Controls.h"
#include "SOAGlobals.h"
#include "Shell/KalmoraImageTable.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QFont>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QPalette>
#include <QPen>

const QList<QImage> &ResourceKindPictures()
{
    // The kinds' pictures start at 35 in the appointment book's list.
    static const QList<QImage> pictures = KalmoraBuildImageList(TKalmoraImageList::Schedule, 16).mid(35, 4);
    // The static list is built once, on the first call. It takes entries 35 to 38, so kind 0 is
    // picture 35 and kind 3 is picture 38.
    return pictures;
}

void DrawResourceHeading(QPainter &ACanvas, const QRect &ARect, const QString &AName, bool ASelected)
{
    ACanvas.fillRect(ARect, ASelected ? QPalette().color(QPalette::Highlight) : QColor(Qt::white));
    const QColor ink = ASelected ? QColor(Qt::white) : QColor(Qt::black);
    ACanvas.setPen(ink);
    const int middle = ARect.top() + ARect.height() / 2;
    ACanvas.drawLine(ARect.left(), middle, ARect.right(), middle);
    QFont bold = ACanvas.font();
    bold.setBold(true);
    ACanvas.setFont(bold);
    const QString text = u' ' + AName + u' ';
    // Measured after the bold font is set, as bold text is wider. The blanks around the name keep
    // the rule from touching it.
    QRect box = ACanvas.fontMetrics().boundingRect(text);
    box.moveTo(ARect.left() + 4, middle - box.height() / 2);
    // Painted after the rule and before the text, so the line is interrupted behind the name.
    ACanvas.fillRect(box, ASelected ? QPalette().color(QPalette::Highlight) : QColor(Qt::white));
    ACanvas.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    if (ASelected) {
        ACanvas.setPen(QPen(ink, 1, Qt::DotLine));
        // A one pixel pen draws the right and bottom edges just outside the given rectangle;
        // shrinking it by one keeps the frame inside the entry.
        ACanvas.drawRect(ARect.adjusted(0, 0, -1, -1));
    }
}

TKalmoraResourceReportModuleForm::TKalmoraResourceReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportOptionDialogModuleForm(AOwner, AParent)
{
}

QWidget *TKalmoraResourceReportModuleForm::BuildShowGroup()
{
    QWidget *group = KalmoraReportControls::ListGroup(
        QStringLiteral("Show Options "), {{&cbxLocation, "cbxLocation", "  Location"}, {&cbxResource, "cbxResource", "  Resource"}});
    ApplySiteSwitch(cbxLocation);
    cbxLocation->OnChange = [this](QObject *) { LoadResources(cbxLocation->AsInteger()); };
    cbxResource->SetImages(ResourceKindPictures());
    cbxResource->OnDrawListItem = [this](QObject *, QPainter &ACanvas, int AIndex, bool ASelected, QRect &ARect,
                                         int &AImage, bool &AHandled) {
        const QString line = cbxResource->Items()->Strings(AIndex);
        bool number = false;
        const int id = TKCustomComboBox::ValuePart(line).toInt(&number);
        // An id that was not recorded by LoadResources gives -1 instead of a picture index.
        if (number && id >= 0)
            AImage = FResourceKinds.value(id, -1);
        // Ordinary entries leave AHandled untouched; only a negative number goes on to be drawn as
        // a heading.
        if (!number || id >= 0)
            return;
        DrawResourceHeading(ACanvas, ARect, cbxResource->DisplayCaption(line.section(u'=', 0, 0)),
                                                     ASelected);
        AHandled = true;
    };
    return group;
}

bool TKalmoraResourceReportModuleForm::LimitedToOwnResources() const
{
    // All conditions must hold, so without a logged-in user the answer is false and the list keeps
    // its entry for all resources.
    const TKalmoraUser *user = LoginUser();
    return user && user->ViewType() != u"A" && user->SelfReports() && user->ProviderID() >= 1;
}

void TKalmoraResourceReportModuleForm::LoadResources(int ALocationID)
{
    if (ALocationID == -1) {
        cbxResource->SetItems(QStringList());
        return;
    }
    if (ReportModuleID() < 0)
        return;
    const TKalmoraUser *user = LoginUser();
    // An answer that is not a JSON array becomes an empty one, which leaves just the entry for all
    // resources, or no entry for a user limited to his own.
    const QJsonArray answer =
        ParseJSONValue(VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Report), QStringLiteral("ReportResources"),
                                         {ALocationID, QString(), QStringLiteral("N"), user ? user->ID() : -1})))
            .toArray();
    QStringList lines;
    FResourceKinds.clear();
    if (!LimitedToOwnResources()) {
        lines << QStringLiteral("<%1>=0").arg(QStringLiteral("All Resources"));
        FResourceKinds.insert(0, 3);
    }
    for (const QJsonValue &element : answer) {
        const int kind = element[QStringLiteral("resourcetype")].toInt();
        // Kind 3 is skipped because the entry for all resources is added above, and only for users
        // who may have it.
        if (!element.isObject() || kind == 3)
            continue;
        const int id = element[QStringLiteral("id")].toInt();
        // A resource "Gym" with id 12 and kind 1 becomes the line "Gym=12" and is stored as 12
        // with picture 1.
        lines << element[QStringLiteral("description")].toString() + u'=' + QString::number(id);
        FResourceKinds.insert(id, kind);
    }
    cbxResource->SetItems(lines);
    if (cbxResource->ItemIndex() < 0 && !lines.isEmpty())
        cbxResource->SetItemIndex(0);
    // A single entry leaves nothing to choose, so the list is disabled.
    cbxResource->setEnabled(lines.size() > 1);
}

void TKalmoraResourceReportModuleForm::InitializeResourceLists()
{
    const TKalmoraUser *user = LoginUser();
    cbxLocation->SetItems(ListLines(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("UserLocations"),
                                    {ReportModuleID(), user ? user->ID() : -1}));
    if (cbxLocation->Items()->Count() > 0) {
        cbxLocation->SetAsValue(QString::number(user ? user->LoginLocationID() : 0));
        // The login location may be absent from the list; the first location is taken then.
        if (cbxLocation->ItemIndex() < 0)
            cbxLocation->SetItemIndex(0);
    }
    ApplySiteSwitch(cbxLocation);
    // A user tied to a provider and not seeing everyone's book keeps the list read-only.
    cbxResource->SetReadOnly(user && user->ViewType() != u"A" && user->ProviderID() > 0);
    // Called directly, so the resources are loaded whether or not setting the location above has
    // run OnChange.
    LoadResources(cbxLocation->AsInteger());
}

bool TKalmoraResourceReportModuleForm::CheckResourceChoice(const QString &AReportTitle)
{
    return CheckLocationRights(cbxLocation,
                               QStringLiteral("You are not allowed to access %1 report at this location.").arg(AReportTitle)) &&
           CheckRequired(cbxResource, cbxResource->AsValue(), QStringLiteral("Resource is missing."));
}
