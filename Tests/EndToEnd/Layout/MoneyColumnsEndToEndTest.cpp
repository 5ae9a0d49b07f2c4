// Amounts and decimal counts in every grid of every registered screen and
// dialog, derived from the screens' bound fields rather than from a list:
// each number column bound to a field the service declarations give cents
// (currency or floating point, under that name wherever it is declared)
// shows and edits its decimals, and a value with cents survives a visit of
// its cell unchanged.
#include "Catalogue/KalmoraServices.h"
#include "DB.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "LayoutDialogs.h"
#include "LocaleFormat.h"
#include "MemTable.h"
#include "Modules/OrbelCustomModule.h"

#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>

namespace MoneyColumnsEndToEndTestLocal {

// Field names the declarations give cents to under every declaration of
// that name, with whether they are money (currency) or plain decimals.
QHash<QString, TFieldType> FieldsWithCents()
{
    InstallKalmoraServiceRegistry();
    QHash<QString, QSet<int>> types;
    for (const char *name : {"SERVICE_SECURITY", "SERVICE_SEQUENCE", "SERVICE_STORAGE", "SERVICE_CLIENTSTORAGE",
                             "SERVICE_HOUSEKEEPING", "SERVICE_LOOKUP", "SERVICE_CONTACT", "SERVICE_INVOICE",
                             "SERVICE_SCHEDULE", "SERVICE_OPERATION", "SERVICE_DOCUMENT", "SERVICE_REPORT"})
        if (const TSOACustomService *service = TSOACustomService::GetService(QString::fromLatin1(name)))
            for (const TSOAFields *set : service->FieldSets())
                for (const TSOAField *f : set->Fields())
                    types[f->Name.toUpper()].insert(int(f->DataType));
    QHash<QString, TFieldType> cents;
    for (auto it = types.cbegin(); it != types.cend(); ++it)
        if (it->size() == 1) {
            const auto type = TFieldType(*it->cbegin());
            if (type == ftCurrency || type == ftFloat || type == ftBCD)
                cents.insert(it.key(), type);
        }
    return cents;
}

// The decimals a number column shows and edits: its precision, else its mask's.
int ShownDecimals(const TKDBNumberColumn &AColumn)
{
    if (AColumn.Precision > 0)
        return AColumn.Precision;
    const int point = AColumn.FormatMask.indexOf(QLatin1Char('.'));
    int decimals = 0;
    for (int i = point + 1; point >= 0 && i < AColumn.FormatMask.size()
                            && (AColumn.FormatMask[i] == u'0' || AColumn.FormatMask[i] == u'#');
         ++i)
        ++decimals;
    return decimals;
}

struct TFound
{
    QString Where, Field;
    TFieldType Type;
    std::function<void(TKDBNumberColumn &)> CopyTo;
};

// Every number column of the registry's forms and dialogs bound to a field with cents.
std::vector<TFound> NumberColumnsWithCents(const QHash<QString, TFieldType> &ACents)
{
    std::vector<TFound> found;
    const auto visit = [&](QWidget *AForm, const QString &AName) {
        if (!AForm)
            return;
        for (TKDBGrid *grid : AForm->findChildren<TKDBGrid *>())
            for (int i = 0; i < grid->Columns()->Count(); ++i) {
                auto *column = dynamic_cast<TKDBNumberColumn *>(grid->Columns()->GetItem(i));
                if (!column || !ACents.contains(column->FieldName().toUpper()))
                    continue;
                // The column's display and edit rules as built, kept past the form's end.
                found.push_back({AName + QLatin1Char('.') + grid->objectName(), column->FieldName(),
                                 ACents.value(column->FieldName().toUpper()),
                                 [precision = column->Precision, mask = column->FormatMask,
                                  negative = column->AllowNegative, before = column->TextBefore,
                                  after = column->TextAfter, options = column->DBOptions()](TKDBNumberColumn &ATo) {
                                     ATo.Precision = precision;
                                     ATo.FormatMask = mask;
                                     ATo.AllowNegative = negative;
                                     ATo.TextBefore = before;
                                     ATo.TextAfter = after;
                                     ATo.SetDBOptions(options);
                                 }});
            }
    };
    for (TKCustomModuleClass c : RegisteredModuleClasses())
        if (TKCustomModuleFormClass fc = c->FormClass()) {
            QPointer<QWidget> form(fc->Create(nullptr, nullptr));
            visit(form, fc->ClassName());
            delete form.data();
        }
    for (const TLayoutDialogEntry &d : LayoutDialogs()) {
        QPointer<QWidget> form(d.Create());
        visit(form, QString::fromLatin1(d.Name));
        delete form.data();
    }
    return found;
}

} // namespace MoneyColumnsEndToEndTestLocal

using MoneyColumnsEndToEndTestLocal::FieldsWithCents;
using MoneyColumnsEndToEndTestLocal::NumberColumnsWithCents;
using MoneyColumnsEndToEndTestLocal::ShownDecimals;
using MoneyColumnsEndToEndTestLocal::TFound;

TEST(MoneyColumns, EveryAmountColumnShowsAndKeepsItsCents)
{
    const QHash<QString, TFieldType> cents = FieldsWithCents();
    ASSERT_TRUE(cents.contains(QStringLiteral("AMOUNT")));
    const std::vector<TFound> found = NumberColumnsWithCents(cents);
    QStringList wrong;
    for (const TFound &f : found) {
        // A grid of one row holding the amount with cents, its column set up as the screen sets it.
        auto table = std::make_unique<TMemTable>();
        table->FieldDefs().Add(f.Field, f.Type == ftFloat ? ftFloat : ftCurrency);
        table->CreateDataSet();
        table->Append();
        table->FieldByName(f.Field)->SetAsString(QStringLiteral("97.35"));
        table->Post();
        TDataSource source;
        source.SetDataSet(table.get());
        TKDBGrid grid;
        grid.SetOptions(TKGridOptions{kgoGrid, kgoHeader, kgoNavigateCell});
        grid.SetDataSource(&source);
        auto *column = grid.AddColumn<TKDBNumberColumn>();
        f.CopyTo(*column);
        column->SetFieldName(f.Field);
        column->SetOptions(column->Options() + kcoCanEdit);
        grid.resize(400, 200);
        grid.show();
        QApplication::processEvents();
        const QString what = f.Where + QLatin1Char(' ') + f.Field;
        if (ShownDecimals(*column) < 2)
            wrong << what + QStringLiteral(": shows %1 decimals").arg(ShownDecimals(*column));
        // A money field shows the program's money form; a count with cents shows them plainly.
        const QString shown = column->GetDisplayText(0, table->FieldByName(f.Field)->AsString());
        if (!shown.contains(QLatin1String("97.35")))
            wrong << what + QStringLiteral(": shows \"%1\"").arg(shown);
        grid.EditCell(0, 0, true);
        grid.ApplyEditing();
        grid.EndEditing();
        if (table->FieldByName(f.Field)->AsString() != QLatin1String("97.35"))
            wrong << what + QStringLiteral(": a visit left %1").arg(table->FieldByName(f.Field)->AsString());
        grid.SetDataSource(nullptr);
    }
    std::cout << found.size() << " number columns bound to fields with cents\n";
    EXPECT_FALSE(found.empty());
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
}
