// The small expression language of dataset filters:
//   NAME = 'Smith' and (AGE >= 18 or NOTE is null) and not ACTIVE = false
// Comparisons (=, <>, !=, <, <=, >, >=) between fields and literals (quoted
// text, numbers, true/false, null), "is [not] null", and/or/not, brackets.
// Field names may be written in square brackets. Parsed once when the filter
// text is set; evaluated against the dataset's current record.
#pragma once

#include "DB.h"

#include <memory>

class TFilterExpression
{
public:
    // Raises EDatabaseError on bad syntax or an unknown field.
    TFilterExpression(const QString &text, const TDataSet &dataSet);
    ~TFilterExpression();

    bool Evaluate(const TDataSet &dataSet, TFilterOptions options) const;

    struct Node;

private:
    std::unique_ptr<Node> FRoot;
};
