// Every report screen of the module registry run for "All Locations" and for
// each of his offices by a user whose report right holds at two offices of
// three: the header's location line names his two offices, and no row the
// run's queries answer is of the office where he holds no right (the
// server's own check of each report function is ReportOfficeServerTest's).
#include "../Report/ReportEndToEndSupport.h"

#include "Calendar/OrbelCalendars.h"
#include "ListControls/OrbelComboBox.h"
#include "Modules/OrbelCustomModule.h"
#include "Pages/OrbelPageControl.h"
#include "SOAClientConnection.h"
#include "SOADataStream.h"
#include "SOAPool.h"
#include "Seams.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

namespace ReportHeaderOfficesEndToEndTestLocal {

class ReportHeaderOffices : public TReportPreviewEndToEnd
{
protected:
    int Third = 0;
    int Other = 0; // the office where he holds no right
    int User = 0;
    QString Offices;
    // A client of the first office who moves to the other with his records.
    static constexpr int Moved = 3600;
    // The clients put in the statements' queue, as a client list's flagged
    // clients are: a few of the first office's with services in the last
    // year, and the moved one.
    QString StatementClients;

    // The office he signs in at.
    virtual int SignInOffice() const { return 1; }

    // Every request the client sends, with the server's answer, from any
    // thread (a report may load its datasets on workers).
    struct TAnswered
    {
        TSOARequest Request;
        TSOAReply Reply;
    };
    std::mutex AnsweredLock;
    QList<TAnswered> Answered;
    TSeamOverride Sent{SOARequestSentSeam, std::function([this](const TSOARequest &ARequest, const TSOAReply &AReply) {
                           std::lock_guard g(AnsweredLock);
                           Answered.append({ARequest, AReply});
                       })};
    // Asks again, whole, what the client took in parts.
    TSOAConnectionPool Replay;

    void SetUp() override
    {
        TReportPreviewEndToEnd::SetUp();
        ASSERT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM LOCATIONS")).toInt(), 2);
        Other = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM LOCATIONS")).toInt();
        ASSERT_NE(Other, 1);
        Third = Server.AddLocation(QStringLiteral("Lakeview Annex"), QStringLiteral("LVA"));
        GiveTheOtherOfficeRowsOfEveryKind();
        QStringList clients;
        Server.Run([&](QSqlDatabase &ADb) {
            QSqlQuery q(ADb);
            q.prepare(QStringLiteral("SELECT I.CLIENT_ID FROM SERVICE_TRANSACTION S JOIN INCIDENT I ON I.ID = S.INCIDENT_ID "
                                     "WHERE S.SERVICELOCATION_ID = 1 AND S.SERVICE_DATE >= ? GROUP BY I.CLIENT_ID "
                                     "ORDER BY I.CLIENT_ID LIMIT 3"));
            q.addBindValue(QDate::currentDate().addYears(-1).toString(Qt::ISODate));
            q.exec();
            while (q.next())
                clients << q.value(0).toString();
        });
        ASSERT_FALSE(clients.isEmpty());
        clients << QString::number(Moved);
        StatementClients = clients.join(u',');
        User = Server.AddUser(QStringLiteral("someoffices"), QStringLiteral("SomeOffices#2026"), QString(), 1);
        for (TKCustomModuleClass c : ReportScreens())
            for (int office : {1, Third})
                Server.SetPrivilege(User, office, c->ID(), KALMORA_PERMISSION_ACCESS);
        Offices = QStringList{Server.Scalar(QStringLiteral("SELECT COMPANY_NAME FROM LOCATIONS WHERE ID = 1")).toString(),
                              QStringLiteral("Lakeview Annex")}
                      .join(QStringLiteral(", "));
        Server.Exec(QStringLiteral("UPDATE KALMORA SET MULTIPLE_SITE = 'Y'"));
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("someoffices"), QStringLiteral("SomeOffices#2026"), SignInOffice()));
        Res->LoadSettings();
        ASSERT_TRUE(Res->GlobalSettings()->AllowMultipleSites());
        TSOAPoolSettings settings = Replay.Settings();
        settings.Port = Server.Port();
        settings.Retries = 1;
        Replay.SetSettings(settings);
        Replay.Activate();
    }

    // The demo's other office holds few clients and none with documents,
    // notes, contact logs, goals or tests: a client of the first office who
    // has them moves there with his records, so that the reports listing
    // them have rows of the office without his right to leave out.
    void GiveTheOtherOfficeRowsOfEveryKind()
    {
        constexpr int moved = Moved;
        const QStringList offices{QStringLiteral("LOCATION_ID"), QStringLiteral("SERVICELOCATION_ID"),
                                  QStringLiteral("BILLINGLOCATION_ID")};
        Server.Run([&](QSqlDatabase &ADb) {
            QStringList tables;
            for (QSqlQuery q(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"), ADb); q.next();)
                tables << q.value(0).toString();
            for (const QString &table : std::as_const(tables)) {
                QStringList columns;
                for (QSqlQuery q(QStringLiteral("PRAGMA table_info(%1)").arg(table), ADb); q.next();)
                    columns << q.value(1).toString().toUpper();
                QStringList mine;
                if (table == QLatin1String("CLIENT") || table == QLatin1String("CONTACT"))
                    mine << QStringLiteral("ID = %1").arg(moved);
                if (columns.contains(QLatin1String("CLIENT_ID")))
                    mine << QStringLiteral("CLIENT_ID = %1").arg(moved);
                if (columns.contains(QLatin1String("INCIDENT_ID")))
                    mine << QStringLiteral("INCIDENT_ID IN (SELECT ID FROM INCIDENT WHERE CLIENT_ID = %1)").arg(moved);
                if (columns.contains(QLatin1String("TRANSACTION_ID")))
                    mine << QStringLiteral("TRANSACTION_ID IN (SELECT T.ID FROM SERVICE_TRANSACTION T JOIN INCIDENT I ON "
                                           "I.ID = T.INCIDENT_ID WHERE I.CLIENT_ID = %1)")
                                .arg(moved);
                for (const QString &office : offices)
                    if (columns.contains(office) && !mine.isEmpty())
                        QSqlQuery(ADb).exec(QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %2 > 0 AND (%4)")
                                                .arg(table, office)
                                                .arg(Other)
                                                .arg(mine.join(QStringLiteral(" OR "))));
            }
        });
        ASSERT_EQ(Server.Scalar(QStringLiteral("SELECT LOCATION_ID FROM CLIENT WHERE ID = ?"), {moved}).toInt(), Other);
        // Both offices keep a finalized timesheet of the same provider a week ago.
        const QString week = QDate::currentDate().addDays(-7).toString(Qt::ISODate);
        for (const auto &[sheet, office] : {std::pair{99701, 1}, std::pair{99702, Other}}) {
            Server.Exec(QStringLiteral("INSERT INTO TIMESHEET_HEADER (ID, LOCATION_ID, TIMESHEET_DATE, PROVIDER_ID, START_TIME, "
                                       "STOP_TIME, INTERVAL, STATUS) VALUES (?, ?, ?, 221, 480, 1020, 15, 'F')"),
                        {sheet, office, week});
            Server.Exec(QStringLiteral("INSERT INTO TIME_SHEET (ID, STATUS, TIMESHEET_HEADERID, START_TIME, END_TIME, "
                                       "DESCRIPTION) VALUES (?, 'O', ?, ?, ?, 'Office hours')"),
                        {sheet, sheet, office == 1 ? 480 : 600, office == 1 ? 600 : 780});
        }
        // The other office also runs a group, funds his incident, scores a
        // test on his document, has tasks done and sees him on each
        // provider's calendar, beside the first office's own.
        const QString recently = QDate::currentDate().addDays(-3).toString(Qt::ISODate);
        Server.Run([&](QSqlDatabase &ADb) {
            const auto scalar = [&ADb](const QString &ASql) {
                QSqlQuery q(ADb);
                q.exec(ASql);
                return q.next() ? q.value(0).toInt() : 0;
            };
            const int incident = scalar(QStringLiteral("SELECT MIN(ID) FROM INCIDENT WHERE CLIENT_ID = %1").arg(moved));
            const int group = scalar(QStringLiteral(
                "SELECT MAX(G.ID) FROM CONTACT G WHERE G.CONTACT_TYPE = 'GP' AND EXISTS (SELECT 1 FROM TREATMENTPLAN_DAY "
                "D WHERE D.INCIDENT_ID = (SELECT MIN(X.ID) FROM INCIDENT X WHERE X.CLIENT_ID = G.ID))"));
            ASSERT_GT(incident, 0);
            ASSERT_GT(group, 0);
            QSqlQuery(ADb).exec(QStringLiteral("UPDATE INCIDENT SET SERVICELOCATION_ID = %1, BILLINGLOCATION_ID = %1 WHERE ID = "
                                               "(SELECT MIN(ID) FROM INCIDENT WHERE CLIENT_ID = %2)")
                                    .arg(Other)
                                    .arg(group));
            CopyRow(ADb, QStringLiteral("INCIDENT_BILLINGRULE"),
                    scalar(QStringLiteral("SELECT MIN(R.ID) FROM INCIDENT_BILLINGRULE R JOIN CONTACT P ON P.ID = R.PARTY_ID "
                                          "AND P.CONTACT_TYPE = 'PA' WHERE R.TOTAL_AMOUNT > 0")),
                    {{QStringLiteral("INCIDENT_ID"), incident}, {QStringLiteral("CLIENT_ID"), moved}});
            QSqlQuery(ADb).exec(QStringLiteral("INSERT INTO DOCUMENT_FUNCTIONALTEST (DOCUMENT_ID, FUNCTIONALTEST_ID, SCORE) "
                                               "SELECT MIN(ID), 1, '40' FROM DOCUMENT WHERE CONTACT_ID = %1")
                                    .arg(moved));
            for (int done : {scalar(QStringLiteral("SELECT MIN(INCIDENT_ID) FROM DOCUMENT_FUNCTIONALTEST F JOIN DOCUMENT D "
                                                   "ON D.ID = F.DOCUMENT_ID")),
                             incident}) {
                QSqlQuery q(ADb);
                q.prepare(QStringLiteral("INSERT INTO INCIDENT_TASK (INCIDENT_ID, TASK_ID, TASK_DATE, APPLICABLE, TASK_COMMENT) "
                                         "VALUES (?, 1, ?, 'Y', 'Insurer called')"));
                q.addBindValue(done);
                q.addBindValue(recently);
                q.exec();
            }
            // A goal sheet of each office in the goal analysis' weeks (seven from a year back).
            const int sheet = scalar(QStringLiteral("SELECT MIN(H.ID) FROM INCIDENT_GOAL_HEADER H WHERE EXISTS (SELECT 1 "
                                                    "FROM INCIDENT_GOAL G WHERE G.INCIDENTGOALHEADER_ID = H.ID)"));
            for (int sheetIncident : {scalar(QStringLiteral("SELECT INCIDENT_ID FROM INCIDENT_GOAL_HEADER WHERE ID = %1").arg(sheet)),
                                      incident}) {
                CopyRow(ADb, QStringLiteral("INCIDENT_GOAL_HEADER"), sheet,
                        {{QStringLiteral("INCIDENT_ID"), sheetIncident},
                         {QStringLiteral("SERVICE_DATE"), QDate::currentDate().addYears(-1).addDays(10).toString(Qt::ISODate)}});
                const int copied = scalar(QStringLiteral("SELECT MAX(ID) FROM INCIDENT_GOAL_HEADER"));
                for (QSqlQuery g(QStringLiteral("SELECT ID FROM INCIDENT_GOAL WHERE INCIDENTGOALHEADER_ID = %1").arg(sheet), ADb);
                     g.next();)
                    CopyRow(ADb, QStringLiteral("INCIDENT_GOAL"), g.value(0).toInt(),
                            {{QStringLiteral("INCIDENTGOALHEADER_ID"), copied}});
            }
            // He had none charged: a session charged to himself at the other
            // office lately puts a service on his statement.
            const auto has = [&ADb](const QString &ATable, const QString &AColumn) {
                for (QSqlQuery q(QStringLiteral("PRAGMA table_info(%1)").arg(ATable), ADb); q.next();)
                    if (q.value(1).toString().compare(AColumn, Qt::CaseInsensitive) == 0)
                        return true;
                return false;
            };
            const int service = scalar(QStringLiteral(
                "SELECT MIN(S.ID) FROM SERVICE_TRANSACTION S JOIN INCIDENT I ON I.ID = S.INCIDENT_ID WHERE "
                "S.SERVICELOCATION_ID = 1 AND EXISTS (SELECT 1 FROM TRANSACTION_FEE F WHERE F.TRANSACTION_ID = S.ID AND "
                "F.PARTY_ID = I.CLIENT_ID)"));
            ASSERT_GT(service, 0);
            QVariantMap charged{{QStringLiteral("INCIDENT_ID"), incident},
                                {QStringLiteral("SERVICELOCATION_ID"), Other},
                                {QStringLiteral("SERVICE_DATE"), recently}};
            for (const char *column : {"CLIENT_ID", "BILLINGLOCATION_ID", "LOCATION_ID"})
                if (has(QStringLiteral("SERVICE_TRANSACTION"), QLatin1String(column)))
                    charged.insert(QLatin1String(column), QLatin1String(column) == QLatin1String("CLIENT_ID") ? Moved : Other);
            CopyRow(ADb, QStringLiteral("SERVICE_TRANSACTION"), service, charged);
            const int session = scalar(QStringLiteral("SELECT MAX(ID) FROM SERVICE_TRANSACTION"));
            for (QSqlQuery f(QStringLiteral("SELECT F.ID FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION S ON S.ID = "
                                            "F.TRANSACTION_ID JOIN INCIDENT I ON I.ID = S.INCIDENT_ID WHERE S.ID = %1 AND "
                                            "F.PARTY_ID = I.CLIENT_ID")
                                 .arg(service),
                             ADb);
                 f.next();)
                CopyRow(ADb, QStringLiteral("TRANSACTION_FEE"), f.value(0).toInt(),
                        {{QStringLiteral("TRANSACTION_ID"), session}, {QStringLiteral("PARTY_ID"), Moved}});
            for (QSqlQuery q(QStringLiteral("SELECT MIN(A.ID) FROM APPOINTMENT A JOIN RESOURCE R ON R.ID = A.RESOURCE_ID "
                                            "WHERE R.PROVIDER_ID > 0 AND A.CLIENT_ID > 0 GROUP BY R.ID"),
                             ADb);
                 q.next();)
                CopyRow(ADb, QStringLiteral("APPOINTMENT"), q.value(0).toInt(),
                        {{QStringLiteral("LOCATION_ID"), Other}, {QStringLiteral("CLIENT_ID"), moved},
                         {QStringLiteral("APPOINTMENT_DATE"), recently}});
        });
        // His contact logs fall due, and the other office counts its stock.
        Server.Exec(QStringLiteral("UPDATE CONTACT_LOG SET COMPLETED = 'N', FOLLOWUP_DATE = ? WHERE CONTACT_ID = ?"),
                    {QDate::currentDate().addDays(-3).toString(Qt::ISODate), moved});
        Server.Exec(QStringLiteral("INSERT INTO INVENTORY_ADJUSTMENT (ID, FEE_ID, LOCATION_ID, ADJUSTMENT_DATE, "
                                   "ADJUSTMENT_METHOD, CATEGORY_ID, QUANTITY, COMMENTS, USER_ID, CREATED_AT) SELECT "
                                   "MAX(ID) + 1, FEE_ID, ?, ADJUSTMENT_DATE, ADJUSTMENT_METHOD, CATEGORY_ID, QUANTITY, "
                                   "'Counted at the other office', USER_ID, CREATED_AT FROM INVENTORY_ADJUSTMENT"),
                    {Other});
    }

    // Inserts a copy of the row AID of ATable under the next ID, with the
    // columns AChanged set.
    static void CopyRow(QSqlDatabase &ADb, const QString &ATable, int AID, const QVariantMap &AChanged)
    {
        QStringList columns, values;
        for (QSqlQuery q(QStringLiteral("PRAGMA table_info(%1)").arg(ATable), ADb); q.next();) {
            const QString column = q.value(1).toString().toUpper();
            columns << column;
            values << (column == QLatin1String("ID")                ? QStringLiteral("(SELECT MAX(ID) + 1 FROM %1)").arg(ATable)
                       : AChanged.contains(column) ? QLatin1Char(':') + column
                                                   : column);
        }
        QSqlQuery q(ADb);
        q.prepare(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE ID = :copied")
                      .arg(ATable, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
        for (auto it = AChanged.begin(); it != AChanged.end(); ++it)
            q.bindValue(QLatin1Char(':') + it.key(), it.value());
        q.bindValue(QStringLiteral(":copied"), AID);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        ASSERT_EQ(q.numRowsAffected(), 1) << ATable.toStdString();
    }

    // The registered screens that run a report: options screens and classic
    // report dialogs.
    static QList<TKCustomModuleClass> ReportScreens()
    {
        QList<TKCustomModuleClass> screens;
        for (TKCustomModuleClass c : RegisteredModuleClasses())
            if (const TKCustomModuleFormClass form = c->FormClass();
                form && c->ID() > 0
                && (form->MetaObject()->inherits(&TKalmoraReportOptionDialogModuleForm::staticMetaObject)
                    || form->MetaObject()->inherits(&TKalmoraReportDialog::staticMetaObject)))
                screens << c;
        return screens;
    }

    // AsOpened runs a screen with the office it opens on (or none).
    static constexpr int AsOpened = 0;
    static inline const QString NoOfficeList = QStringLiteral("no office list offering it");

    // Chooses AOffice (-1: All) in the screen's office list; false when the
    // screen has no enabled office list offering it.
    static bool ChooseOffice(QWidget *AForm, int AOffice)
    {
        if (AOffice == AsOpened)
            return true;
        if (auto *kit = AForm->findChild<TKComboBox *>(QStringLiteral("cbxLocation"))) {
            if (!kit->isEnabled())
                return false;
            kit->SetAsInteger(AOffice);
            return kit->AsInteger() == AOffice;
        }
        // The group worksheet's office list is its schools.
        auto *classic = AForm->findChild<QComboBox *>(QStringLiteral("cbxLocation"));
        if (!classic)
            classic = AForm->findChild<QComboBox *>(QStringLiteral("cbxSchool"));
        if (!classic || !classic->isEnabled())
            return false;
        for (int i = 0; i < classic->count(); ++i)
            if (classic->itemData(i).toInt() == AOffice) {
                classic->setCurrentIndex(i);
                return true;
            }
        return false;
    }

    // A period that opens on today alone (or, AUngiven, with no start for
    // the user to give) starts a year back: the demo's rows of each office
    // lie in the year before today.
    static void WidenPeriod(QWidget *AForm, bool AUngiven)
    {
        static const QRegularExpression start(QStringLiteral("Start|From"));
        const QDate today = QDate::currentDate();
        for (TKCalendarEdit *e : AForm->findChildren<TKCalendarEdit *>())
            if (e->isEnabled() && start.match(e->objectName()).hasMatch()
                && (e->AsDate() == today || (AUngiven && !e->AsDate().isValid())))
                e->SetAsDate(today.addYears(-1));
        for (QDateEdit *e : AForm->findChildren<QDateEdit *>())
            if (e->isEnabled() && start.match(e->objectName()).hasMatch() && e->date() == today)
                e->setDate(today.addYears(-1));
        // The classic dialogs type their dates into line edits.
        const QString format = DateFormatSettings().ShortDateFormat;
        for (QLineEdit *e : AForm->findChildren<QLineEdit *>())
            if (e->isEnabled() && !qobject_cast<TKCalendarEdit *>(e->parentWidget()) && start.match(e->objectName()).hasMatch()
                && QDate::fromString(e->text(), format) == today)
                e->setText(today.addYears(-1).toString(format));
    }

    // Opens the screen, chooses AOffice and previews as the Preview action
    // does; AThen sees the form after the run. Answers why the screen was
    // not run at that office (empty when it was); a screen that fails goes
    // to AFaults.
    QString RunAt(TKCustomModuleClass AClass, int AOffice, QStringList &AFaults,
                  const std::function<void(QWidget *)> &AThen = {})
    {
        const QString running = AClass->ModuleName();
        Res->Shown.clear();
        // The statements print the clients a client list puts in their
        // queue (its Print Statements actions); opened bare they have none.
        QStringList names;
        QVariantList values;
        if (running == QLatin1String("AccountStatements")) {
            names = {QStringLiteral("PayorIDs"), QStringLiteral("ClientIDs"), QStringLiteral("IncidentID"),
                     QStringLiteral("DefaultPayorID")};
            values = {QString(), StatementClients, 0, -1};
        } else if (running == QLatin1String("ClientStatements")) {
            names = {QStringLiteral("ClientIDs"), QStringLiteral("IncidentID"), QStringLiteral("ServiceLocationID")};
            values = {StatementClients, -1, -1};
        }
        try {
            Manager->ShowModule(running, names, values);
        } catch (const EAbort &) {
            return QStringLiteral("opens on a record of another (a client's calendar)");
        } catch (const std::exception &e) {
            AFaults << running + QStringLiteral(" does not open: ") + QString::fromUtf8(e.what());
            return QStringLiteral("does not open");
        }
        const auto close = qScopeGuard([this] {
            for (int i = 0; i < 20 && Manager->ActiveModule(); ++i)
                Manager->Close();
            QCoreApplication::processEvents();
        });
        TKCustomModule *module = Manager->ActiveModule();
        QWidget *form = module ? module->Form() : nullptr;
        if (!form) {
            AFaults << running + QStringLiteral(" does not open");
            return QStringLiteral("does not open");
        }
        form->show();
        QCoreApplication::processEvents();
        if (!ChooseOffice(form, AOffice))
            return NoOfficeList;
        // The timesheet status report opens without a start: it cannot run until one is given.
        WidenPeriod(form, running == QLatin1String("M_434"));
        // The statements open on last month: their year runs to today.
        if (!names.isEmpty())
            for (const auto &[edit, day] : {std::pair{"edtStartDate", QDate::currentDate().addYears(-1)},
                                            std::pair{"edtEndDate", QDate::currentDate()}})
                if (auto *e = form->findChild<TKCalendarEdit *>(QLatin1String(edit)))
                    e->SetAsDate(day);
        // A calendar of one provider opens with none chosen: the first.
        if (auto *provider = form->findChild<TKComboBox *>(QStringLiteral("cbxProvider"));
            provider && provider->isEnabled() && provider->AsText().isEmpty() && provider->Items()->Count() > 0)
            provider->SetItemIndex(0);
        // The weekly listings open with no day of the week chosen.
        for (const char *day : {"chkSunday", "chkMonday", "chkTuesday", "chkWednesday", "chkThursday", "chkFriday", "chkSaturday"})
            if (auto *box = form->findChild<QCheckBox *>(QLatin1String(day)); box && box->isEnabled())
                box->setChecked(true);
        {
            std::lock_guard g(AnsweredLock);
            Answered.clear();
        }
        if (auto *kit = qobject_cast<TKalmoraReportOptionDialogModuleForm *>(form))
            kit->actPreview->trigger();
        else if (auto *classic = qobject_cast<TKalmoraReportDialog *>(form))
            classic->actPreview->trigger();
        QCoreApplication::processEvents();
        Res->Shown.removeAll(QStringLiteral("There is nothing to print.|"));
        if (!Res->Shown.isEmpty())
            AFaults << running + QStringLiteral(" did not run: ") + Res->Shown.join(u' ');
        if (AThen)
            AThen(form);
        return {};
    }

    // The rows of a result set, by the office each names in an office
    // column (0 for none). A statement's header office is its client's.
    static QMap<int, int> RowsByOffice(const QByteArray &AStream)
    {
        static const QRegularExpression office(QStringLiteral("^(SERVICE|BILLING|HEADER)?LOCATION_ID$"),
                                               QRegularExpression::CaseInsensitiveOption);
        QMap<int, int> rows;
        try {
            TSOADataStreamReader reader(AStream);
            QList<int> columns;
            for (qsizetype i = 0; i < reader.Fields().size(); ++i)
                if (office.match(reader.Fields()[i].Name).hasMatch())
                    columns << int(i);
            QVariantList values(reader.Fields().size());
            while (reader.NextRow(values.data())) {
                QSet<int> named;
                for (int c : std::as_const(columns))
                    named << values[c].toInt();
                if (named.isEmpty())
                    named << 0;
                for (int o : std::as_const(named))
                    ++rows[o];
            }
        } catch (const ESOAError &) {
            // not a result set (a file, a template)
        }
        return rows;
    }

    // What the last run's report functions answered: their result sets (what
    // came in parts asked again whole, as sent) by function, and their rows
    // by the office each names. Lookups and code lists are no report's rows:
    // a division's office is the default of new cases, shared by every office.
    struct TAnswers
    {
        QMap<QString, QList<QByteArray>> Streams;
        QMap<int, int> Rows;
        QStringList OtherFrom; // the functions that answered rows of Other
    };
    TAnswers ReportAnswers()
    {
        QList<TAnswered> answered;
        {
            std::lock_guard g(AnsweredLock);
            answered = Answered;
        }
        TAnswers answers;
        for (const TAnswered &a : std::as_const(answered)) {
            if (Server.FunctionAccess(a.Request.Service, a.Request.Func).Kind != TKalmoraFunctionKind::Report)
                continue;
            QByteArray stream = a.Reply.ResultStream;
            if (stream.isEmpty() && a.Reply.Ok && a.Request.Kind == TSOARequest::rkQuery
                && (a.Request.Options & TSOARequest::roParts)) {
                TSOARequest whole = a.Request;
                whole.Options &= ~TSOARequest::roParts;
                stream = Replay.Call(whole).ResultStream;
            }
            const QString func = a.Request.Service + QLatin1Char('.') + a.Request.Func;
            answers.Streams[func] << stream;
            const QMap<int, int> these = RowsByOffice(stream);
            if (these.value(Other) > 0)
                answers.OtherFrom << func;
            for (auto it = these.begin(); it != these.end(); ++it)
                answers.Rows[it.key()] += it.value();
        }
        for (QList<QByteArray> &streams : answers.Streams)
            std::sort(streams.begin(), streams.end());
        return answers;
    }

    // The location lines of the run's header parameters, by name.
    static QMap<QString, QString> LocationLines(QWidget *AForm)
    {
        QMap<QString, QString> lines;
        for (const char *name : {"LocationDesc", "ServiceLocationDesc"}) {
            const TKalmoraReportParam *p = nullptr;
            if (auto *kit = qobject_cast<TKalmoraReportOptionDialogModuleForm *>(AForm))
                p = kit->MainReport() ? kit->MainReport()->FindParam(QLatin1String(name)) : nullptr;
            else if (auto *classic = qobject_cast<TKalmoraReportDialog *>(AForm))
                p = classic->FindParam(QLatin1String(name));
            if (p)
                lines.insert(QLatin1String(name), p->Value.toString());
        }
        return lines;
    }
};

} // namespace ReportHeaderOfficesEndToEndTestLocal

using namespace ReportHeaderOfficesEndToEndTestLocal;

TEST_F(ReportHeaderOffices, AllLocationsNamesTheOfficesWhereHisRightHolds)
{
    QStringList named, faults;
    for (TKCustomModuleClass c : ReportScreens()) {
        const QString running = c->ModuleName();
        RunAt(c, -1, faults, [&](QWidget *AForm) {
            // A location line for all offices names his; another list's own
            // "All Service Locations" is a filter of its own.
            const QMap<QString, QString> lines = LocationLines(AForm);
            for (auto it = lines.begin(); it != lines.end(); ++it)
                if (it.value() == QLatin1String("All Locations") || (it.key() == QLatin1String("LocationDesc")
                                                                    && !it.value().isEmpty() && it.value() != Offices))
                    faults << QStringLiteral("%1 %2: \"%3\"").arg(running, it.key(), it.value());
            if (lines.values().contains(Offices))
                named << running;
        });
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    // The patient fall-off report names them through its own screen's step.
    EXPECT_TRUE(named.contains(QStringLiteral("M_422"))) << named.join(u' ').toStdString();
    std::printf("Headers naming his offices: %s\n", qPrintable(named.join(u' ')));
}

// Each screen run for all offices and for each of his: the rows its queries
// answer are of his offices, never of the one where he holds no right.
TEST_F(ReportHeaderOffices, EveryReportScreenForAllOfficesAndEachOfHisShowsNoRowOfTheOfficeWithoutHisRight)
{
    QStringList faults, skipped, asOpened;
    int runs = 0, hisRows = 0, compared = 0;
    // Each screen's answers for "All Locations" (or as it opens), and where.
    QMap<QString, TAnswers> limitedAll;
    QMap<QString, int> limitedAt;
    const QList<TKCustomModuleClass> screens = ReportScreens();
    for (TKCustomModuleClass c : screens) {
        QMap<int, TAnswers> answersAt;
        const auto run = [&](int AOffice) {
            const QString at = AOffice == -1         ? QStringLiteral("All Locations")
                               : AOffice == AsOpened ? QStringLiteral("as it opens")
                                                     : QStringLiteral("office %1").arg(AOffice);
            const QString running = c->ModuleName() + QLatin1Char(' ') + at;
            const QString why = RunAt(c, AOffice, faults, [&](QWidget *) {
                const TAnswers answers = answersAt[AOffice] = ReportAnswers();
                if (AOffice == -1 || (AOffice == AsOpened && !limitedAll.contains(c->ModuleName()))) {
                    limitedAll[c->ModuleName()] = answers;
                    limitedAt[c->ModuleName()] = AOffice;
                }
                if (const int other = answers.Rows.value(Other); other > 0)
                    faults << running + QStringLiteral(": %1 rows of office %2 (%3)")
                                            .arg(other)
                                            .arg(Other)
                                            .arg(answers.OtherFrom.join(u' '));
                hisRows += answers.Rows.value(1) + answers.Rows.value(Third);
            });
            if (why.isEmpty())
                ++runs;
            return why.isEmpty() ? QString() : running + QStringLiteral(": ") + why;
        };
        const QStringList missed{run(-1), run(1), run(Third)};
        // His third office has no rows: what he prints for all offices is
        // what he prints for his first, nothing of the office without his
        // right (most rows name no office to look for).
        if (answersAt.contains(-1) && answersAt.contains(1)) {
            ++compared;
            const TAnswers &all = answersAt[-1], &own = answersAt[1];
            for (auto it = all.Streams.begin(); it != all.Streams.end(); ++it)
                if (own.Streams.contains(it.key()) && own.Streams[it.key()] != it.value())
                    faults << c->ModuleName() + QStringLiteral(": %1 answers for All Locations other than for office 1")
                                                    .arg(it.key());
        }
        // A screen without an office list runs once, as it opens: its rows
        // are still checked.
        if (std::all_of(missed.begin(), missed.end(), [](const QString &AWhy) { return AWhy.endsWith(NoOfficeList); })) {
            asOpened << c->ModuleName();
            if (const QString why = run(AsOpened); !why.isEmpty())
                skipped << why;
        } else
            for (const QString &why : missed)
                if (!why.isEmpty())
                    skipped << why;
    }
    // A screen without an office list answers for his two offices what it
    // answers a user of the first alone: his third office has no rows.
    for (TKCustomModuleClass c : screens) {
        if (!asOpened.contains(c->ModuleName()) || !limitedAll.contains(c->ModuleName()))
            continue;
        Server.SetPrivilege(User, Third, c->ID(), 0);
        TAnswers first;
        RunAt(c, AsOpened, faults, [&](QWidget *) { first = ReportAnswers(); });
        Server.SetPrivilege(User, Third, c->ID(), KALMORA_PERMISSION_ACCESS);
        const TAnswers &his = limitedAll[c->ModuleName()];
        for (auto it = his.Streams.begin(); it != his.Streams.end(); ++it)
            if (first.Streams.contains(it.key()) && first.Streams[it.key()] != it.value())
                faults << c->ModuleName()
                              + QStringLiteral(": %1 answers his two offices other than his first alone").arg(it.key());
        ++compared;
    }
    // The control: the same user given the right at the other office as
    // well is answered more for "All Locations" than he was, so the other
    // office holds rows each of these screens lists, which his runs left out.
    for (TKCustomModuleClass c : screens)
        Server.SetPrivilege(User, Other, c->ID(), KALMORA_PERMISSION_ACCESS);
    QStringList listed, nothingToLeaveOut;
    for (TKCustomModuleClass c : screens) {
        if (!limitedAll.contains(c->ModuleName()))
            continue;
        QStringList controlFaults;
        TAnswers control;
        RunAt(c, limitedAt.value(c->ModuleName()), controlFaults, [&](QWidget *) { control = ReportAnswers(); });
        faults << controlFaults;
        const TAnswers &limited = limitedAll[c->ModuleName()];
        (control.Rows.value(Other) > limited.Rows.value(Other) || control.Streams != limited.Streams
             ? listed
             : nothingToLeaveOut)
            << c->ModuleName();
    }
    // Listings of codes and set-up read through lookups, not report
    // functions: their previews ask none, and are listed here.
    QStringList silent;
    for (auto it = limitedAll.cbegin(); it != limitedAll.cend(); ++it)
        if (it.value().Streams.isEmpty())
            silent << it.key();
    std::printf("[          ] %d report screens asked no report function of the server on preview: %s\n",
                int(silent.size()), qPrintable(silent.join(u' ')));
    std::printf("[          ] %d report screens list rows of office %d for a user holding their right there as well "
                "(his runs left them out); %d list the same for him, the demo holding no row of that office they "
                "show with their options as they open (a period from a year back): %s\n",
                int(listed.size()), Other, int(nothingToLeaveOut.size()), qPrintable(nothingToLeaveOut.join(u' ')));
    // The ledger trail, journals, payment application, compensation, revenue,
    // waiting list, contact log follow-up, documents on file, timesheets,
    // payroll, inventory adjustments and compliance have rows of the other
    // office to leave out; so have funding, group attendance and worksheet,
    // test results, task status, goal analysis and the provider's calendar;
    // and the statements of the moved client's services.
    for (const char *screen : {"M_402", "M_403", "M_404", "M_405", "M_407_1", "M_407_2", "M_412", "M_427", "M_428", "M_433",
                               "M_435", "M_436", "M_437", "M_442", "M_461", "M_409", "M_439", "M_440", "M_448", "M_452",
                               "M_464", "M_465", "AccountStatements", "ClientStatements"})
        EXPECT_TRUE(listed.contains(QLatin1String(screen))) << screen
                                                   << ": a user of all three offices got no more than he did (the other "
                                                      "office's rows shown to him, or none to leave out)";
    std::printf("[          ] %d runs of %d report screens for All Locations, office 1 and office %d, or once as it opens "
                "where it has no office list (%d: %s); %d not run:\n%s\n",
                runs, int(screens.size()), Third, int(asOpened.size()), qPrintable(asOpened.join(u' ')),
                int(skipped.size()), qPrintable(skipped.join(u'\n')));
    std::printf("[          ] %d screens' report data for All Locations (or as opened) compared with office 1's (a user of "
                "office 1 alone)\n",
                compared);
    EXPECT_GT(runs, 0);
    EXPECT_GT(compared, 0);
    // The rows are seen: his own office's rows come through.
    EXPECT_GT(hisRows, 0);
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << faults.join(u'\n').toStdString();
}

namespace ReportHeaderOfficesEndToEndTestLocal {

// Whether a screen's list offers AValue: a kit list takes it as its choice,
// a classic one (filled when it drops down) holds it as an item's data.
bool Offers(QWidget *AList, int AValue)
{
    if (auto *kit = qobject_cast<TKComboBox *>(AList)) {
        const QString was = kit->GetAsValue();
        kit->SetAsInteger(AValue);
        const bool offered = kit->ValueExists() && kit->AsInteger() == AValue;
        kit->SetAsValue(was);
        return offered;
    }
    auto *classic = qobject_cast<QComboBox *>(AList);
    if (!classic)
        return false;
    if (auto *dropDown = qobject_cast<TKalmoraDropDownComboBox *>(classic); dropDown && dropDown->OnDropDown)
        dropDown->OnDropDown();
    for (int i = 0; i < classic->count(); ++i)
        if (classic->itemData(i).toInt() == AValue)
            return true;
    return false;
}

// What a run asked of the report functions: each call with its parameters
// and arguments, in order; a work queue's IDs are the run's own, and a
// moment sent (a range a disabled edit leaves at now) counts by its day.
QString AskedValue(const QVariant &AValue)
{
    return AValue.typeId() == QMetaType::QDateTime ? AValue.toDate().toString(Qt::ISODate) : AValue.toString();
}

QStringList AskedOf(const QList<TSOARequest> &ARequests)
{
    QStringList asked;
    for (const TSOARequest &r : ARequests) {
        QStringList values;
        for (const TSOAParam &p : r.Params)
            if (!p.Name.contains(QLatin1String("Queue"), Qt::CaseInsensitive))
                values << p.Name + QLatin1Char('=') + AskedValue(p.Value);
        for (const QVariant &a : r.Args)
            values << AskedValue(a);
        asked << r.Func + QLatin1Char('(') + values.join(u',') + QLatin1Char(')');
    }
    return asked;
}

// The same user signed in at his third office, which keeps no client, or at
// the office where his rights do not hold.
class ReportListsSignedInAtTheThirdOffice : public ReportHeaderOffices
{
protected:
    int SignInOffice() const override { return Third; }

public:
    // AScreens: the report screens walked (none: every one).
    void EveryReportScreensListsOfferWhatHisOfficesHold(const QList<int> &AScreens = {});
};

class ReportListsSignedInAtTheOfficeWithoutHisRights : public ReportListsSignedInAtTheThirdOffice
{
protected:
    int SignInOffice() const override { return Other; }
};

} // namespace ReportHeaderOfficesEndToEndTestLocal

// Signed in at his third office, which keeps no client, every report
// screen's client list offers a client and a group of his first office and
// never the client of the office without his right, and its provider list
// the practice's providers: what he may choose at the offices of the
// report's right, wherever he signed in.
TEST_F(ReportListsSignedInAtTheThirdOffice, EveryReportScreensListsOfferWhatHisOfficesHoldWhereverHeSignedIn)
{
    ASSERT_EQ(Res->User()->LoginLocationID(), Third);
    EveryReportScreensListsOfferWhatHisOfficesHold();
}

TEST_F(ReportListsSignedInAtTheOfficeWithoutHisRights, EveryReportScreensListsOfferWhatHisOfficesHoldWhereverHeSignedIn)
{
    ASSERT_EQ(Res->User()->LoginLocationID(), Other);
    // the receivables, the journals, payment application, revenue and goal analysis
    EveryReportScreensListsOfferWhatHisOfficesHold({30700, 30070, 30040, 30010, 30060});
}

void ReportListsSignedInAtTheThirdOffice::EveryReportScreensListsOfferWhatHisOfficesHold(const QList<int> &AScreens)
{
    const auto first = [&](const char *AType) {
        return Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM CONTACT WHERE CONTACT_TYPE = ? AND LOCATION_ID = 1 AND "
                                            "COALESCE(DELETED, 'N') <> 'Y'"),
                             {QString::fromLatin1(AType)})
            .toInt();
    };
    const int client = first("PT"), group = first("GP");
    const int provider = Server.Scalar(QStringLiteral("SELECT MIN(C.ID) FROM CONTACT C WHERE C.CONTACT_TYPE = 'PR' AND "
                                                      "COALESCE(C.DELETED, 'N') <> 'Y' AND NOT EXISTS (SELECT 1 FROM PROVIDER "
                                                      "P WHERE P.ID = C.ID AND P.DELETED = 'Y')"))
                             .toInt();
    ASSERT_GT(client, 0);
    ASSERT_GT(provider, 0);
    QStringList faults, clientScreens, providerScreens;
    for (TKCustomModuleClass c : ReportScreens())
        if (AScreens.isEmpty() || AScreens.contains(c->ID()))
            RunAt(c, AsOpened, faults, [&](QWidget *AForm) {
                const QString running = c->ModuleName();
                for (QWidget *list : AForm->findChildren<QWidget *>()) {
                    if (!qobject_cast<TKComboBox *>(list) && !qobject_cast<QComboBox *>(list))
                        continue;
                    const QString name = list->objectName();
                    if (name == QLatin1String("cbxClient") || name == QLatin1String("cbxClients")) {
                        clientScreens << running;
                        if (!Offers(list, client))
                            faults << QStringLiteral("%1 %2: no client %3 of office 1").arg(running, name).arg(client);
                        if (group > 0 && !Offers(list, group))
                            faults << QStringLiteral("%1 %2: no group %3 of office 1").arg(running, name).arg(group);
                        if (Offers(list, Moved))
                            faults << QStringLiteral("%1 %2: client %3 of office %4")
                                          .arg(running, name)
                                          .arg(Moved)
                                          .arg(Other);
                    } else if (name == QLatin1String("cbxProvider") && list->isEnabled()) {
                        providerScreens << running;
                        if (!Offers(list, provider))
                            faults << QStringLiteral("%1 %2: no provider %3").arg(running, name).arg(provider);
                    }
                }
            });
    std::printf(
        "[          ] Signed in at office %d: client lists of %d report screens checked for client %d and group "
        "%d of office 1 and not client %d of office %d (%s); provider lists of %d screens for provider %d\n",
        Res->User()->LoginLocationID(), int(clientScreens.size()), client, group, Moved, Other,
        qPrintable(clientScreens.join(u' ')), int(providerScreens.size()), provider);
    EXPECT_GE(clientScreens.size(), AScreens.isEmpty() ? 6 : AScreens.size());
    EXPECT_GT(providerScreens.size(), AScreens.isEmpty() ? 5 : 0);
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << faults.join(u'\n').toStdString();
}

// Sets every option of a page away from how it opened: a box ticked, the
// last button of each radio group chosen, a list's last line, a number one
// step up. The printer's own choices (printer, tray, copies, style, export,
// mail) stay: they choose where the report goes, not what it asks.
int SetEveryOption(QWidget *APage, QWidget *AForm)
{
    static const QRegularExpression output(QStringLiteral("print|tray|cop(y|ies)|style|fax|export|mail"),
                                           QRegularExpression::CaseInsensitiveOption);
    const auto settable = [&](QWidget *w) {
        return w->isEnabled() && w->isVisibleTo(AForm) && !output.match(w->objectName()).hasMatch();
    };
    int set = 0;
    for (QCheckBox *box : APage->findChildren<QCheckBox *>())
        if (settable(box) && !box->isChecked()) {
            box->setChecked(true);
            ++set;
        }
    QSet<QWidget *> groups;
    for (QRadioButton *radio : APage->findChildren<QRadioButton *>())
        groups.insert(radio->parentWidget());
    for (QWidget *group : std::as_const(groups)) {
        QRadioButton *last = nullptr;
        for (QRadioButton *radio : group->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly))
            if (settable(radio))
                last = radio;
        if (last && !last->isChecked()) {
            last->click();
            ++set;
        }
    }
    for (TKCustomComboBox *list : APage->findChildren<TKCustomComboBox *>())
        if (settable(list) && list->Items()->Count() > 1 && list->ItemIndex() != list->Items()->Count() - 1) {
            list->SetItemIndex(list->Items()->Count() - 1);
            ++set;
        }
    for (QSpinBox *spin : APage->findChildren<QSpinBox *>())
        if (settable(spin) && spin->value() < spin->maximum()) {
            spin->stepUp();
            ++set;
        }
    QCoreApplication::processEvents();
    return set;
}

// Every report screen with every option of its pages set sends the same to
// the server whichever of its pages is in front when he prints: an option is
// read from its control, never from whether it is in view.
TEST_F(ReportHeaderOffices, EveryReportScreenSendsItsOptionsWhicheverPageIsInFront)
{
    QStringList faults, compared;
    int options = 0, printed = 0;
    for (TKCustomModuleClass c : ReportScreens())
        RunAt(c, AsOpened, faults, [&](QWidget *AForm) {
            const QString running = c->ModuleName();
            auto *kit = qobject_cast<TKalmoraReportOptionDialogModuleForm *>(AForm);
            auto *classic = qobject_cast<TKalmoraReportDialog *>(AForm);
            const int pages = kit ? kit->pgcOptions->PageCount() : classic ? classic->pgcOptions->count() : 0;
            const auto show = [&](int APage) {
                if (kit)
                    kit->pgcOptions->SetActivePageIndex(APage);
                else
                    classic->pgcOptions->setCurrentIndex(APage);
                QCoreApplication::processEvents();
            };
            if (pages < 2)
                return;
            int set = 0;
            for (int page = 0; page < pages; ++page) {
                show(page);
                set += SetEveryOption(kit ? static_cast<QWidget *>(kit->pgcOptions->Pages(page))
                                          : classic->pgcOptions->widget(page),
                                      AForm);
            }
            QStringList first;
            for (int page = 0; page < pages; ++page) {
                show(page);
                {
                    std::lock_guard g(AnsweredLock);
                    Answered.clear();
                }
                Res->Shown.clear();
                if (kit)
                    kit->actPreview->trigger();
                else
                    classic->actPreview->trigger();
                QCoreApplication::processEvents();
                QList<TSOARequest> asked;
                {
                    std::lock_guard g(AnsweredLock);
                    for (const TAnswered &a : std::as_const(Answered))
                        if (Server.FunctionAccess(a.Request.Service, a.Request.Func).Kind == TKalmoraFunctionKind::Report)
                            asked << a.Request;
                }
                // what he is told, too: the same whichever page is in front
                const QStringList sent = AskedOf(asked) + Res->Shown;
                Res->Shown.clear();
                if (page == 0)
                    first = sent;
                else if (sent != first)
                    faults << QStringLiteral("%1: page %2 in front sends\n  %3\nwhere page 0 sends\n  %4")
                                  .arg(running)
                                  .arg(page)
                                  .arg(sent.join(QStringLiteral("\n  ")), first.join(QStringLiteral("\n  ")));
            }
            options += set;
            printed += first.size() > 0 && !first.last().endsWith(u'|') ? 1 : 0;
            compared << QStringLiteral("%1 (%2 options, %3 pages, %4 calls)").arg(running).arg(set).arg(pages).arg(first.size());
        });
    std::printf("[          ] %d report screens compared with %d options set (%d of them printed), printed from each "
                "page:\n%s\n",
                int(compared.size()), options, printed, qPrintable(compared.join(u'\n')));
    EXPECT_GT(compared.size(), 20);
    EXPECT_GT(printed, 20);
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << faults.join(u'\n').toStdString();
}
