// The appointment book opened on a day with one appointment current, as a
// user clicks it before using the book's actions.
#pragma once

#include "Grid/OrbelGrid.h"
#include "Modules/OrbelCustomModule.h"
#include "Schedule/KalmoraScheduleModule.h"

#include <QCoreApplication>
#include <QDate>

// Null when the book does not show the appointment that day.
inline TKalmoraScheduleModuleForm *OpenBookAtAppointment(TKModuleManager *AManager, int AAppt, const QDate &ADay)
{
    AManager->ShowModule(TKalmoraScheduleModule::ModuleName(), {QStringLiteral("CurrentDate")},
                         {QVariant(ADay.startOfDay())});
    auto *book = qobject_cast<TKalmoraScheduleModuleForm *>(AManager->ActiveModule()->Form());
    if (!book)
        return nullptr;
    book->show();
    QCoreApplication::processEvents();
    for (int c = 1; c < book->grdSchedules->Columns()->Count(); ++c)
        for (int r = 0; r < book->grdSchedules->RowCount(); ++r)
            if (const TKalmoraAppointment *a = book->AppointmentAt(c, r); a && a->ID == AAppt) {
                book->grdSchedules->SetCurrentColumn(c);
                book->grdSchedules->SetCurrentRow(r);
                return book;
            }
    return nullptr;
}
