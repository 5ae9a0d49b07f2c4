// The demo's 5010 claim (invoice 3000 to Summit Ridge Health) set up so that
// each claim-file setting of the payor has something to change: the
// incident's physician (Okafor) and managing provider (Adams) beside the
// treating one (Brooks), a service office of its own (the North clinic) with
// the billing office's NPI, a diagnosis (M54.5), a payment of 15 by the
// client beside a voided one of 5, and the quality-measure (MIPS) code 3288F
// at 0.01 billed with the service.
#pragma once

#include "Core/KalmoraServer.h"

inline void SetUpDemoClaimForPayorSettings(TKalmoraServer &AServer)
{
    AServer.Exec(QStringLiteral("UPDATE INCIDENT SET INCIDENT_DOCTORID = 202, PRIMARY_PROVIDERID = 221 WHERE ID = 3000"));
    AServer.Exec(QStringLiteral("UPDATE INVOICE SET SERVICELOCATION_ID = 2 WHERE INVOICE_NO = 3000"));
    AServer.Exec(QStringLiteral("INSERT OR IGNORE INTO LOCATION (ID) VALUES (2)"));
    AServer.Exec(QStringLiteral("UPDATE LOCATION SET PAYOR_NO = '1669420386' WHERE ID = 2"));
    AServer.Exec(
        QStringLiteral("INSERT INTO INCIDENT_DIAGNOSIS (INCIDENT_ID, DIAGNOSIS_ID, ORDINAL, DELETED) VALUES (3000, 701, 1, 'N')"));
    AServer.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED) VALUES (990001, "
                                "300000, 3000, 20, 'Y')"));
    AServer.Exec(QStringLiteral("INSERT INTO PAYMENT_HEADER (ID, CLIENT_ID, PARTY_ID, LOCATION_ID, PAYMENT_DATE, AMOUNT, VOIDED) "
                                "VALUES (990001, 3000, 3000, 1, '2026-12-08', 15, 'N'), (990002, 3000, 3000, 1, '2026-12-08', 5, "
                                "'Y')"));
    AServer.Exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT) VALUES (990001, 990001, 15), "
                                "(990002, 990001, 5)"));
    AServer.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, FEE_ID, PROVIDER_ID, AMOUNT, "
                                "CHARGED, UNITS) SELECT 990002, INCIDENT_ID, SERVICE_DATE, 15, PROVIDER_ID, 0.01, 0.01, 1 FROM "
                                "SERVICE_TRANSACTION WHERE ID = 300000"));
    AServer.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED) VALUES (990002, "
                                "990002, 275, 0.01, 'Y')"));
    AServer.Exec(QStringLiteral("INSERT INTO INVOICE_LINE (INVOICE_ID, TRANSACTION_ID, TRANSACTIONFEE_ID, SERVICE_DATE, "
                                "DESCRIPTION, AMOUNT) SELECT INVOICE_ID, 990002, 990002, SERVICE_DATE, 'Measure', 0.01 FROM "
                                "INVOICE_LINE WHERE TRANSACTION_ID = 300000"));
}
