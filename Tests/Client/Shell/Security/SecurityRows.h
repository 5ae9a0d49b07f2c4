// Rows of the role and user lists: an ID and a user name each.
#pragma once

#include "MemTable.h"

#include <QString>
#include <initializer_list>

inline TMemTable *UserRows(std::initializer_list<int> AIDs)
{
    auto *t = new TMemTable;
    t->FieldDefs().Add("ID", ftInteger);
    t->FieldDefs().Add("USER_NAME", ftString, 32);
    t->CreateDataSet();
    for (int id : AIDs) {
        t->Append();
        t->FieldByName("ID")->SetAsInteger(id);
        t->FieldByName("USER_NAME")->SetAsString(QStringLiteral("user%1").arg(id));
        t->Post();
    }
    t->First();
    return t;
}
