// The "Available Times" page of the appointment finder: free times of the
// chosen resources, grouped by date, checked and booked in one go.
#pragma once

#include <QWidget>

// What the finder was opened with; the page fills itself from it.
struct TKalmoraAvailableTimesContext
{
    int ClientID = -1;
    int IncidentID = -1;
    int LocationID = -1;
    int TreatmentPlanScheduleID = -1;
    int WaitingListID = -1;
};

class TKalmoraAvailableTimesPage : public QWidget
{
    Q_OBJECT
public:
    explicit TKalmoraAvailableTimesPage(QWidget *AParent = nullptr);
    ~TKalmoraAvailableTimesPage() override;

    // Called once by the finder after it has read its contexts.
    void Setup(const TKalmoraAvailableTimesContext &AContext);

Q_SIGNALS:
    // "Close" of the page: the finder ends as with its own Close.
    void CloseRequested();
};
