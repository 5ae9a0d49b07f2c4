// The list of Word templates users generate documents from: one entry per
// ".kmd" descriptor in the workstation's templates folder, caption=path.
#pragma once

#include <QString>
#include <memory>

class TStringList;

// The extension of Word template descriptors (without its dot): the list
// below reads what the template import writes.
inline constexpr char TemplateDescriptorExtension[] = "kmd";

class TKalmoraWordDocuments
{
public:
    TKalmoraWordDocuments();
    ~TKalmoraWordDocuments();
    TKalmoraWordDocuments(const TKalmoraWordDocuments &) = delete;
    TKalmoraWordDocuments &operator=(const TKalmoraWordDocuments &) = delete;

    // Fills the list from the templates folder when it is empty; a list that
    // holds entries is left alone (Clear, then Build, refreshes it). A
    // descriptor that cannot be read is skipped with a logged warning.
    void Build();
    void Build(const QString &Folder);
    void Clear();
    // The caption (text before the first "=") and descriptor path (after it)
    // of entry Index; "" outside 0..Count-1.
    QString GetNames(int Index) const;
    QString GetFiles(int Index) const;

    TStringList &Documents() const { return *FDocuments; }
    int Count() const;

private:
    std::unique_ptr<TStringList> FDocuments;
};

#include "KalmoraClasses.User.h"
#include "KalmoraClasses.Schedule.h"
#include "KalmoraClasses.Charges.h"
