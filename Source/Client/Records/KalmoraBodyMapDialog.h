// Where the client feels symptoms: marks on a chart of the body in four
// views, each with a pain level, the nature of the symptom, how often it
// occurs and a description. Marks are kept as ratios of the chart, so any
// drawing of the same size and views serves. Also the choice of therapy
// groups a client joins.
#pragma once

#include "Shell/KalmoraDialog.h"

#include <QHash>
#include <QImage>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QIODevice;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class TKChartXY;
class TKChartXYItem;
class TKalmoraBodyMap;
class TDataSet;

class TKalmoraBodyMapDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraBodyMapDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraBodyMapDialogForm() override;

    using TBodyMaps = std::vector<std::unique_ptr<TKalmoraBodyMap>>;
    // Shows and edits the marks (new ones are appended, deleted ones keep
    // ratios of -1); on "Save" the PNG of the marked chart goes into the
    // stream and the result is true. APermission: 1 add, 2 edit, 4 delete.
    bool Execute(const QString &ACaption, TBodyMaps &ABodyMaps, int APermission, QIODevice *ABodyChart);

    // Runs the dialog (or AReplacement, which tests give) on AMarks; the
    // marked chart's PNG goes into AChart. True on "Save".
    using TReplacement = std::function<bool(const QString &ACaption, TBodyMaps &AMarks, int APermission, QIODevice *AChart)>;
    static bool Ask(QWidget *AParent, const TReplacement &AReplacement, const QString &ACaption, TBodyMaps &AMarks,
                    int APermission, QIODevice *AChart);

    // The drawing of the body: one side, back, front, the other side.
    static QImage BodyChartPicture();
    static constexpr int ChartWidth = 599;
    static constexpr int ChartHeight = 377;

    QLabel *lblTitle = nullptr;
    TKChartXY *BodyMap = nullptr;
    QGroupBox *gbxDetails = nullptr;
    QLabel *lblNumber = nullptr;
    QButtonGroup *grpPainLevel = nullptr;
    QButtonGroup *grpHowOften = nullptr;
    QCheckBox *chkSharp = nullptr;
    QCheckBox *chkDullAche = nullptr;
    QCheckBox *chkNumb = nullptr;
    QCheckBox *chkShooting = nullptr;
    QCheckBox *chkBurning = nullptr;
    QCheckBox *chkTingling = nullptr;
    QPlainTextEdit *memDescription = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;

    TBodyMaps *FBodyMaps = nullptr;
    TKalmoraBodyMap *FCurBodyMap = nullptr;
    int FPermission = 0;

    void btnDeleteClick();
    void ResetMarkDetails();
    // The chart's events.
    void BodyMapNewItem(TKChartXYItem *AItem, bool &Allow);
    void BodyMapDeleteItem(TKChartXYItem *AItem, bool &Allow);
    void BodyMapSelectItem(int AIndex, TKChartXYItem *AItem);
    // The marked chart as a picture of the chart's size.
    QImage ChartImage() const;

    // The marks of a body-map query's rows (ID, COORD_X, COORD_Y, PAIN_LEVEL,
    // HOW_OFTEN, the six SYMPTOM_ flags, SYMPTOM_DESCRIPTION).
    static TBodyMaps ReadMarks(class TDataSet *ARows);
    // The values of a "Set...BodyMap" call for a mark of an incident, note or document:
    // a deleted mark goes with ratios of -1.
    static QVariantList MarkValues(const TKalmoraBodyMap &AMark, int AOwnerID);

    // Replaces the modal run (tests): answers the modal result.
    std::function<int(TKalmoraBodyMapDialogForm *)> OnShowModal;

private:
    void BuildChart(QHBoxLayout *ABody);
    void BuildDetails(QHBoxLayout *ABody);
    void BuildButtonRow(QVBoxLayout *ARoot);
    void ConnectHandlers();
    // The details' groups, top down.
    void BuildPainLevel(QVBoxLayout *ADetails);
    void BuildNature(QVBoxLayout *ADetails);
    void BuildHowOften(QVBoxLayout *ADetails);
    void StoreDetails();
    bool FShowing = false;
    QHash<const TKChartXYItem *, TKalmoraBodyMap *> FMarks;
};

class TKalmoraJoinGroupDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraJoinGroupDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // AGroups: "name=ID" lines. True on OK with the ticked groups' IDs in
    // list order joined by ",".
    bool Execute(const QStringList &AGroups, QString &JoinGroups);

    QLabel *lblGroups = nullptr;
    QListWidget *lstGroups = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    std::function<int(TKalmoraJoinGroupDialogForm *)> OnShowModal;
};
