// Runs the given cleanup when leaving a scope, also by an exception.
#pragma once

template <class F>
struct TFinally
{
    F Fn;
    ~TFinally() { Fn(); }
};
template <class F>
TFinally(F) -> TFinally<F>;

// Sets a flag for a scope and puts back what it held, also on a throw.
class TFlagScope
{
public:
    explicit TFlagScope(bool &AFlag) : FFlag(AFlag), FSaved(AFlag) { AFlag = true; }
    ~TFlagScope() { FFlag = FSaved; }
    TFlagScope(const TFlagScope &) = delete;
    TFlagScope &operator=(const TFlagScope &) = delete;

private:
    bool &FFlag;
    bool FSaved;
};
