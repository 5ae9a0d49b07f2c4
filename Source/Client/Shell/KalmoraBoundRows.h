// The rows of a settings page or group, two columns of captions and controls
// bound to fields: a caption with its control and an optional text after it,
// a check box across the row, or any widget across the row.
#pragma once

#include <QString>

class QGridLayout;
class QWidget;
class TKCheckBox;
class TKDataSource;

class TKalmoraBoundRows
{
public:
    // The rows fill AGrid, their controls owned by AParent.
    TKalmoraBoundRows(QWidget *AParent, QGridLayout *AGrid) : FParent(AParent), FGrid(AGrid) {}
    // The rows fill a grid at the top of APage, the rest of the page left blank.
    explicit TKalmoraBoundRows(QWidget *APage);

    TKCheckBox *Check(const char *AName, const QString &ACaption, TKDataSource *ASource, const char *AField);
    // A caption, the control and an optional text after it.
    template <class T>
    T *Edit(const char *AName, const QString &ACaption, TKDataSource *ASource, const char *AField,
            const QString &AAfter = QString())
    {
        auto *edit = new T(FParent);
        edit->setObjectName(QString::fromLatin1(AName));
        edit->SetDataSource(ASource);
        edit->SetFieldName(QString::fromLatin1(AField));
        Place(ACaption, edit, AAfter);
        return edit;
    }
    // A caption, a control and one beside it.
    void Row(const QString &ACaption, QWidget *AControl, QWidget *AAfter);
    void Widget(QWidget *AWidget, int AStretch = 0);
    // A wrapped text across the row.
    void Note(const QString &AText);

private:
    void Place(const QString &ACaption, QWidget *AControl, const QString &AAfter);

    QWidget *FParent;
    QGridLayout *FGrid;
    int FRow = 0;
};
