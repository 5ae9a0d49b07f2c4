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
    static const QHash<QString, QString> sources = [] {
        QHash<QString, QString> out;
        for (const char *folder : {"Server", "Source", "Platform", "Components"}) {
            QDirIterator it(SourceRoot() + u'/' + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                            QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                QFile f(path);
                if (f.open(QIODevice::ReadOnly))
                    out.insert(path.mid(SourceRoot().size() + 1), QString::fromUtf8(f.readAll()));
            }
        }
        return out;
    }();
    return sources;
}

// Stored by the screens, applied by nothing in this program, and why.
const QHash<QString, const char *> &NotRead()
{
    // Not applied yet: the captions say what each should do; they wait for
    // the writer named.
    static const char *const claimForm = "not applied yet: the claim form writer does not read it";
    static const char *const edi = "not applied yet: the 837 writer does not read it";
    static const QHash<QString, const char *> list{
        {"PAYOR.DO_NOT_SHOW_PROVIDERINFO", "nothing to hide: the invoices print no provider (the invoice rows leave "
                                           "PROVIDER_INFO empty and no invoice template names a provider)"},
        {"PAYOR.DIAGNOSTIC_CODING_SYSTEM", "not applied yet: diagnoses are sent as the incident codes them"},
        {"PAYOR.BILLED_UNDER_MANAGINGPROVIDER", "not applied yet: the billing provider is the service's own"},
        {"PAYOR.HCFA_SEND_FLR", edi},
        {"PAYOR.USE_TREATMENTPLAN_AUTHINFO", "unclear: nothing says which claim field takes a treatment plan's "
                                             "authorisation (a plan is per fee and period, the claim's prior "
                                             "authorisation REF*G1 per claim) nor which plan a line takes; the "
                                             "claims send the policy's claim number"},
        {"PAYOR.SHOW_LASTVISIT_DATE", claimForm},
        {"PAYOR.INCLUDE_DATE_SIGNED_IN_BOX31", claimForm},
        {"PAYOR.SHOW_CLIENT_SIGNATURE_DATE", claimForm},
        {"PAYOR.ONE_DATE_PER_CLAIM_FORM", "not applied yet: the invoice runs do not split a claim by date"},
        {"PAYOR.ONE_PROVIDER_PER_CLAIM_FORM", "not applied yet: the invoice runs do not split a claim by provider"},
        {"PAYOR.SEND_OTHER", claimForm},
        {"PAYOR.USE_SSN_IN_BOX25", claimForm},
        {"PAYOR.HCFA_NOT_INCLUDE_TAXONOMY_CODE", claimForm},
        {"PAYOR.HCFA_NOT_SHOW_PAYORINFO", claimForm},
        {"PAYOR.SHOW_PRIMARYID_IN_BOX9A", claimForm},
        {"PAYOR.FORCE_BOX29_TOBE_0", claimForm},
        {"PAYOR.TEXT_NEXTTO_PAYORNAME", claimForm},
        {"PAYOR.BOX15_SHOW", claimForm},
        {"PAYOR.EXCLUDE_MIPS_IN_CLAIMS", edi},
        {"PAYOR.EDI837_SUPERVISINGPROVIDER", edi},
        {"PAYOR.EDI837_CLIENTPAIDAMT_ONLOOP2300", edi},
        {"PAYOR.NOT_SHOW_SERVICEOFFICE_NPI", edi},
        {"PAYOR.EDI_LOOP2010AA", edi},
        {"PAYOR.EDI_EXCLUDE_ADJUSTMENT", edi},
        {"PAYOR.SEND_BOTH_DN_DK", edi},
        {"PAYOR.INCLUDE_SERVICEDATE_RANGE", edi},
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
    EXPECT_TRUE(unread.isEmpty()) << "stored, read by nothing and not listed: " << unread.join(u',').toStdString();
    EXPECT_TRUE(listedButRead.isEmpty()) << "listed as unread but read: " << listedButRead.join(u',').toStdString();
}
