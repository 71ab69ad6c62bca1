#pragma once
// Tables keyed by control id: the row of a control, or null when the table has none for it.

#include <algorithm>
#include <span>

template <typename Row>
const Row* FindRowById(std::span<const Row> rows, int id)
{
    const auto it = std::find_if(rows.begin(), rows.end(), [id](const Row& r) { return r.id == id; });
    return it == rows.end() ? nullptr : &*it;
}
