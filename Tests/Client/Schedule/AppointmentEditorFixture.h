// The answers the appointment editor reads when it opens (office hours,
// colours, the client Ida (100) with her incident 200, providers 11 "Dr Lee"
// and 12 "Dr Ann", room 21 "Room 2", a treatment location) and those of the
// server's booking check, for the editor's and the book's tests.
#pragma once

#include "../Shell/ScreenBases/ScreenFixtures.h"
#include "MemTable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantHash>

namespace EditorAnswers {

inline TMemTable *Location(int AStart, int AEnd, int AInterval, const QString &AOpenDays = QStringLiteral("YYYYYNN"))
{
    TMemTable *t = TFakeResources::Table(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("LOCATION_SCHEDULE"));
    t->Append();
    t->FieldByName("START_TIME")->SetAsInteger(AStart);
    t->FieldByName("END_TIME")->SetAsInteger(AEnd);
    t->FieldByName("APPOINTMENT_LABEL_INTERVAL")->SetAsInteger(AInterval);
    static const char *const days[7] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};
    for (int d = 0; d < 7; ++d)
        t->FieldByName(days[d])->SetAsString(AOpenDays.mid(d, 1));
    t->Post();
    t->First();
    return t;
}
inline TMemTable *Rows(const QString &AService, const QString &AFunc, const QList<QVariantHash> &ARows)
{
    TMemTable *t = TFakeResources::Table(AService, AFunc);
    for (const QVariantHash &r : ARows) {
        t->Append();
        for (auto it = r.begin(); it != r.end(); ++it)
            t->FieldByName(it.key())->SetValue(it.value());
        t->Post();
    }
    t->First();
    return t;
}
// The answers one opening of AddAppointment reads: office, colours,
// clients (Ida, 100, born 3/4/1980), her incident 200, providers 11 and 12, room 21.
// AColumnType: the type number of resource 11 (0 provider, 1 room, 2 equipment).
inline void Opening(TFakeScreenResources &r, TMemTable *ALocation, bool AWithIncident = true, int AColumnType = 0)
{
    r.Answer(QStringLiteral("APPOINTMENT_COLOR"), QVariant(),
             Rows(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("APPOINTMENT_COLOR"),
                  {{{"ID", 3}, {"COLOR", 0x80C0FF}, {"DESCRIPTION", "Evaluation"}}}));
    r.Answer(QStringLiteral("LOCATION_SCHEDULE"), QVariant(), ALocation);
    auto *names = new TMemTable;
    for (const char *f : {"ID", "DISPLAY_NAME", "BIRTH_DATE", "DELETED", "REVISION"})
        names->FieldDefs().Add(QLatin1String(f), QLatin1String(f) == QLatin1String("ID") ||
                                                         QLatin1String(f) == QLatin1String("REVISION")
                                                     ? ftInteger
                                                     : f[0] == 'B' ? ftDate : ftString,
                               64);
    names->CreateDataSet();
    for (const auto &[id, name] : std::vector<std::pair<int, const char *>>{{0, ""}, {100, "Stone, Ida"}}) {
        names->Append();
        names->FieldByName("ID")->SetAsInteger(id);
        names->FieldByName("DISPLAY_NAME")->SetAsString(QLatin1String(name));
        names->FieldByName("REVISION")->SetAsInteger(1);
        names->FieldByName("DELETED")->SetAsString(id == 0 ? QStringLiteral("Y") : QStringLiteral("N"));
        if (id == 100) // the list shows her birth date beside her name
            names->FieldByName("BIRTH_DATE")->SetAsDateTime(QDateTime(QDate(1980, 3, 4), QTime(0, 0)));
        names->Post();
    }
    names->First();
    r.Answer(QStringLiteral("ScheduleClientGroupNames"), QVariant(), names);
    r.Answer(QStringLiteral("ClientActiveIncidents"), QStringLiteral("Knee (3/1/2026)=200"));
    const QString resources = QString::fromUtf8(
        QJsonDocument(QJsonArray{QJsonObject{{"id", 11}, {"description", "Dr Lee"}, {"resourcetype", AColumnType}},
                                 QJsonObject{{"id", 12}, {"description", "Dr Ann"}, {"resourcetype", 0}},
                                 QJsonObject{{"id", 21}, {"description", "Room 2"}, {"resourcetype", 1}}})
            .toJson(QJsonDocument::Compact));
    r.Answer(QStringLiteral("Resources"), resources); // the editor's lists
    // the other resources: the server answers those of the type asked
    r.Answer(QStringLiteral("Resources"),
             QString::fromUtf8(
                 QJsonDocument(QJsonArray{QJsonObject{{"id", 11}, {"description", "Dr Lee"}, {"resourcetype", 0}},
                                          QJsonObject{{"id", 12}, {"description", "Dr Ann"}, {"resourcetype", 0}}})
                     .toJson(QJsonDocument::Compact)));
    r.Answer(QStringLiteral("TreatmentLocations"), QStringLiteral("Gym=5"));
    if (AWithIncident)
        r.Answer(QStringLiteral("INCIDENT_DETAIL"), QVariant(),
                 Rows(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("INCIDENT_DETAIL"),
                      {{{"ID", 200}, {"TREATMENTLOCATION_ID", 5}, {"AT_HOME", "Y"}}}));
}
inline void Checks(TFakeScreenResources &ARes, const QList<int> &AResults)
{
    QList<QVariantHash> rows;
    for (int r : AResults)
        rows.append({{"RESULT", r}});
    ARes.Answer(QStringLiteral("CheckAppointment"), QVariant(),
                          Rows(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("CheckAppointment"), rows));
}

} // namespace EditorAnswers
