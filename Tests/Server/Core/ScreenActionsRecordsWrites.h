// The records screens' items that write at once (the client record's, the
// pending tasks' progress note), each with the request its screen sends and the rows that request needs, for the tests that try them
// at the server and on the screen.
#pragma once

#include "Catalogue/KalmoraScreenActions.h"
#include "Core/KalmoraServer.h"
#include "SOAProtocol.h"

#include <QDate>

#include <functional>

namespace ScreenActionsRecordsWrites {

using namespace KalmoraScreenActions;

// Each writing item of the client record, the rows its request needs and the request.
struct TWrite
{
    const TKalmoraScreenAction *Action;
    const char *Service;
    std::function<QVariantList(int AClient, int AIncident, int AGroup)> Args;
    // A statement run before each attempt, with the item's row number (Row).
    const char *Prepare = nullptr;
};

inline constexpr int Row = 99761;

inline const TWrite Writes[] = {
    {&ClientClearGuardian, KalmoraServiceNames::Contact, [](int, int, int) { return QVariantList{Row}; },
     "INSERT INTO CLIENT_GUARDIAN (ID) VALUES (?)"},
    {&ClientAutoGenerate, KalmoraServiceNames::Sequence,
     [](int, int, int) {
         return QVariantList{QStringLiteral("SEQ_FILENUMBER"), 1};
     }},
    {&ClientNewContact, KalmoraServiceNames::Contact,
     [](int, int, int) {
         return QVariantList{Row, -1};
     },
     "INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME) VALUES (?, 'XX', 'Tester')"},
    {&ClientNewEmployer, KalmoraServiceNames::Contact,
     [](int, int, int) {
         return QVariantList{Row, -1};
     },
     "INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME) VALUES (?, 'XX', 'Tester')"},
    {&ClientNewFamilyDoctor, KalmoraServiceNames::Contact,
     [](int, int, int) {
         return QVariantList{Row, QStringLiteral("L-1"), -1};
     },
     "INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME) VALUES (?, 'DR', 'Tester')"},
    {&ClientJoinGroups, KalmoraServiceNames::Contact,
     [](int AClient, int AIncident, int AGroup) {
         return QVariantList{AClient, QString::number(AGroup), AIncident};
     }},
    {&ClientNewTreatmentPlan, KalmoraServiceNames::Contact,
     [](int, int AIncident, int) {
         const QDate today = QDate::currentDate();
         return QVariantList{0,
                             AIncident,
                             -1,
                             5,
                             5,
                             -1,
                             QStringLiteral("R-1"),
                             QStringLiteral("Changed"),
                             today,
                             today,
                             today.addMonths(3),
                             QVariant(),
                             QVariant()};
     }},
    {&ClientNewProgressNote, KalmoraServiceNames::Documentation,
     [](int, int AIncident, int) {
         return QVariantList{AIncident, -1, -1, QDate::currentDate(), QStringLiteral("N"), 0, -1};
     }},
    {&ClientProduceInvoice, KalmoraServiceNames::Operation,
     [](int, int, int) {
         return QVariantList{QString(), QStringLiteral("I")};
     }},
    {&PendingTasksAddNote, KalmoraServiceNames::Documentation,
     [](int, int AIncident, int) {
         return QVariantList{AIncident, -1, -1, QDate::currentDate(), QStringLiteral("N"), 0, -1};
     }},
};

// Whether the item is one of these (the other declaration tests leave them to these).
inline bool TestedApart(const TKalmoraScreenAction *AAction)
{
    for (const TWrite &w : Writes)
        if (w.Action == AAction)
            return true;
    return false;
}

// The rows the item's request needs, made afresh.
inline void Prepare(TKalmoraServer &AServer, const TWrite &AWrite, int AClient)
{
    AServer.Exec(QStringLiteral("DELETE FROM CLIENT_GUARDIAN WHERE ID = ?"), {Row});
    for (const char *table : {"OTHER", "DOCTOR", "CONTACT"})
        AServer.Exec(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(QLatin1String(table)), {Row});
    AServer.Exec(QStringLiteral("DELETE FROM GROUP_MEMBER WHERE CLIENT_ID = ?"), {AClient});
    if (AWrite.Prepare)
        AServer.Exec(QLatin1String(AWrite.Prepare), {Row});
}

// The item's request, named by the item.
inline TSOARequest Request(const TWrite &AWrite, int AClient, int AIncident, int AGroup)
{
    TSOARequest r;
    r.Service = QLatin1String(AWrite.Service);
    r.Func = QLatin1String(AWrite.Action->Functions[0]);
    r.Args = AWrite.Args(AClient, AIncident, AGroup);
    r.Action = AWrite.Action->Name();
    return r;
}

} // namespace ScreenActionsRecordsWrites
