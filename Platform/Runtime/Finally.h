// Runs the given cleanup when leaving a scope, also by an exception.
#pragma once

// A constructor rather than an aggregate: TFinally(...) then builds with
// compilers that make no aggregate from parentheses (clang before 16).
template <class F>
struct TFinally
{
    explicit TFinally(F AFn) : Fn(static_cast<F &&>(AFn)) {}
    ~TFinally() { Fn(); }
    TFinally(const TFinally &) = delete;
    TFinally &operator=(const TFinally &) = delete;
    F Fn;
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
