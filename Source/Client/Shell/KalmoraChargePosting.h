// Posting one charge a screen has priced and billed: the transaction, the
// statistics it counts towards and the fee line of every party the billing
// rules charge. The time sheet and the recurring charges post through it.
#pragma once

#include <QString>
#include <QStringList>

class TKalmoraBillingRules;
class TKalmoraModuleForm;
struct TKalmoraNewTransaction;

// A transaction the server refuses (no billing provider) is told and posts
// nothing more. APosted is the fee lines' "Y"/"N" posted flag.
void KalmoraPostCharge(TKalmoraModuleForm &AForm, const TKalmoraNewTransaction &ACharge,
                       const QStringList &AStatistics, const TKalmoraBillingRules &ARules, const QString &APosted);

// Commits a batch of posted charges ("CommitTransactions" with its flag and
// force level); a batch the server cannot commit is taken back ("DeleteBatchTransaction")
// and the failure goes on to the caller. No batch (ABatch < 1), nothing.
void KalmoraCommitChargeBatch(TKalmoraModuleForm &AForm, int ABatch, const QString &AFlag, int AForce = 0);

// The batch one posting attempt charges into: the open batch of what it
// charges (services of an earlier attempt may wait there) or a new one from
// "SEQ_BATCH". The attempt notes each service it posts, so that a stop takes
// back only those: never a service it did not post.
class TKalmoraChargeBatch
{
public:
    TKalmoraChargeBatch(TKalmoraModuleForm &AForm, int AOpenBatch);
    int ID() const { return FID; }
    // A service this attempt posted into the batch (IDs below 1 are left out).
    void Posted(int ATransactionID);
    // Removes what this attempt posted: the whole batch when it was new, else
    // only the services noted.
    void TakeBack();
    // Commits the batch as KalmoraCommitChargeBatch does; a refused commit
    // takes back what this attempt posted and reaches the caller.
    void Commit(const QString &AFlag, int AForce = 0);

private:
    TKalmoraModuleForm &FForm;
    int FID = 0;
    bool FNew = false;
    QStringList FPosted;
};

// The IDs of the incident's statistics a new charge counts towards (in
// AStatistics); false when the server gave no answer.
bool KalmoraReadChargeStatistics(TKalmoraModuleForm &AForm, int AIncidentID, QStringList &AStatistics);
