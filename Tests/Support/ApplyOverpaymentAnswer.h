// The apply-overpayment dialog of the account views answered as a user
// would: every line offered is noted and given the same amount, and the
// dialog is confirmed.
#pragma once

#include "Accounts/KalmoraCustomActivitiesModule.h"
#include "KalmoraClasses.Charges.h"
#include "StringList.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

inline void AnswerApplyOverpayment(QStringList &AOffered, const QString &AAmount)
{
    KalmoraActivitiesDialogs().ApplyOverpayment = [&AOffered, AAmount](QObject *, TKalmoraTransaction *APayment,
                                                                      TStrings *AFees) {
        EXPECT_EQ(APayment->TransType, 8) << "an unapplied payment";
        for (int i = 0; i < AFees->Count(); ++i) {
            AOffered << AFees->Strings(i);
            static_cast<TKalmoraTransaction *>(AFees->Objects(i))->Applied = AAmount;
        }
        return true;
    };
}
