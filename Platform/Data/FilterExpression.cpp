/*
 * Compiles the text of a row filter into a tree once and then answers for row after row whether it
 * holds. Lexer cuts the text into tokens, Parser builds Node objects from them and binds each
 * field name to its TField, and PrepareLiteral converts literals ahead of time. Eval walks the
 * tree and reads the bound fields, so a result depends on the row they show at that moment. The
 * fields must therefore outlive the expression. Faults in the text raise a database error while it
 * is being parsed.
 */
#include "FilterExpression.h"

#include "DateUtils.h"
#include "Variants.h"

#include <vector>

namespace {

enum class Tok { End, Ident, String, Number, Op, LParen, RParen };

struct Token
{
    Tok kind = Tok::End;
    QString text;
};

// Holds exactly one token ahead: the constructor reads the first, and each Take hands out the
// current one and reads the next. Past the end of the text it keeps answering End, so the parser
// may look again without a check of its own.
class Lexer
{
public:
    explicit Lexer(const QString &text) : FText(text) { Advance(); }

    const Token &Peek() const { return FCur; }
    Token Take()
    {
        Token t = FCur;
        Advance();
        return t;
    }
    // Only words outside quotes count: 'or' in quotes arrives as a String token and joins no
    // conditions. The token is consumed only on a match, so a caller can try a keyword and go on
    // if it is absent.
    bool TakeKeyword(const char *word)
    {
        if (FCur.kind == Tok::Ident && FCur.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) {
            Advance();
            return true;
        }
        return false;
    }
    bool PeekKeyword(const char *word) const
    {
        return FCur.kind == Tok::Ident && FCur.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

private:
    void Advance()
    {
        const int n = FText.size();
        while (FPos < n && FText.at(FPos).isSpace())
            ++FPos;
        FCur = Token();
        if (FPos >= n)
            return;
        const QChar c = FText.at(FPos);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString s;
            ++FPos;
            for (;;) {
                if (FPos >= n)
                    DatabaseError(QStringLiteral("Filter expression incorrectly terminated: %1").arg(FText));
                const QChar d = FText.at(FPos++);
                if (d == c) {
                    // A doubled quote stands for one quote inside the text: 'O''Brien' reads as
                    // O'Brien. The other kind of quote needs no doubling.
                    if (FPos < n && FText.at(FPos) == c) {
                        s += c;
                        ++FPos;
                        continue;
                    }
                    break;
                }
                s += d;
            }
            FCur = {Tok::String, s};
            return;
        }
        // Brackets admit names that the word rule below would break apart, such as [Last Name].
        // The name ends at the first closing bracket and loses its outer blanks.
        if (c == QLatin1Char('[')) {
            const int end = FText.indexOf(QLatin1Char(']'), FPos);
            if (end < 0)
                DatabaseError(QStringLiteral("Filter expression incorrectly terminated: %1").arg(FText));
            FCur = {Tok::Ident, FText.mid(FPos + 1, end - FPos - 1).trimmed()};
            FPos = end + 1;
            return;
        }
        if (c.isDigit() || (c == QLatin1Char('.') && FPos + 1 < n && FText.at(FPos + 1).isDigit())) {
            const int start = FPos;
            // Takes digits and dots without judging them, and neither a sign nor an exponent. A
            // minus arrives as a token of its own, which ParsePrimary joins to the number.
            while (FPos < n && (FText.at(FPos).isDigit() || FText.at(FPos) == QLatin1Char('.')))
                ++FPos;
            FCur = {Tok::Number, FText.mid(start, FPos - start)};
            return;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            const int start = FPos;
            // A dot belongs to the word, so a qualified name such as T.Name reaches FieldByName in
            // one piece.
            while (FPos < n && (FText.at(FPos).isLetterOrNumber() || FText.at(FPos) == QLatin1Char('_')
                                || FText.at(FPos) == QLatin1Char('.')))
                ++FPos;
            FCur = {Tok::Ident, FText.mid(start, FPos - start)};
            return;
        }
        if (c == QLatin1Char('(')) {
            ++FPos;
            FCur = {Tok::LParen, QStringLiteral("(")};
            return;
        }
        if (c == QLatin1Char(')')) {
            ++FPos;
            FCur = {Tok::RParen, QStringLiteral(")")};
            return;
        }
        // The first match wins, so the two-character operators must stand ahead of their first
        // characters; otherwise "<=" would be read as "<" followed by "=".
        for (const char *op : {"<>", "!=", "<=", ">=", "=", "<", ">", "-"}) {
            const QLatin1String o(op);
            if (QStringView(FText).mid(FPos).startsWith(o)) {
                FPos += o.size();
                FCur = {Tok::Op, QString(o)};
                return;
            }
        }
        DatabaseError(QStringLiteral("Invalid character '%1' in filter expression: %2").arg(c).arg(FText));
    }

    QString FText;
    int FPos = 0;
    Token FCur;
};

} // namespace

// One step of the compiled filter; kind decides which members are filled. Not and IsNull use a
// alone, Compare uses a and b, and Or and And use items.
struct TFilterExpression::Node
{
    enum Kind { Or, And, Not, Compare, IsNull, Const, FieldRef } kind;
    std::unique_ptr<Node> a, b;
    // Or, And: every operand, so long chains of conditions build no deep tree.
    std::vector<std::unique_ptr<Node>> items;
    QString op;
    // Belongs to the dataset, not to the node.
    TField *field = nullptr;
    QVariant value;    // Const: the literal; Compare: the literal in the field's raw form
    bool negate = false;
    // Set only by PrepareLiteral. It promises that a is a FieldRef and that value is ready to be
    // compared with the field's RawValue.
    bool hasRaw = false;
};

namespace {

using Node = TFilterExpression::Node;

// Recursive descent with one method for each level of binding, loosest first: or, and, not,
// comparison, primary. "A or B and C" thus becomes an Or over A and an And of B and C. A parser
// serves one text and is discarded afterwards.
class Parser
{
public:
    // Brackets and "not" nest at most this deep: a filter typed or stored by
    // a user never comes near, and the parser's stack stays bounded.
    static constexpr int MaxDepth = 200;

    Parser(const QString &text, const TDataSet &ds) : FLex(text), FText(text), FDataSet(ds) {}

    std::unique_ptr<Node> Parse()
    {
        auto n = ParseOr();
        // Whatever follows a complete condition is an error: in "A = 1 B = 2" the tree ends before
        // B, and the leftover word is refused here.
        if (FLex.Peek().kind != Tok::End)
            Fail();
        return n;
    }

private:
    [[noreturn]] void Fail() const
    {
        DatabaseError(QStringLiteral("Invalid filter expression: %1").arg(FText));
    }

    static std::unique_ptr<Node> Make(Node::Kind k)
    {
        auto n = std::make_unique<Node>();
        n->kind = k;
        return n;
    }

    // Counts brackets and "not" together, so the 201st open level raises. The caller gives the
    // level back with --FDepth on its way out; an error skips that, which does not matter because
    // the parser goes with it.
    void Enter()
    {
        if (++FDepth > MaxDepth)
            DatabaseError(QStringLiteral("Filter expression nested too deeply: %1").arg(FText.left(100)));
    }

    std::unique_ptr<Node> ParseOr()
    {
        auto first = ParseAnd();
        // A single operand is returned as it is, and the wrapping node is made only when the
        // keyword follows. So an Or node has at least two items, and ParseAnd keeps the same rule
        // for And.
        if (!FLex.PeekKeyword("or"))
            return first;
        auto n = Make(Node::Or);
        n->items.push_back(std::move(first));
        while (FLex.TakeKeyword("or"))
            n->items.push_back(ParseAnd());
        return n;
    }

    std::unique_ptr<Node> ParseAnd()
    {
        auto first = ParseNot();
        if (!FLex.PeekKeyword("and"))
            return first;
        auto n = Make(Node::And);
        n->items.push_back(std::move(first));
        while (FLex.TakeKeyword("and"))
            n->items.push_back(ParseNot());
        return n;
    }

    // Binds tighter than "and" but looser than a comparison: "not A = 1 and B = 2" means (not (A =
    // 1)) and B = 2. The call to itself accepts "not not A".
    std::unique_ptr<Node> ParseNot()
    {
        if (FLex.TakeKeyword("not")) {
            Enter();
            auto n = Make(Node::Not);
            n->a = ParseNot();
            --FDepth;
            return n;
        }
        return ParseCompare();
    }

    std::unique_ptr<Node> ParseCompare()
    {
        auto left = ParsePrimary();
        if (FLex.TakeKeyword("is")) {
            auto n = Make(Node::IsNull);
            n->negate = FLex.TakeKeyword("not");
            if (!FLex.TakeKeyword("null"))
                Fail();
            n->a = std::move(left);
            return n;
        }
        // The minus compares nothing, so "A - 1" stops before it and Parse refuses the rest. Only
        // one comparison is read here, which makes "A = B = C" fail in the same way.
        if (FLex.Peek().kind == Tok::Op && FLex.Peek().text != QLatin1String("-")) {
            auto n = Make(Node::Compare);
            n->op = FLex.Take().text;
            // With one spelling for unequal, CompareNode and ApplyOp need to know only "<>".
            if (n->op == QLatin1String("!="))
                n->op = QStringLiteral("<>");
            n->a = std::move(left);
            n->b = ParsePrimary();
            PrepareLiteral(*n);
            return n;
        }
        // A bare boolean field is a condition of its own.
        if (left->kind == Node::FieldRef || left->kind == Node::Const)
            return left;
        return left;
    }

    std::unique_ptr<Node> ParsePrimary()
    {
        const Token t = FLex.Take();
        switch (t.kind) {
        case Tok::LParen: {
            Enter();
            auto n = ParseOr();
            if (FLex.Take().kind != Tok::RParen)
                Fail();
            --FDepth;
            return n;
        }
        case Tok::String: {
            auto n = Make(Node::Const);
            n->value = t.text;
            return n;
        }
        case Tok::Number: {
            auto n = Make(Node::Const);
            bool ok;
            n->value = t.text.toDouble(&ok);
            // The lexer takes "1.2.3" as one number token; here it turns out to be none.
            if (!ok)
                Fail();
            return n;
        }
        case Tok::Op:
            if (t.text == QLatin1String("-") && FLex.Peek().kind == Tok::Number) {
                auto n = Make(Node::Const);
                n->value = -FLex.Take().text.toDouble();
                return n;
            }
            Fail();
        case Tok::Ident: {
            // Null is a Const whose value stays an invalid QVariant, which is how the "is null"
            // test recognises it.
            if (t.text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
                return Make(Node::Const);
            if (t.text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                || t.text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
                auto n = Make(Node::Const);
                n->value = t.text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
                return n;
            }
            auto n = Make(Node::FieldRef);
            // The name is looked up once, while parsing, so an unknown field is reported before
            // the first row is judged.
            n->field = FDataSet.FieldByName(t.text);
            return n;
        }
        default:
            Fail();
        }
    }

    // Field against literal: the literal is converted once to the field's
    // raw form, so rows compare without conversions.
    void PrepareLiteral(Node &n) const
    {
        // Applies to one field against one literal that is not null. Two fields, two literals or a
        // null literal leave hasRaw false, and CompareNode then takes one of its other routes.
        Node *field = n.a->kind == Node::FieldRef ? n.a.get() : n.b->kind == Node::FieldRef ? n.b.get() : nullptr;
        Node *lit = n.a->kind == Node::Const ? n.a.get() : n.b->kind == Node::Const ? n.b.get() : nullptr;
        if (!field || !lit || !lit->value.isValid())
            return;
        // A number for a date or time must be a day number the calendar holds.
        const TFieldType type = field->field->DataType();
        if ((type == ftDate || type == ftTime || type == ftDateTime || type == ftTimeStamp)
            && lit->value.metaType().id() == QMetaType::Double && !DayNumberInRange(lit->value.toDouble()))
            DatabaseError(QStringLiteral("Date out of range in filter expression: %1").arg(FText.left(100)));
        // A text field compares as text, so the literal becomes text as well: 10 turns into "10",
        // and a row holding "9" sorts after it. Fifteen digits write 0.1 as "0.1".
        if (field->field->StorageKind() == TStorageKind::String) {
            n.value = lit->value.metaType().id() == QMetaType::Bool ? VarToStr(lit->value) : lit->value.toString();
            if (lit->value.metaType().id() == QMetaType::Double)
                n.value = QString::number(lit->value.toDouble(), 'g', 15);
        } else {
            n.value = field->field->NaturalToRaw(lit->value);
        }
        n.hasRaw = true;
        // Keep "literal op field" meaning by swapping the operator.
        if (n.a.get() == lit) {
            // "5 < Amount" becomes "Amount > 5". The field must end up in a because CompareNode
            // reads it there without looking; "=" and "<>" mean the same in both directions and
            // stay as they are.
            std::swap(n.a, n.b);
            if (n.op == QLatin1String("<")) n.op = QStringLiteral(">");
            else if (n.op == QLatin1String(">")) n.op = QStringLiteral("<");
            else if (n.op == QLatin1String("<=")) n.op = QStringLiteral(">=");
            else if (n.op == QLatin1String(">=")) n.op = QStringLiteral("<=");
        }
    }

    Lexer FLex;
    QString FText;
    const TDataSet &FDataSet;
    int FDepth = 0;
};

// Answers below, at or above zero for a less than, equal to or greater than b. Only b is searched
// for a trailing star, so a literal pattern has to stand on the right, where PrepareLiteral puts
// it.
int Compare3(const QVariant &a, const QVariant &b, TStorageKind kind, TFilterOptions options, bool &partialMatch)
{
    partialMatch = false;
    switch (kind) {
    case TStorageKind::Integer: {
        const qint64 x = a.toLongLong(), y = b.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case TStorageKind::Float: {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case TStorageKind::Bytes:
        return a.toByteArray() < b.toByteArray() ? -1 : (a.toByteArray() == b.toByteArray() ? 0 : 1);
    default: {
        const Qt::CaseSensitivity cs = options.testFlag(foCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        QString pattern = b.toString();
        if (!options.testFlag(foNoPartialCompare) && pattern.endsWith(QLatin1Char('*'))) {
            // "Smi*" matches texts that begin with "Smi", and a lone "*" matches any text. Only
            // the flag reports the match; the result below still compares with the star included,
            // and that is what the ordering operators use.
            pattern.chop(1);
            partialMatch = a.toString().startsWith(pattern, cs);
        }
        return a.toString().compare(b.toString(), cs);
    }
    }
}

bool ApplyOp(const QString &op, int c)
{
    if (op == QLatin1String("=")) return c == 0;
    if (op == QLatin1String("<>")) return c != 0;
    if (op == QLatin1String("<")) return c < 0;
    if (op == QLatin1String("<=")) return c <= 0;
    if (op == QLatin1String(">")) return c > 0;
    // Only ">=" is left: ParseCompare has turned "!=" into "<>" and lets no minus through.
    return c >= 0;
}

QVariant NodeValue(const Node &n)
{
    if (n.kind == Node::FieldRef)
        return n.field->Value();
    if (n.kind == Node::Const)
        return n.value;
    return QVariant();
}

bool Eval(const Node &n, TFilterOptions options);

bool CompareNode(const Node &n, TFilterOptions options)
{
    QVariant left, right;
    TStorageKind kind;
    if (n.hasRaw) {
        left = n.a->field->RawValue();
        right = n.value;
        kind = n.a->field->StorageKind();
    } else if (n.a->kind == Node::FieldRef && n.b->kind == Node::FieldRef
               && n.a->field->StorageKind() == n.b->field->StorageKind()) {
        left = n.a->field->RawValue();
        right = n.b->field->RawValue();
        kind = n.a->field->StorageKind();
    } else {
        left = NodeValue(*n.a);
        right = NodeValue(*n.b);
        bool ln = false, rn = false;
        left.toDouble(&ln);
        right.toDouble(&rn);
        // Mixed kinds compare as numbers when both sides convert to one, so the text "10.0" equals
        // the number 10; if either side does not, both are compared as text.
        kind = ln && rn ? TStorageKind::Float : TStorageKind::String;
        if (kind == TStorageKind::Float) {
            left = VarToFloat(left);
            right = VarToFloat(right);
        } else {
            left = VarToStr(left);
            right = VarToStr(right);
        }
    }
    // Null equals only null; an ordering against null is false.
    if (!left.isValid() || !right.isValid()) {
        // For a Null Amount, "Amount <> 5" holds while "Amount < 5" and "Amount > 5" both fail.
        // There is no third state, so "not (Amount < 5)" holds for that row as well.
        const bool same = left.isValid() == right.isValid();
        if (n.op == QLatin1String("=")) return same;
        if (n.op == QLatin1String("<>")) return !same;
        return false;
    }
    bool partial = false;
    const int c = Compare3(left, right, kind, options, partial);
    // After a wildcard match c is of no use for equality, since it was computed with the star: "="
    // holds and "<>" fails whatever its sign.
    if (partial && (n.op == QLatin1String("=") || n.op == QLatin1String("<>")))
        return n.op == QLatin1String("=");
    return ApplyOp(n.op, c);
}

bool Eval(const Node &n, TFilterOptions options)
{
    switch (n.kind) {
    case Node::Or:
        // Stops at the first operand that holds, so the later ones are not evaluated; And below
        // stops at the first that fails.
        for (const auto &item : n.items)
            if (Eval(*item, options))
                return true;
        return false;
    case Node::And:
        for (const auto &item : n.items)
            if (!Eval(*item, options))
                return false;
        return true;
    case Node::Not: return !Eval(*n.a, options);
    case Node::IsNull: {
        const bool isNull = n.a->kind == Node::FieldRef ? n.a->field->IsNull() : !n.a->value.isValid();
        return n.negate ? !isNull : isNull;
    }
    case Node::Compare: return CompareNode(n, options);
    case Node::FieldRef: return n.field->AsBoolean();
    // A null literal standing alone as a condition counts as false.
    case Node::Const: return n.value.isValid() && VarToBool(n.value);
    }
    return false;
}

} // namespace

// Parses at once, so a faulty text raises here and leaves no expression behind. Blank text is a
// fault too, because ParsePrimary meets the end where a value must stand; a caller without a
// filter should create no object.
TFilterExpression::TFilterExpression(const QString &text, const TDataSet &dataSet)
{
    FRoot = Parser(text, dataSet).Parse();
}

// Defined here, where Node is a complete type, because destroying the tree needs its full
// definition.
TFilterExpression::~TFilterExpression() = default;

// Ignores the dataset passed in and reads the fields bound by the constructor, so the caller must
// first place that dataset on the row to be judged.
bool TFilterExpression::Evaluate(const TDataSet &, TFilterOptions options) const
{
    return FRoot ? Eval(*FRoot, options) : true;
}
