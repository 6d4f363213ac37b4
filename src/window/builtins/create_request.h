#pragma once

#include "window/builtins/targets.h"

#include <morvane/field_creator.h>

// CREATE and CLONE, for one window.
class CreateRequest : public CopiedRequest<CreateRequest> {
public:
    void Apply(reportscreen* window) override;

    ObjectType type = ObjectType::None;
    const field* source = nullptr; // of a CLONE
    int equate = 0;                // 0 until one has been chosen
    int parent = 0;
    int position = 0; // of a menu entry among its siblings
    bool fromFrame = false;
    bool onToolbar = false;
    bool created = false;

private:
    bool CreateIn(reportscreen* window, FieldCreator& creator);
    bool CreateOnWindowToolbar(screen& window, FieldCreator& creator);
    bool CreateUnder(property& parentObject, ChildList* list, FieldCreator& creator) const;
};
