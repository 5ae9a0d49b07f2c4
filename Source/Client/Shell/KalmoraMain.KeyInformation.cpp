// The key-information panel of the side bar and the notes strip of the
// caption bar: both follow the record the active screen shows and are
// rebuilt from the server on every call.
#include "Shell/KalmoraMain.h"
#include "Shell/KalmoraNoteImage.h"

#include "DB.h"
#include "FieldValue.h"
#include "FieldFormat.h"
#include "Graphics/OrbelGraphics.h"
#include "Graphics/OrbelUtils.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraEmbeddedModule.h"
#include "Shell/KalmoraImageTable.h"
#include "Shell/KalmoraNoteDialog.h"
#include "Shell/KalmoraResources.h"
#include "TitleBar/OrbelTitleBar.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

namespace {

// Every date in the panel and the notes strip goes through here, so the display format changes in
// one place.
QString ShortDate(const QDate &ADate)
{
    return FieldFormat::DisplayDate(ADate);
}

// Dates travel as day numbers: only those after the zero day count.
bool DateAboveZero(const QDate &ADate)
{
    // The comparison is strict: 30 December 1899 itself counts as no date, 31 December 1899 is the
    // first one accepted, and a null QDate already fails isValid().
    return ADate.isValid() && ADate > QDate(1899, 12, 30);
}

// Returns rich text for a label. The number is escaped before the underline tags go round it; the
// other order would show the tags as plain characters.
QString Phone(const QString &AValue, bool AUnderline)
{
    const QString text = FormatPhone(AValue).toHtmlEscaped();
    return AUnderline ? QStringLiteral("<u>") + text + QStringLiteral("</u>") : text;
}

// Ties a contact type code to its heading and to the screen whose access right decides whether the
// panel may be seen.
struct TKeyHeading
{
    const char *Type;
    const char *Heading;
    int ModuleID;
};

// Type is compared with the CONTACT_TYPE field exactly, case included. A new kind of contact needs
// a row here to get its own heading and access check in ShowKeyHeading.
constexpr TKeyHeading KeyHeadings[] = {{"DR", "Key Doctor Information", KalmoraScreens::DoctorRecord},
                                       {"LO", "Key Location Information", KalmoraScreens::OfficeDetail},
                                       {"PA", "Key Payor Information", KalmoraScreens::PayorRecord},
                                       {"PT", "Key Patient Information", KalmoraScreens::ClientRecord},
                                       {"PR", "Key Provider Information", KalmoraScreens::ProviderDetail},
                                       {"XX", "Key Contact Information", KalmoraScreens::OtherContactRecord}};

// The note column draws the server's mini-markup (bold and red notes).
class TNoteMarkupDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Paints in two passes: the style draws the cell with its text removed, which leaves
    // background, selection and icon, and then DrawMarkupText puts the text on top.
    void paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override
    {
        // The option passed in is const and carries no cell text yet; initStyleOption fills the
        // copy from the model.
        QStyleOptionViewItem option(AOption);
        initStyleOption(&option, AIndex);
        // The text must be kept before it is cleared, otherwise the style would draw the raw
        // markup beneath the formatted line.
        const QString text = option.text;
        option.text.clear();
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &option, APainter, widget);
        // The view uses one painter for many cells, so font and pen are put back afterwards.
        APainter->save();
        APainter->setFont(option.font);
        APainter->setPen(option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                     : QPalette::Text));
        DrawMarkupText(APainter, option.rect.adjusted(2, 0, -2, 0), text,
                       DT::SingleLine | DT::VCenter | DT::NoPrefix | DT::EndEllipsis);
        APainter->restore();
    }
};

} // namespace

// Builds the single line shown for a note, from the inside out: line breaks become spaces, the
// user name goes in front, then the date is placed. With type 0, user "Ann" and the note "Call
// back" the result is the date followed by ", (Ann) Call back".
QString KalmoraNoteText(const QString &ANote, const QString &AUserName, const QDate &ADate, int ANoteType)
{
    QString text = ANote;
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    if (!AUserName.isEmpty())
        text = u'(' + AUserName + QStringLiteral(") ") + text;
    if (DateAboveZero(ADate)) {
        if (ANoteType == 0) {
            text = ShortDate(ADate) + QStringLiteral(", ") + text;
        } else {
            // The server's text carries the place of the date; it is never
            // used as a format pattern, so other markers stay as they are.
            const int at = text.indexOf(QStringLiteral("%s"));
            // Replaces the two characters of the first marker only. With type 3 and the text "Due
            // %s, then %s" the second marker stays.
            if (at >= 0)
                text.replace(at, 2, ShortDate(ADate));
        }
    }
    return text;
}

// Maps a note type to its place in the notes image list: 10 gives 0, 11 gives 7, and other types
// are their own index. The result is not range-checked here; ReloadNotes does that before it
// fetches the image.
int KalmoraNoteImageIndex(int ANoteType)
{
    if (ANoteType == 10)
        return 0;
    if (ANoteType == 11)
        return 7;
    return ANoteType;
}

// Joins the birth date with the age as years and months. Age 7 and 3 months add ", 7:3", age 7 and
// 0 months add ", 7", age 0 and 5 months add ", 0:5", and with both at zero the date stands alone.
QString KalmoraBirthDateText(const QDate &ABirthDate, int AAge, int AMonths)
{
    QString text;
    if (DateAboveZero(ABirthDate))
        text = ShortDate(ABirthDate);
    if (AAge < 1 && AMonths > 0) {
        text += QStringLiteral(", 0:") + QString::number(AMonths);
    } else if (AAge >= 1) {
        text += QStringLiteral(", ") + QString::number(AAge);
        if (AMonths > 0)
            text += u':' + QString::number(AMonths);
    }
    return text;
}

// ---------------------------------------------------------------------------

QPixmap KalmoraDefaultPhoto(int ASize)
{
    // A neutral person on a soft ground, for clients without a photo.
    QImage img(ASize, ASize, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(0xDD, 0xE3, 0xEA));
    // The figure takes three quarters of the square. For a size of 96 it is 72 wide and is drawn
    // at x 12, y 24, so it is centred and stands on the lower edge.
    const int figure = ASize * 3 / 4;
    QImage person = KalmoraThemeIcon(QStringLiteral("im-user"), figure);
    // An icon theme need not have this icon; the drawn glyph then takes its place and goes through
    // the same tinting.
    if (person.isNull())
        person = KalmoraGlyphPicture(TKalmoraGlyph::Person, figure);
    QPainter p(&img);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QImage tinted = person;
    {
        // SourceIn keeps the figure's alpha and replaces its colour, so theme icon and glyph end
        // up in the same grey. The inner block ends this painter before the tinted image is drawn.
        QPainter t(&tinted);
        t.setCompositionMode(QPainter::CompositionMode_SourceIn);
        t.fillRect(tinted.rect(), QColor(0x8A, 0x98, 0xA8));
    }
    p.drawImage((ASize - figure) / 2, ASize - figure, tinted);
    return QPixmap::fromImage(img);
}

// Builds the photo panel and the key-information grid once and leaves both hidden. It has to run
// before ClearKeyInformation or ShowKeyInformation, which use these labels without a null check.
// The widgets belong to their Qt parents.
void TKalmoraMainForm::CreateKeyInformation(QWidget *AParent)
{
    pnlPhotos = new QWidget(AParent);
    pnlPhotos->setObjectName(QStringLiteral("pnlPhotos"));
    auto *photos = new QHBoxLayout(pnlPhotos);
    photos->setContentsMargins(6, 0, 6, 0);
    imgPhoto = new QLabel(pnlPhotos);
    imgPhoto->setObjectName(QStringLiteral("imgPhoto"));
    imgPhoto->setFixedSize(96, 96);
    imgPhoto->setAlignment(Qt::AlignCenter);
    imgDefault = new QLabel(pnlPhotos);
    imgDefault->setObjectName(QStringLiteral("imgDefault"));
    imgDefault->setFixedSize(96, 96);
    imgDefault->setPixmap(KalmoraDefaultPhoto(96));
    photos->addWidget(imgPhoto);
    photos->addWidget(imgDefault);
    auto *icons = new QVBoxLayout;
    icons->setSpacing(3);
    const QList<QImage> pictures = KalmoraBuildImageList(TKalmoraImageList::KeyInformation, 16);
    // Takes the label pointer by reference, so the call fills the form's member. The label is also
    // added to the icon column.
    const auto icon = [&](QLabel *&ALabel, const char *AName, int AImage, const char *AHint) {
        ALabel = new QLabel(pnlPhotos);
        ALabel->setObjectName(QString::fromLatin1(AName));
        ALabel->setFixedSize(18, 18);
        ALabel->setAlignment(Qt::AlignCenter);
        // A picture list that is too short leaves the label without an image instead of reading
        // past its end.
        if (AImage < pictures.size())
            ALabel->setPixmap(QPixmap::fromImage(pictures.at(AImage)));
        ALabel->setToolTip(QString::fromLatin1(AHint));
        icons->addWidget(ALabel);
    };
    // Indexes of the main window's status pictures.
    icon(imgMale, "imgMale", 4, "Male");
    icon(imgFemale, "imgFemale", 2, "Female");
    icon(imgCards, "imgCards", 1, "Card on file");
    icon(imgFoto, "imgFoto", 3, "Photo ID");
    icon(imgWiredClient, "imgWiredClient", 6, "Wired client");
    icon(imgClientPortal, "imgClientPortal", 7, "Client Portal");
    // The stretch keeps the icons at the top; hidden ones give up their place and the visible ones
    // move together.
    icons->addStretch(1);
    photos->addLayout(icons, 1);

    pnlKeyInfo = new QWidget(AParent);
    pnlKeyInfo->setObjectName(QStringLiteral("pnlKeyInfo"));
    pnlKeyInfo->setStyleSheet(QStringLiteral("QLabel{color:#d0e0f0;}"));
    auto *grid = new QGridLayout(pnlKeyInfo);
    grid->setContentsMargins(6, 5, 6, 4);
    grid->setVerticalSpacing(2);
    lblKeyInformation = new QLabel(QStringLiteral("Key Information"), pnlKeyInfo);
    lblKeyInformation->setObjectName(QStringLiteral("lblKeyInformation"));
    QFont bold = lblKeyInformation->font();
    bold.setBold(true);
    lblKeyInformation->setFont(bold);
    grid->addWidget(lblKeyInformation, 0, 0, 1, 2);
    // Row 0 is taken by the heading, which spans both columns, so the value rows start at 1.
    int row = 1;
    // Adds one line: title in column 0, value in column 1. SetRowVisible relies on this
    // arrangement to find the title that belongs to a value.
    const auto addRow = [&](QLabel *&AValue, const char *ATitle, const char *AName, QLabel **ATitleLabel = nullptr) {
        auto *title = new QLabel(QString::fromLatin1(ATitle), pnlKeyInfo);
        title->setObjectName(QStringLiteral("ttl") + QString::fromLatin1(AName));
        AValue = new QLabel(pnlKeyInfo);
        AValue->setObjectName(QStringLiteral("lbl") + QString::fromLatin1(AName));
        // Values are read as rich text, which the underline of a phone number needs. Plain server
        // text therefore has to be escaped before it is set on these labels.
        AValue->setTextFormat(Qt::RichText);
        grid->addWidget(title, row, 0);
        grid->addWidget(AValue, row, 1);
        if (ATitleLabel)
            *ATitleLabel = title;
        ++row;
    };
    addRow(lblDOB, "DOB", "DOB");
    addRow(lblFileNumber, "File #", "FileNumber");
    addRow(lblProvider, "Provider", "Provider");
    addRow(lblLastVisit, "Last visit", "LastVisit");
    addRow(lblDivision, "Division", "Division");
    addRow(lblHome, "Home", "Home");
    addRow(lblWork, "Work", "Work");
    // The only row whose title label is kept, because ShowKeyRows renames it according to the kind
    // of contact.
    addRow(lblThird, "Fax", "Third", &ttlThird);
    addRow(lblOther, "Other", "Other");
    addRow(lblEvalDue, "Eval Due", "EvalDue");
    addRow(lblPhysician, "Physician", "Physician");
    grid->setColumnStretch(1, 1);
    pnlPhotos->hide();
    pnlKeyInfo->hide();
}

// Shows or hides a value together with its title. The title is found through the value's grid
// position: lblHome is the sixth row added, so its title is at row 6, column 0. The value must
// already be in the panel's grid.
static void SetRowVisible(QLabel *AValue, bool AVisible)
{
    AValue->setVisible(AVisible);
    if (auto *grid = qobject_cast<QGridLayout *>(AValue->parentWidget()->layout())) {
        const int index = grid->indexOf(AValue);
        int row = 0, col = 0, rs = 0, cs = 0;
        grid->getItemPosition(index, &row, &col, &rs, &cs);
        if (QLayoutItem *title = grid->itemAtPosition(row, 0))
            if (title->widget())
                title->widget()->setVisible(AVisible);
    }
}

// Hides both panels and empties the values, so nothing of the previous contact remains when the
// next lookup stops early.
void TKalmoraMainForm::ClearKeyInformation()
{
    pnlPhotos->hide();
    pnlKeyInfo->hide();
    imgPhoto->clear();
    for (QLabel *l : {lblDOB, lblFileNumber, lblProvider, lblLastVisit, lblDivision, lblHome, lblWork, lblThird,
                      lblOther, lblEvalDue, lblPhysician}) {
        l->clear();
        // Tooltips have to go as well: the third row gets one for a fax number but none for a
        // client's future visits, and the old hint would otherwise stay.
        l->setToolTip(QString());
    }
}

// Args holds the contact ID and, optionally, the incident ID. The method loads one record and
// passes it to the heading, picture and row steps in turn. The result is an invalid QVariant on
// every path.
QVariant TKalmoraMainForm::ShowKeyInformation(const QVariantList &Args)
{
    // Clearing comes first, so each early return below leaves the panels hidden.
    ClearKeyInformation();
    const int contactID = Args.isEmpty() ? -1 : Args.at(0).toInt();
    // An absent or invalid incident is sent to the server as -1, as is the user ID below when
    // there is no user.
    const int incidentID = Args.size() > 1 && Args.at(1).isValid() ? Args.at(1).toInt() : -1;
    if (contactID <= 0 || !KalmoraCustomResources)
        return QVariant();
    TKalmoraUser *user = KalmoraCustomResources->User();
    // The data set is owned here and freed on return; the helpers below only borrow the pointer.
    std::unique_ptr<TDataSet> ds(KalmoraCustomResources->OpenQuery(
        QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("CONTACTKEYINFORMATION"),
        {QStringLiteral("ContactID"), QStringLiteral("IncidentID"), QStringLiteral("UserID")},
        {contactID, incidentID, user ? user->ID() : -1}));
    if (!ds || ds->IsEmpty())
        return QVariant();

    const QString type = FieldValue::Text(ds.get(), "CONTACT_TYPE");
    // A refusal stops here, before the photo panel is shown or any value is filled in.
    if (!ShowKeyHeading(type, contactID))
        return QVariant();
    const bool client = type == QLatin1String("PT") && contactID >= 1;
    ShowKeyPictures(ds.get(), client);
    ShowKeyRows(ds.get(), client, contactID);
    return QVariant();
}

// The heading for the kind of contact; false when the user may not see it.
bool TKalmoraMainForm::ShowKeyHeading(const QString &AType, int AContactID)
{
    QString heading = QStringLiteral("Key Information");
    // Starting value for a type not listed in KeyHeadings: it keeps the general heading, and the
    // contact ID alone decides. A listed type replaces this with the user's access right to its
    // screen.
    bool visible = AContactID > 0;
    for (const TKeyHeading &h : KeyHeadings)
        if (AType == QLatin1String(h.Type)) {
            heading = QString::fromLatin1(h.Heading);
            visible = AContactID >= 1 && UserGranted(h.ModuleID, KALMORA_PERMISSION_ACCESS);
        }
    lblKeyInformation->setText(heading);
    pnlKeyInfo->setVisible(visible);
    return visible;
}

// A client's photo and icons.
void TKalmoraMainForm::ShowKeyPictures(TDataSet *ADS, bool AClient)
{
    TField *photoField = ADS->FindField(QStringLiteral("PHOTO"));
    // A missing PHOTO field and a null one are treated alike, as empty data.
    const QByteArray photo = photoField && !photoField->IsNull() ? photoField->AsBytes() : QByteArray();
    QPixmap picture;
    // Data that cannot be decoded leaves the pixmap null, which leads to the default picture just
    // as an empty photo does. A picture of 300 by 150 is scaled to 96 by 48.
    if (!photo.isEmpty())
        picture.loadFromData(photo);
    // The photo keeps its proportions inside the square.
    if (!picture.isNull())
        picture = picture.scaled(imgPhoto->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    imgPhoto->setPixmap(picture);
    // These two conditions are opposites, so exactly one of the two pictures is shown.
    imgPhoto->setVisible(!picture.isNull());
    imgDefault->setVisible(picture.isNull());
    imgMale->setVisible(FieldValue::Text(ADS, "GENDER") == QLatin1String("M"));
    imgFemale->setVisible(FieldValue::Text(ADS, "GENDER") == QLatin1String("F"));
    imgCards->setVisible(FieldValue::Text(ADS, "CARD_ON_FILE") == QLatin1String("Y"));
    // Any text in FOTO_ID counts, unlike the card and portal fields, which must be "Y".
    imgFoto->setVisible(!FieldValue::Text(ADS, "FOTO_ID").isEmpty());
    imgWiredClient->setVisible(FieldValue::Integer(ADS, "WC_ID") > 0);
    imgClientPortal->setVisible(FieldValue::Text(ADS, "CLIENT_PORTAL") == QLatin1String("Y"));
    // Decides for the whole panel. The icons set above for a contact who is not a client stay
    // unseen, because their parent is hidden.
    pnlPhotos->setVisible(AClient && UserGranted(KalmoraScreens::ClientRecord, KALMORA_PERMISSION_ACCESS));
}

// The rows a kind of contact shows, and their values.
void TKalmoraMainForm::ShowKeyRows(TDataSet *ADS, bool AClient, int AContactID)
{
    const QString autocall = FieldValue::Text(ADS, "AUTOCALL_PHONE");
    // These rows make sense for clients only; the phone rows after them are shown for every kind
    // of contact with a positive ID.
    for (QLabel *l : {lblDOB, lblFileNumber, lblProvider, lblLastVisit, lblDivision, lblHome, lblEvalDue, lblPhysician})
        SetRowVisible(l, AClient);
    for (QLabel *l : {lblWork, lblThird, lblOther})
        SetRowVisible(l, AContactID > 0);
    // The third row has two uses, future visits for a client and fax for others. This title must
    // agree with the branch that fills lblThird further down.
    ttlThird->setText(AClient ? QStringLiteral("Future") : QStringLiteral("Fax"));

    lblDOB->setText(KalmoraBirthDateText(FieldValue::Date(ADS, "BIRTH_DATE"), FieldValue::Integer(ADS, "AGE"), FieldValue::Integer(ADS, "MONTHS")));
    lblFileNumber->setText(FieldValue::Text(ADS, "FILE_NUMBER").toHtmlEscaped());
    // AValue is the plain text for the tooltip, AShown the escaped text for the rich-text label.
    // The tooltip gives the name in full even if the narrow panel cuts it off.
    const auto withHint = [](QLabel *ALabel, const QString &AHint, const QString &AValue, const QString &AShown) {
        ALabel->setText(AShown);
        ALabel->setToolTip(AHint + QStringLiteral(": ") + AValue);
    };
    withHint(lblProvider, QStringLiteral("Provider"), FieldValue::Text(ADS, "PROVIDER"),
             FieldValue::Text(ADS, "PROVIDER").toHtmlEscaped());
    const QDate lastVisit = FieldValue::Date(ADS, "LAST_SERVICE_DATE");
    lblLastVisit->setText(DateAboveZero(lastVisit) ? ShortDate(lastVisit) : QString());
    withHint(lblDivision, QStringLiteral("Division"), FieldValue::Text(ADS, "DIVISION"),
             FieldValue::Text(ADS, "DIVISION").toHtmlEscaped());
    // Underlines the number the contact has chosen for automatic calls: with AUTOCALL_PHONE "W"
    // only the work number is underlined. The tooltip shows the same number without markup.
    const auto phone = [&](QLabel *ALabel, const char *AField, const QString &ATitle, const char *ACode) {
        const QString value = FieldValue::Text(ADS, AField);
        ALabel->setText(Phone(value, autocall == QLatin1String(ACode)));
        ALabel->setToolTip(ATitle + QStringLiteral(": ") + FormatPhone(value));
    };
    phone(lblHome, "HOME_PHONE", QStringLiteral("Home"), "H");
    phone(lblWork, "WORK_PHONE", QStringLiteral("Work"), "W");
    phone(lblOther, "OTHER_PHONE", QStringLiteral("Other"), "O");
    if (AClient) {
        const int future = FieldValue::Integer(ADS, "FUTURE_VISITS");
        QString text;
        // Three visits with a known next appointment read "3, " and the date; without that date
        // just "3"; with no visits the row stays empty.
        if (future > 0) {
            text = QString::number(future);
            const QDate next = FieldValue::Date(ADS, "NEXT_APPOINTMENT");
            if (DateAboveZero(next))
                text += QStringLiteral(", ") + ShortDate(next);
        }
        lblThird->setText(text);
    } else {
        phone(lblThird, "FAX", QStringLiteral("Fax"), "F");
    }
    const QDate evalDue = FieldValue::Date(ADS, "NEXT_EVALUATION_DUEDATE");
    lblEvalDue->setText(DateAboveZero(evalDue) ? ShortDate(evalDue) : QString());
    withHint(lblPhysician, QStringLiteral("Incident Doctor"), FieldValue::Text(ADS, "INCIDENT_DOCTOR"),
             FieldValue::Text(ADS, "INCIDENT_DOCTOR").toHtmlEscaped());
}

// ---------------------------------------------------------------------------
// Notes strip.

QVariant TKalmoraMainForm::ShowNotes(const QVariantList &Args)
{
    // With arguments the contact becomes the strip's current one; without them the contact kept in
    // FNotes is loaded again. New, edit and delete use the empty call to refresh the strip.
    if (!Args.isEmpty()) {
        FNotes.ContactID = Args.at(0).toInt();
        FNotes.ContactType = KalmoraArg(Args, 1).toString();
        FNotes.IncidentID = Args.size() > 2 && Args.at(2).isValid() ? Args.at(2).toInt() : -1;
    }
    ReloadNotes(false);
    return QVariant();
}

QVariant TKalmoraMainForm::ShowAllergiesNote(const QVariantList &Args)
{
    // Shares FNotes with ShowNotes, so a later ShowNotes without arguments lists the ordinary
    // notes of this same client.
    if (!Args.isEmpty()) {
        FNotes.ContactID = Args.at(0).toInt();
        FNotes.ContactType = QStringLiteral("PT");
        FNotes.IncidentID = -1;
    }
    ReloadNotes(true);
    return QVariant();
}

// Refills the grid for the contact in FNotes, either with its notes or with the allergies note,
// and then renews the popup menu's connection.
void TKalmoraMainForm::ReloadNotes(bool AAllergies)
{
    // Holds back repainting while rows are added. It is switched on again after the loop, so no
    // return may be placed in between.
    grdNotes->setUpdatesEnabled(false);
    // The delegate is created on the first call only; a new one per reload would pile up as
    // children of the grid.
    if (!grdNotes->itemDelegateForColumn(1))
        grdNotes->setItemDelegateForColumn(1, new TNoteMarkupDelegate(grdNotes));
    // Emptied before the access check, so a user without the right, or a missing contact, ends
    // with an empty strip.
    grdNotes->setRowCount(0);
    const bool allowed = FNotes.ContactID > 0 && UserGranted(KalmoraScreens::Notes, KALMORA_PERMISSION_ACCESS);
    if (allowed && KalmoraCustomResources) {
        TKalmoraUser *user = KalmoraCustomResources->User();
        std::unique_ptr<TDataSet> ds(
            AAllergies ? KalmoraCustomResources->OpenQuery(QLatin1String(KalmoraServiceNames::Lookup),
                                                           QStringLiteral("ALLEGIES_NOTE"),
                                                           {QStringLiteral("ClientID")}, {FNotes.ContactID})
                       : KalmoraCustomResources->OpenQuery(
                             QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("NOTES"),
                             {QStringLiteral("ContactID"), QStringLiteral("IncidentID"), QStringLiteral("UserID"),
                              QStringLiteral("Bold"), QStringLiteral("Red")},
                             {FNotes.ContactID, FNotes.IncidentID, user ? user->ID() : -1, QStringLiteral("Y"),
                              QStringLiteral("Y")}));
        if (ds) {
            const QList<QImage> *images = nullptr;
            // The note images belong to the global resources class; with another resources object
            // the rows appear without icons.
            if (auto *res = dynamic_cast<TKalmoraGlobalResources *>(KalmoraCustomResources))
                images = &res->imgNotes;
            for (ds->First(); !ds->Eof(); ds->Next()) {
                const int type = FieldValue::Integer(ds.get(), "NOTE_TYPE");
                const QString text =
                    KalmoraNoteText(FieldValue::Text(ds.get(), "NOTE"), FieldValue::Text(ds.get(), "USER_NAME"), FieldValue::Date(ds.get(), "NOTE_DATE"), type);
                const int image = KalmoraNoteImageIndex(type);
                const int row = grdNotes->rowCount();
                grdNotes->insertRow(row);
                auto *cell0 = new QTableWidgetItem(QString::number(image));
                // The note ID travels with the row in column 0, where CurrentNoteID reads it for
                // editing and deleting.
                cell0->setData(Qt::UserRole, FieldValue::Integer(ds.get(), "NOTE_ID"));
                // The cell's text is the image number; a transparent colour keeps it out of sight,
                // leaving the icon.
                cell0->setForeground(Qt::transparent);
                if (images && image >= 0 && image < images->size())
                    cell0->setIcon(QIcon(QPixmap::fromImage(images->at(image))));
                grdNotes->setItem(row, 0, cell0);
                grdNotes->setItem(row, 1, new QTableWidgetItem(text));
                // The allergies view shows the first record only.
                if (AAllergies)
                    break;
            }
        }
    }
    grdNotes->setUpdatesEnabled(true);
    // Wider than the check for the rows: access to the client record is enough for the menu, since
    // it is enough for the treatment plan action.
    const bool popup = FNotes.ContactID > 0
        && (UserGranted(KalmoraScreens::Notes, KALMORA_PERMISSION_ACCESS) || UserGranted(KalmoraScreens::ClientRecord, KALMORA_PERMISSION_ACCESS));
    // Without this each reload would add another connection and the menu would open several times
    // per click. It drops all connections from the grid to this form, so any other handler made
    // that way has to be connected again after it.
    grdNotes->disconnect(this);
    if (popup)
        connect(grdNotes, &QWidget::customContextMenuRequested, this,
                [this](const QPoint &APos) { popNotes->popup(grdNotes->viewport()->mapToGlobal(APos)); });
    grdNotes->setProperty("HasPopup", popup);
}

// Fits n rows into the caption bar's strip; zero or a negative n means 3. With n = 3 and 50 pixels
// free, each row gets 16 and the 2 left over raise the title's bottom margin from 2 to 4.
void TKalmoraMainForm::SetNotesRowHeights(int n)
{
    if (n <= 0)
        n = 3;
    constexpr int BaseTitleBottom = 2;
    // Subtracts the fixed base margin, not the one set by an earlier call, so repeated calls give
    // the same result. The lower limit of 16 pixels per row also keeps rowHeight from falling
    // below 16.
    const int stripHeight = qMax(16 * n, CaptionBar->height() - CaptionBar->TitleHeight() - CaptionBar->TitleTop()
                                             - BaseTitleBottom);
    const int rowHeight = qMax(16, stripHeight / n);
    grdNotes->verticalHeader()->setDefaultSectionSize(rowHeight);
    grdNotes->verticalHeader()->setMinimumSectionSize(qMin(16, rowHeight));
    // The rest of the strip goes below the title, so the rows fill it exactly.
    CaptionBar->SetTitleBottom(BaseTitleBottom + qMax(0, stripHeight - n * rowHeight));
    // Read last, once the bottom margin has its new value.
    grdNotes->setGeometry(CaptionBar->AlignmentRect());
}

// The ID stored by ReloadNotes for the selected row, or -1 when no row is selected or its first
// cell is missing.
static int CurrentNoteID(QTableWidget *AGrid)
{
    const int row = AGrid->currentRow();
    if (row < 0 || !AGrid->item(row, 0))
        return -1;
    return AGrid->item(row, 0)->data(Qt::UserRole).toInt();
}

// Works out afresh which note actions are allowed, from the form's state, the contact, the
// selected note and the user's rights. The command methods below call it first and then go by the
// enabled state, so menu and commands follow the same rules.
void TKalmoraMainForm::UpdateNotesActions()
{
    const bool base = !FLocked && FActived && FNotes.ContactID > 0;
    const bool hasNote = base && grdNotes->rowCount() > 0 && CurrentNoteID(grdNotes) > 0;
    actNewNotes->setEnabled(base && UserGranted(KalmoraScreens::Notes, KALMORA_PERMISSION_ADD));
    actEditNotes->setEnabled(hasNote && UserGranted(KalmoraScreens::Notes, KALMORA_PERMISSION_EDIT));
    actDeleteNotes->setEnabled(hasNote && UserGranted(KalmoraScreens::Notes, KALMORA_PERMISSION_DELETE));
    // Needs a client and access to the client record, but neither a selected note nor an unlocked
    // form.
    actTreatmentPlan->setEnabled(FActived && FNotes.ContactID > 0 && FNotes.ContactType == QLatin1String("PT")
                                 && UserGranted(KalmoraScreens::ClientRecord, KALMORA_PERMISSION_ACCESS));
}

// A runner, when one is set, takes the place of the dialog and gets the same three IDs. A true
// result makes the callers reload the strip.
static bool ExecuteNoteDialog(const std::function<bool(int, int, int)> &ARunner, QWidget *AParent, int NoteID,
                              int ContactID, int IncidentID)
{
    if (ARunner)
        return ARunner(NoteID, ContactID, IncidentID);
    TKalmoraNotesDialogForm dialog(AParent);
    return dialog.Execute(NoteID, ContactID, IncidentID);
}

void TKalmoraMainForm::NewNote()
{
    UpdateNotesActions();
    if (!actNewNotes->isEnabled())
        return;
    // The note ID -1 stands for a note that does not exist yet.
    if (ExecuteNoteDialog(RunNoteDialog, this, -1, FNotes.ContactID, FNotes.IncidentID))
        ShowNotes({});
}

void TKalmoraMainForm::EditNote()
{
    UpdateNotesActions();
    if (!actEditNotes->isEnabled())
        return;
    // Remembered before the reload, which empties the grid and loses the selection. The row is
    // restored by position, and only if the new list is still long enough.
    const int row = grdNotes->currentRow();
    if (ExecuteNoteDialog(RunNoteDialog, this, CurrentNoteID(grdNotes), FNotes.ContactID, FNotes.IncidentID)) {
        ShowNotes({});
        if (row >= 0 && row < grdNotes->rowCount()) {
            grdNotes->setCurrentCell(row, 1);
            grdNotes->scrollToItem(grdNotes->item(row, 1));
        }
    }
}

void TKalmoraMainForm::DeleteNote()
{
    UpdateNotesActions();
    if (!actDeleteNotes->isEnabled() || !KalmoraCustomResources)
        return;
    // Nothing is sent to the server unless the user agrees; any other answer leaves the note and
    // the strip as they are.
    if (!KalmoraCustomResources->ShowConfirmation(QStringLiteral("Confirmation"),
                                                  QStringLiteral("Are you sure you want to delete the note?"),
                                                  QStringLiteral("Confirmation")))
        return;
    KalmoraCustomResources->CallFunc(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("DeleteNote"),
                                     {CurrentNoteID(grdNotes)});
    // Loads the list again from the server instead of removing the row here, so the strip shows
    // what is really stored.
    ShowNotes({});
}

void TKalmoraMainForm::OpenTreatmentPlan()
{
    UpdateNotesActions();
    if (!actTreatmentPlan->isEnabled())
        return;
    TKalmoraUser *user = KalmoraCustomResources->User();
    // Names and values are matched by position, so both lists must keep the same order: ClientID
    // gets the contact, LocationID the user's sign-in office or -1, ActivePage 6 and SubActivePage
    // 3.
    ModuleMgr->ShowModule(QStringLiteral("M_0_1"),
                          {QStringLiteral("ClientID"), QStringLiteral("IncidentID"), QStringLiteral("LocationID"),
                           QStringLiteral("ActivePage"), QStringLiteral("SubActivePage")},
                          {FNotes.ContactID, FNotes.IncidentID, user ? user->LoginLocationID() : -1, 6, 3});
}
