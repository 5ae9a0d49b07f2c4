// The classic receivables dialogs with the "Show Options " group of
// division, office, payor and zone (accounts receivable lag and worklist,
// invoice summary): the lists made, filled, checked and described alike.
#pragma once

#include "Classic/KalmoraReportDialog.h"

#include <QStringList>

#include <initializer_list>

class QComboBox;

class TKalmoraPlaceReportDialog : public TKalmoraReportDialog
{
    Q_OBJECT
public:
    using TKalmoraReportDialog::TKalmoraReportDialog;

    QComboBox *cbxDivision = nullptr;
    QComboBox *cbxLocation = nullptr;
    TKalmoraDropDownComboBox *cbxPayor = nullptr;
    QComboBox *cbxZone = nullptr;

protected:
    // The group, next on the General page.
    void AddPlaces();
    // Divisions, offices and zones, each with its "all" item.
    void FillPlaces();
    // Each place list (and each of AMore) has a choice, and the user may run
    // the report at the chosen office.
    bool PlacesChosen(std::initializer_list<const QComboBox *> AMore = {});
    // The chosen office (-1 all), which also titles the report.
    int UsePlaceLocation();
    // The descriptions of the chosen places as report parameters.
    void AddPlaceDescriptions();

private:
    QStringList FPayors;
};
