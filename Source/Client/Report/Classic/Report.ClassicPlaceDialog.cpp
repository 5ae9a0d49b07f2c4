/*
 * Passes the dialog's four place lists to the shared KalmoraClassicOptions helpers and keeps the
 * pointers they hand back. AddPlaces must run first, since the other methods use those pointers.
 */
#include "Classic/Report.ClassicPlaceDialog.h"

#include "Classic/Report.ClassicOptions.h"

#include <QComboBox>

void TKalmoraPlaceReportDialog::AddPlaces()
{
    const KalmoraClassicOptions::TPlaceLists places = KalmoraClassicOptions::AddPlaceGroup(this, FPayors);
    cbxDivision = places.Division;
    cbxLocation = places.Location;
    cbxPayor = places.Payor;
    cbxZone = places.Zone;
}

void TKalmoraPlaceReportDialog::FillPlaces()
{
    KalmoraClassicOptions::FillPlaces(this, cbxDivision, cbxLocation, cbxZone, cbxLocation->isEnabled());
}

bool TKalmoraPlaceReportDialog::PlacesChosen(std::initializer_list<const QComboBox *> AMore)
{
    using namespace KalmoraClassicOptions;
    // The office check comes last and is reached only if no list, AMore included, lacks a choice,
    // as && stops at the first false.
    return AllChosen({cbxPayor, cbxDivision, cbxLocation, cbxZone}) && AllChosen(AMore) &&
           MayRun(this, OptionValue(cbxLocation));
}

int TKalmoraPlaceReportDialog::UsePlaceLocation()
{
    const int location = KalmoraClassicOptions::LocationOf(cbxLocation);
    KalmoraClassicOptions::UseTitleLocation(this, location);
    return location;
}

void TKalmoraPlaceReportDialog::AddPlaceDescriptions()
{
    KalmoraClassicOptions::AddPlaceDescriptions(this, {cbxDivision, cbxLocation, cbxPayor, cbxZone});
}
