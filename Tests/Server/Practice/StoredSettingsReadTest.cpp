// What a settings screen stores, something reads: every column the payor
// record and the mail templates screen save (their datasets' stored fields,
// from the catalogue) is named by code other than the screen that writes it,
// the catalogue that declares it, the practice's defaults of new rows and
// the unit that serves and makes it;
// else the list below names it with why nothing reads it. A new setting
// that nothing applies fails here until it is applied or listed.
#include "Catalogue/KalmoraServices.h"
#include "Core/KalmoraServerCatalogue.h"
#include "SourceRoot.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <iostream>

namespace StoredSettingsReadTestLocal {

struct TScreen
{
    const char *Service, *Function;
    QStringList Writers; // the screen, its server unit: they store, they do not apply
};

// The sources of the server and the client, path relative to the clone, text.
const QHash<QString, QString> &Sources()
{
    return ProgramSources();
}

// Stored by the screens, applied by nothing in this program, and why.
const QHash<QString, const char *> &NotRead()
{
    // Each is left where its caption does not say what it should do, or
    // where this program has nothing for it to change.
    static const QHash<QString, const char *> list{
        {"PAYOR.DO_NOT_SHOW_PROVIDERINFO", "nothing to hide: the invoices print no provider (the invoice rows leave "
                                           "PROVIDER_INFO empty and no invoice template names a provider)"},
        {"PAYOR.HCFA_SEND_FLR", "unclear: the caption says neither which code is the assessment code nor which "
                                "functional-limitation codes it always sends beyond those charged"},
        {"PAYOR.USE_TREATMENTPLAN_AUTHINFO", "unclear: nothing says which claim field takes a treatment plan's "
                                             "authorisation (a plan is per fee and period, the claim's prior "
                                             "authorisation REF*G1 per claim) nor which plan a line takes; the "
                                             "claims send the policy's claim number"},
        {"PAYOR.USE_SSN_IN_BOX25", "the caption does not say whose SSN box 25 takes (the treating, the managing or box 33's provider); "
                                     "an office keeps none, its tax number carries its own SSN mark"},
        {"PAYOR.SHOW_PRIMARYID_IN_BOX9A", "the caption does not say whose ID box 9a then shows (the other policy's insured or "
                                          "box 1a's) nor what replaces the other policy's number there"},
        {"PAYOR.EDI_EXCLUDE_ADJUSTMENT", "nothing to leave out: the claim file sends no claim-level adjustment, its "
                                         "other-payer loop carrying no prior payer's adjudication"},
    };
    return list;
}

// Read by the unit that also serves the screen's rows (the appointment
// notices beside the templates grid).
const QSet<QString> ReadByTheServingUnit{QStringLiteral("LOCATION.EMAIL_INCLUDEVIRTUALLINK")};

} // namespace StoredSettingsReadTestLocal

using namespace StoredSettingsReadTestLocal;

TEST(StoredSettingsRead, EverySettingTheScreensStoreIsReadOrSaysWhyNot)
{
    ASSERT_FALSE(SourceRoot().isEmpty());
    InstallKalmoraServiceRegistry();
    const TScreen screens[] = {
        {"SERVICE_CONTACT", "PAYOR_DETAIL",
         {QStringLiteral("Source/Client/Practice/KalmoraPayorDetailModule.cpp"),
          QStringLiteral("Server/Practice/KalmoraServer.Payors.cpp")}},
        {"SERVICE_LOOKUP", "EMAIL_SETTING",
         {QStringLiteral("Source/Client/Schedule/KalmoraCustomEmailDialogModule.cpp"),
          QStringLiteral("Server/Schedule/KalmoraServer.ScheduleNotifications.cpp")}},
    };
    QStringList unread, listedButRead;
    int stored = 0, read = 0;
    for (const TScreen &screen : screens) {
        for (const TSOAFieldInfo &f : CatalogueFunctionFields(QLatin1String(screen.Service), QLatin1String(screen.Function))) {
            QString origin = f.Origin.toUpper();
            if (origin.isEmpty() || f.Key)
                continue;
            const QString column = origin.section(u'.', 1);
            const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(column)));
            ++stored;
            bool found = false;
            for (auto it = Sources().begin(); it != Sources().end() && !found; ++it)
                found = (!screen.Writers.contains(it.key()) ||
                         (ReadByTheServingUnit.contains(origin) && it.key().startsWith(QLatin1String("Server/")))) && !it.key().startsWith(QLatin1String("Source/Common/Catalogue/"))
                        && it.key() != QLatin1String("Source/Common/Kalmora.Resources.Core.cpp") && it.value().contains(word);
            read += found;
            if (!found && !NotRead().contains(origin))
                unread << origin;
            if (found && NotRead().contains(origin))
                listedButRead << origin;
        }
    }
    std::cout << "[ coverage ] " << stored << " stored settings of the payor record and the mail templates; " << read
              << " read elsewhere; " << NotRead().size() << " listed as read by nothing\n";
    for (auto it = NotRead().begin(); it != NotRead().end(); ++it)
        std::cout << "[ read by nothing ] " << it.key().toStdString() << ": " << it.value() << "\n";
    EXPECT_TRUE(unread.isEmpty()) << "stored, read by nothing and not listed: " << unread.join(u',').toStdString();
    EXPECT_TRUE(listedButRead.isEmpty()) << "listed as unread but read: " << listedButRead.join(u',').toStdString();
}
