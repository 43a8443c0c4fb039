#pragma once

#include <QString>
#include <vector>

struct TModulesCollectionItem;
struct TSubscrCollectionItem;

// The content of the service grid for one subscriber: its rows 1..N (row 0 is the header) with the
// caption, the "Разреш." and "Активн." cells and whether the module's KoMask hides the row. MTX
// modules have 20 rows and both value columns, LBR8 modules 12 rows and one value column. The
// values come from the module's class-of-service record of the subscriber's class and, for the
// extended classes, from the subscriber's own record.
struct ServiceGrid {
    enum class Kind { Empty, Text, Yes, No };
    struct Cell {
        Kind kind = Kind::Empty;
        QString text;       // for Text
    };
    struct Row {
        QString caption;    // preceded by one blank
        Cell allowed;       // column 1
        Cell active;        // column 2 (MTX only)
        bool hidden = false;
    };

    int columns = 3;        // 3 for MTX, 2 for LBR8
    std::vector<Row> rows;

    static ServiceGrid build(const TModulesCollectionItem &m, const TSubscrCollectionItem &s);
    // Row h (1-based) is hidden when bit h - 1 of KoMask is 0.
    static bool rowHidden(quint32 koMask, int row);
};
