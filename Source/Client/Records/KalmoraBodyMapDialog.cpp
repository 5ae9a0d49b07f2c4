/*
 * Draws a body chart in four views, lets the user place points on it and edits the details of the
 * chosen point; a second dialog lets the user tick groups and returns their IDs. Execute turns the
 * caller's marks into chart points, and FMarks links each point to its mark so the chart's events
 * can find the record to change. Selecting a point fills the detail controls, and StoreDetails
 * writes user edits straight back into the caller's list. FShowing is true while code fills the
 * controls, so that filling is not taken for an edit.
 */
#include "Records/KalmoraBodyMapDialog.h"

#include "Colors.h"
#include "DB.h"
#include "KalmoraGlobals.h"
#include "Images/OrbelImage.h"
#include "KalmoraClasses.Schedule.h"
#include "Shell/KalmoraDialogParts.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIODevice>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace KalmoraBodyMapDialogLocal {
constexpr TColor PointColor = 6971839;
constexpr TColor HotSpotColor = 9223843;
// The limit counts UTF-16 units, as QString::size does. ConnectHandlers cuts longer text back to
// it.
constexpr int MaxDescription = 8192;

// A figure seen from the front or the back, centred on ACenter.
void DrawFrontFigure(QPainter &P, double ACenter, bool ABack)
{
    // The outline runs down the left side from the neck and back up the right, so each point at c
    // - n has a partner at c + n: (c - 52, 160) answers (c + 52, 160). A change on one side needs
    // the same change on the other. The widest points lie 58 pixels from the centre, which fits
    // the 74.875 pixels on either side of it in a quarter of the chart.
    const double c = ACenter;
    P.drawEllipse(QRectF(c - 17, 12, 34, 42));
    QPainterPath body;
    body.moveTo(c - 8, 54);
    body.lineTo(c - 9, 64);
    body.cubicTo(c - 30, 68, c - 44, 72, c - 46, 90);
    body.lineTo(c - 52, 160);
    body.lineTo(c - 58, 214);
    body.lineTo(c - 48, 216);
    body.lineTo(c - 38, 162);
    body.lineTo(c - 34, 112);
    body.lineTo(c - 32, 180);
    body.lineTo(c - 30, 270);
    body.lineTo(c - 26, 350);
    body.lineTo(c - 32, 362);
    body.lineTo(c - 8, 362);
    body.lineTo(c - 8, 270);
    body.lineTo(c - 3, 196);
    body.lineTo(c + 3, 196);
    body.lineTo(c + 8, 270);
    body.lineTo(c + 8, 362);
    body.lineTo(c + 32, 362);
    body.lineTo(c + 26, 350);
    body.lineTo(c + 30, 270);
    body.lineTo(c + 32, 180);
    body.lineTo(c + 34, 112);
    body.lineTo(c + 38, 162);
    body.lineTo(c + 48, 216);
    body.lineTo(c + 58, 214);
    body.lineTo(c + 52, 160);
    body.lineTo(c + 46, 90);
    body.cubicTo(c + 44, 72, c + 30, 68, c + 9, 64);
    body.lineTo(c + 8, 54);
    P.drawPath(body);
    if (ABack) {
        // The spine and the shoulder blades.
        P.drawLine(QPointF(c, 66), QPointF(c, 186));
        // QPainter takes angles in sixteenths of a degree, anticlockwise from three o'clock. A
        // start of 200 * 16 and a span of 140 * 16 run from 200 to 340 degrees, the lower curve of
        // the ellipse.
        P.drawArc(QRectF(c - 28, 80, 20, 30), 200 * 16, 140 * 16);
        P.drawArc(QRectF(c + 8, 80, 20, 30), 200 * 16, 140 * 16);
    } else {
        P.drawArc(QRectF(c - 26, 96, 22, 14), 180 * 16, 180 * 16);
        P.drawArc(QRectF(c + 4, 96, 22, 14), 180 * 16, 180 * 16);
        P.drawEllipse(QRectF(c - 2, 150, 4, 4));
    }
}

// A figure in profile facing left (AFacing -1) or right (1).
void DrawSideFigure(QPainter &P, double ACenter, int AFacing)
{
    // Each horizontal offset is multiplied by f, so one set of points serves both directions. The
    // line at the face starts at c + f * 16: with f = -1 and c = 100 that is 84, with f = 1 it is
    // 116. Any other value of f would stretch or flatten the figure.
    const double c = ACenter, f = AFacing;
    P.drawEllipse(QRectF(c - 16, 12, 32, 42));
    P.drawLine(QPointF(c + f * 16, 34), QPointF(c + f * 20, 40));
    QPainterPath body;
    body.moveTo(c - f * 6, 54);
    body.lineTo(c - f * 8, 66);
    body.cubicTo(c - f * 22, 80, c - f * 24, 140, c - f * 18, 180);
    body.cubicTo(c - f * 22, 200, c - f * 16, 230, c - f * 14, 270);
    body.lineTo(c - f * 12, 352);
    body.lineTo(c - f * 14, 362);
    body.lineTo(c + f * 22, 362);
    body.lineTo(c + f * 10, 350);
    body.lineTo(c + f * 10, 270);
    body.cubicTo(c + f * 16, 220, c + f * 18, 190, c + f * 16, 170);
    body.cubicTo(c + f * 22, 140, c + f * 22, 90, c + f * 8, 66);
    body.lineTo(c + f * 6, 54);
    P.drawPath(body);
    QPainterPath arm;
    arm.moveTo(c - f * 4, 72);
    arm.cubicTo(c - f * 8, 110, c - f * 6, 150, c + f * 2, 214);
    arm.lineTo(c + f * 10, 214);
    arm.cubicTo(c + f * 6, 150, c + f * 10, 110, c + f * 8, 76);
    P.drawPath(arm);
}
} // namespace KalmoraBodyMapDialogLocal

QImage TKalmoraBodyMapDialogForm::BodyChartPicture()
{
    using namespace KalmoraBodyMapDialogLocal;
    // A new QImage holds undefined pixels, so it is filled before anything is drawn.
    QImage image(ChartWidth, ChartHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter P(&image);
    P.setRenderHint(QPainter::Antialiasing, true);
    P.setPen(QPen(QColor(90, 90, 90), 1.4));
    P.setBrush(Qt::NoBrush);
    // The chart is cut into four equal columns with a figure in the middle of each. 599 / 4 is
    // 149.75, which puts the centres at 74.875, 224.625, 374.375 and 524.125.
    const double quarter = ChartWidth / 4.0;
    DrawSideFigure(P, quarter * 0.5, -1);
    DrawFrontFigure(P, quarter * 1.5, true);
    DrawFrontFigure(P, quarter * 2.5, false);
    DrawSideFigure(P, quarter * 3.5, 1);
    P.setPen(QColor(120, 120, 120));
    QFont font = P.font();
    font.setPixelSize(11);
    P.setFont(font);
    const char *captions[] = {"Right", "Back", "Front", "Left"};
    // The captions use the bottom 14 pixels, from 363 to 377, just under the feet, which end at
    // 362. Their array follows the columns from left to right, so moving a figure means moving its
    // caption too.
    for (int i = 0; i < 4; ++i)
        P.drawText(QRectF(quarter * i, ChartHeight - 14, quarter, 14), Qt::AlignCenter, QString::fromLatin1(captions[i]));
    return image;
}

TKalmoraBodyMapDialogForm::TKalmoraBodyMapDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraBodyMapDialogForm"));
    setWindowTitle(QStringLiteral("Body Map"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    lblTitle = AddDialogTitleStrip(this, root, QStringLiteral("Body Map"));
    auto *body = new QHBoxLayout;
    body->setContentsMargins(12, 6, 12, 0);
    root->addLayout(body, 1);
    BuildChart(body);
    BuildDetails(body);
    BuildButtonRow(root);
    resize(1000, 480);
    // Handlers are connected last because they use widgets that the Build methods create.
    ConnectHandlers();
}

// The figures to mark, at their drawn size.
void TKalmoraBodyMapDialogForm::BuildChart(QHBoxLayout *ABody)
{
    using namespace KalmoraBodyMapDialogLocal;
    BodyMap = new TKChartXY(this);
    BodyMap->setObjectName(QStringLiteral("BodyMap"));
    BodyMap->SetAutoSize(true);
    BodyMap->Picture().SetBitmap(BodyChartPicture());
    BodyMap->SetXYColor(PointColor);
    BodyMap->SetXYHotSpotColor(HotSpotColor);
    // The widget has the size of its picture and of the image made by ChartImage, so the saved
    // chart shows the points where the user saw them.
    BodyMap->setFixedSize(ChartWidth, ChartHeight);
    ABody->addWidget(BodyMap, 0, Qt::AlignTop);
}

// The chosen mark's details.
void TKalmoraBodyMapDialogForm::BuildDetails(QHBoxLayout *ABody)
{
    gbxDetails = new QGroupBox(QStringLiteral("Details"), this);
    gbxDetails->setObjectName(QStringLiteral("gbxDetails"));
    auto *details = new QVBoxLayout(gbxDetails);
    lblNumber = new QLabel(gbxDetails);
    lblNumber->setObjectName(QStringLiteral("lblNumber"));
    details->addWidget(lblNumber);
    BuildPainLevel(details);
    BuildNature(details);
    BuildHowOften(details);
    details->addWidget(new QLabel(QStringLiteral("Describe the symptom"), gbxDetails));
    memDescription = new QPlainTextEdit(gbxDetails);
    memDescription->setObjectName(QStringLiteral("memDescription"));
    details->addWidget(memDescription, 1);
    ABody->addWidget(gbxDetails, 1);
}

void TKalmoraBodyMapDialogForm::BuildPainLevel(QVBoxLayout *ADetails)
{
    auto *pain = new QGroupBox(QStringLiteral("Pain level"), gbxDetails);
    auto *painRow = new QHBoxLayout(pain);
    grpPainLevel = new QButtonGroup(this);
    // The button's ID is the pain level itself, so StoreDetails can save checkedId without a
    // table. Level 0 is a real answer; no answer is -1.
    for (int level = 0; level <= 10; ++level) {
        auto *b = new QRadioButton(QString::number(level), pain);
        b->setObjectName(QStringLiteral("rbPain%1").arg(level));
        grpPainLevel->addButton(b, level);
        painRow->addWidget(b);
    }
    ADetails->addWidget(pain);
}

void TKalmoraBodyMapDialogForm::BuildNature(QVBoxLayout *ADetails)
{
    auto *nature = new QGroupBox(QStringLiteral("Nature of symptom"), gbxDetails);
    auto *natureGrid = new QGridLayout(nature);
    const auto symptom = [&](const char *AName, const char *ACaption, int AIndex) {
        auto *c = new QCheckBox(QString::fromLatin1(ACaption), nature);
        c->setObjectName(QString::fromLatin1(AName));
        // Three boxes to a row: index 4, for example, goes to row 1, column 1.
        natureGrid->addWidget(c, AIndex / 3, AIndex % 3);
        // The clicked signal comes from the user and not from setChecked, so filling the boxes for
        // another mark does not store anything. The inner lambda captures just this, because the
        // locals held by the outer one are gone by the time of a click.
        connect(c, &QCheckBox::clicked, this, [this] { StoreDetails(); });
        return c;
    };
    chkSharp = symptom("chkSharp", "Sharp", 0);
    chkDullAche = symptom("chkDullAche", "Dull Ache", 1);
    chkNumb = symptom("chkNumb", "Numb", 2);
    chkShooting = symptom("chkShooting", "Shooting", 3);
    chkBurning = symptom("chkBurning", "Burning", 4);
    chkTingling = symptom("chkTingling", "Tingling", 5);
    ADetails->addWidget(nature);
}

void TKalmoraBodyMapDialogForm::BuildHowOften(QVBoxLayout *ADetails)
{
    auto *often = new QGroupBox(QStringLiteral("How often"), gbxDetails);
    auto *oftenColumn = new QVBoxLayout(often);
    grpHowOften = new QButtonGroup(this);
    // The second number is both the button ID and the value kept in HowOften. The IDs start at 1
    // because 0 stands for no answer.
    const QPair<const char *, int> frequencies[] = {{"Constantly 76-100%", 4},
                                                    {"Frequently 51-75%", 3},
                                                    {"Occasionally 26-50%", 2},
                                                    {"Intermittently 0 - 25%", 1}};
    for (const auto &f : frequencies) {
        auto *b = new QRadioButton(QString::fromLatin1(f.first), often);
        b->setObjectName(QStringLiteral("rbOften%1").arg(f.second));
        grpHowOften->addButton(b, f.second);
        oftenColumn->addWidget(b);
    }
    ADetails->addWidget(often);
}

// Delete on the left; Save and Cancel, the default, on the right.
void TKalmoraBodyMapDialogForm::BuildButtonRow(QVBoxLayout *ARoot)
{
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 6, 12, 0);
    btnDelete = new QPushButton(QStringLiteral("Delete"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnSave = new QPushButton(QStringLiteral("Save"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setDefault(true);
    buttons->addWidget(btnDelete);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    ARoot->addLayout(buttons);
}

void TKalmoraBodyMapDialogForm::ConnectHandlers()
{
    using namespace KalmoraBodyMapDialogLocal;
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    connect(grpPainLevel, &QButtonGroup::idClicked, this, [this](int) { StoreDetails(); });
    connect(grpHowOften, &QButtonGroup::idClicked, this, [this](int) { StoreDetails(); });
    // Unlike the click signals, textChanged also fires when code sets the text, which is why
    // StoreDetails tests FShowing. Text of 8193 units is cut to 8192; the blocker keeps the
    // replacement from calling this handler again, and the shortened text is then stored once. A
    // longer description loaded from a mark is shown cut, but the mark keeps its full text until
    // the user edits something.
    connect(memDescription, &QPlainTextEdit::textChanged, this, [this] {
        if (memDescription->toPlainText().size() > MaxDescription) {
            QString text = memDescription->toPlainText().left(MaxDescription);
            const QSignalBlocker block(memDescription);
            memDescription->setPlainText(text);
        }
        StoreDetails();
    });
    BodyMap->OnNewItem = [this](QObject *, int, int, TKChartXYItem *AItem, bool &Allow) { BodyMapNewItem(AItem, Allow); };
    BodyMap->OnDeleteItem = [this](QObject *, int, int, int, TKChartXYItem *AItem, bool &Allow) {
        BodyMapDeleteItem(AItem, Allow);
    };
    BodyMap->OnSelectItem = [this](QObject *, int, int, int AIndex, TKChartXYItem *AItem) {
        BodyMapSelectItem(AIndex, AItem);
    };
}

TKalmoraBodyMapDialogForm::~TKalmoraBodyMapDialogForm()
{
    // The chart is a child of the form, so the base class destroys it after FMarks is already
    // gone. Without its handlers, a select or delete event fired during that destruction cannot
    // reach the dead members.
    BodyMap->OnSelectItem = nullptr;
    BodyMap->OnDeleteItem = nullptr;
}

bool TKalmoraBodyMapDialogForm::Execute(const QString &ACaption, TBodyMaps &ABodyMaps, int APermission,
                                        QIODevice *ABodyChart)
{
    setWindowTitle(ACaption);
    lblTitle->setText(ACaption);
    // The form keeps a pointer to the caller's list and FMarks keeps pointers to the marks in it,
    // so the list and its marks must outlive the modal run. Details are changed in place while the
    // dialog is open, and a false result does not roll them back.
    FBodyMaps = &ABodyMaps;
    FPermission = APermission;
    // The rights are bits that add up: 5 allows adding and deleting but not editing stored marks.
    // The chart is read-only without bit 1.
    btnDelete->setEnabled(APermission & 4);
    BodyMap->SetReadOnly(!(APermission & 1));
    BodyMap->BeginUpdate();
    BodyMap->DeleteAll();
    FMarks.clear();
    // A mark with a negative ratio is already deleted: it gets no point but stays in the list. A
    // ratio of 0 is a valid position on the edge.
    for (const auto &mark : ABodyMaps) {
        if (mark->XRatio < 0 || mark->YRatio < 0)
            continue;
        FMarks.insert(BodyMap->AddItem(mark->XRatio, mark->YRatio), mark.get());
    }
    BodyMap->EndUpdate();
    // Each run starts with no mark chosen, so details from an earlier run cannot be written into
    // this one.
    ResetMarkDetails();
    const int modal = OnShowModal ? OnShowModal(this) : ShowModal();
    if (modal != mrOk)
        return false;
    // The stream is optional: with null the result is still true, but no picture is made. It must
    // support seeking, since writing starts at its beginning.
    if (ABodyChart) {
        ABodyChart->seek(0);
        ChartImage().save(ABodyChart, "PNG");
    }
    return true;
}

QImage TKalmoraBodyMapDialogForm::ChartImage() const
{
    QImage image(ChartWidth, ChartHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter P(&image);
    BodyMap->Draw(P, false);
    return image;
}

void TKalmoraBodyMapDialogForm::ResetMarkDetails()
{
    // The flag is raised before the controls change, because clearing the description fires
    // textChanged. It is lowered again at the end, so a caller that goes on to fill the controls
    // must raise it anew.
    FShowing = true;
    FCurBodyMap = nullptr;
    lblNumber->clear();
    for (QButtonGroup *g : {grpPainLevel, grpHowOften}) {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted while the buttons are cleared.
        g->setExclusive(false);
        for (QAbstractButton *b : g->buttons())
            b->setChecked(false);
        g->setExclusive(true);
    }
    for (QCheckBox *c : {chkSharp, chkDullAche, chkNumb, chkShooting, chkBurning, chkTingling})
        c->setChecked(false);
    memDescription->clear();
    gbxDetails->setEnabled(false);
    FShowing = false;
}

void TKalmoraBodyMapDialogForm::BodyMapNewItem(TKChartXYItem *AItem, bool &Allow)
{
    // Refusing through Allow leaves both the list and FMarks unchanged.
    if (!FBodyMaps || !(FPermission & 1)) {
        Allow = false;
        return;
    }
    auto mark = std::make_unique<TKalmoraBodyMap>();
    mark->XRatio = AItem->XRatio();
    mark->YRatio = AItem->YRatio();
    // The address is taken before the mark is moved into the list. It stays valid when the vector
    // grows, since only the unique_ptr moves and not the mark it owns.
    FMarks.insert(AItem, mark.get());
    FBodyMaps->push_back(std::move(mark));
}

void TKalmoraBodyMapDialogForm::BodyMapDeleteItem(TKChartXYItem *AItem, bool &Allow)
{
    // The right is tested here as well as in btnDeleteClick, since the chart can raise this event
    // by itself.
    Allow = (FPermission & 4) != 0;
    if (!Allow)
        return;
    // The mark stays in the list: ratios of -1 tell the server to remove it.
    if (TKalmoraBodyMap *mark = FMarks.take(AItem)) {
        mark->XRatio = -1;
        mark->YRatio = -1;
        // With no current mark, a late edit in the controls cannot be written into a deleted mark.
        if (FCurBodyMap == mark)
            FCurBodyMap = nullptr;
    }
}

void TKalmoraBodyMapDialogForm::btnDeleteClick()
{
    if (BodyMap->ReadOnly() || !(FPermission & 4) || BodyMap->ItemIndex() < 0)
        return;
    // The chart's delete event leads to BodyMapDeleteItem, which changes the mark. Clearing the
    // selection and the details follows, so the controls do not go on showing the removed point.
    BodyMap->DeleteItem(BodyMap->ItemIndex());
    BodyMap->SetItemIndex(-1);
    ResetMarkDetails();
}

void TKalmoraBodyMapDialogForm::BodyMapSelectItem(int AIndex, TKChartXYItem *AItem)
{
    // The details are cleared first, so a null item, or one that FMarks does not know, leaves an
    // empty and disabled panel.
    ResetMarkDetails();
    TKalmoraBodyMap *mark = AItem ? FMarks.value(AItem) : nullptr;
    if (!mark)
        return;
    FShowing = true;
    FCurBodyMap = mark;
    // Chart indexes start at 0 and the number shown starts at 1.
    lblNumber->setText(QString::number(AIndex + 1));
    // A pain level of -1 or a frequency of 0 has no button, so the lookup gives null and the group
    // stays unanswered.
    if (QAbstractButton *b = grpPainLevel->button(mark->PainLevel))
        b->setChecked(true);
    if (QAbstractButton *b = grpHowOften->button(mark->HowOften))
        b->setChecked(true);
    chkSharp->setChecked(mark->SymptomSharp);
    chkDullAche->setChecked(mark->SymptomDullAche);
    chkNumb->setChecked(mark->SymptomNumb);
    chkShooting->setChecked(mark->SymptomShooting);
    chkBurning->setChecked(mark->SymptomBurning);
    chkTingling->setChecked(mark->SymptomTingling);
    memDescription->setPlainText(mark->Description);
    // A mark with an ID below 1 is not stored yet and needs the add right; one with an ID of 1 or
    // more needs the edit right. With permission 1, a new mark can be filled in while a mark with
    // ID 57 is merely shown.
    gbxDetails->setEnabled((mark->ID < 1 && (FPermission & 1)) || (mark->ID >= 1 && (FPermission & 2)));
    FShowing = false;
    if (memDescription->isVisible() && gbxDetails->isEnabled())
        memDescription->setFocus();
}

void TKalmoraBodyMapDialogForm::StoreDetails()
{
    // Nothing is written while code fills the controls, when no mark is chosen, or when the rights
    // left the panel disabled.
    if (FShowing || !FCurBodyMap || !gbxDetails->isEnabled())
        return;
    TKalmoraBodyMap *m = FCurBodyMap;
    // checkedId gives -1 when no button is checked. That is the value for no pain level, while for
    // the frequency it is raised to 0.
    m->PainLevel = grpPainLevel->checkedId();
    m->HowOften = std::max(0, grpHowOften->checkedId());
    m->SymptomSharp = chkSharp->isChecked();
    m->SymptomDullAche = chkDullAche->isChecked();
    m->SymptomNumb = chkNumb->isChecked();
    m->SymptomShooting = chkShooting->isChecked();
    m->SymptomBurning = chkBurning->isChecked();
    m->SymptomTingling = chkTingling->isChecked();
    m->Description = memDescription->toPlainText();
}

// ---- joining groups ------------------------------------------------------------------------

TKalmoraJoinGroupDialogForm::TKalmoraJoinGroupDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraJoinGroupDialogForm"));
    setWindowTitle(QStringLiteral("Join Group(s)"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    AddDialogTitleStrip(this, root, QStringLiteral("Join Group(s)"));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 6, 12, 0);
    lblGroups = new QLabel(QStringLiteral("Group(s)"), this);
    lstGroups = new QListWidget(this);
    lstGroups->setObjectName(QStringLiteral("lstGroups"));
    body->addWidget(lblGroups);
    body->addWidget(lstGroups, 1);
    root->addLayout(body, 1);
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, root, {12, 6, 12, 0});
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    resize(360, 320);
    connect(btnOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    // The whole list is scanned again at each change, as the signal can mean a tick set or a tick
    // removed. OK is enabled while at least one group is ticked.
    connect(lstGroups, &QListWidget::itemChanged, this, [this] {
        bool any = false;
        for (int i = 0; i < lstGroups->count(); ++i)
            any = any || lstGroups->item(i)->checkState() == Qt::Checked;
        btnOK->setEnabled(any);
    });
}

bool TKalmoraJoinGroupDialogForm::Execute(const QStringList &AGroups, QString &JoinGroups)
{
    JoinGroups.clear();
    lstGroups->clear();
    for (const QString &line : AGroups) {
        // The last "=" parts name and ID, so a name may contain the sign: "A=B=12" gives the name
        // "A=B" and ID 12. A line without "=" becomes the name as a whole, and a missing or
        // unreadable ID becomes 0.
        const int at = line.lastIndexOf(QLatin1Char('='));
        bool ok = false;
        const int id = at >= 0 ? line.mid(at + 1).trimmed().toInt(&ok) : 0;
        auto *item = new QListWidgetItem(at >= 0 ? line.left(at) : line, lstGroups);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setData(Qt::UserRole, ok ? id : 0);
    }
    if (lstGroups->count() > 0)
        lstGroups->setCurrentRow(0);
    // An empty list fires no itemChanged, so OK is disabled here explicitly.
    btnOK->setEnabled(false);
    const int modal = OnShowModal ? OnShowModal(this) : ShowModal();
    if (modal != mrOk)
        return false;
    // IDs are collected in list order, not in the order of ticking: ticked rows with IDs 12 and 7
    // give "12,7". After a cancel JoinGroups stays empty, as it was cleared at the start.
    QStringList ids;
    for (int i = 0; i < lstGroups->count(); ++i)
        if (lstGroups->item(i)->checkState() == Qt::Checked)
            ids << QString::number(lstGroups->item(i)->data(Qt::UserRole).toInt());
    JoinGroups = ids.join(QLatin1Char(','));
    return true;
}

TKalmoraBodyMapDialogForm::TBodyMaps TKalmoraBodyMapDialogForm::ReadMarks(TDataSet *ARows)
{
    // A null data set gives an empty list. Otherwise the rows are walked from first to last, which
    // leaves the data set at its end.
    TBodyMaps marks;
    if (!ARows)
        return marks;
    const auto yes = [ARows](const char *AField) {
        return YNToBool(ARows->FieldByName(QString::fromLatin1(AField))->AsString());
    };
    for (ARows->First(); !ARows->Eof(); ARows->Next()) {
        auto m = std::make_unique<TKalmoraBodyMap>();
        m->ID = ARows->FieldByName(QStringLiteral("ID"))->AsInteger();
        m->XRatio = ARows->FieldByName(QStringLiteral("COORD_X"))->AsFloat();
        m->YRatio = ARows->FieldByName(QStringLiteral("COORD_Y"))->AsFloat();
        TField *pain = ARows->FieldByName(QStringLiteral("PAIN_LEVEL"));
        TField *often = ARows->FieldByName(QStringLiteral("HOW_OFTEN"));
        // NULL becomes -1 because 0 is a pain level of its own. For the frequency 0 is free, since
        // its answers run from 1 to 4.
        m->PainLevel = pain->IsNull() ? -1 : pain->AsInteger();
        m->HowOften = often->IsNull() ? 0 : often->AsInteger();
        m->Description = ARows->FieldByName(QStringLiteral("SYMPTOM_DESCRIPTION"))->AsString();
        m->SymptomSharp = yes("SYMPTOM_SHARP");
        m->SymptomDullAche = yes("SYMPTOM_DULLACHE");
        m->SymptomNumb = yes("SYMPTOM_NUMB");
        m->SymptomShooting = yes("SYMPTOM_SHOOTING");
        m->SymptomBurning = yes("SYMPTOM_BURNING");
        m->SymptomTingling = yes("SYMPTOM_TINGLING");
        marks.push_back(std::move(m));
    }
    return marks;
}

QVariantList TKalmoraBodyMapDialogForm::MarkValues(const TKalmoraBodyMap &AMark, int AOwnerID)
{
    // One negative ratio is enough to count as deleted, and both are then sent as -1: 0.4 and -1
    // go out as -1 and -1. The values are matched by position, so their order must stay as the
    // call expects it.
    const bool removed = AMark.XRatio < 0 || AMark.YRatio < 0;
    return {AMark.ID,
            AOwnerID,
            removed ? -1.0 : AMark.XRatio,
            removed ? -1.0 : AMark.YRatio,
            AMark.PainLevel,
            BoolToYN(AMark.SymptomSharp),
            BoolToYN(AMark.SymptomDullAche),
            BoolToYN(AMark.SymptomNumb),
            BoolToYN(AMark.SymptomShooting),
            BoolToYN(AMark.SymptomBurning),
            BoolToYN(AMark.SymptomTingling),
            AMark.HowOften,
            AMark.Description};
}

bool TKalmoraBodyMapDialogForm::Ask(QWidget *AParent, const TReplacement &AReplacement, const QString &ACaption,
                                    TBodyMaps &AMarks, int APermission, QIODevice *AChart)
{
    // A replacement takes over the whole run, so no form is created. Otherwise the dialog lives
    // just for this call, while the marks stay with the caller.
    if (AReplacement)
        return AReplacement(ACaption, AMarks, APermission, AChart);
    TKalmoraBodyMapDialogForm dialog(AParent, AParent);
    return dialog.Execute(ACaption, AMarks, APermission, AChart);
}
