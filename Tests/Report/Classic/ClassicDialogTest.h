// What the classic report dialogs' tests share: a dialog whose runs print
// nothing, and what one named parameter was in the last call of a function.
#pragma once

#include "../../Client/Shell/ScreenBases/ScreenFixtures.h"

#include <QVariant>

template <class TForm>
class TNoPrintRun : public TForm
{
public:
    using TForm::TForm;

protected:
    bool RunTemplate(int) override { return true; }
};

inline QVariant LastCallArg(const TScreenHost &AHost, const char *AFunc, const char *AParam)
{
    const TFakeCall *call = AHost.Resources.LastCall(AFunc);
    const int at = call ? int(call->Params.indexOf(QString::fromLatin1(AParam))) : -1;
    return at >= 0 ? call->Args.value(at) : QVariant();
}
