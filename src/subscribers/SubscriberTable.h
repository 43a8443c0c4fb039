#pragma once

#include <QString>
#include <vector>

class ModuleRegistry;
struct TSubscrCollectionItem;

// What the subscriber grid shows: the subscriber records of the registry in the order of the chosen
// sort key, narrowed to the modules the filter lets through, with the remembered selection that
// survives every rebuild. The registry's list keeps its records in the order of creation (positions
// never change, and the grid's hidden column is such a position); this table keeps the sorted order
// beside it and hands it to the registry as the order of the global list. Plain data for the
// subscriber page and its model; owned by the page.
class SubscriberTable {
public:
    enum SortKey { SortByNumber = 0, SortByModule = 1, SortByLine = 2, SortByCategory = 3, SortByClass = 4 };
    static constexpr int kSortKeyCount = 5;
    enum Column { ColNumber, ColModule, ColLine, ColCategory, ColClass, ColGroup, ColPacket, ColBoard, ColIndex, ColumnCount };

    explicit SubscriberTable(ModuleRegistry &registry);

    const ModuleRegistry &registry() const { return registry_; }

    // 1 (module) at start; keys outside 0..4 are ignored.
    int sortKey() const { return sort_key_; }
    void setSortKey(int key);
    // The module whose records are shown: kAllModules shows every module, kNoModule none.
    static constexpr int kAllModules = -1;
    static constexpr int kNoModule = -2;
    int filterModule() const { return filter_module_; }
    void setFilterModule(int moduleIndex) { filter_module_ = moduleIndex; }

    // Sorts every record with the comparison of the sort key (the registry's list takes that order),
    // then takes the rows: the records whose module the filter lets through and whose module's data
    // have been read (data state not 0).
    void refresh();

    // Records in the global list at the last refresh, and the rows shown.
    int totalCount() const { return total_; }
    int rowCount() const { return int(visible_.size()); }
    // The record position shown in a row (-1 outside), and the row showing a position (-1 none).
    int positionAt(int row) const;
    int rowOf(int position) const;
    // Every record position in sort order (all modules, also those not shown).
    const std::vector<int> &sortedPositions() const { return order_; }
    // The positions of one module's records, in sort order.
    std::vector<int> modulePositions(int moduleIndex) const;

    // The record of the last selected subscriber (-1 none) and the row to select after a rebuild:
    // the row showing it, else the first row; -1 when there is no row.
    int rememberedPosition() const { return remembered_; }
    void setRememberedPosition(int position) { remembered_ = position; }
    int rowToSelect() const;

    // The text of a cell, as the grid shows it.
    QString cellText(int row, int column) const;
    static QString cellText(const ModuleRegistry &registry, const TSubscrCollectionItem &s, int position, int column);

    // The sort comparison, negative when a goes before b. Key 0: directory numbers cut to 7
    // characters as texts, a line without number as the single character FFh (after every number),
    // then as key 1. Keys 1 and 2: module, then line number. Key 3: CLI category, then as key 1.
    // Key 4: class of service, then as key 1. The same module and line give 0.
    static int compare(const ModuleRegistry &registry, const TSubscrCollectionItem &a, const TSubscrCollectionItem &b,
                       int key);
    // The positions of one module's records in the order the sort key gives them (the order the
    // sorted subscriber list has for that module).
    static std::vector<int> sortedModulePositions(const ModuleRegistry &registry, int key, int moduleIndex);
    // The directory number as key 0 compares it.
    static QString numberSortText(const ModuleRegistry &registry, const TSubscrCollectionItem &s);

    // "CKO " and the class in decimal for 0..7, "PKO " and class - 8 in hexadecimal for 8..23.
    static QString gridClassText(int classOfService);
    // Line board types 1..4 by name, anything else "___".
    static QString boardTypeText(int type);
    // Upper-case hexadecimal with at least the given digits; a negative table mark shows as FF.
    static QString hex(int value, int digits);

    // One record in the sort: its key and its position.
    struct KeyedPosition {
        quint64 key;
        qint32 position;
    };

private:
    void sortByKeys();

    ModuleRegistry &registry_;
    int sort_key_ = SortByModule;
    int filter_module_ = kAllModules;
    int total_ = 0;
    int remembered_ = -1;
    std::vector<int> order_;
    std::vector<qint16> sorted_modules_;   // the module of each record of order_
    std::vector<int> visible_;
    // Room of the sort, kept from one refresh to the next.
    std::vector<KeyedPosition> items_, buffer_;
};
