// What the nodes of the schema tree stand for, and where a node is: its
// database, table, group and name, its levels read from its items, never
// from its text (a table may be called "fields" or "index" as well as a
// group is).
#pragma once

#include "platform/Classes.h"

#include <QString>

#include <cstdint>
#include <optional>

class TTreeNode;

enum TDBTreeItemKind : std::uint8_t { ikDatabase, ikTable, ikColumn, ikIndex, ikFieldsGroup, ikIndexGroup };

// What a node of the schema tree stands for. Its name, as the server listed
// it or the group's name, is its node's text, held once for both.
struct TDBTreeItem {
    std::int32_t ParentId;    // Id of the item whose expansion made this one
    std::int32_t Id;          // numbered by the window, from 1
    TDBTreeItemKind Kind;
    bool Loaded = false;      // its node's first expansion has been handled
};

// The item of a schema tree's node; null for none.
const TDBTreeItem* ItemOf(const TTreeNode* Node);
TDBTreeItem* ItemOf(TTreeNode* Node);

// A node's place: its kind, the database it is in, the table (from a table
// down) and the name of a column or an index. The group is the kind's own
// (a column's is the fields group, an index's the index group).
struct TTreePlace {
    TDBTreeItemKind Kind = ikDatabase;
    String Database, Table, Name;

    friend bool operator==(const TTreePlace&, const TTreePlace&) = default;
};

// How many levels down a node of Kind is: 1 for a database, 4 for a column.
int DepthOf(TDBTreeItemKind Kind);
// The group a node of Kind is in or is: ikFieldsGroup or ikIndexGroup; none
// above the groups.
std::optional<TDBTreeItemKind> GroupOf(TDBTreeItemKind Kind);

// The place of Node; none for a node that is no item of the schema tree.
std::optional<TTreePlace> PlaceOf(const TTreeNode& Node);

// A place as the status line names it: `db`, `db`.`table`, or
// `db`.`table`.`column` (groups are no part of it; an index is named after
// its table like a column).
QString PlaceText(const TTreePlace& Place);
