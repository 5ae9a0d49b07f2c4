// What the list screens with an option bar share: the bar itself, columns
// added by field and caption, module contexts read as integers, and (for
// the web back office) a location combo with two views chosen on the
// caption bar.
#pragma once

#include "Grid/OrbelDBGrid.h"
#include "Shell/KalmoraListModule.h"

#include <functional>
#include <memory>

class QComboBox;
class QHBoxLayout;
class QLabel;
class TStringList;

// The bar above a list (the option bar colour, black labels); its row layout
// is the bar's layout.
QWidget *KalmoraAddOptionBar(QWidget *APanel);

// The client lists' bar contents: the found-count label (hidden until a
// search) and, at the right end, the "LOCATION:" caption with its combo.
struct TKalmoraLocationBar {
    QLabel *Found = nullptr;
    QLabel *Caption = nullptr;
    QComboBox *Locations = nullptr;
};
TKalmoraLocationBar KalmoraAddLocationBar(QWidget *ABar);

template <class T>
T *KalmoraAddListColumn(TKDBGrid *AGrid, const char *AName, const char *AField, const char *ACaption)
{
    auto *column = AGrid->AddColumn<T>();
    column->SetName(QString::fromLatin1(AName));
    column->SetFieldName(QString::fromLatin1(AField));
    column->Header()->SetCaption(QString::fromLatin1(ACaption));
    return column;
}

class TKalmoraOptionListModuleForm : public TKalmoraListModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraOptionListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraOptionListModuleForm() override;

    QWidget *gbxOptionBar = nullptr;

    // The module's integer context (0 without a module).
    int Context(const char *AName) const;
    void SetContext(const char *AName, int AValue);
    // The client chooser of a client view's caption bar (ClientID context):
    // a newly chosen client is shown from its last incident with no rows
    // flagged, AReload showing it.
    void ClientViewOption(int OptionID, QString &AOption, const QString &AClientName, const QString &AContactType,
                          const std::function<void()> &AReload);
    // The incident chooser of a client view: the client's incidents (those
    // the user AUserID may see; -1 all), "All Incidents" (0) first when there
    // are several, the "IncidentID" context chosen.
    void FillIncidentChoice(QComboBox *ABox, int AUserID);
};

// A web back office list: the location combo and the two views of the
// "Option" context ("caption=value" lines), chosen on the caption bar.
class TKalmoraWebListModuleForm : public TKalmoraOptionListModuleForm
{
    Q_OBJECT
public:
    TKalmoraWebListModuleForm(const QStringList &AOptions, QObject *AOwner, QWidget *AParent);
    ~TKalmoraWebListModuleForm() override;

    QLabel *lblLocation = nullptr;
    QComboBox *cbxLocations = nullptr;

    // No hot-key bar.
    void GetHotKeys(QString &AText) override;
    bool ModuleOptions(int OptionID, QString &AOption, int &AImageIndex) override;
    // Opens the list for the module's contexts.
    virtual void LoadList() = 0;

    TStringList *Options() const { return FOptions.get(); }

protected:
    // The "name=ID" lines of the offices where the user may open the module.
    QStringList UserLocations(int AModuleID);

private:
    std::unique_ptr<TStringList> FOptions;
};
