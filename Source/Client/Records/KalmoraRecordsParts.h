// Small pieces the client record's incident pages share: lookup answers as
// list lines and edits bound to a change-tracking data source by field name.
#pragma once

#include "DataSource/OrbelDBVersionControl.h"
#include "FormControls/OrbelCheckBox.h"
#include "ListControls/OrbelComboBox.h"
#include "Variants.h"

#include <QRegularExpression>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace KalmoraRecordsParts {

// A lookup's answer as "caption=value" lines, blank lines dropped.
inline QStringList Lines(const QVariant &AValue)
{
    return VarToStr(AValue).split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
}

template <class T>
T *Bound(QWidget *AParent, TKDataSource *ASource, const char *AName, const char *AField)
{
    auto *e = new T(AParent);
    e->setObjectName(QString::fromLatin1(AName));
    e->SetDataSource(ASource);
    e->SetFieldName(QString::fromLatin1(AField));
    return e;
}

// A bound check box; it tells the layout no size of its own, so it gets one.
inline TKCheckBox *Check(QWidget *AParent, TKDataSource *ASource, const char *AName, const char *AField,
                         const char *ACaption)
{
    auto *c = Bound<TKCheckBox>(AParent, ASource, AName, AField);
    c->SetCaption(QString::fromLatin1(ACaption));
    c->setMinimumSize(c->fontMetrics().horizontalAdvance(QString::fromLatin1(ACaption)) + 24, 22);
    return c;
}

// A combo whose list is fetched again each time its drop-down opens, so that
// rows added elsewhere meanwhile are offered.
class TKalmoraRefilledComboBox : public TKComboBox
{
public:
    using TKComboBox::TKComboBox;
    std::function<void()> OnRefill;
    void DropDown() override
    {
        if (!DropDownList() && OnRefill)
            OnRefill();
        TKComboBox::DropDown();
    }
};

} // namespace KalmoraRecordsParts
