// The place of a value in a list kept in order of first use (a document's fonts, a sheet's
// number formats); a value not yet listed is appended.
#pragma once

#include <algorithm>

template <class List, class T>
int IndexOrAppend(List &list, const T &value)
{
    const auto it = std::find(list.begin(), list.end(), value);
    if (it != list.end())
        return int(it - list.begin());
    list.push_back(value);
    return int(list.size() - 1);
}
