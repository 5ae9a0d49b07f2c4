/*
 * Lays typed text out by an edit mask, or finds where it stops fitting. Both functions strip the
 * spaces first and then walk the mask with a second index, J, into the stripped text. J passes one
 * character per placeholder, but passes a literal only if the text contains it, so users may leave
 * separators out.
 */
#include "EditMask.h"

namespace {

// ASCII only; QChar::isDigit would also accept the digits of other scripts.
bool IsAsciiDigit(QChar C) { return C >= QLatin1Char('0') && C <= QLatin1Char('9'); }

bool IsAsciiLetter(QChar C)
{
    return (C >= QLatin1Char('A') && C <= QLatin1Char('Z')) || (C >= QLatin1Char('a') && C <= QLatin1Char('z'));
}

QString WithoutSpaces(const QString &Text)
{
    QString S = Text;
    S.remove(QLatin1Char(' '));
    return S;
}

} // namespace

QString ApplyEditMask(const QString &Mask, const QString &Text, bool &Valid, QChar FillChar)
{
    Valid = true;
    if (Mask.isEmpty() || Text.isEmpty())
        return Text;
    const QString S = WithoutSpaces(Text);
    if (S.isEmpty())
        return Text;

    // With mask 99999{-9999}, 123456789 becomes 12345-6789 and 12345 ends at the brace. 1234 gets
    // one FillChar as its fifth digit and clears Valid.
    QString Result;
    int J = 0;
    for (int I = 0; I < Mask.size(); ++I) {
        const QChar M = Mask.at(I);
        if (M == QLatin1Char('X') || M == QLatin1Char('x') || M == QLatin1Char('9')) {
            const bool Digit = M == QLatin1Char('9');
            if (J < S.size() && (Digit ? IsAsciiDigit(S.at(J)) : IsAsciiLetter(S.at(J)))) {
                QChar C = S.at(J);
                if (M == QLatin1Char('X'))
                    C = C.toUpper();
                else if (M == QLatin1Char('x'))
                    C = C.toLower();
                Result += C;
            } else {
                Result += FillChar;
                Valid = false;
            }
            // Moves on after a mismatch too: FillChar takes the place of the wrong character, and
            // J may pass the end of S, hence the size checks.
            ++J;
        } else if (M == QLatin1Char('{')) {
            if (J >= S.size())
                return Result; // the optional tail is absent
        } else if (M == QLatin1Char('}')) {
            // end of the optional tail
        } else {
            Result += M;
            if (J < S.size() && S.at(J) == M)
                ++J; // a literal typed by the user is consumed
        }
    }
    // Characters beyond the mask are kept at the end, not cut off.
    if (J < S.size())
        Result += S.mid(J);
    return Result;
}

int MatchEditMask(const QString &Mask, const QString &Text)
{
    if (Mask.isEmpty() || Text.isEmpty())
        return 0;
    const QString S = WithoutSpaces(Text);
    if (S.isEmpty())
        return 0;
    int J = 1; // 1-based position in S
    for (QChar M : Mask) {
        if (M == QLatin1Char('9')) {
            if (J > S.size() || !IsAsciiDigit(S.at(J - 1)))
                return J;
            ++J;
        } else if (M == QLatin1Char('X') || M == QLatin1Char('x')) {
            // Either case matches, since ApplyEditMask converts the case.
            if (J > S.size() || !IsAsciiLetter(S.at(J - 1)))
                return J;
            ++J;
        } else if (M == QLatin1Char('{')) {
            if (J > S.size())
                return 0;
        } else if (M == QLatin1Char('}')) {
        } else if (J <= S.size() && S.at(J - 1) == M) {
            ++J;
        }
    }
    // Surplus text is reported at its first extra character. Text that is too short was reported
    // above as one past its end: 1234 against 99999 gives 5.
    return J > S.size() ? 0 : J;
}
