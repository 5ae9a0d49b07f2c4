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
