/*
 * Turns the text of report expressions into trees of TKExpr nodes and computes their values.
 * ParseReportText splits a text into literal parts and bracketed expressions; a
 * one-token-lookahead recursive descent parser builds the tree for each expression.
 * EvaluateReportExpression walks that tree and asks the caller's TKExprContext for names, fields,
 * aggregates and registered functions, while operators and built-in functions are worked out here.
 * The ReportValues functions hold the shared rules for truth, text, masks and ordering, and the
 * evaluator and the parser's local helpers call each other through them. Syntax errors, division
 * by zero and unreadable numbers in the strict conversions leave as EReportError.
 */
#include "ReportExpression.h"

#include "Currency.h"
#include "FieldFormat.h"
#include "LocaleFormat.h"
#include "ReportError.h"
#include "ReportFunctions.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace ReportExpressionLocal {

// The operator values outlive the parser: they are stored as plain integers in TKExpr::Op, and
// Operate, Arith and EvaluateReportExpression compare against the same names. TFieldRef is not
// produced by NextToken; an angle reference starts as TLt.
enum Tok {
    TEnd, TNum, TStr, TIdent, TLParen, TRParen, TComma, TDot, TPlus, TMinus, TStar, TSlash,
    TEq, TNe, TLt, TGt, TLe, TGe, TDiv, TMod, TAnd, TOr, TNot, TFieldRef
};

// Built-in functions; the index is TKExpr::Builtin.
struct Builtin
{
    const char *Name;
    // MakeCall checks these bounds while parsing, and CallBuiltin then indexes its arguments
    // without testing again, so a bound that is too loose here leads to an out-of-range access
    // there.
    int MinArgs;
    int MaxArgs;
};
// The positions are also the case numbers in CallBuiltin, and EvaluateReportExpression tests for 0
// by number. Add new functions at the end, together with a matching case; inserting one in the
// middle would shift the meaning of those after it.
const Builtin Builtins[] = {
    {"IIF", 3, 3},            // 0
    {"IsNull", 1, 1},         // 1
    {"Trim", 1, 1},           // 2
    {"UpperCase", 1, 1},      // 3
    {"LowerCase", 1, 1},      // 4
    {"Copy", 3, 3},           // 5
    {"Length", 1, 1},         // 6
    {"Pos", 2, 2},            // 7
    {"IntToStr", 1, 1},       // 8
    {"FloatToStr", 1, 1},     // 9
    {"FormatFloat", 2, 2},    // 10
    {"FormatDateTime", 2, 2}, // 11
    {"Format", 2, 2},         // 12
    {"DateToStr", 1, 1},      // 13
    {"TimeToStr", 1, 1},      // 14
    {"Round", 1, 2},          // 15
    {"Int", 1, 1},            // 16
    {"Abs", 1, 1},            // 17
    {"Now", 0, 0},            // 18
    {"Date", 0, 0},           // 19 (also the bare name)
    {"Time", 0, 0},           // 20
    {"YearOf", 1, 1},         // 21
    {"MonthOf", 1, 1},        // 22
    {"DayOf", 1, 1},          // 23
    {"StrToInt", 1, 1},       // 24
    {"StrToFloat", 1, 1},     // 25
    {"Chr", 1, 1},            // 26
    {"CurrToStr", 1, 1},      // 27
};
const int BuiltinCount = int(sizeof(Builtins) / sizeof(Builtins[0]));

// Ignores case, so IIF, iif and Iif are the same function. Returns -1 for an unknown name, which
// lets MakeCall go on to the registered functions.
int FindBuiltin(const QString &name)
{
    for (int i = 0; i < BuiltinCount; ++i)
        if (name.compare(QLatin1String(Builtins[i].Name), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Returns 1 and sets f on a match; otherwise returns 0 and leaves f untouched, so callers may read
// f only after a match.
int FindAggregate(const QString &name, TKAggregateFunc &f)
{
    static const struct { const char *n; TKAggregateFunc f; } aggs[] = {
        {"SUM", TKAggregateFunc::Sum}, {"COUNT", TKAggregateFunc::Count}, {"MIN", TKAggregateFunc::Min},
        {"MAX", TKAggregateFunc::Max}, {"AVG", TKAggregateFunc::Avg}};
    for (const auto &a : aggs)
        if (name.compare(QLatin1String(a.n), Qt::CaseInsensitive) == 0) {
            f = a.f;
            return 1;
        }
    return 0;
}

// Keeps one token of lookahead: T is the token not yet consumed, and P stands just behind it in S.
// Each Parse method expects T to be the first token of its construct and leaves T on the first
// token after it.
class Parser
{
public:
    Parser(const QString &text, int line, const TKReportFunctions *reg)
        : S(text), Line(line), Reg(reg)
    {
        // Loads the first token, since the Parse methods look at T before they read anything.
        NextToken();
    }

    TKExprPtr ParseAll()
    {
        auto e = ParseOr();
        // ParseOr stops at the first token it cannot use, so leftovers such as the second number
        // in "1 2" have to be caught here or they would be dropped silently.
        if (T != TEnd)
            Fail(QStringLiteral("unexpected \"%1\"").arg(S.mid(TokStart, 12)));
        return e;
    }

private:
    // A reference, not a copy: the text must live as long as the parser. ParseReportExpression
    // meets this by creating and using the parser within one call.
    const QString &S;
    int P = 0;
    int Line;
    const TKReportFunctions *Reg;
    Tok T = TEnd;
    // Start of the current token, kept because P has already moved past it when an error message
    // wants to quote it.
    int TokStart = 0;
    QString TokText;
    // Set for numbers and quoted text, as TokText is for words. Other tokens leave the old
    // contents in place, so read either one only after checking T, and before the next NextToken.
    QVariant TokValue;

    [[noreturn]] void Fail(const QString &what) const
    {
        // The message and the expression go in through one two-argument arg() call, so a percent
        // sign with a digit inside either of them is not mistaken for a place marker.
        throw EReportError(QStringLiteral("line %1: %2 in expression \"%3\"").arg(Line).arg(what, S));
    }

    TKExprPtr Node(TKExprKind k)
    {
        auto n = std::make_unique<TKExpr>();
        n->Kind = k;
        n->Line = Line;
        return n;
    }

    void NextToken()
    {
        while (P < S.size() && S.at(P).isSpace())
            ++P;
        TokStart = P;
        if (P >= S.size()) {
            T = TEnd;
            return;
        }
        const QChar c = S.at(P);
        // A point starts a number only when a digit follows, so ".5" is a number while the point
        // in "Data.FIELD" becomes TDot.
        if (c.isDigit() || (c == u'.' && P + 1 < S.size() && S.at(P + 1).isDigit())) {
            int b = P;
            bool frac = false;
            // Takes at most one point, and only with a digit behind it. "1.2.3" therefore reads as
            // 1.2 followed by .3, and ParseAll rejects the second number.
            while (P < S.size() && (S.at(P).isDigit() || (S.at(P) == u'.' && !frac && P + 1 < S.size() && S.at(P + 1).isDigit()))) {
                if (S.at(P) == u'.')
                    frac = true;
                ++P;
            }
            const QString num = S.mid(b, P - b);
            T = TNum;
            if (frac) {
                // Decimal literals stay exact as money when they fit four places.
                Currency cur;
                // Counts the digits after the point: "12.50" has two and can become Currency,
                // while "0.12345" has five and becomes a double.
                if (num.section(u'.', 1).size() <= 4 && Currency::TryParse(num, cur))
                    TokValue = CurrencyToVariant(cur);
                else
                    TokValue = num.toDouble();
            } else {
                TokValue = num.toLongLong();
            }
            return;
        }
        if (c == u'\'') {
            QString out;
            ++P;
            for (;;) {
                if (P >= S.size())
                    Fail(QStringLiteral("unterminated text"));
                if (S.at(P) == u'\'') {
                    // A doubled quote stands for one quote inside the text, so 'it''s' gives it's.
                    // A single quote ends the text.
                    if (P + 1 < S.size() && S.at(P + 1) == u'\'') {
                        out += u'\'';
                        P += 2;
                        continue;
                    }
                    ++P;
                    break;
                }
                out += S.at(P++);
            }
            T = TStr;
            TokValue = out;
            return;
        }
        if (c.isLetter() || c == u'_') {
            int b = P;
            while (P < S.size() && (S.at(P).isLetterOrNumber() || S.at(P) == u'_'))
                ++P;
            TokText = S.mid(b, P - b);
            const QString u = TokText.toUpper();
            // The word operators are recognised in any case and are not available as identifiers.
            // A field called MOD cannot be written as Data.MOD, but the angle form takes it
            // because that form reads the raw characters.
            if (u == QLatin1String("DIV")) T = TDiv;
            else if (u == QLatin1String("MOD")) T = TMod;
            else if (u == QLatin1String("AND")) T = TAnd;
            else if (u == QLatin1String("OR")) T = TOr;
            else if (u == QLatin1String("NOT")) T = TNot;
            else T = TIdent;
            return;
        }
        ++P;
        switch (c.unicode()) {
        case '(': T = TLParen; return;
        case ')': T = TRParen; return;
        case ',': T = TComma; return;
        case '.': T = TDot; return;
        case '+': T = TPlus; return;
        case '-': T = TMinus; return;
        case '*': T = TStar; return;
        case '/': T = TSlash; return;
        case '=': T = TEq; return;
        case '<':
            // The two-character operators must be tried first. For a plain "<", P stays directly
            // behind the sign, which ParseAngleField relies on when it reads on from P.
            if (P < S.size() && S.at(P) == u'>') { ++P; T = TNe; return; }
            if (P < S.size() && S.at(P) == u'=') { ++P; T = TLe; return; }
            T = TLt;
            return;
        case '>':
            if (P < S.size() && S.at(P) == u'=') { ++P; T = TGe; return; }
            T = TGt;
            return;
        default:
            Fail(QStringLiteral("unexpected \"%1\"").arg(c));
        }
    }

    TKExprPtr Binary(int op, TKExprPtr a, TKExprPtr b)
    {
        auto n = Node(TKExprKind::Binary);
        n->Op = op;
        n->Args.push_back(std::move(a));
        n->Args.push_back(std::move(b));
        return n;
    }

    // A left-associative chain of the operators AOps over the operands ANext parses.
    TKExprPtr ParseChain(std::initializer_list<int> AOps, TKExprPtr (Parser::*ANext)())
    {
        // Folding each new operand into l makes the chain group to the left: "10 - 4 - 3" becomes
        // (10 - 4) - 3 = 3. Each operand comes from the next tighter level, which is what gives
        // the operators their precedence.
        auto l = (this->*ANext)();
        while (std::find(AOps.begin(), AOps.end(), T) != AOps.end()) {
            const int op = T;
            NextToken();
            l = Binary(op, std::move(l), (this->*ANext)());
        }
        return l;
    }

    // One of the prefix operators AOps applied to what ASelf parses (so they
    // repeat), or else what ANext parses.
    TKExprPtr ParsePrefix(std::initializer_list<int> AOps, TKExprPtr (Parser::*ASelf)(), TKExprPtr (Parser::*ANext)())
    {
        if (std::find(AOps.begin(), AOps.end(), T) == AOps.end())
            return (this->*ANext)();
        const int op = T;
        NextToken();
        auto n = Node(TKExprKind::Unary);
        n->Op = op;
        // Calling the same level again allows repeated prefixes such as "NOT NOT a" or "--5".
        n->Args.push_back((this->*ASelf)());
        return n;
    }

    // From here down each level binds tighter than the one before, so "a OR b AND c" groups as a
    // OR (b AND c).
    TKExprPtr ParseOr() { return ParseChain({TOr}, &Parser::ParseAnd); }
    TKExprPtr ParseAnd() { return ParseChain({TAnd}, &Parser::ParseNot); }
    // NOT sits above the comparisons, so "NOT a = b" negates the whole comparison. For the same
    // reason "a = NOT b" is a syntax error unless the NOT is put in parentheses.
    TKExprPtr ParseNot() { return ParsePrefix({TNot}, &Parser::ParseNot, &Parser::ParseCompare); }
    TKExprPtr ParseCompare() { return ParseChain({TEq, TNe, TLt, TGt, TLe, TGe}, &Parser::ParseAdd); }
    TKExprPtr ParseAdd() { return ParseChain({TPlus, TMinus}, &Parser::ParseMul); }
    TKExprPtr ParseMul() { return ParseChain({TStar, TSlash, TDiv, TMod}, &Parser::ParseUnary); }
    // The sign binds tighter than multiplication, and as the operands of ParseMul come from here,
    // "2 * -3" needs no parentheses.
    TKExprPtr ParseUnary() { return ParsePrefix({TMinus, TPlus}, &Parser::ParseUnary, &Parser::ParsePrimary); }

    // <Data.Set."FIELD"> : the angle form lets dataset names carry dots.
    TKExprPtr ParseAngleField()
    {
        // Works on the raw text from P instead of on tokens, so the names may hold spaces or
        // brackets. The first ">" ends the reference, which means that a name cannot contain that
        // character.
        const int close = S.indexOf(u'>', P);
        if (close < 0)
            Fail(QStringLiteral("unterminated field reference"));
        const QString inner = S.mid(P, close - P).trimmed();
        P = close + 1;
        auto n = Node(TKExprKind::Field);
        int q = inner.indexOf(u'"');
        // With Data.Set."FIELD" the part before the quote is "Data.Set."; chopped(1) drops its
        // last point, leaving dataset Data.Set and field FIELD.
        if (q > 0) {
            n->Name = inner.left(q).chopped(1).trimmed();
            n->FieldName = inner.mid(q).remove(u'"').trimmed();
        } else {
            // Without quotes the last point divides the two, so Data.Set.FIELD also gives dataset
            // Data.Set. A missing point, or one at the very start, leaves no dataset name and is
            // refused.
            const int dot = inner.lastIndexOf(u'.');
            if (dot <= 0)
                Fail(QStringLiteral("field reference <%1> names no dataset").arg(inner));
            n->Name = inner.left(dot);
            n->FieldName = inner.mid(dot + 1);
        }
        // P was moved by hand past the ">", so the lookahead has to be loaded again before
        // returning.
        NextToken();
        return n;
    }

    TKExprPtr ParsePrimary()
    {
        switch (T) {
        case TNum:
        case TStr: {
            auto n = Node(TKExprKind::Literal);
            n->Value = TokValue;
            NextToken();
            return n;
        }
        case TLParen: {
            NextToken();
            // Starts again at the loosest level. The parentheses add no node of their own; the
            // shape of the tree already records the grouping.
            auto e = ParseOr();
            if (T != TRParen)
                Fail(QStringLiteral("\")\" expected"));
            NextToken();
            return e;
        }
        // A "<" where a value is expected opens a field reference. After a complete operand,
        // ParseCompare has already taken it as "less than", so the two uses do not collide.
        case TLt:
            return ParseAngleField();
        case TIdent:
            break;
        default:
            Fail(T == TEnd ? QStringLiteral("unexpected end") : QStringLiteral("unexpected \"%1\"").arg(S.mid(TokStart, 12)));
        }
        // Copied because the next NextToken may overwrite TokText.
        const QString name = TokText;
        NextToken();
        const QString upper = name.toUpper();
        if (upper == QLatin1String("NULL")) {
            // The node's Value is left unset, and an invalid QVariant is what null means
            // throughout the evaluation.
            return Node(TKExprKind::Literal);
        }
        if (upper == QLatin1String("TRUE") || upper == QLatin1String("FALSE")) {
            auto n = Node(TKExprKind::Literal);
            n->Value = upper == QLatin1String("TRUE");
            return n;
        }
        // Tested before the bare built-ins, so Date.FIELD refers to a dataset named Date and does
        // not call the function.
        if (T == TDot) {
            // Dataset.FIELD (dataset names without dots, or the ds_ form).
            NextToken();
            if (T != TIdent)
                Fail(QStringLiteral("field name expected after \"%1.\"").arg(name));
            auto n = Node(TKExprKind::Field);
            n->Name = name;
            n->FieldName = TokText;
            NextToken();
            return n;
        }
        if (T == TLParen) {
            NextToken();
            std::vector<TKExprPtr> args;
            if (T != TRParen) {
                for (;;) {
                    // After a comma another argument is required: in "Copy(a,)" ParseOr meets the
                    // closing parenthesis and fails.
                    args.push_back(ParseOr());
                    if (T == TComma) {
                        NextToken();
                        continue;
                    }
                    break;
                }
            }
            if (T != TRParen)
                Fail(QStringLiteral("\")\" expected after the arguments of %1").arg(name));
            NextToken();
            return MakeCall(name, std::move(args));
        }
        // A bare built-in without arguments (Date, Now, Time) is a call.
        const int b = FindBuiltin(name);
        if (b >= 0 && Builtins[b].MaxArgs == 0)
            return MakeCall(name, {});
        // Any other bare word is kept by name and not checked here; the context resolves it when
        // the expression is evaluated. This includes an aggregate name without parentheses.
        auto n = Node(TKExprKind::Name);
        n->Name = name;
        return n;
    }

    // Looks for aggregates first, then built-ins, then registered functions, so a registered
    // function cannot replace one of the first two. Argument counts are checked here, at parse
    // time.
    TKExprPtr MakeCall(const QString &name, std::vector<TKExprPtr> args)
    {
        TKAggregateFunc agg;
        if (FindAggregate(name, agg)) {
            auto n = Node(TKExprKind::Aggregate);
            n->Aggregate = agg;
            n->Name = name.toUpper();
            // COUNT alone may have an empty argument list. The arguments stay unevaluated in the
            // node, which EvaluateReportExpression hands whole to the context.
            if (agg != TKAggregateFunc::Count && args.empty())
                Fail(QStringLiteral("%1 needs a value").arg(name));
            if (args.size() > 3)
                Fail(QStringLiteral("too many arguments for %1").arg(name));
            n->Args = std::move(args);
            return n;
        }
        const int b = FindBuiltin(name);
        if (b >= 0) {
            if (int(args.size()) < Builtins[b].MinArgs || int(args.size()) > Builtins[b].MaxArgs)
                Fail(QStringLiteral("wrong number of arguments for %1").arg(name));
            auto n = Node(TKExprKind::Call);
            n->Builtin = b;
            n->Name = QLatin1String(Builtins[b].Name);
            n->Args = std::move(args);
            return n;
        }
        // Builtin is not set on this path. The evaluator treats a negative index as a registered
        // function and passes the call to ctx.CallUser.
        const TKReportFunction *f = Reg ? Reg->Find(name) : nullptr;
        if (!f)
            throw EReportError(QStringLiteral("line %1: unknown function \"%2\"").arg(Line).arg(name));
        if (int(args.size()) > int(f->Params.size()) || int(args.size()) < f->RequiredCount())
            Fail(QStringLiteral("wrong number of arguments for %1").arg(f->Name));
        auto n = Node(TKExprKind::Call);
        n->Name = f->Name;
        // Missing trailing arguments take their declared defaults.
        for (size_t i = args.size(); i < f->Params.size(); ++i) {
            auto d = Node(TKExprKind::Literal);
            d->Value = f->Params[i].Default;
            args.push_back(std::move(d));
        }
        n->Args = std::move(args);
        return n;
    }
};

// Brings a value into one of the kinds Arith can calculate with. Null counts as 0 and booleans as
// 1 or 0. Text is tried as a whole number, then as Currency, then as a double, where text that
// cannot be read ends as 0. Other kinds, dates included, come back unchanged.
QVariant ToNumberVariant(const QVariant &v)
{
    if (!v.isValid())
        return qint64(0);
    if (v.metaType() == QMetaType::fromType<bool>())
        return qint64(v.toBool() ? 1 : 0);
    if (v.metaType().id() == QMetaType::QString) {
        bool ok = false;
        const qint64 i = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return i;
        Currency c;
        if (Currency::TryParse(v.toString(), c))
            return CurrencyToVariant(c);
        return v.toString().toDouble();
    }
    return v;
}

bool IsCurrency(const QVariant &v) { return v.metaType() == QMetaType::fromType<Currency>(); }
// Booleans are not integers here; ToNumberVariant turns them into qint64 first where they take
// part in arithmetic.
bool IsInteger(const QVariant &v)
{
    const int id = v.metaType().id();
    return id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::UInt || id == QMetaType::ULongLong
        || id == QMetaType::Short || id == QMetaType::UShort;
}
bool IsDate(const QVariant &v)
{
    const int id = v.metaType().id();
    return id == QMetaType::QDate || id == QMetaType::QDateTime;
}

// +, - and * in the operands' own kind; any other operator divides the caller's way (whole
// numbers divide into a fraction).
template <typename T, typename Wrap, typename Divide>
QVariant Operate(int op, const T &x, const T &y, bool divisorIsZero, Wrap wrap, Divide divide)
{
    switch (op) {
    case TPlus: return wrap(x + y);
    case TMinus: return wrap(x - y);
    case TStar: return wrap(x * y);
    default:
        if (divisorIsZero)
            throw EReportError(QStringLiteral("division by zero"));
        return divide(x, y);
    }
}

// The order of the tests decides the result: text joining, null, dates, whole-number division, and
// then the most exact number kind that fits both sides.
QVariant Arith(int op, const QVariant &a0, const QVariant &b0)
{
    // One text operand is enough to make + join: '1' + 2 gives "12", while '6' * 2 is calculated
    // and gives 12. As this comes before the null test, null joined to text acts as empty text.
    if (op == TPlus && (a0.metaType().id() == QMetaType::QString || b0.metaType().id() == QMetaType::QString))
        return ReportValues::ToText(a0) + ReportValues::ToText(b0);
    // Only two nulls give null. A single one counts as 0 further down, so null + 5 is 5.
    if (!a0.isValid() && !b0.isValid())
        return QVariant();
    if (IsDate(a0) && (op == TPlus || op == TMinus) && !IsDate(b0)) {
        const QDateTime d = a0.toDateTime();
        const qint64 days = ToNumberVariant(b0).toLongLong();
        const QDateTime r = d.addDays(op == TPlus ? days : -days);
        // Keeps the kind of the left operand, so a plain date does not turn into a date with a
        // time.
        return a0.metaType().id() == QMetaType::QDate ? QVariant(r.date()) : QVariant(r);
    }
    // The difference in days, positive when the left date is later: 10 March minus 1 March is 9.
    // Times of day are ignored.
    if (IsDate(a0) && IsDate(b0) && op == TMinus)
        return qint64(b0.toDate().daysTo(a0.toDate()));
    const QVariant a = ToNumberVariant(a0), b = ToNumberVariant(b0);
    if (op == TDiv || op == TMod) {
        // Both operands lose their fraction before the division: 7.9 DIV 2 is 7 / 2 = 3. A divisor
        // between -1 and 1 becomes 0 and raises the error, as in 7 DIV 0.5. Results follow C++, so
        // -7 DIV 2 is -3 and -7 MOD 2 is -1.
        const qint64 x = IsCurrency(a) ? VariantToCurrency(a).Raw() / Currency::Scale : qint64(std::trunc(a.toDouble()));
        const qint64 y = IsCurrency(b) ? VariantToCurrency(b).Raw() / Currency::Scale : qint64(std::trunc(b.toDouble()));
        if (y == 0)
            throw EReportError(QStringLiteral("division by zero"));
        return op == TDiv ? x / y : x % y;
    }
    if (IsInteger(a) && IsInteger(b)) {
        const qint64 x = a.toLongLong(), y = b.toLongLong();
        // Sums, differences and products stay whole, but "/" gives a double: 7 / 2 is 3.5.
        return Operate(op, x, y, y == 0, [](qint64 v) { return QVariant(v); },
                       [](qint64 n, qint64 d) { return QVariant(double(n) / double(d)); });
    }
    // Money with money or with whole numbers stays in Currency, avoiding the rounding noise of a
    // double. As soon as one side is a double, the calculation below uses doubles.
    if ((IsCurrency(a) || IsInteger(a)) && (IsCurrency(b) || IsInteger(b))) {
        const Currency x = VariantToCurrency(a), y = VariantToCurrency(b);
        return Operate(op, x, y, y.IsZero(), CurrencyToVariant,
                       [](const Currency &n, const Currency &d) { return CurrencyToVariant(n / d); });
    }
    const double x = IsCurrency(a) ? VariantToCurrency(a).ToDouble() : a.toDouble();
    const double y = IsCurrency(b) ? VariantToCurrency(b).ToDouble() : b.toDouble();
    return Operate(op, x, y, y == 0, [](double v) { return QVariant(v); },
                   [](double n, double d) { return QVariant(n / d); });
}

double ToDouble(const QVariant &v)
{
    const QVariant n = ToNumberVariant(v);
    return IsCurrency(n) ? VariantToCurrency(n).ToDouble() : n.toDouble();
}

// The case numbers are positions in Builtins. IIF, number 0, has no case because
// EvaluateReportExpression handles it before the arguments are evaluated.
QVariant CallBuiltin(const TKExpr &node, const QVariantList &a)
{
    auto s = [&](int i) { return ReportValues::ToText(a.at(i)); };
    switch (node.Builtin) {
    case 1: return !a.at(0).isValid();
    case 2: return s(0).trimmed();
    case 3: return s(0).toUpper();
    case 4: return s(0).toLower();
    case 5: {
        // Positions count from 1: Copy('Report', 3, 2) gives "po". A start below 1 is moved to 1
        // without shortening the count, and a negative count gives empty text.
        const int from = qMax(1, int(ToNumberVariant(a.at(1)).toLongLong()));
        const int count = qMax(0, int(ToNumberVariant(a.at(2)).toLongLong()));
        return s(0).mid(from - 1, count);
    }
    case 6: return qint64(s(0).size());
    // Pos takes the sought text first. The result counts from 1, and the -1 of a failed search
    // becomes 0.
    case 7: return qint64(s(1).indexOf(s(0)) + 1);
    case 8: return QString::number(ToNumberVariant(a.at(0)).toLongLong());
    case 9: return ReportValues::ToText(a.at(0));
    // The value is made a number first, so null is formatted as 0 here, whereas Format below gives
    // empty text for null.
    case 10: return ReportValues::FormatValue(s(0), ToNumberVariant(a.at(1)));
    case 11: return a.at(1).isValid() ? FieldFormat::FormatDateTime(s(0), a.at(1).toDateTime()) : QString();
    case 12: return ReportValues::FormatValue(s(0), a.at(1));
    case 13: return a.at(0).isValid() ? FieldFormat::FormatDateTime(FieldFormat::ShortDateFormat, a.at(0).toDateTime()) : QString();
    case 14: return a.at(0).isValid() ? FieldFormat::FormatDateTime(FieldFormat::LongTimeFormat, a.at(0).toDateTime()) : QString();
    case 15: {
        const int places = a.size() > 1 ? int(ToNumberVariant(a.at(1)).toLongLong()) : 0;
        const QVariant n = ToNumberVariant(a.at(0));
        if (IsCurrency(n) && places <= 4)
            return CurrencyToVariant(VariantToCurrency(n).RoundTo(qMax(0, places)));
        // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. The result is a whole number
        // and no longer a double.
        if (places == 0)
            return qint64(std::llround(n.toDouble()));
        // Scales, rounds and scales back: 3.14159 to 2 places goes through 314.159 and 314 to
        // 3.14.
        const double f = std::pow(10.0, places);
        return std::round(n.toDouble() * f) / f;
    }
    // Cuts towards zero, so -2.7 gives -2.
    case 16: return qint64(std::trunc(ToDouble(a.at(0))));
    // Keeps the kind of its argument: money stays money and whole numbers stay whole.
    case 17: {
        const QVariant n = ToNumberVariant(a.at(0));
        if (IsCurrency(n)) {
            const Currency c = VariantToCurrency(n);
            return CurrencyToVariant(c < Currency() ? -c : c);
        }
        if (IsInteger(n))
            return qint64(std::llabs(n.toLongLong()));
        return std::fabs(n.toDouble());
    }
    case 18: return QDateTime::currentDateTime();
    case 19: return QDate::currentDate();
    case 20: return QTime::currentTime();
    // An invalid QDate reports 0 for year, month and day, so null gives 0 in these three
    // functions.
    case 21: return qint64(a.at(0).toDate().year());
    case 22: return qint64(a.at(0).toDate().month());
    case 23: return qint64(a.at(0).toDate().day());
    // Strict, unlike ToNumberVariant: unreadable text raises an error here and in StrToFloat,
    // instead of counting as 0.
    case 24: {
        bool ok = false;
        const qint64 v = s(0).trimmed().toLongLong(&ok);
        if (!ok)
            throw EReportError(QStringLiteral("'%1' is not a valid integer value").arg(s(0)));
        return v;
    }
    case 25: {
        double v = 0;
        if (!FieldFormat::ParseFloat(s(0), v))
            throw EReportError(QStringLiteral("'%1' is not a valid floating point value").arg(s(0)));
        return v;
    }
    case 26: return QString(QChar(char16_t(ToNumberVariant(a.at(0)).toLongLong())));
    case 27: return VariantToCurrency(ToNumberVariant(a.at(0))).ToString();
    }
    return QVariant();
}

} // namespace ReportExpressionLocal

// Text is the bare expression without its brackets. Line is the report line used in error messages
// and stored in the nodes. Registered may be null, in which case only aggregates and built-ins can
// be called. Empty text is an error.
TKExprPtr ParseReportExpression(const QString &Text, int Line, const TKReportFunctions *Registered)
{
    ReportExpressionLocal::Parser p(Text, Line, Registered);
    return p.ParseAll();
}

// Each part has either literal text or an expression, in the order of the text. "Sum [a] EUR"
// gives "Sum ", the tree for a, and " EUR". An error inside any of the brackets throws and no
// parts are returned.
std::vector<TKTextPart> ParseReportText(const QString &Text, int Line, const TKReportFunctions *Registered)
{
    std::vector<TKTextPart> parts;
    QString literal;
    int i = 0;
    while (i < Text.size()) {
        const QChar c = Text.at(i);
        // A doubled opening bracket is the way to write one as plain text. A closing bracket
        // outside an expression needs no doubling and is copied as it stands.
        if (c == u'[' && i + 1 < Text.size() && Text.at(i + 1) == u'[') {
            literal += u'[';
            i += 2;
            continue;
        }
        if (c != u'[') {
            literal += c;
            ++i;
            continue;
        }
        // Find the closing bracket outside quotes.
        int j = i + 1;
        // A doubled quote flips this twice and so leaves it as it was, which agrees with how the
        // parser reads quoted text.
        bool quoted = false;
        // Counts inner brackets, so that a reference such as <Data."A[1]"> does not end the
        // expression too early.
        int depth = 0;
        for (; j < Text.size(); ++j) {
            const QChar d = Text.at(j);
            if (d == u'\'')
                quoted = !quoted;
            else if (!quoted && d == u'[')
                ++depth;
            else if (!quoted && d == u']') {
                if (depth == 0)
                    break;
                --depth;
            }
        }
        // No closing bracket: the rest of the text, opening bracket included, is kept as literal
        // text and raises no error.
        if (j >= Text.size()) {
            literal += Text.mid(i);
            break;
        }
        if (!literal.isEmpty()) {
            parts.push_back({literal, nullptr});
            literal.clear();
        }
        // Line belongs to the start of Text. Adding the line breaks before the bracket makes
        // errors in multi-line texts name the line where the expression begins.
        const int extraLines = int(Text.left(i).count(u'\n'));
        parts.push_back({QString(), ParseReportExpression(Text.mid(i + 1, j - i - 1), Line + extraLines, Registered)});
        i = j + 1;
    }
    if (!literal.isEmpty())
        parts.push_back({literal, nullptr});
    return parts;
}

// Operands are evaluated recursively, and only as far as needed: AND, OR and IIF skip the operands
// that cannot affect the result. Null travels as an invalid QVariant.
QVariant EvaluateReportExpression(const TKExpr &n, TKExprContext &ctx)
{
    using namespace ReportExpressionLocal;
    switch (n.Kind) {
    case TKExprKind::Literal:
        return n.Value;
    case TKExprKind::Name:
        return ctx.NameValue(n);
    case TKExprKind::Field:
        return ctx.FieldValue(n);
    case TKExprKind::Aggregate:
        return ctx.AggregateValue(n);
    case TKExprKind::Unary: {
        const QVariant v = EvaluateReportExpression(*n.Args[0], ctx);
        // NOT of null stays null, unlike AND and OR, which treat null as false and return a
        // boolean.
        if (n.Op == TNot)
            return v.isValid() ? QVariant(!ReportValues::IsTrue(v)) : QVariant();
        if (n.Op == TPlus || !v.isValid())
            return v;
        // Subtracting from a whole 0 lets Arith choose the kind, so negated money stays Currency
        // and negated text is read as a number.
        return Arith(TMinus, qint64(0), v);
    }
    case TKExprKind::Binary: {
        if (n.Op == TAnd) {
            // The right side is not evaluated once the left has settled the result, so "n <> 0 AND
            // 10 / n > 1" does not divide by zero.
            if (!ReportValues::IsTrue(EvaluateReportExpression(*n.Args[0], ctx)))
                return false;
            return ReportValues::IsTrue(EvaluateReportExpression(*n.Args[1], ctx));
        }
        if (n.Op == TOr) {
            if (ReportValues::IsTrue(EvaluateReportExpression(*n.Args[0], ctx)))
                return true;
            return ReportValues::IsTrue(EvaluateReportExpression(*n.Args[1], ctx));
        }
        const QVariant a = EvaluateReportExpression(*n.Args[0], ctx);
        const QVariant b = EvaluateReportExpression(*n.Args[1], ctx);
        switch (n.Op) {
        case TEq: return ReportValues::Compare(a, b) == 0;
        case TNe: return ReportValues::Compare(a, b) != 0;
        case TLt: return ReportValues::Compare(a, b) < 0;
        case TGt: return ReportValues::Compare(a, b) > 0;
        case TLe: return ReportValues::Compare(a, b) <= 0;
        case TGe: return ReportValues::Compare(a, b) >= 0;
        default: return Arith(n.Op, a, b);
        }
    }
    case TKExprKind::Call: {
        // Evaluating both branches would raise errors from the one not wanted, for example in
        // IIF(n = 0, 0, 10 / n).
        if (n.Builtin == 0) // IIF evaluates only the branch taken
            return EvaluateReportExpression(*n.Args[ReportValues::IsTrue(EvaluateReportExpression(*n.Args[0], ctx)) ? 1 : 2], ctx);
        QVariantList args;
        args.reserve(int(n.Args.size()));
        for (const auto &a : n.Args)
            args.append(EvaluateReportExpression(*a, ctx));
        if (n.Builtin >= 0)
            return CallBuiltin(n, args);
        return ctx.CallUser(n, args);
    }
    }
    return QVariant();
}

namespace ReportValues {

// Null is false. Numbers are true unless they are zero. Text is true only for the listed words, in
// any case and with outer spaces ignored, so "no", "0" and empty text are false.
bool IsTrue(const QVariant &v)
{
    if (!v.isValid())
        return false;
    if (v.metaType() == QMetaType::fromType<bool>())
        return v.toBool();
    if (v.metaType().id() == QMetaType::QString) {
        const QString u = v.toString().trimmed().toUpper();
        return u == QLatin1String("Y") || u == QLatin1String("T") || u == QLatin1String("TRUE") || u == QLatin1String("YES") || u == QLatin1String("1");
    }
    if (ReportExpressionLocal::IsCurrency(v))
        return !VariantToCurrency(v).IsZero();
    return v.toDouble() != 0;
}

// Goes by the stored kind only: text that looks like a number, and booleans, are not numbers here.
// Compare depends on this to choose its branch.
bool IsNumber(const QVariant &v)
{
    return ReportExpressionLocal::IsInteger(v) || ReportExpressionLocal::IsCurrency(v) || v.metaType().id() == QMetaType::Double
        || v.metaType().id() == QMetaType::Float;
}

QString ToText(const QVariant &v)
{
    if (!v.isValid())
        return QString();
    if (ReportExpressionLocal::IsCurrency(v))
        return VariantToCurrency(v).ToString();
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldFormat::FloatToStr(v.toDouble());
    case QMetaType::QDate:
        return FieldFormat::FormatDateTime(FieldFormat::ShortDateFormat, QDateTime(v.toDate(), QTime(0, 0)));
    case QMetaType::QTime:
        // FormatDateTime needs a full date and time, so a fixed date is attached to the bare time;
        // the time mask decides what is shown.
        return FieldFormat::FormatDateTime(FieldFormat::LongTimeFormat, QDateTime(QDate(1899, 12, 30), v.toTime()));
    case QMetaType::QDateTime: {
        const QDateTime d = v.toDateTime();
        // A time of exactly midnight is left out, so such a value reads like a plain date.
        if (d.time() == QTime(0, 0))
            return FieldFormat::FormatDateTime(FieldFormat::ShortDateFormat, d);
        return FieldFormat::FormatDateTime(FieldFormat::ShortDateFormat + QLatin1Char(' ') + FieldFormat::LongTimeFormat, d);
    }
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return v.toString();
    }
}

// The kind of the value decides how the mask is read: as a date mask for dates and times, as a
// percent format when it starts with "%", and otherwise as a number mask. Null gives empty text
// whatever the mask.
QString FormatValue(const QString &Mask, const QVariant &Value)
{
    using namespace ReportExpressionLocal;
    if (!Value.isValid())
        return QString();
    if (Mask.isEmpty())
        return ToText(Value);
    if (ReportExpressionLocal::IsDate(Value) || Value.metaType().id() == QMetaType::QTime) {
        QDateTime d = Value.metaType().id() == QMetaType::QTime ? QDateTime(QDate(1899, 12, 30), Value.toTime()) : Value.toDateTime();
        if (Value.metaType().id() == QMetaType::QDate)
            d = QDateTime(Value.toDate(), QTime(0, 0));
        return FieldFormat::FormatDateTime(Mask, d);
    }
    if (Value.metaType().id() == QMetaType::QString) {
        // Text that reads as a number is formatted as one; other text stays.
        const QVariant n = ToNumberVariant(Value);
        double d = 0;
        if (!FieldFormat::ParseFloat(Value.toString(), d))
            return Value.toString();
        // ToNumberVariant returns no text for text input, so this second call cannot reach this
        // branch again.
        return FormatValue(Mask, n);
    }
    if (Mask.startsWith(u'%')) {
        const QVariant n = ToNumberVariant(Value);
        const QChar kind = Mask.back().toLower();
        int places = 2;
        // The digits between the point and the final letter: in "%2.3f" the point is at 2, and
        // mid(3, 5 - 2 - 2) yields "3". Without a point, two places apply.
        const int dot = Mask.indexOf(u'.');
        if (dot > 0)
            places = Mask.mid(dot + 1, Mask.size() - dot - 2).toInt();
        switch (kind.unicode()) {
        case 'm':
            return LocaleFormat::FormatMoney(VariantToCurrency(n), 2);
        case 'd':
            return QString::number(qint64(std::llround(ToDouble(n))));
        case 'f':
            // Money is formatted from its Currency value through a mask, "0.00" for two places,
            // instead of passing through a double.
            return IsCurrency(n) ? VariantToCurrency(n).FormatFloat(QStringLiteral("0.") + QString(places, u'0'))
                                 : LocaleFormat::FormatFixed(n.toDouble(), places);
        case 'n':
            // The point belongs in the mask only when places follow it, so "%2.0n" uses "#,##0".
            return FieldFormat::FormatFloat(places > 0 ? QStringLiteral("#,##0.") + QString(places, u'0') : QStringLiteral("#,##0"), ToDouble(n));
        case 's':
            return ToText(Value);
        default:
            return ToText(Value);
        }
    }
    const QVariant n = ToNumberVariant(Value);
    if (IsCurrency(n))
        return VariantToCurrency(n).FormatFloat(Mask);
    return FieldFormat::FormatFloat(Mask, n.toDouble());
}

// Negative, zero or positive as a sorts before, with or after b. The kinds are tested from exact
// to loose, and values that fit none of the pairs are compared as text, with case counting.
int Compare(const QVariant &a, const QVariant &b)
{
    using namespace ReportExpressionLocal;
    // Null equals null and sorts before every other value, so "x = NULL" works as a test for null.
    if (!a.isValid() || !b.isValid())
        return a.isValid() ? 1 : (b.isValid() ? -1 : 0);
    if (IsNumber(a) && IsNumber(b)) {
        // Compared as Currency so that sums of money match exactly; a double on either side
        // switches to the comparison below.
        if ((IsCurrency(a) || IsInteger(a)) && (IsCurrency(b) || IsInteger(b))) {
            const Currency x = VariantToCurrency(a), y = VariantToCurrency(b);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const double x = ToDouble(a), y = ToDouble(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (IsDate(a) && IsDate(b)) {
        // A plain date becomes the start of its day, so it equals a date with time only when that
        // time is midnight.
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // One boolean is enough: the other side is judged by IsTrue, so a field holding 'Y' equals
    // True.
    if (a.metaType() == QMetaType::fromType<bool>() || b.metaType() == QMetaType::fromType<bool>()) {
        const bool x = IsTrue(a), y = IsTrue(b);
        return int(x) - int(y);
    }
    // Text against a number is compared by value: '10' is greater than 9. Two texts are compared
    // as text, where '10' comes before '9'.
    if ((IsNumber(a) && b.metaType().id() == QMetaType::QString) || (IsNumber(b) && a.metaType().id() == QMetaType::QString)) {
        const double x = ToDouble(a), y = ToDouble(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return QString::compare(ToText(a), ToText(b));
}

// Adds up values while skipping nulls: a null side returns the other one unchanged, in its own
// kind. A running total that starts as null therefore stays null until the first real value
// arrives.
QVariant Add(const QVariant &a, const QVariant &b)
{
    if (!a.isValid())
        return b;
    if (!b.isValid())
        return a;
    return ReportExpressionLocal::Arith(ReportExpressionLocal::TPlus, a, b);
}

} // namespace ReportValues
